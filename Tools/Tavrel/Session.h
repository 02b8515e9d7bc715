// The application's session state back to a fresh start: the one reset the
// test harnesses, fuzz drivers and benchmarks use between runs, kept here
// beside the state it names so that a new piece of state is reset with the
// rest.
#pragma once

// No bytes in the receive buffer, no line, no graph lines; the port as the
// receive loop's source; the log, save and recording files closed and free
// for the main thread; no log-file name, no port (one still open is the
// caller's to close first), no lock file. The
// settings and the port's name and number stay as they are.
void SessionReset();
