// TCP connections over POSIX sockets.
#include "platform/NetSocket.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

static uint32_t NowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Milliseconds of the monotonic clock cut to 32 bits; callers subtract them as unsigned
    // values, so an elapsed time stays right across the wrap.
    return static_cast<uint32_t>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

// One address within what is left of the time: the socket, or -1 with errno.
static int ConnectOne(const addrinfo *address, uint32_t waitMs)
{
    // A non-blocking socket lets the connect below be bounded by poll instead of the system's own
    // connect timeout.
    int fd = socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, address->ai_protocol);
    if (fd < 0) return -1;
    int code = 0;
    if (connect(fd, address->ai_addr, address->ai_addrlen) != 0) {
        code = errno;
        // The connect is still pending: the socket turns writable when it ends, and SO_ERROR then
        // gives its outcome, 0 on success.
        if (code == EINPROGRESS) {
            pollfd entry{fd, POLLOUT, 0};
            int ready;
            do ready = poll(&entry, 1, static_cast<int>(waitMs));
            while (ready < 0 && errno == EINTR);
            if (ready == 0) {
                code = ETIMEDOUT;
            } else {
                socklen_t size = sizeof code;
                if (ready < 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &code, &size) != 0) code = errno;
            }
        }
    }
    if (code != 0) {
        close(fd);
        errno = code;
        return -1;
    }
    // The socket is handed back blocking; receive and send pass MSG_DONTWAIT on each call instead.
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    int on = 1;
    // Small writes go out at once instead of waiting to be merged; a failure here is ignored.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

intptr_t PlatNetConnect(const char *host, uint16_t port, uint32_t timeoutMs, PlatNetFailure *failure)
{
    *failure = PlatNetFailureOther;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    char service[8];
    std::snprintf(service, sizeof service, "%u", static_cast<unsigned>(port));
    addrinfo *found = nullptr;
    int lookup = getaddrinfo(host, service, &hints, &found);
    if (lookup != 0) {
        if (lookup == EAI_NONAME || lookup == EAI_NODATA || lookup == EAI_FAIL || lookup == EAI_ADDRFAMILY) {
            *failure = PlatNetFailureNoHost;
            errno = ENOENT;
        } else if (lookup == EAI_AGAIN) {
            *failure = PlatNetFailureNoHost;
            errno = EAGAIN;
        } else if (lookup != EAI_SYSTEM) {
            errno = EINVAL;
        }
        return -1;
    }
    uint32_t start = NowMs();
    int fd = -1;
    int code = ETIMEDOUT;
    // Addresses are tried in the order getaddrinfo gives, each with what is left of the time. With
    // timeoutMs 3000, if the first address takes 2500 ms to fail, the second gets 500 ms; if it
    // took all 3000, the loop stops with ETIMEDOUT.
    for (const addrinfo *address = found; address && fd < 0; address = address->ai_next) {
        uint32_t elapsed = NowMs() - start;
        if (elapsed >= timeoutMs) {
            code = ETIMEDOUT;
            break;
        }
        fd = ConnectOne(address, timeoutMs - elapsed);
        // Only the last address's error is kept, so the failure kind describes the final attempt.
        if (fd < 0) code = errno;
    }
    freeaddrinfo(found);
    if (fd >= 0) {
        *failure = PlatNetFailureNone;
        return fd;
    }
    // Any other error keeps PlatNetFailureOther and is still passed on in errno.
    if (code == ECONNREFUSED) *failure = PlatNetFailureRefused;
    else if (code == ETIMEDOUT) *failure = PlatNetFailureTimedOut;
    errno = code;
    return -1;
}

bool PlatNetClose(intptr_t socket) { return close(static_cast<int>(socket)) == 0; }

bool PlatNetReceive(intptr_t socket, void *buffer, int32_t count, uint32_t waitMs, int32_t *done)
{
    *done = 0;
    uint32_t start = NowMs();
    for (;;) {
        uint32_t elapsed = NowMs() - start;
        // The remaining wait is worked out again on each pass, so a retry after EINTR or an empty
        // recv shortens it. Once the time is used up, poll only checks without waiting.
        int wait = elapsed >= waitMs ? 0 : static_cast<int>(waitMs - elapsed);
        pollfd entry{static_cast<int>(socket), POLLIN, 0};
        int ready = poll(&entry, 1, wait);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return false;
        // Nothing arrived in time: this is success with *done 0, not an error.
        if (ready == 0) return true;
        if (entry.revents & POLLNVAL) {
            errno = EBADF;
            return false;
        }
        ssize_t n;
        do n = recv(static_cast<int>(socket), buffer, static_cast<size_t>(count), MSG_DONTWAIT);
        while (n < 0 && errno == EINTR);
        if (n < 0) {
            // poll reported data but recv found none, so the wait goes on.
            if (errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return false;
        }
        if (n == 0) {
            errno = ECONNRESET;  // the peer closed the connection
            return false;
        }
        *done = static_cast<int32_t>(n);
        return true;
    }
}

bool PlatNetSend(intptr_t socket, const void *buffer, int32_t count, uint32_t stallMs, int32_t *done)
{
    const uint8_t *bytes = static_cast<const uint8_t *>(buffer);
    int32_t total = 0;
    while (total < count) {
        ssize_t n = send(static_cast<int>(socket), bytes + total, static_cast<size_t>(count - total),
                         MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd entry{static_cast<int>(socket), POLLOUT, 0};
                // Each stall may wait up to stallMs; the limit is per stall, not in total. A stall
                // that runs out ends the send with the bytes written so far, still reported as
                // success.
                if (poll(&entry, 1, static_cast<int>(stallMs)) == 0) break;
                continue;
            }
            // A failure after some bytes went out is reported as a short success; errno still
            // holds that failure.
            if (total == 0) return false;
            break;
        }
        total += static_cast<int32_t>(n);
    }
    *done = total;
    return true;
}
