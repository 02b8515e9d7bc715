// The server's side of test connections over Winsock.
#include "platform/TestNetServer.h"

#include <winsock2.h>

// Tries each port from first to last in turn on the loopback address. The first one that both
// binds and listens is returned as the listening socket, with its number in *port. The result is
// -1 if Winsock does not start, a socket cannot be made, or no port in the range is free.
intptr_t PlatTestNetListen(uint16_t first, uint16_t last, uint16_t *port)
{
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return -1;
    // A 32-bit counter lets last = 65535 end the loop instead of wrapping.
    for (uint32_t candidate = first; candidate <= last; ++candidate) {
        SOCKET handle = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (handle == INVALID_SOCKET) return -1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<u_short>(candidate));
        if (bind(handle, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 && listen(handle, 4) == 0) {
            *port = static_cast<uint16_t>(candidate);
            return static_cast<intptr_t>(handle);
        }
        closesocket(handle);
    }
    return -1;
}

intptr_t PlatTestNetAccept(intptr_t listener, uint32_t waitMs)
{
    SOCKET handle = static_cast<SOCKET>(listener);
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(handle, &readable);
    // Example: waitMs 1500 gives 1 s and 500000 µs.
    timeval limit{static_cast<long>(waitMs / 1000), static_cast<long>(waitMs % 1000 * 1000)};
    // Anything but one ready socket gives -1: a timeout returns 0 and an error returns -1.
    if (select(0, &readable, nullptr, nullptr, &limit) != 1) return -1;
    SOCKET client = accept(handle, nullptr, nullptr);
    return client == INVALID_SOCKET ? -1 : static_cast<intptr_t>(client);
}
