// The key commands, the window geometry and the stop handler.
#pragma once
#include <cstdint>

#include "ZemriSub/DynamicStrings.h"

// The four bytes the terminal gives for the Delete key.
extern const char DeleteKeySequence[];

void PollKeyboard();
// Runs the command of a key code (the keys' and a script's way to the
// tool's own commands); false when the key is not a command.
bool KeyCommand(uint8_t key);
void SaveWindowGeometry();
void StopHandler();

// The key commands' codes.
enum : uint8_t {
    KeyHelp = 8,           // Ctrl+H, Backspace
    KeySaveFile = 12,      // Ctrl+L
    KeyScreenshot = 16,    // Ctrl+P
    KeyEchoTest = 17,      // Ctrl+Q
    KeyEchoServer = 18,    // Ctrl+R
    KeyModbus = 2,         // Ctrl+B
    KeyTraceHistory = 20,  // Ctrl+T
    KeySpeedTest = 23,     // Ctrl+W
    KeyClear = 24,         // Ctrl+X
    KeyPlaceWindow = 26,   // Ctrl+Z
};

// The registry key of the window geometry of this port (the caller
// releases it).
DynamicString GeometryKey();
