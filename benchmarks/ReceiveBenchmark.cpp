// The receive path without a window: bytes through the receive loop from an
// in-memory source, logged to a file in a temporary folder and shown in the
// screen store.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "Tools/Tavrel/DiagConsole.h"
#include "Tools/Tavrel/Tavrel.h"
#include "ZemriSub/OS.h"
#include "ZemriSub/ZemriSubPC.h"
#include "terminal/Term.h"

namespace {

std::string Stream;
size_t StreamPos = 0;

// Hands out the stream over and over, 4096 bytes at a time at most.
int32_t MemorySource(CommPortHandle, void *buffer, int32_t count)
{
    size_t n = std::min(Stream.size() - StreamPos, static_cast<size_t>(count));
    std::memcpy(buffer, Stream.data() + StreamPos, n);
    StreamPos = (StreamPos + n) % Stream.size();
    return static_cast<int32_t>(n);
}

void BM_ReceiveTextLines(benchmark::State &state)
{
    char folder[] = "/tmp/tavrel-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::string previous = StringText(GetCurrentDir());
    ChangeDir(StringConstant(folder));
    TermSetColumns(150);
    Stream.clear();
    for (int n = 0; Stream.size() < 1 << 20; ++n) {
        std::string line = "Weight " + std::to_string(n) + " kg ";
        while (line.size() < 80) line += static_cast<char>('a' + line.size() % 26);
        Stream += line + "\r\n";
    }
    StreamPos = 0;
    ReceiveSource = MemorySource;
    ReceivePos = ReceiveCount = 0;
    FileCreateString(&LogFile, StringConstant("receive.log"));
    const int64_t perIteration = 65536;
    for (auto _ : state)
        for (int64_t i = 0; i < perIteration; ++i) ReceiveOneByte();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * perIteration);
    FileCloseDelete(&LogFile);
    ReceiveSource = ReadCommPort;
    ChangeDir(StringConstant(previous.c_str()));
    rmdir(folder);
}
BENCHMARK(BM_ReceiveTextLines)->Unit(benchmark::kMillisecond);

}  // namespace
