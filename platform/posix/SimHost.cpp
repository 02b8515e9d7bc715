// The controller simulator's pty, link and stop request on POSIX.
#include "platform/SimHost.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

static void SetReason(char *reason, int size, const char *what)
{
    if (reason && size > 0) snprintf(reason, static_cast<size_t>(size), "%s: %s", what, strerror(errno));
}

bool PlatSimPtyCreate(PlatSimPty *pty, char *reason, int size)
{
    pty->master = -1;
    pty->device[0] = 0;
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0) {
        SetReason(reason, size, "cannot make a pty");
        return false;
    }
    const char *name = grantpt(master) == 0 && unlockpt(master) == 0 ? ptsname(master) : nullptr;
    if (!name || strlen(name) >= sizeof pty->device) {
        SetReason(reason, size, "cannot name the pty");
        close(master);
        return false;
    }
    // Settings made on the master are the device's own: raw, so that nothing
    // is echoed or translated before the other program sets its line.
    termios tio;
    if (tcgetattr(master, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(master, TCSANOW, &tio);
    }
    pty->master = master;
    strcpy(pty->device, name);
    // A device never opened does not count as hung up; one opened and closed
    // again does. After this the master reports a hang-up exactly while no
    // one holds the device.
    int slave = open(pty->device, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave >= 0) close(slave);
    return true;
}

void PlatSimPtyClose(PlatSimPty *pty)
{
    if (pty->master >= 0) close(static_cast<int>(pty->master));
    pty->master = -1;
}

bool PlatSimPtyPeerOpen(const PlatSimPty *pty)
{
    if (pty->master < 0) return false;
    // The master reports a hang-up for as long as no one holds the device.
    pollfd entry{static_cast<int>(pty->master), POLLIN, 0};
    if (poll(&entry, 1, 0) < 0) return false;
    return !(entry.revents & (POLLHUP | POLLERR | POLLNVAL));
}

int PlatSimPtyRead(PlatSimPty *pty, void *buffer, int count)
{
    if (pty->master < 0 || count <= 0) return pty->master < 0 ? -1 : 0;
    for (;;) {
        ssize_t n = read(static_cast<int>(pty->master), buffer, static_cast<size_t>(count));
        if (n >= 0) return static_cast<int>(n);
        if (errno == EINTR) continue;
        // EIO: nobody holds the device at the moment.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EIO) return 0;
        return -1;
    }
}

static uint32_t NowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

int PlatSimPtyWrite(PlatSimPty *pty, const void *buffer, int count, uint32_t waitMs)
{
    if (pty->master < 0) return -1;
    const uint8_t *bytes = static_cast<const uint8_t *>(buffer);
    int done = 0;
    uint32_t start = NowMs();
    while (done < count) {
        ssize_t n = write(static_cast<int>(pty->master), bytes + done, static_cast<size_t>(count - done));
        if (n > 0) {
            done += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return done > 0 ? done : -1;
        uint32_t elapsed = NowMs() - start;
        if (elapsed >= waitMs) break;
        pollfd entry{static_cast<int>(pty->master), POLLOUT, 0};
        uint32_t left = waitMs - elapsed;
        poll(&entry, 1, static_cast<int>(left < 50 ? left : 50));
    }
    return done;
}

bool PlatSimMakeLink(const char *target, const char *path, char *reason, int size)
{
    struct stat info;
    if (lstat(path, &info) == 0) {
        if (!S_ISLNK(info.st_mode)) {
            if (reason && size > 0)
                snprintf(reason, static_cast<size_t>(size), "%s exists and is not a symbolic link", path);
            return false;
        }
        unlink(path);
    }
    if (symlink(target, path) != 0) {
        SetReason(reason, size, "cannot make the link");
        return false;
    }
    return true;
}

void PlatSimRemoveLink(const char *path)
{
    struct stat info;
    if (lstat(path, &info) == 0 && S_ISLNK(info.st_mode)) unlink(path);
}

static std::atomic<bool> StopRequest{false};

static void OnStopSignal(int) { StopRequest = true; }

void PlatSimStopInstall()
{
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    // A peer that goes away must not end us through a broken pipe.
    signal(SIGPIPE, SIG_IGN);
}

bool PlatSimStopRequested() { return StopRequest; }
