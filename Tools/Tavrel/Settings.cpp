// The application's settings and their defaults.
#include "Tools/Tavrel/Settings.h"

int16_t PortNumber = 0;
int32_t BaudRate = 115200;
uint8_t BaudRateGiven = 0;
uint8_t Parity = 0;
// Two stop bits stay unless -S 1 is given on the command line.
uint8_t StopBits = 2;
DynamicString Title = 0;
// 0xFFFFFFFF sets every low colour byte: white text, on a zero (black) background.
uint32_t TextColour = 0xFFFFFFFF;
uint32_t BackgroundColour = 0;
DynamicString LockFileName = 0;
uint8_t RunWithoutWindow = 0;
