// Shared helpers of the simulator tests: what the simulator sends is
// captured instead of written to a line, and decoded here independently of
// the simulator's own code.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Captures the simulator's output for the life of a test.
class SimCaptureTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // What was sent since the start or the last Take, and empties it.
    static std::string Take();
};

// Base64 (RFC 4648) decoding written for the tests; false on a character
// outside the alphabet or a length that is not a multiple of four.
bool TestDecodeBase64(const std::string &text, std::string *bytes);

// CRC-16/MODBUS bit by bit (polynomial 0xA001 reflected, start 0xFFFF).
uint16_t TestCrc16(const std::string &bytes);

// Bytes from a list of values.
std::string TestBytes(std::initializer_list<int> values);
