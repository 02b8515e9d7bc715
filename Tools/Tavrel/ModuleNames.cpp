// Module names as fatal errors report them.
#include "Tools/Tavrel/ModuleNames.h"

const char TavrelModuleName[] = "Tools/Tavrel/Tavrel";
const char DiagConsoleModuleName[] = "Tools/Tavrel/DiagConsole";
