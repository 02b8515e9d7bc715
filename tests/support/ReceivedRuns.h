// Bytes handed to the character writer as the receive loop hands them on:
// the text bytes (26, 28..255) in runs through TermPutChars, every other
// byte on its own through TermPutChar. For the writer's tests and
// benchmarks; header only, so that it needs nothing but the terminal.
#pragma once
#include <cstdint>

#include "terminal/Term.h"

inline void WriteAsReceived(const uint8_t *bytes, int count)
{
    for (int i = 0; i < count;) {
        int end = i;
        while (end < count && (bytes[end] == 26 || bytes[end] >= 28)) ++end;
        if (end > i) {
            TermPutChars(bytes + i, end - i);
            i = end;
        } else {
            TermPutChar(bytes[i++]);
        }
    }
}
