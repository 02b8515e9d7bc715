// The mode the simulator is in, and the routing of bytes and time to it.
#include "SimModes.h"

#include "SimInput.h"
#include "SimLink.h"
#include "SimPeers.h"

// Starts as the plain controller: not persistent, already started and with no countdown.
ModeRecord Mode = {ModeNormal, false, true, 0};

const char *ModeName(SimMode mode)
{
    switch (mode) {
    case ModeNormal: return "controller";
    case ModeEchoServer: return "echo server";
    case ModeEchoClient: return "echo-test client";
    case ModeSender: return "steady sender";
    case ModeModbus: return "modbus source";
    }
    return "?";
}

void ModeEnter(SimMode mode, bool persistent, uint32_t delayMs, uint32_t now)
{
    // A delayed mode stays unstarted until startAt: entered at tick 1000 with a delay of 5000, it
    // starts at 6000, announced by ModeTick.
    Mode = ModeRecord{mode, persistent, delayMs == 0, now + delayMs};
    InputReset();
    if (delayMs == 0) SimReport("%s running", ModeName(mode));
}

void ModeLeave(const std::string &why, bool tell)
{
    SimReport("%s", why.c_str());
    // The reason goes to the peer's screen only when leaving an actual peer mode.
    if (tell && Mode.mode != ModeNormal) SimSend("\r\n\x1b[1;33m" + why + PlainColours + "\r\n");
    Mode = ModeRecord{ModeNormal, false, true, 0};
    InputReset();
}

// Echo peers get bytes only after their countdown. Before that, and for the sender and modbus
// source, bytes go to text input, which echoes them only for the plain controller.
void ModeBytes(const uint8_t *bytes, int count, uint32_t now)
{
    if (Mode.started && Mode.mode == ModeEchoServer) {
        EchoServerBytes(bytes, count, now);
        return;
    }
    if (Mode.started && Mode.mode == ModeEchoClient) {
        EchoClientBytes(bytes, count, now);
        return;
    }
    // The controller echoes what is typed; the peers keep the line quiet.
    for (int i = 0; i < count; ++i) InputTextByte(bytes[i], Mode.mode == ModeNormal, now);
}

void ModeTick(uint32_t now)
{
    // Once the countdown ends the start is reported a single time; later ticks skip this check.
    if (!Mode.started) {
        if (!TimeReached(now, Mode.startAt)) return;
        Mode.started = true;
        SimReport("%s running", ModeName(Mode.mode));
    }
    switch (Mode.mode) {
    case ModeNormal: break;
    case ModeEchoServer: EchoServerTick(now); break;
    case ModeEchoClient: EchoClientTick(now); break;
    case ModeSender: SenderTick(now); break;
    case ModeModbus: ModbusTick(now); break;
    }
}
