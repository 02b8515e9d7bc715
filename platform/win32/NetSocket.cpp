// TCP connections over Winsock (ws2_32, part of every Windows).
#include "platform/NetSocket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>

// Winsock is started once, at the first connection, and stays up.
static bool WinsockReady()
{
    // Once Winsock has started, later calls skip WSAStartup. A failed start leaves the flag false,
    // so the next connection tries again, and the startup code becomes the thread's last error.
    static bool started = false;
    if (started) return true;
    WSADATA data;
    int code = WSAStartup(MAKEWORD(2, 2), &data);
    if (code != 0) {
        SetLastError(static_cast<DWORD>(code));
        return false;
    }
    started = true;
    return true;
}

// Winsock's error as the thread's last error, for the error texts.
static void KeepError() { SetLastError(static_cast<DWORD>(WSAGetLastError())); }

// One address within `waitMs`: the socket, or INVALID_SOCKET with the error.
static SOCKET ConnectOne(const addrinfo *address, uint32_t waitMs, int *code)
{
    // Each address that getaddrinfo returns carries its own family, so every attempt makes a fresh
    // socket. On failure the Winsock code goes back through *code.
    SOCKET handle = socket(address->ai_family, address->ai_socktype, address->ai_protocol);
    if (handle == INVALID_SOCKET) {
        *code = WSAGetLastError();
        return INVALID_SOCKET;
    }
    u_long on = 1;
    // Non-blocking mode makes connect return at once with WSAEWOULDBLOCK, so the wait below is
    // bounded by waitMs rather than by the system's own connect time-out.
    ioctlsocket(handle, FIONBIO, &on);
    *code = 0;
    if (connect(handle, address->ai_addr, static_cast<int>(address->ai_addrlen)) != 0) {
        *code = WSAGetLastError();
        if (*code == WSAEWOULDBLOCK) {
            fd_set writable, failed;
            FD_ZERO(&writable);
            FD_ZERO(&failed);
            FD_SET(handle, &writable);
            FD_SET(handle, &failed);
            // waitMs is split into seconds and microseconds: 2500 ms gives {2, 500000}.
            timeval limit{static_cast<long>(waitMs / 1000), static_cast<long>(waitMs % 1000 * 1000)};
            // Windows ignores select's first argument. A pending connect shows up in the write set
            // when it succeeds and in the except set when it fails.
            int ready = select(0, nullptr, &writable, &failed, &limit);
            if (ready == 0) {
                *code = WSAETIMEDOUT;
            } else if (ready < 0) {
                *code = WSAGetLastError();
            } else if (FD_ISSET(handle, &failed)) {
                int error = 0;
                int size = sizeof error;
                // Reads the error of the failed attempt. If that error reads as zero, refused is
                // assumed so that the caller still sees a failure.
                getsockopt(handle, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &size);
                *code = error ? error : WSAECONNREFUSED;
            } else {
                *code = 0;
            }
        }
    }
    // On any nonzero code the socket is closed here, so a failed attempt hands no handle back.
    if (*code != 0) {
        closesocket(handle);
        return INVALID_SOCKET;
    }
    // The socket stays non-blocking: a send waits in select, never in send.
    BOOL noDelay = TRUE;
    // TCP_NODELAY sends small writes at once instead of holding them back to join later ones.
    setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&noDelay), sizeof noDelay);
    return handle;
}

