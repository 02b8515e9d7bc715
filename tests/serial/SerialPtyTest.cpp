// The serial port against a pseudo-terminal whose far end the test plays.
// Pseudo-terminals exist only on POSIX; elsewhere these cases are skipped
// (the Windows build is checked against a pty through a harness instead).
#include <gtest/gtest.h>

#ifndef _WIN32
#include <pthread.h>
#include <signal.h>
#endif

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "SerialSupport.h"
#include "ZemriSub/Win32.h"
#include "platform/Platform.h"
#include "platform/Serial.h"
#include "platform/TestSerial.h"

namespace {

// PtyPort is the port number given to PlatTestPtyOpen for the pty, and TearDown unbinds it.
// AbsentPort is bound only to a path that does not exist.
constexpr uint16_t PtyPort = 71;
constexpr uint16_t AbsentPort = 72;

class SerialPty : public ::testing::Test {
protected:
    // The test's own end of the pseudo-terminal: it writes what the port reads and reads what the
    // port writes.
    PlatTestPty far{};
    // Ports still open, so that TearDown can close them before the pty goes away.
    std::vector<CommPortHandle> opened;

    void SetUp() override
    {
        if (!PlatTestPtyOpen(&far, PtyPort)) GTEST_SKIP() << "no pseudo-terminals on this system";
        CaptureMessages();
    }

    void TearDown() override
    {
        for (CommPortHandle port : opened) CloseCommPort(port);
        PlatTestPtyClose(&far);
        PlatTestSetPortDevice(PtyPort, nullptr);
        StopCapturing();
    }

    CommPortHandle Open(int16_t readTimeout, uint32_t baudRate = 115200, uint8_t stopBits = 2)
    {
        CommPortHandle port = OpenCommPort(PtyPort, baudRate, stopBits, 0, 0, 0, readTimeout);
        if (port != InvalidCommPort) opened.push_back(port);
        return port;
    }

    void Close(CommPortHandle port)
    {
        // The port is taken out of the list first, so TearDown does not close it a second time. A
        // successful close returns nonzero.
        std::erase(opened, port);
        EXPECT_NE(CloseCommPort(port), 0);
    }

    void Send(const std::string &bytes)
    {
        ASSERT_EQ(PlatTestPtyWrite(&far, bytes.data(), static_cast<int>(bytes.size())),
                  static_cast<int>(bytes.size()));
    }

    std::string Receive(int count, uint32_t waitMs = 2000)
    {
        std::string bytes(static_cast<size_t>(count), '\0');
        int n = PlatTestPtyRead(&far, bytes.data(), count, waitMs);
        // A failed or timed-out read counts as no bytes rather than resizing by a negative count.
        bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return bytes;
    }

    // Waits until the sent bytes have reached the port's input queue.
    static void Settle() { PlatSleepMs(30); }
};

TEST_F(SerialPty, OpenConfiguresTheLine)
{
    CheckDeviceLines(PtyPort, true);
    EXPECT_TRUE(HookTexts.empty()) << HookTexts[0];
}

TEST_F(SerialPty, ReadTimeLimitIsTheOpenedTimeOut)
{
    // Each time-out pairs with the read limit at the same index; -1 comes back as 65535.
    const int16_t timeouts[] = {0, 1, 100, 32767, -1};
    const uint32_t limits[] = {0, 1, 100, 32767, 65535};
    for (size_t i = 0; i < std::size(timeouts); i++) {
        CommPortHandle port = Open(timeouts[i]);
        ASSERT_NE(port, InvalidCommPort);
        // The sentinel shows whether the call wrote the limit at all.
        uint32_t limit = 12345;
        EXPECT_TRUE(PlatCommGetReadLimit(port, &limit));
        EXPECT_EQ(limit, limits[i]) << timeouts[i];
        // Each port is closed before the next open, because a second open of the same device fails
        // while the first is held.
        Close(port);
    }
}

TEST_F(SerialPty, ReadWithNothingWaitingReturnsAtOnce)
{
    CommPortHandle port = Open(0);
    ASSERT_NE(port, InvalidCommPort);
    ExpectIdleReadsReturnAtOnce(port);

    uint8_t buffer[4096];
    Send("AB\r");
    Settle();
    EXPECT_EQ(ReadCommPort(port, buffer, sizeof buffer), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), 3), "AB\r");
    // The trace lists the count and the bytes in hex.
    EXPECT_EQ(HookTexts, std::vector<std::string>{"[ReadCommPort(3) 41 42 0D]"});
}

