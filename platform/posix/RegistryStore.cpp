// Parsing and writing the text of a registry store file. The file may have
// been edited by hand or damaged: whatever cannot be read is kept and
// ignored, never trusted.
#include "RegistryStore.h"

#include <cstdio>

// Accepts ASCII hex digits in either case; HexValue relies on this check having passed first.
static bool IsHex(char ch)
{
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

// Maps a digit that IsHex accepted to 0..15, so 'B' and 'b' both give 11; other characters give
// meaningless values.
static int HexValue(char ch)
{
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return ch - 'A' + 10;
}

// Reads a quoted text starting at line[*pos] == '"'; *pos ends after the
// closing quote. False when the quote is not closed or a NUL would result.
static bool DecodeQuoted(const std::string &line, size_t *pos, std::string *out)
{
    // Starts just past the opening quote, and clears out first so that a failed read leaves no
    // text from an earlier line.
    size_t i = *pos + 1;
    out->clear();
    while (i < line.size()) {
        char ch = line[i];
        if (ch == '"') {
            *pos = i + 1;
            return true;
        }
        // A raw NUL byte in the line makes the whole quoted text unreadable.
        if (ch == 0) return false;
        // A backslash as the last character of the line is not an escape: it falls through and is
        // kept as it stands.
        if (ch == '\\' && i + 1 < line.size()) {
            char next = line[i + 1];
            if (next == '\\' || next == '"') {
                *out += next;
                i += 2;
                continue;
            }
            // Both hex digits must be present, so "\x41" gives 'A' while "\x4" is kept as four
            // ordinary characters.
            if (next == 'x' && i + 3 < line.size() && IsHex(line[i + 2]) && IsHex(line[i + 3])) {
                char byte = static_cast<char>(HexValue(line[i + 2]) * 16 + HexValue(line[i + 3]));
                // "\x00" is not turned into a byte: the backslash is kept as an ordinary character
                // and the rest is read on.
                if (byte != 0) {
                    *out += byte;
                    i += 4;
                    continue;
                }
            }
        }
        *out += ch;
        i++;
    }
    // The line ended before a closing quote.
    return false;
}

static bool EncodedAsHex(unsigned char ch) { return ch < 0x20 || ch == 0x7F; }

// The writer's side of DecodeQuoted: quotes, control bytes and DEL are
// escaped, and a backslash only where it could be read as an escape: before
// a backslash, a quote, an "x" or a byte written as \xHH, and at the end.
static std::string EncodeQuoted(const std::string &text)
{
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); i++) {
        unsigned char ch = static_cast<unsigned char>(text[i]);
        if (ch == '"') {
            out += "\\\"";
        } else if (ch == '\\') {
            unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
            bool escape = next == 0 || next == '\\' || next == '"' || next == 'x' || EncodedAsHex(next);
            out += escape ? "\\\\" : "\\";
        } else if (EncodedAsHex(ch)) {
            char hex[5];
            // Four characters plus the terminator fit hex[5]; a tab comes out as \x09.
            snprintf(hex, sizeof hex, "\\x%02X", ch);
            out += hex;
        } else {
            out += static_cast<char>(ch);
        }
    }
    out += '"';
    return out;
}

static size_t SkipBlanks(const std::string &line, size_t pos)
{
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) pos++;
    return pos;
}

// A value line is "path" = "text" or "path" = anything else. Every other line, including comments,
// blank lines or damaged ones, ends with isValue false and is only carried along.
static void ParseLine(RegStoreLine *entry)
{
    const std::string &line = entry->raw;
    entry->isValue = false;
    entry->isText = false;
    size_t pos = SkipBlanks(line, 0);
    if (pos >= line.size() || line[pos] != '"') return;
    if (!DecodeQuoted(line, &pos, &entry->path)) return;
    pos = SkipBlanks(line, pos);
    if (pos >= line.size() || line[pos] != '=') return;
    pos = SkipBlanks(line, pos + 1);
    // An '=' with nothing after it is not a value.
    if (pos >= line.size()) return;
    if (line[pos] == '"') {
        if (!DecodeQuoted(line, &pos, &entry->text)) return;
        // A quoted right side followed by anything but blanks makes the whole line a non-value.
        if (SkipBlanks(line, pos) != line.size()) return;
        entry->isText = true;
    } else {
        entry->text.clear();
    }
    entry->isValue = true;
}

