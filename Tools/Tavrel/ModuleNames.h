// Module names as fatal errors report them.
#pragma once

extern const char TavrelModuleName[];       // "Tools/Tavrel/Tavrel"
extern const char DiagConsoleModuleName[];  // "Tools/Tavrel/DiagConsole"
