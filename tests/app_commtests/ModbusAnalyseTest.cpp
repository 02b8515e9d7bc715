// The modbus monitor over a pty: frames that come without a pause between
// them, and the analysis (-a) with its lines and its table.
#include <string>

#include "CommTestsSupport.h"
#include "Tools/Tavrel/CommTests.h"
#include "Tools/Tavrel/Port.h"
#include "platform/Platform.h"
#include "terminal/Console.h"

namespace {

using ModbusGlued = CommPortTest;

std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int value : values) bytes.push_back(static_cast<char>(value));
    return bytes;
}

// The CRC is appended low-order byte first, as ModbusCrc returns it.
std::string Framed(std::initializer_list<int> values)
{
    std::string bytes = Bytes(values);
    return bytes + ModbusCrc(bytes);
}

const std::string ReadCoils = Framed({0x01, 0x01, 0x00, 0x00, 0x00, 0x08});
const std::string CoilsAnswer = Framed({0x01, 0x01, 0x01, 0xAA});
const std::string ReadRegisters = Framed({0x01, 0x03, 0x00, 0x10, 0x00, 0x01});
// Function code 83 is read holding registers with the exception bit set; 02 is the exception code.
const std::string Exception = Framed({0x01, 0x83, 0x02});

// Each request is written together with its answer, as a slave that
// answers at once leaves them on the line; the pairs are far apart.
TEST_F(ModbusGlued, RequestsAndAnswersWithoutAPauseAreFramesOfTheirOwn)
{
    // The loop calls SetUp and TearDown itself, so the second pass starts with a fresh console and
    // port.
    for (bool analyse : {false, true}) {
        SetUp();
        ModbusAnalyse = analyse ? 1 : 0;
        // The last request waits 600 ms without an answer, longer than this limit, so the analysis
        // reports no reply.
        ModbusNoReplyMs = 300;
        RunWithPeer(ModbusMonitor, [&] {
            if (!AwaitConsole("<<< press any key to stop >>>")) return;
            // Request and answer go out in one write, so no gap separates them and the monitor
            // must split them by their content.
            Send(ReadCoils + CoilsAnswer);
            PlatSleepMs(100);
            Send(ReadRegisters + Exception);
            PlatSleepMs(100);
            Send(ReadCoils);  // never answered
            PlatSleepMs(600);
            PushKeys("m");
        });
        std::string out = Console();
        std::string expected = "\r\n<<< monitoring comm port (modbus) >>>\r\n<<< press any key to stop >>>\r\n";
        if (!analyse) {
            // Without analysis every frame is one bracketed line with nothing after it.
            expected += "\r\n[" + HexPairs(ReadCoils) + "]\r\n[" + HexPairs(CoilsAnswer) + "]";
            expected += "\r\n[" + HexPairs(ReadRegisters) + "]\r\n[" + HexPairs(Exception) + "]";
            expected += "\r\n[" + HexPairs(ReadCoils) + "]";
            expected += "\r\n<<< resuming >>>\r\n";
            EXPECT_EQ(out, expected);
        } else {
            // The glued answer shows a gap of 0.000 ms, under the 1.750 ms frame gap.
            EXPECT_NE(out.find("\r\n[01 01 00 00 00 08 3D CC]\r\n-- slave 1 request read coils, address 0, count 8"
                               "\r\n[01 01 01 AA D1 F7]\r\n-- gap before this frame 0.000 ms, under 1.750 ms "
                               "(seen by this PC)\r\n-- slave 1 response read coils, 1 bytes: AA, after "),
                      std::string::npos)
                << out;
            EXPECT_NE(out.find("\r\n-- slave 1 response read holding registers, exception 02 illegal data "
                               "address, after "),
                      std::string::npos)
                << out;
            EXPECT_NE(out.find("\r\n-- slave 1 no reply to read coils within 300 ms\r\n-- slave  requests"),
                      std::string::npos)
                << out;
            EXPECT_NE(out.find("\r\n--     1         3        2         1           0  "), std::string::npos) << out;
            EXPECT_NE(out.find("02 x1\r\n<<< resuming >>>\r\n"), std::string::npos) << out;
        }
        // A wrong split between a request and its answer would make a frame fail its CRC.
        EXPECT_EQ(out.find("-- CRC error"), std::string::npos) << out;
        TearDown();
    }
    // The global is reset so that later tests run the monitor without analysis.
    ModbusAnalyse = 0;
}

}  // namespace
