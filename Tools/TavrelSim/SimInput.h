// What Tavrel sends outside the tests: typed keys and its requests, as
// lines ended by CR ("screen h\r", "tracehistory\r", "graph 10\r"), special
// keys as ESC sequences (ignored), and the reply to a state-data get.
#pragma once
#include <cstdint>

// The longest command line kept; what comes after is dropped.
constexpr int InputLineMax = 120;

struct InputRecord {
    char line[InputLineMax + 1];
    int length;
    bool prompted;       // the prompt and the typing are on the peer's screen
    uint8_t escape;      // where in an escape sequence the input is
    int escapeLength;
    uint32_t lastTyped;  // tick of the last byte of the line
};

extern InputRecord Input;

void InputReset();
// One byte from the peer. With `echo` the typing is shown back, after a
// prompt, as a controller's console does.
void InputTextByte(uint8_t byte, bool echo, uint32_t now);
// A command line is being typed (the readings wait for it).
bool InputLinePending(uint32_t now);
