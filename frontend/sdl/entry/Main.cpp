// Process entry on POSIX systems: the arguments as the system gives them.
// What needs no window (a listing to standard output) runs before the
// window exists, so it works without a display and can be piped.
#include "frontend/entry/ProcessEntry.h"
#include "terminal/AppMain.h"

int main(int argc, char **argv)
{
    int status = 0;
    if (AppRunScriptWithoutWindow(argc, argv, &status)) return status;
    if (AppRunWithoutWindow(argc, argv, &status)) return status;
    return RunProcessEntry(argc, argv);
}
