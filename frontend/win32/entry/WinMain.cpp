// Process entry of the Windows GUI program: the command line split into the
// argument list, then the shared entry sequence.
#include "frontend/entry/ProcessEntry.h"
#include "frontend/win32/Window.h"
#include "terminal/AppMain.h"
#include "terminal/CommandLine.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    TermInstance = instance;
    int argc = CommandLineSplit(GetCommandLineA());
    // What needs no window (a script run with -X) runs before one is made.
    int status = 0;
    if (AppRunScriptWithoutWindow(argc, CmdArgv, &status)) return status;
    return RunProcessEntry(argc, CmdArgv);
}
