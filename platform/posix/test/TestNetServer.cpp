// The server's side of test connections over POSIX sockets.
#include "platform/TestNetServer.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

intptr_t PlatTestNetListen(uint16_t first, uint16_t last, uint16_t *port)
{
    // The counter is 32 bits wide, so a last of 65535 still ends the loop. A first greater than
    // last returns -1 at once.
    for (uint32_t candidate = first; candidate <= last; ++candidate) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // If no socket can be made, the search ends; only a failed bind or listen moves on to the
        // next port.
        if (fd < 0) return -1;
        int on = 1;
        // Lets a port whose earlier connections are still closing be bound again.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(candidate));
        if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 && listen(fd, 4) == 0) {
            *port = static_cast<uint16_t>(candidate);
            return fd;
        }
        close(fd);
    }
    return -1;
}

intptr_t PlatTestNetAccept(intptr_t listener, uint32_t waitMs)
{
    pollfd entry{static_cast<int>(listener), POLLIN, 0};
    // A time-out or a poll failure gives -1 without calling accept.
    if (poll(&entry, 1, static_cast<int>(waitMs)) != 1) return -1;
    return accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_CLOEXEC);
}
