// The Telnet side of a serial port served over the network with the COM
// Port Control option (RFC 2217): what the client sends to set the line up,
// the doubling of 0xFF in the data both ways, and the reading of what the
// server sends (option negotiation, the answers to the line settings, line
// and modem state). Bytes in, bytes out: no sockets, no clock of its own.
#pragma once
#include <cstdint>

enum : uint8_t {
    TelnetSe = 240,
    TelnetSb = 250,
    TelnetWill = 251,
    TelnetWont = 252,
    TelnetDo = 253,
    TelnetDont = 254,
    TelnetIac = 255,
};
enum : uint8_t {
    TelnetOptionBinary = 0,
    TelnetOptionEcho = 1,
    TelnetOptionSuppressGoAhead = 3,
    TelnetOptionComPort = 44,
};

// The client's commands of the COM port option; the server answers each
// with the same code plus 100.
enum : uint8_t {
    ComPortSetBaudRate = 1,
    ComPortSetDataSize = 2,
    ComPortSetParity = 3,
    ComPortSetStopSize = 4,
    ComPortSetControl = 5,
    ComPortNotifyLineState = 6,
    ComPortNotifyModemState = 7,
    ComPortFlowSuspend = 8,
    ComPortFlowResume = 9,
    ComPortSetLineStateMask = 10,
    ComPortSetModemStateMask = 11,
    ComPortPurgeData = 12,
    ComPortServerOffset = 100,
};

// The settings the client asks for, one bit each, in the order they are sent.
enum : uint32_t {
    TelnetSettingSpeed = 1u << 0,
    TelnetSettingDataBits = 1u << 1,
    TelnetSettingParity = 1u << 2,
    TelnetSettingStopBits = 1u << 3,
    TelnetSettingNoFlowControl = 1u << 4,
    TelnetSettingDtrOn = 1u << 5,
    TelnetSettingRtsOn = 1u << 6,
    TelnetSettingAll = (1u << 7) - 1,
};
constexpr int TelnetSettingCount = 7;

// Faults in what the server sent, one bit each; every one is dropped and
// the data around it goes on.
enum : uint32_t {
    TelnetFaultLongSubnegotiation = 1u << 0,  // longer than TelnetSubnegotiationLimit
    TelnetFaultMalformed = 1u << 1,           // IAC followed by a byte that is no command
    TelnetFaultEndless = 1u << 2,             // more option requests than any server needs
    TelnetFaultComPortRefused = 1u << 3,      // the server will not take the COM port option
};

// Longest subnegotiation kept (the COM port option's longest is 6 bytes);
// a longer one is read to its end and dropped.
constexpr int TelnetSubnegotiationLimit = 64;
// Option requests answered per connection; a server that keeps asking past
// this is no longer answered, so that two programs cannot keep each other busy.
constexpr int TelnetRequestLimit = 200;
// The time a server has to answer a setting.
constexpr uint32_t TelnetAnswerMs = 1000;

struct TelnetState {
    uint8_t phase;                                // where in a command the last byte left off
    uint8_t verb;                                 // WILL, WONT, DO or DONT being read
    uint8_t sub[TelnetSubnegotiationLimit];
    int32_t subLength;                            // bytes of the subnegotiation so far
    bool subTooLong;
    uint32_t remoteOn[8];                         // options the server does (bit per option)
    uint32_t localOn[8];                          // options the client does
    uint32_t askedLocal[8];                       // WILL sent, answer pending
    uint32_t askedRemote[8];                      // DO sent, answer pending
    int32_t requests;                             // option requests from the server so far
    // The settings: what was asked, when, and what came of it.
    uint32_t baudRate;
    uint8_t stopBits, parity;                     // parity: 1 none, 2 odd, 3 even (the option's values)
    uint32_t pending;                             // to be sent once the server takes the option
    uint32_t sent;                                // sent, no answer yet
    uint32_t sentAt;                              // when the settings (or the opening requests) went
    uint32_t refused;                             // answered with another value
    uint32_t answeredValue[TelnetSettingCount];   // what the server answered
    uint32_t overdue;                             // not answered within TelnetAnswerMs
    // What the server tells of its port.
    uint8_t lineState;                            // last NOTIFY-LINESTATE
    uint8_t lineErrors;                           // its error bits since last taken
    uint8_t modemState;                           // last NOTIFY-MODEMSTATE
    uint32_t faults;                              // TelnetFault* seen since last taken
};

// A fresh connection. The client's opening requests (binary both ways, the
// COM port option) go to `out`; returns their length (at most 16).
int32_t TelnetStart(TelnetState *state, uint8_t *out, uint32_t now);

// The line settings to ask for: speed, 8 data bits, parity (none unless
// enabled, then even or odd), stop bits (1 gives one, any other value two),
// no flow control, DTR and RTS on. Sent at once when the server has agreed
// to the option, else when it does; returns the bytes written to `out`
// (at most 64).
int32_t TelnetSetLine(TelnetState *state, uint32_t baudRate, uint8_t stopBits, uint8_t parityEnabled,
                      uint8_t evenParity, uint8_t *out, uint32_t now);

// Reads `count` bytes from the server: the data, with doubled 0xFF undone
// and every command taken out, goes to `data` (which may be `in` itself;
// never more than `count` bytes) and its length is returned; answers to the
// server's requests, and settings that became due, go to `reply`, whose
// length is set in *replyLength (room for 4 bytes per input byte plus 64).
int32_t TelnetReceive(TelnetState *state, const uint8_t *in, int32_t count, uint8_t *data, uint8_t *reply,
                      int32_t *replyLength, uint32_t now);

// True while the last byte read left a command unfinished.
bool TelnetInCommand(const TelnetState *state);

// The data to send with every 0xFF doubled: takes bytes from `in` while
// their encoding fits `room` bytes of `out`; *used is set to the input
// bytes taken, the result is the bytes written.
int32_t TelnetEscape(const uint8_t *in, int32_t count, uint8_t *out, int32_t room, int32_t *used);

// Settings sent `TelnetAnswerMs` or more before `now` with no answer yet,
// each reported once (the bits are cleared from the pending answers). A
// server that has not agreed to the COM port option by then counts as
// refusing it (TelnetFaultComPortRefused).
uint32_t TelnetTakeOverdue(TelnetState *state, uint32_t now);
// Settings the server answered with a value other than asked, each once.
uint32_t TelnetTakeRefused(TelnetState *state);
// Faults seen since the last call.
uint32_t TelnetTakeFaults(TelnetState *state);
// Line errors the server reported since the last call (overrun 0x02,
// parity 0x04, framing 0x08, break 0x10: the bits of the port's error mask).
uint8_t TelnetTakeLineErrors(TelnetState *state);

// The setting's words for a console line ("speed 9600", "DTR on").
void TelnetSettingText(const TelnetState *state, uint32_t setting, char *text, int32_t size);