void RegStoreParse(const std::string &content, std::vector<RegStoreLine> *lines)
{
    lines->clear();
    size_t start = 0;
    // A final '\n' yields no empty last line, and empty content yields no lines, but "a\n\nb"
    // gives three lines with an empty middle one.
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        RegStoreLine entry;
        entry.raw = content.substr(start, end - start);
        // CRLF endings are read like LF; RegStoreFormat writes '\n' only.
        if (!entry.raw.empty() && entry.raw.back() == '\r') entry.raw.pop_back();
        ParseLine(&entry);
        lines->push_back(entry);
        start = end + 1;
    }
}

// Every line, read or not, is written back from raw, so unreadable lines survive a parse and
// format unchanged.
std::string RegStoreFormat(const std::vector<RegStoreLine> &lines)
{
    std::string out;
    for (const RegStoreLine &line : lines) {
        out += line.raw;
        out += '\n';
    }
    return out;
}

std::string RegStorePath(const char *key, const char *name)
{
    // The key and the name are joined by one backslash: ("Soft", "Val") gives Soft\Val.
    std::string path = key;
    path += '\\';
    path += name;
    return path;
}

// Folds ASCII letters only; other bytes must match exactly.
static char Fold(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch; }

static bool SamePath(const std::string &a, const std::string &b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

// Returns the index of the first value line whose path matches regardless of ASCII case, or -1.
// Lines that failed to parse never match.
int RegStoreFind(const std::vector<RegStoreLine> &lines, const std::string &path)
{
    for (size_t i = 0; i < lines.size(); i++)
        if (lines[i].isValue && SamePath(lines[i].path, path)) return static_cast<int>(i);
    return -1;
}

// Compacts the vector in place, keeping order; lines before from are never touched.
static void RemovePathFrom(std::vector<RegStoreLine> *lines, const std::string &path, size_t from)
{
    size_t kept = from;
    for (size_t i = from; i < lines->size(); i++) {
        RegStoreLine &line = (*lines)[i];
        if (line.isValue && SamePath(line.path, path)) continue;
        if (kept != i) (*lines)[kept] = line;
        kept++;
    }
    lines->resize(kept);
}

static void SetLine(std::vector<RegStoreLine> *lines, const std::string &path, const std::string &raw)
{
    RegStoreLine entry;
    entry.raw = raw;
    // The new line is parsed so that its flags and path agree with its raw text.
    ParseLine(&entry);
    int found = RegStoreFind(*lines, path);
    if (found < 0) {
        lines->push_back(entry);
        return;
    }
    // The stored spelling of the path is kept, as the system registry does.
    (*lines)[static_cast<size_t>(found)] = entry;
    // Later lines with the same path are dropped, so one line remains for the path after any
    // update.
    RemovePathFrom(lines, path, static_cast<size_t>(found) + 1);
}

void RegStoreUpdate(std::vector<RegStoreLine> *lines, const std::string &path, const char *text)
{
    if (!text) {
        // A null text deletes every value line with this path.
        RemovePathFrom(lines, path, 0);
        return;
    }
    int found = RegStoreFind(*lines, path);
    // stored may point into lines. It is only read to build the new raw text, which happens before
    // SetLine changes the vector.
    const std::string &stored = found < 0 ? path : (*lines)[static_cast<size_t>(found)].path;
    SetLine(lines, path, EncodeQuoted(stored) + "=" + EncodeQuoted(text));
}

void RegStoreUpdateRaw(std::vector<RegStoreLine> *lines, const std::string &path, const std::string &right)
{
    int found = RegStoreFind(*lines, path);
    const std::string &stored = found < 0 ? path : (*lines)[static_cast<size_t>(found)].path;
    // right is written unchecked. If the line then does not parse as a value, it stays in the file
    // but RegStoreFind no longer sees it.
    SetLine(lines, path, EncodeQuoted(stored) + "=" + right);
}

void RegStoreRemoveTree(std::vector<RegStoreLine> *lines, const std::string &key)
{
    size_t kept = 0;
    for (size_t i = 0; i < lines->size(); i++) {
        RegStoreLine &line = (*lines)[i];
        // Only paths strictly below key are removed: for key A\B, a\b\C and A\B\C\D go, while A\B
        // itself and A\BC stay.
        bool below = line.isValue && line.path.size() > key.size() && line.path[key.size()] == '\\' &&
                     SamePath(line.path.substr(0, key.size()), key);
        if (below) continue;
        if (kept != i) (*lines)[kept] = line;
        kept++;
    }
    lines->resize(kept);
}
