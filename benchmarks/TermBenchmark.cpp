// The character writer's throughput: 80-column text lines with the store
// full (every line scrolls it), the same text without line feeds (no
// scrolling), coloured lines (SGR every few characters) and lines that wrap
// at the store's width; byte by byte (TermPutChar), and as the receive loop
// writes (BM_TermRuns...: its runs of text through TermPutChars, every
// other byte through TermPutChar).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "support/ReceivedRuns.h"
#include "terminal/Term.h"

namespace {

// 80 printable characters and CR LF.
std::string TextLine(int n)
{
    std::string line = "Weight " + std::to_string(n % 100000) + " kg ";
    while (line.size() < 80) line += static_cast<char>('a' + line.size() % 26);
    return line + "\r\n";
}

// An 80-character line with a colour change every 6 characters.
std::string ColouredLine(int n)
{
    std::string line;
    int visible = 0;
    for (int i = 0; visible < 80; ++i) {
        line += "\x1b[" + std::to_string(31 + (n + i) % 7) + "m";
        for (int k = 0; k < 6 && visible < 80; ++k, ++visible) line += static_cast<char>('A' + (visible + n) % 26);
    }
    return line + "\x1b[0m\r\n";
}

void Write(const std::string &text)
{
    for (char ch : text) TermPutChar(static_cast<uint8_t>(ch));
}

void WriteRuns(const std::string &text)
{
    WriteAsReceived(reinterpret_cast<const uint8_t *>(text.data()), static_cast<int>(text.size()));
}

// A block of lines about 64 KiB long, made once.
std::string Block(std::string (*make)(int))
{
    std::string block;
    for (int n = 0; block.size() < 65536; ++n) block += make(n);
    return block;
}

void FillStore()
{
    TermSetColumns(150);
    TermSetLineCapacity(LineStorage);
    TermClearScreen();
    std::string line = TextLine(0);
    for (int i = 0; i < LineStorage + 10; ++i) Write(line);
}

void BM_TermLinesStoreFull(benchmark::State &state)
{
    FillStore();
    std::string block = Block(TextLine);
    for (auto _ : state) Write(block);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(block.size()));
}
BENCHMARK(BM_TermLinesStoreFull);

void BM_TermTextNoLineFeeds(benchmark::State &state)
{
    FillStore();
    std::string line = TextLine(1);
    line.resize(80);
    std::string block;
    // CR only: the cursor goes back to the start of the same line.
    while (block.size() < 65536) block += line + "\r";
    for (auto _ : state) Write(block);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(block.size()));
}
BENCHMARK(BM_TermTextNoLineFeeds);

void BM_TermColouredLinesStoreFull(benchmark::State &state)
{
    FillStore();
    std::string block = Block(ColouredLine);
    for (auto _ : state) Write(block);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(block.size()));
}
BENCHMARK(BM_TermColouredLinesStoreFull);

// Lines of 400 characters in a store 150 wide: each wraps twice.
void BM_TermWrappingStoreFull(benchmark::State &state)
{
    FillStore();
    std::string block;
    for (int n = 0; block.size() < 65536; ++n) {
        std::string line = TextLine(n);
        line.resize(80);
        block += line + line + line + line + line + "\r\n";
    }
    for (auto _ : state) Write(block);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(block.size()));
}
BENCHMARK(BM_TermWrappingStoreFull);

void BM_TermRunsLinesStoreFull(benchmark::State &state)
{
    FillStore();
    std::string block = Block(TextLine);
    for (auto _ : state) WriteRuns(block);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(block.size()));
}
BENCHMARK(BM_TermRunsLinesStoreFull);

void BM_TermRunsColouredLinesStoreFull(benchmark::State &state)
{
    FillStore();
    std::string block = Block(ColouredLine);
    for (auto _ : state) WriteRuns(block);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(block.size()));
}
BENCHMARK(BM_TermRunsColouredLinesStoreFull);

}  // namespace
