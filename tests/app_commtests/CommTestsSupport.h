// What the comm-port tool tests share: a pty as COM port n, opened as the
// application opens its port, with the test (or a peer thread) at the far
// end; the console output collected; keys pushed as the window would.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/TestSerial.h"

// Everything written to the console while a fixture lives. The tools write
// on the test's thread; a peer thread may look at it through Console().
struct ConsoleRecord {
    std::mutex lock;
    std::string text;
};
extern ConsoleRecord Captured;

// The console captured and the key queue emptied around each test.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

public:
    // The console output so far.
    static std::string Console();
    // Waits (on a peer thread) until `text` has been written `times` times;
    // false when it has not after waitMs.
    static bool AwaitConsole(const std::string &text, int times = 1, uint32_t waitMs = 20000);
    static int Occurrences(const std::string &text, const std::string &part);
    // Pushes keys as the window does.
    static void PushKeys(const std::string &keys);
    // Takes every waiting key.
    static std::string TakeKeys();

protected:
    // Runs the tool on this thread while the peer plays the far end on
    // another. A peer that ends without having pushed a key gets one pushed
    // for it, so that a tool waiting for a key cannot hold the test.
    void RunWithPeer(const std::function<void()> &tool, const std::function<void()> &peer);
};

// A pty as the application's port, COM port `Port`, with the test (or a
// peer thread) at its far end.
class CommPortTest : public ConsoleTest {
protected:
    static constexpr uint16_t Port = 81;
    PlatTestPty far{};

    void SetUp() override;
    void TearDown() override;

    // Sends bytes from the far end.
    void Send(const std::string &bytes);
    // Collects up to count bytes at the far end, waiting at most waitMs.
    std::string Receive(int count, uint32_t waitMs = 3000);
    // Fills the line until the port takes no more: the far end never reads.
    void FillLine();
};

// Hex pairs separated by spaces, as the tools show bytes.
std::string HexPairs(const std::string &bytes);
// An echo packet of the echo test: header and data.
std::string EchoPacket(uint32_t test, int32_t packetSize);
// CRC-16/MODBUS of the bytes, computed bit by bit, low-order byte first.
std::string ModbusCrc(const std::string &bytes);
uint32_t MillisecondsSince(uint32_t startTick);
bool EndsWith(const std::string &text, const std::string &end);
