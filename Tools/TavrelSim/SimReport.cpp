// The simulator's own output: report lines on standard output, written at
// once so that a script or a test reading them sees each line as it happens.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "SimLink.h"
#include "platform/Platform.h"

void SimPrint(const char *text) { PlatWriteStdout(text, static_cast<int>(strlen(text))); }

void SimReport(const char *format, ...)
{
    char line[1024] = "tavrelsim: ";
    size_t used = strlen(line);
    va_list args;
    va_start(args, format);
    vsnprintf(line + used, sizeof line - used - 1, format, args);
    va_end(args);
    used = strlen(line);
    line[used] = '\n';
    PlatWriteStdout(line, static_cast<int>(used + 1));
}
