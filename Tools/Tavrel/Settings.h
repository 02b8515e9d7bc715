// The application's settings: set by the start-up from the command line and
// the environment, read by the rest of the program.
#pragma once
#include <cstdint>

#include "ZemriSub/DynamicStrings.h"

extern int16_t PortNumber;        // COM port number; 0 means none given
extern int32_t BaudRate;
extern uint8_t BaudRateGiven;     // -B or PONDRABAUDRATE supplied BaudRate
extern uint8_t Parity;            // 0 none, 1 even
extern uint8_t StopBits;          // 1 or 2
extern DynamicString Title;
extern uint32_t TextColour;       // 0xRRGGBB in the low 24 bits
extern uint32_t BackgroundColour;
extern DynamicString LockFileName;  // empty: no port sharing
extern uint8_t RunWithoutWindow;   // -X: no window, the console on standard output
