// The start-up's command line: the settings (Settings.h) and the port's
// name (Port.h) from the program's arguments.
#pragma once

void ParseCommandLine();
