// Serial ports served over the network, inside the serial-port library:
// the operations of Win32Serial.h hand a network port's handle to these.
// A network port's handle is its connection's socket handle, which no
// open device shares.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ZemriSub/Win32Serial.h"

// True when `port` is a port number bound to a network port.
bool NetCommBound(uint16_t port);
// True when `handle` is an open network port.
bool IsNetCommPort(CommPortHandle handle);

// Connects (and, for RFC 2217, asks the server for the line settings);
// InvalidCommPort when it cannot, the reason kept for NetCommOpenProblem.
CommPortHandle NetCommOpen(uint16_t port, uint32_t baudRate, uint8_t stopBits, uint8_t parityEnabled,
                           uint8_t evenParity, int16_t readTimeout);
bool NetCommClose(CommPortHandle handle);
// As ReadCommPort (under the port's read time-out) and ReadCommPortWait.
int32_t NetCommRead(CommPortHandle handle, void *buffer, int32_t count);
int32_t NetCommReadWait(CommPortHandle handle, void *buffer, int32_t count, uint32_t waitMs);
int32_t NetCommWrite(CommPortHandle handle, const void *buffer, int32_t count);
// Discards what has arrived and not been read.
void NetCommPurge(CommPortHandle handle);
void NetCommConfigure(CommPortHandle handle, uint32_t baudRate, uint8_t stopBits, uint8_t parityEnabled,
                      uint8_t evenParity);
// The line errors the server reported since the last call (PlatCommError*
// bits), and whether it last said CTS was on.
uint32_t NetCommErrors(CommPortHandle handle);
bool NetCommCtsOn(CommPortHandle handle);

// Why the last connection to bound port `port` failed, as one line; false
// when `port` is not bound or the last try did not fail for a reason the
// user can act on, and with `again` also when that reason was the last told.
bool NetCommOpenProblem(uint16_t port, bool again, char *line, size_t size);
