// Test support for network serial ports: the server's side of a connection
// on 127.0.0.1. The connection itself is read, written and closed with the
// procedures of platform/NetSocket.h.
#pragma once
#include <cstdint>

// Listens on 127.0.0.1 at the first free TCP port from `first` to `last`;
// the listening socket (-1 when none was free) and the port in *port.
intptr_t PlatTestNetListen(uint16_t first, uint16_t last, uint16_t *port);
// The next connection, waiting up to `waitMs`; -1 when none came.
intptr_t PlatTestNetAccept(intptr_t listener, uint32_t waitMs);
