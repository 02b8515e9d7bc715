// Network serial ports through the serial library's own operations, against
// a server played here on 127.0.0.1: what goes over the connection both
// ways (the opening, the settings, 0xFF doubled or not), what a read hands
// out (data alone, whatever commands come between), the server's line and
// modem state, a closed connection, and the reason a connection failed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "SerialSupport.h"
#include "ZemriSub/TelnetCodec.h"
#include "ZemriSub/Win32.h"
#include "platform/NetSocket.h"
#include "platform/TestNetServer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// TCP ports of these tests; the refused connection's port is one of its
// own, which no other case takes while it is closed.
constexpr uint16_t FirstTestPort = 42950;
constexpr uint16_t LastTestPort = 42989;
constexpr uint16_t FirstRefusedPort = 42990;
constexpr uint16_t LastRefusedPort = 42999;

// Collects what the server receives until `count` bytes or `waitMs`.
Bytes ServerReads(intptr_t server, size_t count, uint32_t waitMs)
{
    Bytes got;
    uint8_t buffer[4096];
    for (uint32_t waited = 0; got.size() < count && waited < waitMs; waited += 50) {
        int32_t done = 0;
        if (!PlatNetReceive(server, buffer, sizeof buffer, 50, &done)) break;
        got.insert(got.end(), buffer, buffer + done);
    }
    return got;
}

void ServerSends(intptr_t server, const Bytes &bytes)
{
    int32_t done = 0;
    ASSERT_TRUE(PlatNetSend(server, bytes.data(), static_cast<int32_t>(bytes.size()), 1000, &done));
    ASSERT_EQ(done, static_cast<int32_t>(bytes.size()));
}

// What a port reads within `waitMs`, in as many reads as it takes.
Bytes PortReads(CommPortHandle port, size_t count, uint32_t waitMs)
{
    Bytes got;
    uint8_t buffer[4096];
    for (uint32_t waited = 0; got.size() < count && waited < waitMs; waited += 50) {
        int32_t done = ReadCommPortWait(port, buffer, sizeof buffer, 50);
        if (done < 0) break;
        got.insert(got.end(), buffer, buffer + done);
    }
    return got;
}

Bytes Answer(uint8_t code, Bytes value) { return ComPortAnswer(code, value); }

class SerialNet : public ::testing::Test {
protected:
    intptr_t listener = -1;
    intptr_t server = -1;
    CommPortHandle port = InvalidCommPort;
    uint16_t tcpPort = 0;

    void SetUp() override
    {
        listener = PlatTestNetListen(FirstTestPort, LastTestPort, &tcpPort);
        ASSERT_GE(listener, 0);
    }
    void TearDown() override
    {
        if (port != InvalidCommPort) CloseCommPort(port);
        if (server >= 0) PlatNetClose(server);
        if (listener >= 0) PlatNetClose(listener);
    }
    std::string Name(const char *kind) { return std::string(kind) + "://127.0.0.1:" + std::to_string(tcpPort); }
    void Open(const char *kind, uint32_t baud, uint8_t stopBits)
    {
        uint16_t number = BindNetCommPort(Name(kind).c_str());
        ASSERT_NE(number, 0);
        port = OpenCommPort(number, baud, stopBits, 0, 0, 0, 0);
        ASSERT_NE(port, InvalidCommPort);
        server = PlatTestNetAccept(listener, 2000);
        ASSERT_GE(server, 0);
    }
};