TEST_F(SerialPty, TimedReadCollectsAPartialReplyUntilTheLimit)
{
    CommPortHandle port = Open(200);
    ASSERT_NE(port, InvalidCommPort);
    Send("abc");
    uint8_t buffer[10];
    uint32_t start = PlatTickCount();
    EXPECT_EQ(ReadCommPort(port, buffer, 10), 3);
    uint32_t elapsed = PlatTickCount() - start;
    // Only 3 of the 10 bytes ever arrive, so the read waits out the whole 200 ms limit before
    // returning them.
    EXPECT_GE(elapsed, 195u);
    EXPECT_LT(elapsed, 1000u);
    EXPECT_EQ(HookTexts, std::vector<std::string>{"[ReadCommPort(3) 61 62 63]"});
}

// Bytes that trickle in keep the read going until the count is complete, and
// a complete count ends it long before the limit.
TEST_F(SerialPty, TimedReadEndsWhenTheCountIsComplete)
{
    CommPortHandle port = Open(3000);
    ASSERT_NE(port, InvalidCommPort);
    std::string reply = "0123456789";
    uint8_t buffer[10];
    // Four bytes are queued before the read starts, and the other six arrive about 60 ms later,
    // while it waits.
    Send(reply.substr(0, 4));
    uint32_t start = PlatTickCount();
    int32_t got = -2;
    std::thread reader([&] { got = ReadCommPort(port, buffer, 10); });
    PlatSleepMs(60);
    Send(reply.substr(4));
    reader.join();
    EXPECT_EQ(got, 10);
    // Far below the 3000 ms limit: the read ended when the tenth byte came.
    EXPECT_LT(PlatTickCount() - start, 2000u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), 10), reply);
    EXPECT_EQ(HookTexts, std::vector<std::string>{"[ReadCommPort(10) 30 31 32 33 34 35 36 37 38 39]"});
}

TEST_F(SerialPty, TimedReadOfNothingWaitsForTheLimit)
{
    CommPortHandle port = Open(120);
    ASSERT_NE(port, InvalidCommPort);
    uint8_t buffer[16];
    uint32_t start = PlatTickCount();
    EXPECT_EQ(ReadCommPort(port, buffer, 16), 0);
    EXPECT_GE(PlatTickCount() - start, 115u);
    // A read that gets nothing leaves no trace.
    EXPECT_TRUE(HookTexts.empty());
}

// A waiting read sleeps on a quiet port for its wait, ends as soon as the
// first bytes arrive (long before the wait), hands out only what has come,
// and leaves the port's own time-out (0: one look) as it was.
TEST_F(SerialPty, WaitingReadEndsAtTheFirstBytes)
{
    CommPortHandle port = Open(0);
    ASSERT_NE(port, InvalidCommPort);
    uint8_t buffer[16];
    uint32_t start = PlatTickCount();
    // With nothing to read, the waiting read returns 0 only after about the 80 ms it was given.
    EXPECT_EQ(ReadCommPortWait(port, buffer, 16, 80), 0);
    EXPECT_GE(PlatTickCount() - start, 75u);

    int32_t got = -2;
    start = PlatTickCount();
    std::thread reader([&] { got = ReadCommPortWait(port, buffer, 16, 5000); });
    PlatSleepMs(60);
    Send("xyz");
    reader.join();
    EXPECT_EQ(got, 3);
    EXPECT_LT(PlatTickCount() - start, 2000u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), 3), "xyz");
    EXPECT_EQ(HookTexts, std::vector<std::string>{"[ReadCommPort(3) 78 79 7A]"});
    HookTexts.clear();
    ExpectIdleReadsReturnAtOnce(port);
}

#ifndef _WIN32
// A signal handled while the read waits (no SA_RESTART: poll ends with EINTR)
// must not start the time-out again: 300 ms stay 300 ms in total, not the
// time until the signal plus another 300.
void NoteSignal(int) {}

