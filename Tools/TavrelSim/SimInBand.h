// The controller's in-band commands to Tavrel besides the transfers: graph
// lines (ESC G and three numbers), time stamps (ESC T) and save-file
// sessions ("#LOGON", "#CSVON", "#LOGOFF", "#CSVOFF" lines and ESC L).
#pragma once
#include <string>

// ESC G and the three numbers with three decimals, separated by commas and
// ended by CR (each number takes the byte after it).
std::string GraphLineMessage(double first, double second, double third);
// `lines` graph lines of three curves, starting `from` lines into them.
std::string GraphMessage(int lines, int from);
std::string TimestampMessage();

// A line command, its argument (none when empty) and CR LF.
std::string LineCommand(const char *word, const std::string &argument);
// ESC L, the name's length (cut to 255) and the name; an empty name closes.
std::string SaveFileCommandMessage(const std::string &name);
// A whole session: opening, `lines` readings, closing. kind is "log"
// (#LOGON and #LOGOFF), "csv" (#CSVON and #CSVOFF, CSV lines) or "esc"
// (ESC L with the name, ESC L with none).
std::string SaveSessionMessage(const char *kind, const std::string &name, int lines);