intptr_t PlatNetConnect(const char *host, uint16_t port, uint32_t timeoutMs, PlatNetFailure *failure)
{
    *failure = PlatNetFailureOther;
    // Failure starts as Other, so every early return leaves a defined reason.
    if (!WinsockReady()) return -1;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    char service[8];
    // The port as a decimal service string: 65535 and its terminator fit in 8 bytes.
    std::snprintf(service, sizeof service, "%u", static_cast<unsigned>(port));
    addrinfo *found = nullptr;
    int lookup = getaddrinfo(host, service, &hints, &found);
    if (lookup != 0) {
        // Only name-resolution errors count as NoHost; any other lookup failure stays Other.
        if (lookup == WSAHOST_NOT_FOUND || lookup == WSANO_DATA || lookup == WSATRY_AGAIN ||
            lookup == WSANO_RECOVERY)
            *failure = PlatNetFailureNoHost;
        SetLastError(static_cast<DWORD>(lookup));
        return -1;
    }
    // One deadline covers all addresses together, and each attempt gets what is left of it.
    // Example: with timeoutMs 3000, if the first address is refused after 200 ms, the second gets
    // 2800.
    DWORD start = GetTickCount();
    SOCKET handle = INVALID_SOCKET;
    int code = WSAETIMEDOUT;
    for (const addrinfo *address = found; address && handle == INVALID_SOCKET; address = address->ai_next) {
        // Unsigned subtraction keeps the elapsed time right across a GetTickCount wraparound.
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeoutMs) {
            code = WSAETIMEDOUT;
            break;
        }
        handle = ConnectOne(address, timeoutMs - elapsed, &code);
    }
    freeaddrinfo(found);
    if (handle != INVALID_SOCKET) {
        *failure = PlatNetFailureNone;
        return static_cast<intptr_t>(handle);
    }
    // code holds the result of the last attempt: refused or timed out picks that reason, and any
    // other code leaves Other.
    if (code == WSAECONNREFUSED) *failure = PlatNetFailureRefused;
    else if (code == WSAETIMEDOUT) *failure = PlatNetFailureTimedOut;
    SetLastError(static_cast<DWORD>(code));
    return -1;
}

bool PlatNetClose(intptr_t socket)
{
    if (closesocket(static_cast<SOCKET>(socket)) == 0) return true;
    KeepError();
    return false;
}

// Returns true with *done 0 when nothing came within waitMs. It returns false on an error or when
// the peer has closed.
bool PlatNetReceive(intptr_t socket, void *buffer, int32_t count, uint32_t waitMs, int32_t *done)
{
    *done = 0;
    SOCKET handle = static_cast<SOCKET>(socket);
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(handle, &readable);
    timeval limit{static_cast<long>(waitMs / 1000), static_cast<long>(waitMs % 1000 * 1000)};
    int ready = select(0, &readable, nullptr, nullptr, &limit);
    if (ready < 0) {
        KeepError();
        return false;
    }
    if (ready == 0) return true;
    int n = recv(handle, static_cast<char *>(buffer), count, 0);
    // The socket is non-blocking, so a would-block after select reported it readable counts as
    // nothing received, not as an error.
    if (n < 0 && WSAGetLastError() == WSAEWOULDBLOCK) return true;
    if (n < 0) {
        KeepError();
        return false;
    }
    // recv returns 0 when the peer closed in order. That is reported as a failure with
    // WSAECONNRESET, like a dropped connection.
    if (n == 0) {
        SetLastError(static_cast<DWORD>(WSAECONNRESET));  // the peer closed the connection
        return false;
    }
    *done = n;
    return true;
}

// stallMs bounds each wait for buffer room, not the whole send. Returns false only when an error
// comes before any byte went out; otherwise it returns true with the count sent, which can be
// short.
bool PlatNetSend(intptr_t socket, const void *buffer, int32_t count, uint32_t stallMs, int32_t *done)
{
    SOCKET handle = static_cast<SOCKET>(socket);
    const char *bytes = static_cast<const char *>(buffer);
    int32_t total = 0;
    while (total < count) {
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(handle, &writable);
        timeval limit{static_cast<long>(stallMs / 1000), static_cast<long>(stallMs % 1000 * 1000)};
        int ready = select(0, nullptr, &writable, nullptr, &limit);
        if (ready < 0) {
            KeepError();
            // Once some bytes are out, an error ends the loop with a short count instead, and the
            // error stays as the last error.
            if (total == 0) return false;
            break;
        }
        if (ready == 0) break;  // no room for a while: hand back what went out
        int n = send(handle, bytes + total, count - total, 0);
        // Would-block goes back to select to wait for room again.
        if (n < 0 && WSAGetLastError() == WSAEWOULDBLOCK) continue;
        if (n < 0) {
            KeepError();
            if (total == 0) return false;
            break;
        }
        total += n;
    }
    *done = total;
    return true;
}
