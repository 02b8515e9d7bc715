/*
 * Provides the fixtures and helpers shared by the serial-port tests. ConsoleTest sends every
 * console byte into one shared record under a mutex and empties the key queue around each test.
 * CommPortTest also opens a pseudo-terminal and the program's port on it, and the test drives the
 * far end with Send and Receive. RunWithPeer runs the tool on the test thread and a peer on a
 * second thread, pushing a "!" key if the tool outlives the peer. The free functions build and
 * check packets: hex text, length-prefixed echo packets and a Modbus CRC.
 */
#include "CommTestsSupport.h"
#include "Tools/Tavrel/Port.h"
#include "Tools/Tavrel/Settings.h"
#include "Tools/Tavrel/Session.h"

#include "ZemriSub/DynamicStrings.h"
#include "ZemriSub/Win32.h"
#include "platform/Platform.h"
#include "terminal/Console.h"
#include "terminal/Term.h"

// Every read and write takes its lock, since console bytes and test checks can come from different
// threads.
ConsoleRecord Captured;

static void Capture(uint8_t ch)
{
    std::lock_guard<std::mutex> hold(Captured.lock);
    Captured.text.push_back(static_cast<char>(ch));
}

// The text is cleared before the tap is installed, so no byte from an earlier test is counted.
void ConsoleTest::SetUp()
{
    TakeKeys();
    {
        std::lock_guard<std::mutex> hold(Captured.lock);
        Captured.text.clear();
    }
    ConsoleTap = Capture;
}

void ConsoleTest::TearDown()
{
    ConsoleTap = nullptr;
    TakeKeys();
}

void CommPortTest::SetUp()
{
    ConsoleTest::SetUp();
    // A skip here also skips the test body. PortNumber must be set before the port opens.
    if (!PlatTestPtyOpen(&far, Port)) GTEST_SKIP() << "no pseudo-terminals on this system";
    PortNumber = Port;
    PortHandle = OpenCommPort(Port, 115200, 2, 0, 0, 0, 0);
    ASSERT_NE(PortHandle, InvalidCommPort);
}

void CommPortTest::TearDown()
{
    if (PortHandle != InvalidCommPort) CloseCommPort(PortHandle);
    // The port is closed only if SetUp got as far as opening it. The session and the test device
    // mapping are reset whatever happened.
    SessionReset();
    PlatTestPtyClose(&far);
    PlatTestSetPortDevice(Port, nullptr);
    ConsoleTest::TearDown();
}

std::string ConsoleTest::Console()
{
    std::lock_guard<std::mutex> hold(Captured.lock);
    return Captured.text;
}

int ConsoleTest::Occurrences(const std::string &text, const std::string &part)
{
    int count = 0;
    // Matches do not overlap: "aa" occurs once in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// Polls every 5 ms until text appears at least times times, and returns false once waitMs has
// passed.
bool ConsoleTest::AwaitConsole(const std::string &text, int times, uint32_t waitMs)
{
    uint32_t start = PlatTickCount();
    while (Occurrences(Console(), text) < times) {
        if (MillisecondsSince(start) > waitMs) return false;
        PlatSleepMs(5);
    }
    return true;
}

void CommPortTest::Send(const std::string &bytes)
{
    ASSERT_EQ(PlatTestPtyWrite(&far, bytes.data(), static_cast<int>(bytes.size())), static_cast<int>(bytes.size()));
}

std::string CommPortTest::Receive(int count, uint32_t waitMs)
{
    std::string bytes(static_cast<size_t>(count), '\0');
    // Returns fewer bytes when the wait runs out, and an error result counts as none.
    int n = PlatTestPtyRead(&far, bytes.data(), count, waitMs);
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return bytes;
}

void CommPortTest::FillLine()
{
    // Big blocks first, then single bytes: the line may still take a few
    // bytes when it no longer takes a block.
    static const uint8_t block[4096] = {};
    int32_t total = 0;
    for (int32_t size : {4096, 1}) {
        for (;;) {
            // A return of 0 means the line takes no more bytes of that size. The 16 MiB cap stops
            // the loop if the line never pushes back.
            int32_t n = WriteCommPort(PortHandle, block, size);
            ASSERT_GE(n, 0);
            if (n == 0) break;
            total += n;
            ASSERT_LT(total, 16 * 1024 * 1024) << "the line never filled up";
        }
    }
}

void ConsoleTest::PushKeys(const std::string &keys)
{
    for (char key : keys) TermKeyPush(static_cast<uint8_t>(key));
}

std::string ConsoleTest::TakeKeys()
{
    std::string keys;
    while (KeyQueueHasByte()) keys.push_back(static_cast<char>(KeyQueueTake()));
    return keys;
}

void ConsoleTest::RunWithPeer(const std::function<void()> &tool, const std::function<void()> &peer)
{
    std::atomic<bool> toolDone{false};
    // After peer returns, this thread waits 50 ms and then up to 30 s for the tool to finish
    // before pushing the stop key.
    std::thread peerThread([&] {
        peer();
        // A tool still running after its peer has ended is stopped by a key.
        PlatSleepMs(50);
        uint32_t start = PlatTickCount();
        while (!toolDone && MillisecondsSince(start) < 30000) PlatSleepMs(10);
        if (!toolDone) TermKeyPush('!');
    });
    tool();
    toolDone = true;
    peerThread.join();
}

// For example, bytes 0x01 0xAB give "01 AB".
std::string HexPairs(const std::string &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char byte : bytes) {
        if (!text.empty()) text.push_back(' ');
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 15]);
    }
    return text;
}

std::string EchoPacket(uint32_t test, int32_t packetSize)
{
    // The length runs from 1 to packetSize. For test 5 and packetSize 4, the length is 2 and the
    // packet is 00 02 05 06: a big-endian length, then bytes counting up from test.
    uint32_t length = test % static_cast<uint32_t>(packetSize) + 1;
    std::string packet;
    packet.push_back(static_cast<char>(length >> 8));
    packet.push_back(static_cast<char>(length & 0xFF));
    for (uint32_t i = 0; i < length; ++i) packet.push_back(static_cast<char>((test + i) & 0xFF));
    return packet;
}

// This is the Modbus RTU CRC-16: it starts at 0xFFFF, uses the reflected polynomial 0xA001, and is
// returned low byte first.
std::string ModbusCrc(const std::string &bytes)
{
    uint16_t crc = 0xFFFF;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return std::string{static_cast<char>(crc & 0xFF), static_cast<char>(crc >> 8)};
}

// Unsigned subtraction gives the right difference even after the tick count wraps.
uint32_t MillisecondsSince(uint32_t startTick) { return PlatTickCount() - startTick; }

bool EndsWith(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

namespace {
// The string heap exists once per test process.
class StringHeapEnvironment : public ::testing::Environment {
public:
    void SetUp() override { StringHeapCreate(); }
};

// The environment is registered during static initialization, so its SetUp runs once before any
// test.
const ::testing::Environment *const Heap = ::testing::AddGlobalTestEnvironment(new StringHeapEnvironment);
}  // namespace
