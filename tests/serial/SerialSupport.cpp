/*
 * Holds the helpers that the serial tests share. RecordMessage copies each text the library hands
 * to MessageHook into HookTexts, between CaptureMessages and StopCapturing. CheckDeviceLines opens
 * a test port once per row of a table of line arguments and reads the settings back.
 * ExpectIdleReadsReturnAtOnce times reads that find no data. ComPortAnswer builds server replies
 * for the Telnet codec tests. A gtest global environment creates the string heap once, before any
 * test runs.
 */
#include "SerialSupport.h"

#include <gtest/gtest.h>

#include "ZemriSub/TelnetCodec.h"
#include "ZemriSub/Win32.h"
#include "platform/Platform.h"
#include "platform/Serial.h"
#include "platform/TestSerial.h"

std::vector<std::string> HookTexts;

static void RecordMessage(DynamicString message)
{
    // The text is taken by pointer and explicit length, so the std::string copy holds exactly
    // StringLength bytes and stays valid after the hook returns.
    HookTexts.emplace_back(StringText(message), static_cast<size_t>(StringLength(message)));
}

void CaptureMessages()
{
    // Clearing first means texts from an earlier capture never count against the next test.
    HookTexts.clear();
    MessageHook = RecordMessage;
}

void StopCapturing()
{
    MessageHook = nullptr;
    HookTexts.clear();
}

void CheckDeviceLines(uint16_t port, bool anySpeed)
{
    struct LineCase {
        uint32_t baudRate;
        uint8_t stopBits, parityEnabled, evenParity, ctsFlow;
        uint8_t expectStopBits;
        bool standard;
    };
    // Stop-bit arguments outside 1 and 2 (0, 3, 7) are expected to come out as 2; for example, the
    // 57600 row passes 0 and expects 2. Rows also pass parity flags above 1 (2, 3).
    const LineCase cases[] = {
        {115200, 2, 0, 0, 0, 2, true},
        {9600, 1, 1, 1, 0, 1, true},
        {57600, 0, 1, 0, 1, 2, true},
        {19200, 7, 2, 1, 0, 2, true},
        {1200, 1, 0, 1, 1, 1, true},
        {250000, 2, 0, 0, 0, 2, false},
        {123457, 3, 3, 0, 0, 2, false},
    };
    for (const LineCase &c : cases) {
        // The 250000 and 123457 rows are marked non-standard and only run when anySpeed is set.
        if (!c.standard && !anySpeed) continue;
        SCOPED_TRACE(testing::Message() << "baud " << c.baudRate);
        CommPortHandle handle =
            OpenCommPort(port, c.baudRate, c.stopBits, c.parityEnabled, c.evenParity, c.ctsFlow, 0);
        // ASSERT leaves the function at once, since nothing can be checked without a handle.
        ASSERT_NE(handle, InvalidCommPort);
        PlatTestLine line{};
        EXPECT_TRUE(PlatTestGetLine(handle, &line));
        EXPECT_EQ(line.baudRate, c.baudRate);
        EXPECT_EQ(line.dataBits, 8);
        EXPECT_EQ(line.stopBits, c.expectStopBits);
        EXPECT_EQ(line.ctsFlow, c.ctsFlow);
        EXPECT_EQ(line.binary, 1);
        // Starting from 1 means that a call which reports success without writing the limit still
        // fails the check against 0.
        uint32_t limit = 1;
        EXPECT_TRUE(PlatCommGetReadLimit(handle, &limit));
        EXPECT_EQ(limit, 0u);
        // A nonzero return from CloseCommPort counts as a successful close.
        EXPECT_NE(CloseCommPort(handle), 0);
    }
}

void ExpectIdleReadsReturnAtOnce(intptr_t port)
{
    uint8_t buffer[4096];
    uint32_t start = PlatTickCount();
    for (int i = 0; i < 10; i++) EXPECT_EQ(ReadCommPort(port, buffer, sizeof buffer), 0);
    // The tick difference is unsigned, so a counter that wraps between the two readings still
    // gives the elapsed time.
    EXPECT_LT(PlatTickCount() - start, 1000u) << "a read waited";
    // gtest evaluates the streamed message only when the check fails, so HookTexts[0] is indexed
    // only when the vector is not empty.
    EXPECT_TRUE(HookTexts.empty()) << HookTexts[0];
}

std::vector<uint8_t> ComPortAnswer(uint8_t code, std::vector<uint8_t> value)
{
    // Adding ComPortServerOffset turns a client command code into the code a server answers with.
    // The frame is IAC SB option code, then the value, then IAC SE.
    std::vector<uint8_t> bytes = {TelnetIac, TelnetSb, TelnetOptionComPort,
                                  static_cast<uint8_t>(code + ComPortServerOffset)};
    // Value bytes are inserted as given, so a caller must double any 0xFF itself.
    bytes.insert(bytes.end(), value.begin(), value.end());
    bytes.insert(bytes.end(), {TelnetIac, TelnetSe});
    return bytes;
}

namespace {
// The string heap exists once per test process.
class StringHeapEnvironment : public ::testing::Environment {
public:
    void SetUp() override { StringHeapCreate(); }
};

// The initializer of this namespace-scope pointer registers the environment during static
// initialization; gtest takes ownership of the object.
const ::testing::Environment *const Heap = ::testing::AddGlobalTestEnvironment(new StringHeapEnvironment);
}  // namespace
