// The viewer's modbus mode, over the modbus library: the recorded reads go
// to the framer with their times and the quiet between them, as in the
// monitor.
#include "ViewModbus.h"

#include <cstdio>

// Lines from the analyser, indented 15 characters: the head "%7llu.%06u " is 7 + 1 + 6 + 1 wide,
// so the text lines up under the "[" of the frame above.
static void PutLine(const char *line, void *context)
{
    ViewModbusState *state = static_cast<ViewModbusState *>(context);
    *state->Out += "               ";
    *state->Out += line;
    *state->Out += "\n";
}

// A frame's time, from the framer's 32-bit clock that counts from Base.
static uint64_t FrameTime(const ViewModbusState *state, uint32_t time)
{
    // The framer's clock is 32-bit microseconds and wraps about every 71.6 minutes; going back
    // from LastReceived by a difference taken modulo 2^32 gives the full time across a wrap: last
    // 100, time 4294967200 gives LastReceived - 196.
    uint32_t last = static_cast<uint32_t>(state->LastReceived - state->Base);
    return state->LastReceived - (last - time);
}

static void ShowFrame(const ModbusFrame *frame, void *context)
{
    ViewModbusState *state = static_cast<ViewModbusState *>(context);
    // The frame is stamped with the time of its last byte, counted from the first packet.
    uint64_t end = FrameTime(state, frame->Times[frame->Count - 1]);
    uint64_t since = end - state->Base;
    char head[40];
    std::snprintf(head, sizeof head, "%7llu.%06u [", static_cast<unsigned long long>(since / 1000000u),
                  static_cast<unsigned>(since % 1000000u));
    std::string &out = *state->Out;
    out += head;
    char pair[4];
    for (int32_t i = 0; i < frame->Count; ++i) {
        std::snprintf(pair, sizeof pair, "%s%02X", i ? " " : "", frame->Bytes[i]);
        out += pair;
    }
    out += "]\n";
    if (!frame->Good) out += "               -- CRC error\n";
    ModbusAnalyseFrame(&state->Analyser, frame);
    if (state->Export) {
        // One character time before the first byte's time; the bytes before Skip are left out of
        // the capture.
        uint64_t start = FrameTime(state, frame->Times[0] - state->Framer.CharUs);
        ModbusExportFrame(state->Export, start, frame->Bytes + frame->Skip, frame->Count - frame->Skip);
    }
}

void ViewModbusStart(ViewModbusState *state, uint32_t baud, uint32_t noReplyMs, std::string *exportTo)
{
    state->Started = false;
    state->Base = 0;
    state->LastReceived = 0;
    state->Out = nullptr;
    state->Export = exportTo;
    ModbusFramerStart(&state->Framer, baud);
    ModbusAnalyserStart(&state->Analyser, baud, noReplyMs, PutLine, state);
    if (exportTo) ModbusExportStart(exportTo);
}

void ViewModbusRecord(ViewModbusState *state, const CaptureRecord *record, std::string *out)
{
    if (record->Direction != CaptureInbound || record->Count == 0) return;
    // Set on each call, because PutLine and ShowFrame write through it from inside the framer and
    // the analyser.
    state->Out = out;
    if (!state->Started) {
        state->Started = true;
        state->Base = record->Time;
        state->LastReceived = record->Time;
    }
    // A recording whose clock went back keeps the order of its packets.
    uint64_t time = record->Time > state->LastReceived ? record->Time : state->LastReceived;
    // With a character time of 1000 µs, 8 bytes arriving at now 50000 give a quiet up to 42000 on
    // the line below.
    uint32_t now = static_cast<uint32_t>(time - state->Base);
    // A quiet before these bytes ended before the first of them.
    ModbusFramerQuiet(&state->Framer, now - record->Count * state->Framer.CharUs, ShowFrame, state);
    ModbusAnalyseTime(&state->Analyser, now);
    state->LastReceived = time;
    for (uint32_t done = 0; done < record->Count;) {
        // Fed in pieces of at most 4096 bytes, all stamped with the packet's time.
        int32_t piece = record->Count - done > 4096 ? 4096 : static_cast<int32_t>(record->Count - done);
        ModbusFramerPush(&state->Framer, record->Bytes + done, piece, now, ShowFrame, state);
        done += static_cast<uint32_t>(piece);
    }
}

void ViewModbusIdle(ViewModbusState *state, uint64_t now, std::string *out)
{
    // Nothing can end before the first packet, nor at a time not past the last packet.
    if (!state->Started || now <= state->LastReceived) return;
    state->Out = out;
    uint32_t clock = static_cast<uint32_t>(now - state->Base);
    ModbusFramerQuiet(&state->Framer, clock, ShowFrame, state);
    ModbusAnalyseTime(&state->Analyser, clock);
}

void ViewModbusFinish(ViewModbusState *state, std::string *out)
{
    // The flushed frame and the table both come out through the callbacks, which write to Out.
    state->Out = out;
    ModbusFramerFlush(&state->Framer, ShowFrame, state);
    ModbusAnalyserTable(&state->Analyser);
}
