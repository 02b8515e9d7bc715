// The echo-test client (the peer of Tavrel's echo server): packets in the
// echo test's format, each checked when it comes back.
#include <cstdio>

#include "SimInput.h"
#include "SimLink.h"
#include "SimModes.h"
#include "SimPeers.h"

EchoClientRecord EchoClient;

// How long an echo may take: Tavrel's server waits for a gap of up to a
// second before it answers.
constexpr uint32_t EchoWaitMs = 3000;
// Until the first echo, the first packet is tried again this often ...
constexpr uint32_t RetryMs = 2000;
// ... for this long (when started from the menu).
constexpr uint32_t FirstEchoMs = 60000;

void EchoClientStart(int size, uint32_t delayMs, uint32_t limit, uint32_t now)
{
    if (size < 1) size = 1;
    if (size > EchoPacketMax) size = EchoPacketMax;
    EchoClient = EchoClientRecord{};
    EchoClient.size = size;
    EchoClient.delayMs = delayMs;
    EchoClient.limit = limit;
    EchoClient.nextAt = now;
    EchoClient.firstTry = now;
}

int EchoCompare(const std::string &sent, const std::string &got)
{
    size_t n = sent.size() < got.size() ? sent.size() : got.size();
    for (size_t i = 0; i < n; ++i)
        if (sent[i] != got[i]) return static_cast<int>(i);
    if (sent.size() != got.size()) return static_cast<int>(n);
    return -1;
}

static std::string Summary()
{
    char text[128];
    snprintf(text, sizeof text, "%u packets echoed correctly, %u wrong", EchoClient.good, EchoClient.bad);
    return text;
}

// The run is over: from the menu the client ends; from the command line it
// starts again and waits for the next echo server.
static void Finish(const std::string &why, uint32_t now)
{
    if (!Mode.persistent) {
        ModeLeave("echo-test client ended: " + why + "; " + Summary());
        return;
    }
    SimReport("echo-test client: %s; %s; waiting for an echo server again", why.c_str(), Summary().c_str());
    EchoClientStart(EchoClient.size, EchoClient.delayMs, EchoClient.limit, now);
    EchoClient.nextAt = now + RetryMs;
}

static void Check(uint32_t now)
{
    EchoClient.waiting = false;
    EchoClient.echoSeen = true;
    int at = EchoCompare(EchoClient.out, EchoClient.got);
    if (at < 0) {
        ++EchoClient.good;
        if (EchoClient.good % 100 == 0) SimReport("echo-test client: %u packets echoed correctly", EchoClient.good);
    } else {
        ++EchoClient.bad;
        SimReport("echo-test client: packet %u did not match at %d: got %02X expected %02X", EchoClient.k, at,
                  static_cast<uint8_t>(EchoClient.got[static_cast<size_t>(at)]),
                  static_cast<uint8_t>(EchoClient.out[static_cast<size_t>(at)]));
    }
    EchoClient.nextAt = now + EchoClient.delayMs;
    if (EchoClient.limit && EchoClient.k >= EchoClient.limit) Finish("all packets sent", now);
}

void EchoClientBytes(const uint8_t *bytes, int count, uint32_t now)
{
    for (int i = 0; i < count; ++i) {
        uint8_t b = bytes[i];
        // An echo begins with a header byte of at most 3; anything else with
        // no echo under way is typed text, such as "stop".
        if (!EchoClient.waiting || (EchoClient.got.empty() && b > 3)) {
            InputTextByte(b, false, now);
            if (Mode.mode != ModeEchoClient) return;
            continue;
        }
        EchoClient.got.push_back(static_cast<char>(b));
        if (EchoClient.got.size() >= EchoClient.out.size()) Check(now);
    }
}

void EchoClientTick(uint32_t now)
{
    if (EchoClient.waiting) {
        if (now - EchoClient.sentAt < EchoWaitMs) return;
        EchoClient.waiting = false;
        if (!EchoClient.echoSeen) {
            // No server yet: try the first packet again for a while.
            EchoClient.nextAt = now + RetryMs;
            if (!Mode.persistent && now - EchoClient.firstTry >= FirstEchoMs)
                ModeLeave("echo-test client ended: no echo server answered");
            return;
        }
        ++EchoClient.bad;
        char why[160];
        snprintf(why, sizeof why, "packet %u (%u bytes) came back with %u bytes", EchoClient.k,
                 static_cast<unsigned>(EchoClient.out.size()), static_cast<unsigned>(EchoClient.got.size()));
        SimReport("echo-test client: %s: sent %s got %s", why, HexBytes(EchoClient.out, 24).c_str(),
                  HexBytes(EchoClient.got, 24).c_str());
        Finish(EchoClient.got.empty() ? "the echoes stopped" : why, now);
        return;
    }
    if (!TimeReached(now, EchoClient.nextAt)) return;
    // Before the first echo the first packet goes out again.
    if (EchoClient.echoSeen || EchoClient.k == 0) ++EchoClient.k;
    EchoClient.out = EchoPacket(EchoClient.k, EchoClient.size);
    EchoClient.got.clear();
    EchoClient.waiting = true;
    EchoClient.sentAt = now;
    if (!LinkWrite(EchoClient.out.data(), static_cast<int>(EchoClient.out.size()))) EchoClient.sentAt = now;
}
