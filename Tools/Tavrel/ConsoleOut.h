// The application's console output (the terminal, raw bytes).
#pragma once
#include "ZemriSub/ZemriSub.h"

extern SIO ConsoleOut;
