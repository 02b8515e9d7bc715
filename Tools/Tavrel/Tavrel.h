// The application's settings and shared state, set up by the start-up and
// read by the diagnostic console: the chosen port, the line settings, the
// title and colours, the port-sharing lock file, and the start-up's own
// operations that other parts of the program call (help, bad arguments,
// the fatal-error prompt, the log file).
#pragma once
#include <cstdint>

#include "ZemriSub/DynamicStrings.h"
#include "ZemriSub/Win32Serial.h"
#include "ZemriSub/ZemriSub.h"

// Module names as fatal errors report them.
extern const char TavrelModuleName[];       // "Tools/Tavrel/Tavrel"
extern const char DiagConsoleModuleName[];  // "Tools/Tavrel/DiagConsole"

// Settings.
extern int16_t PortNumber;        // COM port number; 0 means none given
extern int32_t BaudRate;
extern uint8_t BaudRateGiven;     // -B or PONDRABAUDRATE supplied BaudRate
extern uint8_t Parity;            // 0 none, 1 even
extern uint8_t StopBits;          // 1 or 2
extern DynamicString Title;
extern uint32_t TextColour;       // 0xRRGGBB in the low 24 bits
extern uint32_t BackgroundColour;
extern DynamicString LockFileName;  // empty: no port sharing
extern CommPortHandle PortHandle;
// The port's name wherever the program shows or files it: "COM" and the
// number, or the base name of a device given by its path (ttyUSB0).
extern DynamicString PortName;

// The application's console output (the terminal, raw bytes).
extern SIO ConsoleOut;

// Start-up.
void ParseCommandLine();
void ShowHelp();
[[noreturn]] void BadArguments();
[[noreturn]] void FatalErrorPrompt(DynamicString message);

// Opens the port with the settings above (read time-out 0); the handle, or
// InvalidCommPort.
CommPortHandle OpenPort();

// The log file: chosen, cleaned up and created once at start-up.
void SetUpLogFile();
extern FileHandle *LogFile;
extern DynamicString LogFileName;
