// The help text, bad arguments and the fatal-error prompt: what the start-up
// and the key commands show the user, in the window.
#include "Tools/Tavrel/Prompts.h"

#include "Tools/Tavrel/ConsoleOut.h"
#include "Tools/Tavrel/ModuleNames.h"
#include "Tools/Tavrel/Settings.h"
#include "ZemriSub/ConsoleCalls.h"
#include "ZemriSub/ZemriSubPC.h"
#include "platform/Platform.h"
#include "platform/PortDevice.h"

// Every prompt in this file reaches the window through these two helpers, which write to
// ConsoleOut.
static void Put(const char *text) { SioPutText(&ConsoleOut, text); }
static void PutString(DynamicString value) { SioPutString(&ConsoleOut, value); }

// One help line per entry, each shown after a CRLF; the nullptr slot is filled at run time by
// PlatPortHelpLine and left out when the platform gives none, so the platform's line lands right
// after "port: 1, 2, 3, ...".
static const char *const HelpLines[] = {
    "Usage: Tavrel [options] [COM]<port>",
    "",
    "-b           Set the initial baud rate",
    "-p<n>        parity setting where n = 0 (none), 1 (even)",
    "-s<n>        stop bits (1 or 2), default is 2",
    "-t<n>        set title",
    "-c<n>        set text colour, default is FFFFFFFF",
    "-k<n>        set background colour, default is 00000000",
    "-l           List the serial ports (also --list)",
    "-r           Record the session in a capture file (.pcapng) beside the log",
    "-x<file>     Run the Lua script file beside the session",
    "-X<file>     Run the Lua script file without a window; the exit status is its result",
    "-d<n>        Time limit of a script in seconds, default is 300",
    "-u           Let a script use the whole io and os libraries",
    "-a           Modbus monitor analyses: decodes, pairs and times frames, counts per slave",
    "-n<n>        Modbus monitor: no reply after n ms, default is 1000",
    "",
    "port: 1, 2, 3, ...",
    nullptr,  // the platform's line about device paths, when it has one
    "port: or rfc2217://HOST:PORT or tcp://HOST:PORT, a port served over the network",
    "",
    "Mouse:",
    "Left mouse button selects text",
    "Mouse wheel scrolls up and down",
    "",
    "Control keys:",
    "Ctrl+Break   Abort program",
    "Ctrl+H       Show help message",
    "Ctrl+C       Copy the current selection",
    "Ctrl+S       Stop (pause) the screen",
    "Ctrl+L       Toggle saving to a log file (called Tavrel_XXX.log in the Tavrel folder)",
    "Ctrl+X       Clear (cut) the screen",
    "Ctrl+Z       Zero (reset) the windows position and size",
    "Ctrl+P       Capture Pondra screen shot",
    "Ctrl+Q       Test the comm port by sending multiple packets and checking that it is echo'ed",
    "Ctrl+R       Run comm port test server which echos data",
    "Ctrl+W       Test comm port speed",
    "Ctrl+B       Monitor the comm port for modbus frames",
    "",
    "Delete       Clear (cut) the screen",
};

void ShowHelp()
{
    SetLocation(TavrelModuleName, __LINE__);
    for (const char *line : HelpLines) {
        // Only the null slot takes this path; an entry that is still null after asking the
        // platform prints nothing, not even its line break.
        if (!line) {
            line = PlatPortHelpLine();
            if (!line) continue;
        }
        // The break goes before each line, so the help starts on a fresh line after whatever was
        // on screen; the final CRLF after the loop ends the last line.
        Put("\r\n");
        Put(line);
    }
    Put("\r\n");
}

void BadArguments()
{
    // The full usage text comes first so the user sees what was wrong; this never returns, because
    // FatalErrorPrompt always ends in PlatExit.
    ShowHelp();
    FatalErrorPrompt(StringConstant("Incorrect arguments"));
}

void FatalErrorPrompt(DynamicString message)
{
    // Paired with StringReleaseArgument before the final exit, so the message stays held while the
    // prompt waits for the key.
    StringAddRef(&message);
    SetLocation(TavrelModuleName, __LINE__);
    Put("\r\n");
    Put("Fatal Error: ");
    PutString(message);
    Put("\r\n");
    // Without a window nobody reads the prompt: the script's error status.
    if (RunWithoutWindow) PlatExit(2);
    // Only with a window: the program waits for one key, read with ConsoleGetKeyEcho, so the
    // message stays on screen before the exit with status 1 (status 2 is the windowless path
    // above).
    Put("Press Enter key to continue");
    ConsoleGetKeyEcho();
    Put("\r\n");
    StringReleaseArgument(&message);
    PlatExit(1);
}