TEST_F(SerialPty, TimedReadKeepsItsLimitAcrossASignal)
{
    // sa_flags stays 0, without SA_RESTART, so the signal interrupts the read's wait instead of
    // resuming it.
    struct sigaction action = {}, old = {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &action, &old), 0);
    CommPortHandle port = Open(300);
    ASSERT_NE(port, InvalidCommPort);
    uint8_t buffer[16];
    int32_t got = -2;
    uint32_t elapsed = 0;
    // The reader thread must be running before the 250 ms pause, so that the signal lands inside
    // its 300 ms limit.
    std::atomic<bool> started{false};
    std::thread reader([&] {
        started = true;
        uint32_t start = PlatTickCount();
        got = ReadCommPort(port, buffer, 16);
        elapsed = PlatTickCount() - start;
    });
    while (!started) std::this_thread::yield();
    PlatSleepMs(250);
    pthread_kill(reader.native_handle(), SIGUSR1);
    reader.join();
    sigaction(SIGUSR1, &old, nullptr);
    EXPECT_EQ(got, 0);
    EXPECT_GE(elapsed, 295u);
    // A limit that started again at the signal would end the read after about 550 ms.
    EXPECT_LT(elapsed, 450u) << "the time-out started again at the signal";
}
#endif

TEST_F(SerialPty, ReadOfNoBytesReadsNothing)
{
    CommPortHandle port = Open(0);
    ASSERT_NE(port, InvalidCommPort);
    Send("xyz");
    Settle();
    uint8_t buffer[8] = {};
    // Zero and negative counts return 0 without taking bytes from the queue and without making a
    // trace.
    EXPECT_EQ(ReadCommPort(port, buffer, 0), 0);
    EXPECT_EQ(ReadCommPort(port, buffer, -4), 0);
    EXPECT_TRUE(HookTexts.empty());
    EXPECT_EQ(ReadCommPort(port, buffer, 8), 3);  // still waiting in the queue
}

TEST_F(SerialPty, WritesArrive)
{
    CommPortHandle port = Open(0);
    ASSERT_NE(port, InvalidCommPort);
    std::string data;
    // The values 0 to 255, then 0 to 43 again, since the char cast wraps past 255.
    for (int i = 0; i < 300; i++) data += static_cast<char>(i);
    EXPECT_EQ(WriteCommPort(port, data.data(), 300), 300);
    EXPECT_EQ(Receive(300), data);
    EXPECT_EQ(WriteCommPort(port, "\r\n", 2), 2);
    EXPECT_EQ(Receive(2), "\r\n") << "line ends pass unchanged";
    EXPECT_EQ(WriteCommPort(port, data.data(), 0), 0);
    // A long write's trace shows only its first 16 bytes followed by "...", and a zero-length
    // write shows no count.
    EXPECT_EQ(HookTexts, (std::vector<std::string>{
                             "<WriteCommPort(300) 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F...>",
                             "<WriteCommPort(2) 0D 0A>", "<WriteCommPort>"}));
}

TEST_F(SerialPty, OpenDiscardsWhatWaitedAndCloseDiscardsUnread)
{
    // Bytes that arrive before the open are thrown away by the open. ClearCommPort drops what
    // arrives later, and a close drops unread bytes, so the reopened port finds nothing.
    Send("stale");
    Settle();
    CommPortHandle port = Open(0);
    ASSERT_NE(port, InvalidCommPort);
    uint8_t buffer[16];
    EXPECT_EQ(ReadCommPort(port, buffer, 16), 0);
    Send("fresh");
    Settle();
    ClearCommPort(port);
    EXPECT_EQ(ReadCommPort(port, buffer, 16), 0);
    Send("late");
    Settle();
    Close(port);
    port = Open(0);
    ASSERT_NE(port, InvalidCommPort);
    EXPECT_EQ(ReadCommPort(port, buffer, 16), 0);
    EXPECT_TRUE(HookTexts.empty());
}

