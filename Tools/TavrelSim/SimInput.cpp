// Lines typed into Tavrel, escape sequences and the state-data reply.
#include "SimInput.h"

#include <cstring>
#include <string>

#include "SimCommands.h"
#include "SimLink.h"
#include "SimState.h"

InputRecord Input;

// After ESC the next byte chooses: '$' starts a state-data reply, '[' a CSI, 'O' an SS3 that ends
// one byte later; any other byte ends the sequence.
enum : uint8_t { EscapeNone, EscapeStart, EscapeCsi, EscapeSs3, EscapeState };

// Longest CSI sequence followed before it counts as ended.
constexpr int CsiMax = 16;
// A line left unfinished this long no longer holds the readings back.
constexpr uint32_t TypingPauseMs = 15000;

// The reader of the state-data reply, restarted at each ESC $.
static StateReader State;

void InputReset() { Input = InputRecord{}; }

static void StateSequenceDone()
{
    std::string text;
    if (StateReplyText(&State, &text)) {
        SimReport("state data reply: \"%s\"", text.c_str());
        SimSend("\r\n\x1b[1;36mState data received from the PC: \"" + text + "\"" + PlainColours + "\r\n");
    } else {
        std::string seen(State.bytes, static_cast<size_t>(State.length));
        // Bytes outside printable ASCII are shown as '.' in the report.
        for (char &ch : seen)
            if (static_cast<uint8_t>(ch) < 0x20 || static_cast<uint8_t>(ch) > 0x7E) ch = '.';
        SimReport("ESC %s: not a state-data reply, ignored", seen.c_str());
    }
}

void InputTextByte(uint8_t byte, bool echo, uint32_t now)
{
    switch (Input.escape) {
    case EscapeStart:
        Input.escapeLength = 0;
        if (byte == '$') {
            StateReaderStart(&State);
            Input.escape = EscapeState;
        } else if (byte == '[') {
            Input.escape = EscapeCsi;
        } else if (byte == 'O') {
            Input.escape = EscapeSs3;
        } else {
            Input.escape = EscapeNone;
        }
        return;
    case EscapeCsi:
        // A CSI ends on a final byte 0x40-0x7E, or after more than CsiMax bytes, so a lost final
        // byte swallows at most that much typing.
        if ((byte >= 0x40 && byte <= 0x7E) || ++Input.escapeLength > CsiMax) Input.escape = EscapeNone;
        return;
    case EscapeSs3:
        Input.escape = EscapeNone;
        return;
    case EscapeState:
        if (StateReaderTake(&State, byte)) {
            Input.escape = EscapeNone;
            StateSequenceDone();
        }
        return;
    default:
        break;
    }
    if (byte == 27) {
        // The line typed so far is kept; the sequence only pauses it.
        Input.escape = EscapeStart;
        return;
    }
    if (byte == '\r') {
        char line[InputLineMax + 1];
        // The line is copied and the input cleared before RunCommand, so the buffer is empty
        // whatever the command does. An empty line runs nothing.
        memcpy(line, Input.line, static_cast<size_t>(Input.length));
        line[Input.length] = 0;
        bool prompted = Input.prompted;
        Input.length = 0;
        Input.prompted = false;
        if (echo && prompted) LinkWrite("\r\n", 2);
        if (line[0]) RunCommand(line, now, false);
        return;
    }
    // The LF after CR is dropped here, so CR LF ends one line, not two.
    if (byte < 0x20 || byte == 0x7F) return;  // LF, other control keys
    // This is set even when the line is full, so overlong typing still holds the readings back.
    Input.lastTyped = now;
    if (Input.length >= InputLineMax) return;
    Input.line[Input.length++] = static_cast<char>(byte);
    if (!echo) return;
    // The prompt goes out once, before the first echoed character of a line.
    if (!Input.prompted) {
        SimSend(std::string("\x1b[1;33m> ") + PlainColours);
        Input.prompted = true;
    }
    LinkWrite(&byte, 1);
}

// Unsigned subtraction copes with a tick wrap. A line untouched for 15 s stops counting as
// pending.
bool InputLinePending(uint32_t now) { return Input.length > 0 && now - Input.lastTyped < TypingPauseMs; }
