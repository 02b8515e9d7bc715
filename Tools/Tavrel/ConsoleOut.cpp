// The application's console output.
#include "Tools/Tavrel/ConsoleOut.h"

SIO ConsoleOut = SioConsoleSink();
