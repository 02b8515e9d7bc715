// The analysis of a Modbus RTU line: each request paired with its answer and
// timed, requests without one reported, frames too close together or with a
// pause inside marked, and the counts per slave with the table at the end.
// Times are those of the PC that listens: a pause or a gap it sees may come
// from its own delays in reading, and a gap it misses may be real.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "libGeneric/Modbus.h"

// Above 19200 baud the quiet times are fixed rather than counted in
// characters.
constexpr uint32_t FixedTimesAbove = 19200;
constexpr uint32_t FixedFrameGapUs = 1750;
constexpr uint32_t FixedInnerGapUs = 750;

void ModbusAnalyserStart(ModbusAnalyser *analyser, uint32_t baud, uint32_t noReplyMs, ModbusLineSink line,
                         void *context)
{
    std::memset(analyser, 0, sizeof *analyser);
    analyser->CharUs = ModbusCharUs(baud);
    bool fixed = baud == 0 || baud > FixedTimesAbove;
    analyser->FrameGapUs = fixed ? FixedFrameGapUs : analyser->CharUs * 7 / 2;
    analyser->InnerGapUs = fixed ? FixedInnerGapUs : analyser->CharUs * 3 / 2;
    // The clock's differences reach 71 minutes: an hour at most.
    if (noReplyMs == 0) noReplyMs = ModbusNoReplyDefaultMs;
    if (noReplyMs > ModbusNoReplyLimitMs) noReplyMs = ModbusNoReplyLimitMs;
    analyser->NoReplyUs = noReplyMs * 1000u;
    analyser->Line = line;
    analyser->Context = context;
}

static void Say(ModbusAnalyser *analyser, const char *text) { analyser->Line(text, analyser->Context); }

// The row of a slave; a slave beyond the table's limit counts in Others.
// Without `add` only a slave that has a row already gets its own.
static ModbusSlaveRow *Row(ModbusAnalyser *analyser, uint8_t slave, bool add)
{
    for (int32_t i = 0; i < analyser->RowCount; ++i)
        if (analyser->Rows[i].Slave == slave) return &analyser->Rows[i];
    if (!add || analyser->RowCount == ModbusSlaveLimit) return &analyser->Others;
    ModbusSlaveRow *row = &analyser->Rows[analyser->RowCount++];
    row->Slave = slave;
    return row;
}

static const char *FunctionText(uint8_t function, char *buffer, size_t size)
{
    const char *name = ModbusFunctionName(function);
    if (name) return name;
    std::snprintf(buffer, size, "function %02X", function);
    return buffer;
}

static void NoReply(ModbusAnalyser *analyser, int32_t index)
{
    ModbusWaiting waiting = analyser->Waiting[index];
    std::memmove(&analyser->Waiting[index], &analyser->Waiting[index + 1],
                 static_cast<size_t>(analyser->WaitingCount - index - 1) * sizeof(ModbusWaiting));
    --analyser->WaitingCount;
    Row(analyser, waiting.Slave, true)->NoReplies++;
    char name[24], text[96];
    std::snprintf(text, sizeof text, "-- slave %u no reply to %s within %u ms", waiting.Slave,
                  FunctionText(waiting.Function, name, sizeof name), analyser->NoReplyUs / 1000u);
    Say(analyser, text);
}

void ModbusAnalyseTime(ModbusAnalyser *analyser, uint32_t now)
{
    while (analyser->WaitingCount > 0 && now - analyser->Waiting[0].End > analyser->NoReplyUs &&
           static_cast<int32_t>(now - analyser->Waiting[0].End) > 0)
        NoReply(analyser, 0);
}

static void Milliseconds(char *text, size_t size, uint32_t us)
{
    std::snprintf(text, size, "%u.%03u", us / 1000u, us % 1000u);
}

// Marks for what this PC saw of the quiet before the frame and inside it.
static void GapMarks(ModbusAnalyser *analyser, const ModbusFrame *frame)
{
    char shown[16], limit[16], text[128];
    // A byte's time is when its last bit came: the frame began a character
    // earlier.
    uint32_t start = frame->Times[0] - analyser->CharUs;
    if (analyser->HaveLast) {
        int32_t gap = static_cast<int32_t>(start - analyser->LastEnd);
        if (gap < 0) gap = 0;
        if (static_cast<uint32_t>(gap) < analyser->FrameGapUs) {
            Milliseconds(shown, sizeof shown, static_cast<uint32_t>(gap));
            Milliseconds(limit, sizeof limit, analyser->FrameGapUs);
            std::snprintf(text, sizeof text, "-- gap before this frame %s ms, under %s ms (seen by this PC)", shown,
                          limit);
            Say(analyser, text);
        }
    }
    uint32_t longest = 0;
    for (int32_t i = 1; i < frame->Count; ++i) {
        uint32_t pause = frame->Times[i] - frame->Times[i - 1] - analyser->CharUs;
        if (static_cast<int32_t>(pause) > 0 && pause > longest) longest = pause;
    }
    if (longest > analyser->InnerGapUs) {
        Milliseconds(shown, sizeof shown, longest);
        Milliseconds(limit, sizeof limit, analyser->InnerGapUs);
        std::snprintf(text, sizeof text, "-- pause inside this frame %s ms, over %s ms (seen by this PC)", shown,
                      limit);
        Say(analyser, text);
    }
    analyser->HaveLast = true;
    analyser->LastEnd = frame->Times[frame->Count - 1];
}

// The oldest request of the slave for the function that waits, or -1.
static int32_t Waiting(const ModbusAnalyser *analyser, uint8_t slave, uint8_t function)
{
    for (int32_t i = 0; i < analyser->WaitingCount; ++i)
        if (analyser->Waiting[i].Slave == slave && analyser->Waiting[i].Function == function) return i;
    return -1;
}

