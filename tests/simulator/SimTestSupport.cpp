/*
 * Test scaffolding plus decoders kept apart from the simulator's code. SetUp resets the string
 * heap, scale, input and mode, empties the static Captured buffer and points SimCapture at
 * Capture, so everything the simulator sends is appended there. Take hands the buffer out and
 * leaves it empty. TearDown unhooks SimCapture. TestDecodeBase64, TestCrc16 and TestBytes let
 * tests check output byte for byte.
 */
#include "SimTestSupport.h"

#include "SimInput.h"
#include "SimLink.h"
#include "SimModes.h"
#include "SimScale.h"
#include "ZemriSub/DynamicStrings.h"

static std::string Captured;

static void Capture(const char *bytes, int count) { Captured.append(bytes, static_cast<size_t>(count)); }

void SimCaptureTest::SetUp()
{
    StringHeapCreate();
    ScaleInit(417);
    InputReset();
    Mode = ModeRecord{ModeNormal, false, true, 0};
    Captured.clear();
    SimCapture = Capture;
}

void SimCaptureTest::TearDown() { SimCapture = nullptr; }

std::string SimCaptureTest::Take()
{
    std::string out;
    out.swap(Captured);
    return out;
}

bool TestDecodeBase64(const std::string &text, std::string *bytes)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    bytes->clear();
    if (text.size() % 4) return false;
    for (size_t at = 0; at < text.size(); at += 4) {
        uint32_t group = 0;
        int pads = 0;
        for (int i = 0; i < 4; ++i) {
            char ch = text[at + static_cast<size_t>(i)];
            size_t value = alphabet.find(ch);
            // "=" is accepted only in the third or fourth place of a group. Once a pad is seen,
            // any later non-pad fails; "QQ==" gives one byte and "QUI=" two.
            if (ch == '=' && i >= 2) {
                ++pads;
                value = 0;
            } else if (value == std::string::npos || pads) {
                return false;
            }
            group = group << 6 | static_cast<uint32_t>(value);
        }
        bytes->push_back(static_cast<char>(group >> 16));
        if (pads < 2) bytes->push_back(static_cast<char>(group >> 8 & 0xFF));
        if (pads < 1) bytes->push_back(static_cast<char>(group & 0xFF));
    }
    return true;
}

uint16_t TestCrc16(const std::string &bytes)
{
    uint16_t crc = 0xFFFF;
    for (char ch : bytes) {
        crc ^= static_cast<uint8_t>(ch);
        // Reflected form: the low bit is tested, and the register is shifted right and XORed with
        // 0xA001.
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;
}

std::string TestBytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}
