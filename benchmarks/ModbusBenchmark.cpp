// The modbus analyser's cost per byte: a busy line's transactions (reads of
// holding registers, a single write and an exception answer) in the reads a
// monitor gets at 115200 baud (what 5 ms bring), cut into frames, decoded,
// paired and timed. Besides bytes a second, `core_pct_at_115200` is the share
// of one core the framer and the analyser take on a saturated 115200 baud
// line (11 520 characters a second); the monitor's printing and the window
// come on top of it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "libGeneric/Modbus.h"
#include "support/ModbusCrc.h"

static void AddFrame(std::vector<uint8_t> *line, const std::vector<uint8_t> &frame)
{
    std::vector<uint8_t> whole = WithCrc(frame);
    line->insert(line->end(), whole.begin(), whole.end());
}

// A round of transactions with slaves 1 to 4, as a master polls them.
static std::vector<uint8_t> BusyLine()
{
    std::vector<uint8_t> line;
    for (uint8_t slave = 1; slave <= 4; ++slave) {
        AddFrame(&line, {slave, 0x03, 0x00, 0x10, 0x00, 0x0A});
        std::vector<uint8_t> answer{slave, 0x03, 20};
        for (int i = 0; i < 20; ++i) answer.push_back(static_cast<uint8_t>(i * 7 + slave));
        AddFrame(&line, answer);
        AddFrame(&line, {slave, 0x06, 0x00, 0x20, 0x12, 0x34});
        AddFrame(&line, {slave, 0x06, 0x00, 0x20, 0x12, 0x34});
        AddFrame(&line, {slave, 0x01, 0x00, 0x00, 0x00, 0x08});
        AddFrame(&line, {slave, 0x81, 0x02});
    }
    return line;
}

static void CountFrame(const ModbusFrame *frame, void *context)
{
    ModbusAnalyseFrame(static_cast<ModbusAnalyser *>(context), frame);
}

static void CountLine(const char *line, void *context)
{
    *static_cast<int64_t *>(context) += line[0] != 0;
}

static void BM_ModbusAnalyseBusyLine(benchmark::State &state)
{
    const uint32_t baud = 115200;
    const std::vector<uint8_t> round = BusyLine();
    std::vector<uint8_t> line;
    while (line.size() < 64 * 1024) line.insert(line.end(), round.begin(), round.end());
    // 5 ms of the line per read, as the monitor's wait on the port delivers it.
    const int32_t readSize = static_cast<int32_t>(baud / 11 / 200);
    const uint32_t charUs = ModbusCharUs(baud);
    int64_t lines = 0;
    static ModbusFramer framer;
    static ModbusAnalyser analyser;
    uint32_t now = 0;
    for (auto _ : state) {
        ModbusFramerStart(&framer, baud);
        ModbusAnalyserStart(&analyser, baud, ModbusNoReplyDefaultMs, CountLine, &lines);
        for (size_t at = 0; at < line.size(); at += static_cast<size_t>(readSize)) {
            int32_t n = static_cast<int32_t>(std::min(line.size() - at, static_cast<size_t>(readSize)));
            now += static_cast<uint32_t>(n) * charUs;
            ModbusFramerQuiet(&framer, now - static_cast<uint32_t>(n) * charUs, CountFrame, &analyser);
            ModbusFramerPush(&framer, line.data() + at, n, now, CountFrame, &analyser);
            ModbusAnalyseTime(&analyser, now);
        }
        ModbusFramerFlush(&framer, CountFrame, &analyser);
    }
    benchmark::DoNotOptimize(lines);
    const int64_t bytes = static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(line.size());
    state.SetBytesProcessed(bytes);
    // CPU seconds per second of a line carrying baud / 11 characters, in %.
    state.counters["core_pct_at_115200"] =
        benchmark::Counter(static_cast<double>(bytes) / (baud / 11.0) / 100.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ModbusAnalyseBusyLine);
