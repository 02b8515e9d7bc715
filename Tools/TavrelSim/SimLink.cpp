// The simulator's line: a pty of its own or a COM port of the serial layer.
#include "SimLink.h"

#include <cstdio>
#include <cstring>

#include "ZemriSub/Win32Serial.h"
#include "platform/SimHost.h"

// While null, bytes go to the line itself.
SimCaptureProc SimCapture = nullptr;

struct SimLinkRecord {
    SimLinkKind kind;
    PlatSimPty pty;
    CommPortHandle port;
    char name[64];
    char linkPath[512];
    bool readingShown;  // the live reading line is open on the peer's screen
    uint8_t lastByte;   // the last byte sent
};

// lastByte starts as '\n' so the first reading is not preceded by an extra CR LF.
static SimLinkRecord Link = {LinkNone, {-1, {0}}, InvalidCommPort, {0}, {0}, false, '\n'};

// How long a write may wait for room before the bytes count as lost.
constexpr uint32_t WriteWaitMs = 5000;

bool LinkOpenPty(const char *linkPath)
{
    char reason[200];
    if (!PlatSimPtyCreate(&Link.pty, reason, sizeof reason)) {
        SimReport("%s", reason);
        return false;
    }
    Link.kind = LinkPty;
    snprintf(Link.name, sizeof Link.name, "%s", Link.pty.device);
    if (linkPath && *linkPath) {
        // The terminator needs a byte, so a path that fills the buffer exactly is refused. This
        // check lets the strcpy below fit.
        if (strlen(linkPath) >= sizeof Link.linkPath) {
            SimReport("link path too long: %s", linkPath);
            // The pty is already made, so failing here closes it again.
            LinkClose();
            return false;
        }
        if (!PlatSimMakeLink(Link.pty.device, linkPath, reason, sizeof reason)) {
            SimReport("%s", reason);
            LinkClose();
            return false;
        }
        strcpy(Link.linkPath, linkPath);
    }
    return true;
}

bool LinkOpenPort(uint16_t number, uint32_t baudRate, uint8_t stopBits)
{
    CommPortHandle port = OpenCommPort(number, baudRate, stopBits, 0, 0, 0, 0);
    if (port == InvalidCommPort) {
        SimReport("cannot open COM%d (absent, or held by another program)", static_cast<int>(number));
        return false;
    }
    Link.kind = LinkPort;
    Link.port = port;
    snprintf(Link.name, sizeof Link.name, "COM%d", static_cast<int>(number));
    return true;
}

void LinkClose()
{
    if (Link.kind == LinkPty) {
        // The symbolic link is removed before its pty is closed. kind then returns to LinkNone, so
        // a second close does nothing.
        if (Link.linkPath[0]) PlatSimRemoveLink(Link.linkPath);
        PlatSimPtyClose(&Link.pty);
    } else if (Link.kind == LinkPort) {
        CloseCommPort(Link.port);
        Link.port = InvalidCommPort;
    }
    Link.linkPath[0] = 0;
    Link.kind = LinkNone;
}

SimLinkKind LinkKind() { return Link.kind; }
const char *LinkName() { return Link.name; }

bool LinkPeerPresent()
{
    if (Link.kind == LinkPty) return PlatSimPtyPeerOpen(&Link.pty);
    return Link.kind == LinkPort;
}

int LinkRead(uint8_t *buffer, int count)
{
    if (Link.kind == LinkPty) return PlatSimPtyRead(&Link.pty, buffer, count);
    if (Link.kind == LinkPort) return ReadCommPort(Link.port, buffer, count);
    return -1;
}

bool LinkWrite(const void *bytes, int count)
{
    if (count <= 0) return true;
    // The last byte is recorded even when the capture takes the bytes or the write fails, so
    // SimSendReading decides from what was last sent or attempted.
    Link.lastByte = static_cast<const uint8_t *>(bytes)[count - 1];
    // Capture takes the bytes whatever the link is.
    if (SimCapture) {
        SimCapture(static_cast<const char *>(bytes), count);
        return true;
    }
    if (Link.kind == LinkPty) {
        if (!PlatSimPtyPeerOpen(&Link.pty)) return false;
        return PlatSimPtyWrite(&Link.pty, bytes, count, WriteWaitMs) == count;
    }
    if (Link.kind == LinkPort) {
        const uint8_t *data = static_cast<const uint8_t *>(bytes);
        int done = 0;
        // WriteCommPort can write only part of the bytes, so the rest is tried again; a negative
        // count fails the whole write.
        while (done < count) {
            int32_t n = WriteCommPort(Link.port, data + done, count - done);
            if (n < 0) return false;
            done += n;
        }
        return true;
    }
    return false;
}

void SimSend(const std::string &bytes)
{
    if (Link.readingShown) {
        Link.readingShown = false;
        // The reading line is ended with CR LF unless the bytes already begin with one, which
        // avoids a blank line.
        if (bytes.compare(0, 2, "\r\n") != 0) LinkWrite("\r\n", 2);
    }
    LinkWrite(bytes.data(), static_cast<int>(bytes.size()));
}

void SimSendReading(const std::string &line)
{
    // After other output the reading starts a line of its own (Tavrel's own
    // texts, such as the time stamp, end without a line end).
    if (!Link.readingShown && Link.lastByte != '\n') LinkWrite("\r\n", 2);
    // The reading counts as shown only when its write fully succeeded.
    if (LinkWrite(line.data(), static_cast<int>(line.size()))) Link.readingShown = true;
}

bool SimReadingShown() { return Link.readingShown; }