TEST_F(SerialNet, Rfc2217PortCarriesSettingsEveryByteAndTheServersState)
{
    Open("rfc2217", 9600, 1);
    Bytes opening = {TelnetIac, TelnetWill, TelnetOptionBinary, TelnetIac, TelnetDo, TelnetOptionBinary,
                     TelnetIac, TelnetWill, TelnetOptionComPort};
    EXPECT_EQ(ServerReads(server, opening.size(), 2000), opening);

    // The server agrees: the settings follow on the next look at the port,
    // which hands out nothing, having had only commands.
    ServerSends(server, {TelnetIac, TelnetDo, TelnetOptionComPort, TelnetIac, TelnetWill, TelnetOptionBinary,
                         TelnetIac, TelnetDo, TelnetOptionBinary});
    uint8_t buffer[64];
    EXPECT_EQ(ReadCommPortWait(port, buffer, sizeof buffer, 300), 0);
    Bytes speed = {TelnetIac, TelnetSb, TelnetOptionComPort, ComPortSetBaudRate, 0, 0, 0x25, 0x80, TelnetIac,
                   TelnetSe};
    Bytes settings = ServerReads(server, 10 + 6 * 7, 2000);
    ASSERT_EQ(settings.size(), 10u + 6 * 7);
    EXPECT_EQ(Bytes(settings.begin(), settings.begin() + 10), speed);
    Bytes stop = {TelnetIac, TelnetSb, TelnetOptionComPort, ComPortSetStopSize, 1, TelnetIac, TelnetSe};
    EXPECT_EQ(Bytes(settings.begin() + 24, settings.begin() + 31), stop);

    // Every byte value out, 0xFF doubled on the line.
    Bytes every;
    for (int i = 0; i < 256; ++i) every.push_back(static_cast<uint8_t>(i));
    EXPECT_EQ(WriteCommPort(port, every.data(), 256), 256);
    Bytes onLine = every;
    onLine.push_back(0xFF);
    EXPECT_EQ(ServerReads(server, 257, 2000), onLine);

    // Every byte value in, with the server's state between: data alone.
    Bytes in = Answer(ComPortNotifyModemState, {0x10});
    in.insert(in.end(), onLine.begin(), onLine.begin() + 100);
    Bytes notice = Answer(ComPortNotifyLineState, {0x10});
    in.insert(in.end(), notice.begin(), notice.end());
    in.insert(in.end(), onLine.begin() + 100, onLine.end());
    ServerSends(server, in);
    EXPECT_EQ(PortReads(port, 256, 2000), every);
    EXPECT_EQ(IsCtsOn(port), 1);
    EXPECT_EQ(CheckCommBreak(port), 1);
    EXPECT_EQ(CheckCommBreak(port), 0);

    // The server closes the connection: the port has failed.
    PlatNetClose(server);
    server = -1;
    EXPECT_EQ(ReadCommPortWait(port, buffer, sizeof buffer, 2000), -1);
}

TEST_F(SerialNet, RawPortCarriesTheBytesAsTheyAre)
{
    Open("tcp", 115200, 2);
    Bytes bytes = {0x00, 0xFF, TelnetIac, TelnetDo, TelnetOptionComPort, 0x41};
    EXPECT_EQ(WriteCommPort(port, bytes.data(), static_cast<int32_t>(bytes.size())), 6);
    EXPECT_EQ(ServerReads(server, 6, 2000), bytes);
    ServerSends(server, bytes);
    EXPECT_EQ(PortReads(port, 6, 2000), bytes);
    EXPECT_EQ(IsCtsOn(port), 0);
    uint8_t buffer[8];
    EXPECT_EQ(ReadCommPortWait(port, buffer, sizeof buffer, 100), 0);
}

TEST(SerialNetRefused, SaysWhyOnceWhileWaiting)
{
    uint16_t tcpPort = 0;
    intptr_t listener = PlatTestNetListen(FirstRefusedPort, LastRefusedPort, &tcpPort);
    ASSERT_GE(listener, 0);
    PlatNetClose(listener);  // nobody listens there now
    std::string name = "tcp://127.0.0.1:" + std::to_string(tcpPort);
    uint16_t number = BindNetCommPort(name.c_str());
    ASSERT_NE(number, 0);
    EXPECT_EQ(BindNetCommPort(name.c_str()), number) << "the same name, the same number";
    EXPECT_EQ(OpenCommPort(number, 9600, 2, 0, 0, 0, 0), InvalidCommPort);
    char line[300];
    ASSERT_TRUE(CommPortOpenProblem(number, 115200, 0, line, sizeof line));
    EXPECT_EQ(std::string(line), "Cannot open " + name + ": connection refused");
    EXPECT_FALSE(CommPortWaitProblem(number, line, sizeof line)) << "told already";
    EXPECT_EQ(OpenCommPort(number, 9600, 2, 0, 0, 0, 0), InvalidCommPort);
    EXPECT_FALSE(CommPortWaitProblem(number, line, sizeof line)) << "the same reason";
    EXPECT_FALSE(CommPortWaitProblem(3, line, sizeof line)) << "a COM port's wait shows dots alone";
    EXPECT_EQ(BindNetCommPort("tcp://127.0.0.1"), 0);
    EXPECT_EQ(BindNetCommPort("COM3"), 0);
}

}  // namespace