TEST_F(SerialPty, SecondOpenFailsUntilTheFirstCloses)
{
    CommPortHandle first = Open(0);
    ASSERT_NE(first, InvalidCommPort);
    // The second open fails without any message.
    EXPECT_EQ(Open(0), InvalidCommPort);
    EXPECT_TRUE(HookTexts.empty());
    EXPECT_EQ(WriteCommPort(first, "ok", 2), 2);  // the holder keeps its port
    EXPECT_EQ(Receive(2), "ok");
    Close(first);
    CommPortHandle again = Open(0);
    EXPECT_NE(again, InvalidCommPort);
}

TEST_F(SerialPty, AbsentDeviceFailsSilently)
{
    PlatTestSetPortDevice(AbsentPort, "/nonexistent/ttyPondra");
    EXPECT_EQ(OpenCommPort(AbsentPort, 115200, 2, 0, 0, 0, 0), InvalidCommPort);
    PlatTestSetPortDevice(AbsentPort, nullptr);
    // Without the variable the port is the system's own serial device,
    // which no system has with this number.
    EXPECT_EQ(OpenCommPort(4000, 115200, 2, 0, 0, 0, 0), InvalidCommPort);
    EXPECT_TRUE(HookTexts.empty());
}

TEST_F(SerialPty, ClosedPeerMakesTheNextReadFail)
{
    CommPortHandle port = Open(0);
    ASSERT_NE(port, InvalidCommPort);
    uint8_t buffer[64];
    // Before the peer goes, an empty line reads as 0, not as a failure.
    EXPECT_EQ(ReadCommPort(port, buffer, 64), 0);
    PlatTestPtyClose(&far);
    EXPECT_EQ(ReadCommPort(port, buffer, 64), -1);
    ASSERT_FALSE(HookTexts.empty());
    // The failure leaves a message, and the first one starts with "Error: ".
    EXPECT_EQ(HookTexts[0].rfind("Error: ", 0), 0u) << HookTexts[0];
    // It keeps failing, and so do writes.
    EXPECT_EQ(ReadCommPort(port, buffer, 64), -1);
    EXPECT_EQ(WriteCommPort(port, "x", 1), -1);
}

TEST_F(SerialPty, TimedReadFailsWhenThePeerGoes)
{
    CommPortHandle port = Open(1000);
    ASSERT_NE(port, InvalidCommPort);
    uint8_t buffer[64];
    int32_t got = -2;
    uint32_t start = PlatTickCount();
    std::thread reader([&] { got = ReadCommPort(port, buffer, 64); });
    PlatSleepMs(50);
    PlatTestPtyClose(&far);
    reader.join();
    EXPECT_EQ(got, -1);
    // The read fails soon after the peer goes, instead of waiting out its 1000 ms limit.
    EXPECT_LT(PlatTickCount() - start, 900u);
}

TEST_F(SerialPty, ReconfigureKeepsTheTimeOut)
{
    CommPortHandle port = Open(150);
    ASSERT_NE(port, InvalidCommPort);
    // Reconfiguring changes the speed, stop bits and parity, while the read limit from the open
    // stays at 150.
    ConfigureCommPort(port, 57600, 1, 1, 0, 0);
    PlatTestLine line{};
    ASSERT_TRUE(PlatTestGetLine(port, &line));
    EXPECT_EQ(line.baudRate, 57600u);
    EXPECT_EQ(line.stopBits, 1);
    EXPECT_EQ(line.parityCheck, 1);
    uint32_t limit = 0;
    EXPECT_TRUE(PlatCommGetReadLimit(port, &limit));
    EXPECT_EQ(limit, 150u);
    EXPECT_TRUE(HookTexts.empty());
}

TEST_F(SerialPty, QueriesOnALineWithoutModemSignals)
{
    CommPortHandle port = Open(0);
    ASSERT_NE(port, InvalidCommPort);
    EXPECT_EQ(IsCtsOn(port), 0);
    Send("drain me");
    Settle();
    // Checking for a break takes the queued "drain me" bytes, so the read that follows finds
    // nothing.
    EXPECT_EQ(CheckCommBreak(port), 0);
    uint8_t buffer[16];
    EXPECT_EQ(ReadCommPort(port, buffer, 16), 0) << "the bytes were drained";
    // The traces of the one-byte reads are not made: they bypass ReadCommPort.
    EXPECT_TRUE(HookTexts.empty());
}

}  // namespace
