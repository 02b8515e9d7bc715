// The simulator's serial line: a pty it makes itself (POSIX) or a COM port
// opened through the project's serial layer; what it sends to the peer, and
// its own report lines on standard output.
#pragma once
#include <cstdint>
#include <string>

enum SimLinkKind : uint8_t { LinkNone, LinkPty, LinkPort };

// Tests set this: every byte the simulator sends goes to it instead of the line.
typedef void (*SimCaptureProc)(const char *bytes, int count);
extern SimCaptureProc SimCapture;

// Makes a pty; with a link path, also a symbolic link to it. False after a
// report line saying why.
bool LinkOpenPty(const char *linkPath);
// Opens COM port `number` (8 data bits, no parity, read time-out 0).
bool LinkOpenPort(uint16_t number, uint32_t baudRate, uint8_t stopBits);
void LinkClose();
SimLinkKind LinkKind();
// The device of the pty, or COM and the number.
const char *LinkName();
// A pty knows when Tavrel holds its device; a COM port always counts as
// connected.
bool LinkPeerPresent();
// What has arrived, without waiting: the count, 0 when nothing, -1 when the
// line failed.
int LinkRead(uint8_t *buffer, int count);
// All bytes or false. Nothing is sent while no peer holds the pty (the bytes
// would wait in the pty and reach the next opener stale).
bool LinkWrite(const void *bytes, int count);

// Tavrel's terminal ends a colour only when another is set: SGR 0 resets the
// attributes and keeps the colours. Every coloured piece therefore ends by
// setting white on black itself (40 before 1 takes the black of the normal
// palette, 37 after 1 the bright white; 22 gives the normal font back).
constexpr char PlainColours[] = "\x1b[0;40;1;37;22m";

// Sends to the peer. SimSend first ends the live reading line, so that what
// follows starts on a line of its own; SimSendReading redraws that line.
void SimSend(const std::string &bytes);
void SimSendReading(const std::string &line);
// True while the live reading is the last thing on the peer's screen.
bool SimReadingShown();

// One line on the simulator's standard output, after "tavrelsim: ".
void SimReport(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Standard output as it stands (the first line names the device).
void SimPrint(const char *text);
