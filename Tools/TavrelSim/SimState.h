// State data: the controller keeps a short text on the PC. A put is ESC "$",
// the text in double quotes and "P" (just ESC "$" "P" deletes it); a get is
// ESC "$" "G", which Tavrel answers with ESC "$", the text in double quotes
// and "p".
#pragma once
#include <cstdint>
#include <string>

// The longest text a put carries whole.
constexpr int StateTextMax = 28;

// The put for a text: double quotes dropped, cut to 28 characters; an empty
// text gives the delete.
std::string StatePutMessage(const std::string &text);
std::string StateGetMessage();

// Collects a sequence from the peer after ESC "$" the way Tavrel collects
// the controller's: at most 31 bytes after the "$", quotes switch quoting,
// and a byte from "@" to "~" outside quotes ends it.
struct StateReader {
    char bytes[40];  // "$" and what followed
    int length;
    bool quoted;
};

void StateReaderStart(StateReader *reader);
// Takes the next byte; true when the sequence is complete.
bool StateReaderTake(StateReader *reader, uint8_t byte);
// The text of a reply ("$", quoted text, "p"); false for anything else.
bool StateReplyText(const StateReader *reader, std::string *text);
