// The program's main operation, called by the process entry with the
// argument count and list once the terminal window and the standard-stream
// pipes exist. Its result is not used.
#pragma once

int AppMain(int argc, char **argv);

// Called by the process entry of systems where a program may also run
// without its window, before anything else: true when the arguments ask for
// something done without a window (it is then done, with *status the exit
// status).
bool AppRunWithoutWindow(int argc, char **argv, int *status);

// Called by every process entry before anything else: true when the
// arguments ask for a run with no window at all on any system (a script
// run with -X); it is then done, with *status the exit status.
bool AppRunScriptWithoutWindow(int argc, char **argv, int *status);
