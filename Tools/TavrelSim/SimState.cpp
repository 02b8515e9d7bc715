// State-data put, get and the reply.
#include "SimState.h"

std::string StatePutMessage(const std::string &text)
{
    std::string kept;
    // Quotes are dropped before counting, then at most 28 characters kept: ab"cd gives abcd.
    for (char ch : text)
        if (ch != '"' && static_cast<int>(kept.size()) < StateTextMax) kept.push_back(ch);
    // Nothing left, for a text of quotes only as well: the delete.
    if (kept.empty()) return "\x1b$P";
    return "\x1b$\"" + kept + "\"P";
}

std::string StateGetMessage() { return "\x1b$G"; }

void StateReaderStart(StateReader *reader)
{
    // The "$" is stored first so that StateReplyText sees the whole sequence.
    reader->bytes[0] = '$';
    reader->length = 1;
    reader->quoted = false;
}

bool StateReaderTake(StateReader *reader, uint8_t byte)
{
    // Already at 32 bytes: the sequence counts as complete and nothing more is stored.
    if (reader->length >= 32) return true;
    if (byte == '"') reader->quoted = !reader->quoted;
    reader->bytes[reader->length++] = static_cast<char>(byte);
    if (byte >= 0x40 && byte <= 0x7E && !reader->quoted) return true;
    return reader->length >= 32;
}

bool StateReplyText(const StateReader *reader, std::string *text)
{
    // "$", a double quote, the text, a double quote, "p".
    int n = reader->length;
    // Four bytes is the least: "$", two quotes and "p" with nothing between give the empty text.
    if (n < 4 || reader->bytes[0] != '$' || reader->bytes[1] != '"' || reader->bytes[n - 2] != '"' ||
        reader->bytes[n - 1] != 'p')
        return false;
    text->assign(reader->bytes + 2, static_cast<size_t>(n - 4));
    // A quote inside the text makes it false, with text already filled.
    return text->find('"') == std::string::npos;
}
