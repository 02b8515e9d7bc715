// What a script says: its lines in the window (on standard output when
// there is none) and in its results file in the data folder.
#pragma once
#include <cstddef>

// The results file is named after the script (check.lua: check_000.txt),
// made at the script's first line.
void ScriptOutputStart(const char *scriptPath);
// One line of the script: the console, and the results file.
void ScriptSay(const char *text, size_t length);
void ScriptResultsClose();
// The results file's name so far, or "" (none made yet).
const char *ScriptResultsName();

// Without a window: everything the console shows also goes to standard
// output (line ends as LF), flushed at every line end.
void ScriptConsoleToStdout();
void ScriptStdoutFlush();