static void Answered(ModbusAnalyser *analyser, int32_t index, const uint8_t *bytes, uint32_t start, char *line,
                     size_t size)
{
    ModbusSlaveRow *row = Row(analyser, bytes[0], true);
    uint32_t elapsed = start - analyser->Waiting[index].End;
    if (static_cast<int32_t>(elapsed) < 0) elapsed = 0;
    row->Answers++;
    row->Times[row->TimesSeen % ModbusTimesKept] = elapsed;
    row->TimesSeen++;
    if (bytes[1] & 0x80) row->Exceptions[bytes[2]]++;
    std::memmove(&analyser->Waiting[index], &analyser->Waiting[index + 1],
                 static_cast<size_t>(analyser->WaitingCount - index - 1) * sizeof(ModbusWaiting));
    --analyser->WaitingCount;
    char shown[16];
    Milliseconds(shown, sizeof shown, elapsed);
    size_t used = std::strlen(line);
    if (used < size) std::snprintf(line + used, size - used, ", after %s ms", shown);
}

void ModbusAnalyseFrame(ModbusAnalyser *analyser, const ModbusFrame *frame)
{
    if (frame->Count <= 0) return;
    ModbusAnalyseTime(analyser, frame->Times[0]);
    GapMarks(analyser, frame);
    const uint8_t *bytes = frame->Bytes + frame->Skip;
    int32_t count = frame->Count - frame->Skip;
    if (!frame->Good || count < 4) {
        // The monitor has said "-- CRC error"; the error counts for a
        // slave already known, else for the others.
        Row(analyser, count > 0 ? bytes[0] : 0, false)->CrcErrors++;
        return;
    }
    uint8_t function = bytes[1] & 0x7F;
    int32_t request, response;
    ModbusFrameLengths(bytes, count, &request, &response);
    int32_t index = Waiting(analyser, bytes[0], function);
    bool exception = (bytes[1] & 0x80) != 0;
    bool isResponse = exception || (index >= 0 && (response == count || request != count));
    char line[200];
    ModbusDecode(bytes, count, isResponse, line, sizeof line);
    uint32_t start = frame->Times[0] - analyser->CharUs;
    if (isResponse && index >= 0) {
        Answered(analyser, index, bytes, start, line, sizeof line);
    } else if (isResponse) {
        // An exception whose request this PC did not see.
        ModbusSlaveRow *row = Row(analyser, bytes[0], true);
        row->Answers++;
        row->Exceptions[bytes[2]]++;
    } else {
        // A master on a serial line waits for each answer: a new request to
        // the slave ends the wait for the one before.
        for (int32_t i = 0; i < analyser->WaitingCount;) {
            if (analyser->Waiting[i].Slave == bytes[0]) NoReply(analyser, i);
            else ++i;
        }
        Row(analyser, bytes[0], true)->Requests++;
        // Broadcasts (address 0) get no answer.
        if (bytes[0] != 0) {
            if (analyser->WaitingCount == ModbusPendingLimit) NoReply(analyser, 0);
            analyser->Waiting[analyser->WaitingCount++] = {bytes[0], function, frame->Times[frame->Count - 1]};
        }
    }
    Say(analyser, line);
}

static void TableRow(ModbusAnalyser *analyser, const ModbusSlaveRow *row, const char *slave)
{
    char times[64] = "-";
    uint32_t kept = row->TimesSeen < static_cast<uint32_t>(ModbusTimesKept) ? row->TimesSeen : ModbusTimesKept;
    if (kept > 0) {
        uint32_t sorted[ModbusTimesKept];
        std::memcpy(sorted, row->Times, kept * sizeof(uint32_t));
        std::sort(sorted, sorted + kept);
        char low[16], middle[16], high[16];
        Milliseconds(low, sizeof low, sorted[0]);
        Milliseconds(middle, sizeof middle, sorted[kept / 2]);
        Milliseconds(high, sizeof high, sorted[kept - 1]);
        std::snprintf(times, sizeof times, "%s / %s / %s", low, middle, high);
    }
    char exceptions[128] = "";
    size_t used = 0;
    for (int code = 0; code < 256 && used + 12 < sizeof exceptions; ++code) {
        if (row->Exceptions[code] == 0) continue;
        int n = std::snprintf(exceptions + used, sizeof exceptions - used, "%s%02X x%u", used ? ", " : "", code,
                              row->Exceptions[code]);
        if (n > 0) used += static_cast<size_t>(n);
    }
    char text[256];
    std::snprintf(text, sizeof text, "-- %5s %9u %8u %9u %11u  %-29s %s", slave, row->Requests, row->Answers,
                  row->NoReplies, row->CrcErrors, times, used ? exceptions : "-");
    Say(analyser, text);
}

void ModbusAnalyserTable(ModbusAnalyser *analyser)
{
    Say(analyser, "-- slave  requests  answers  no reply  CRC errors  response ms min / median / max exceptions");
    // Slaves in the order of their addresses.
    int32_t order[ModbusSlaveLimit];
    for (int32_t i = 0; i < analyser->RowCount; ++i) order[i] = i;
    std::sort(order, order + analyser->RowCount,
              [&](int32_t a, int32_t b) { return analyser->Rows[a].Slave < analyser->Rows[b].Slave; });
    for (int32_t i = 0; i < analyser->RowCount; ++i) {
        char slave[8];
        std::snprintf(slave, sizeof slave, "%u", analyser->Rows[order[i]].Slave);
        TableRow(analyser, &analyser->Rows[order[i]], slave);
    }
    const ModbusSlaveRow &others = analyser->Others;
    if (others.Requests || others.Answers || others.NoReplies || others.CrcErrors) TableRow(analyser, &others, "other");
}
