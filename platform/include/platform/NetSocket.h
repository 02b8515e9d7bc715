// TCP connections for serial ports served over the network: one procedure
// per socket call (or fixed group of them). A connection is the system's
// socket handle as an integer, -1 for none. Failures return false (or -1)
// and leave the reason as the system's last error.
#pragma once
#include <cstdint>

// Why a connection could not be made, in the user's words.
enum PlatNetFailure : uint8_t {
    PlatNetFailureNone,
    PlatNetFailureRefused,   // nobody listens there
    PlatNetFailureNoHost,    // the name is not known
    PlatNetFailureTimedOut,  // no answer in time
    PlatNetFailureOther,     // the system's last error says
};

// Connects to `host` (a name or an address) at TCP port `port`, trying each
// of its addresses within `timeoutMs` in all; small writes go out at once.
// -1 and the reason in *failure when it cannot.
intptr_t PlatNetConnect(const char *host, uint16_t port, uint32_t timeoutMs, PlatNetFailure *failure);
bool PlatNetClose(intptr_t socket);

// Waits up to `waitMs` for bytes and takes what has arrived (at most
// `count`); *done is 0 when nothing came in time. False when the connection
// failed or the peer closed it.
bool PlatNetReceive(intptr_t socket, void *buffer, int32_t count, uint32_t waitMs, int32_t *done);
// Sends what the connection takes; a connection that takes nothing for
// `stallMs` ends the send with what went out (*done, possibly 0).
bool PlatNetSend(intptr_t socket, const void *buffer, int32_t count, uint32_t stallMs, int32_t *done);
