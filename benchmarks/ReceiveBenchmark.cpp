// The receive path without a window: bytes through the receive loop from an
// in-memory source, logged to a file in a temporary folder and shown in the
// screen store.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "Tools/Tavrel/LogFile.h"
#include "Tools/Tavrel/Receive.h"
#include "Tools/Tavrel/Script.h"
#include "Tools/Tavrel/ScriptState.h"
#include "Tools/Tavrel/Session.h"
#include "support/MemorySource.h"
#include "ZemriSub/OS.h"
#include "ZemriSub/ZemriSubPC.h"
#include "terminal/Term.h"

namespace {

std::string Stream;

// The receive loop over a megabyte of text lines, repeated; `beside` is
// called in the temporary folder before the loop starts (null: nothing).
void ReceiveTextLines(benchmark::State &state, void (*beside)())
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
    SessionReset();
    // The stream over and over, 4096 bytes at a time at most.
    MemorySourceSet(Stream, MemorySourcePieces::Fixed, 4096, MemorySourceEnd::Repeat);
    ReceiveSource = MemorySourceRead;
    FileCreateString(&LogFile, StringConstant("receive.log"));
    if (beside) beside();
    // A turn of the loop takes a byte or a whole run of text: count what
    // the source handed out, less what still waits in the buffer.
    const int64_t perIteration = 65536;
    int64_t taken = 0;
    for (auto _ : state) {
        int64_t target = taken + perIteration;
        while (taken < target) {
            uint64_t before = MemorySourceHanded() - static_cast<uint64_t>(ReceiveCount - ReceivePos);
            ReceiveOneByte();
            taken += static_cast<int64_t>(MemorySourceHanded() - static_cast<uint64_t>(ReceiveCount - ReceivePos) -
                                          before);
        }
    }
    state.SetBytesProcessed(taken);
    FileCloseDelete(&LogFile);
    ScriptClose();
    ReceiveHook = nullptr;
    SessionReset();
    ChangeDir(StringConstant(previous.c_str()));
    rmdir(folder);
}
void BM_ReceiveTextLines(benchmark::State &state) { ReceiveTextLines(state, nullptr); }
BENCHMARK(BM_ReceiveTextLines)->Unit(benchmark::kMillisecond);

// A script waiting in expect for text that never comes, while the lines
// flood in: it looks at the newest 16 KiB after every read.
void WaitingScript()
{
    std::FILE *file = std::fopen("wait.lua", "w");
    if (file) {
        std::fputs("tavrel.expect('never seen %d+', 'nor (this)', 86400000)\n", file);
        std::fclose(file);
    }
    StringAssign(&ScriptFile, StringConstant("wait.lua"));
    ScriptLimitSeconds = 86400;
    ScriptStart();
}

void BM_ReceiveTextLinesBesideScript(benchmark::State &state) { ReceiveTextLines(state, WaitingScript); }
BENCHMARK(BM_ReceiveTextLinesBesideScript)->Unit(benchmark::kMillisecond);

}  // namespace
