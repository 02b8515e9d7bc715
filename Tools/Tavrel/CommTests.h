// The comm-port tools the engineer starts with a key, the transmit path and
// what the tools share.
#pragma once
#include <cstdint>

#include "ZemriSub/DynamicStrings.h"
#include "ZemriSub/Win32Serial.h"
#include "libGeneric/Modbus.h"

// A port that takes no byte for this long is given up on by SendText,
// silently.
constexpr uint32_t TransmitStallMs = 5000;
// The echo server gives up on an echo after a second without progress, with
// "<<< comm port transmit timeout >>>".
constexpr uint32_t EchoStallMs = 1000;

// Writes the whole text to the port; stops silently when a write fails or
// the port takes nothing for TransmitStallMs.
void SendText(DynamicString text);

// The four tools the engineer starts with a key; each runs until a key is
// pressed or an error stops it, then writes "<<< resuming >>>".
void EchoTest();
void EchoServer();
void SpeedTest();
void ModbusMonitor();

// What the tools share.
constexpr int32_t CommTestBufferSize = 10000;
// Moves up to count bytes within limitMs, counted from the start of the
// call: the bytes moved, or -1 after an error report.
int32_t ReadCommTimed(CommPortHandle port, void *buffer, int32_t count, uint32_t limitMs);
int32_t WriteCommTimed(CommPortHandle port, const void *buffer, int32_t count, uint32_t limitMs);
// "\r\n", the text, the last system error code in eight hex digits, " " and
// the system's text for it.
void ReportCommError(const char *text);
// Asks until the number typed lies within low..high; waits for keys without
// keeping the processor busy.
int64_t PromptNumber(const char *text, int64_t low, int64_t high);
// Discards every key that is waiting.
void DrainKeys();
// "\r\n<<< resuming >>>\r\n".
void PutResuming();
// The bytes as upper-case hex pairs separated by spaces.
void PutHexBytes(const uint8_t *bytes, int32_t count);

// The echo packet of test number k: its data length, and its data, which
// counts up from the start byte (modulo 256).
int32_t EchoPacketLength(uint32_t test, int32_t packetSize);
void FillEchoPacket(uint8_t *buffer, int32_t length, uint8_t start);
// One line of the speed test: "\r\n", the bytes of one second as Kbytes
// with three decimals, " Kbytes/second".
void PutSpeedLine(int32_t bytesPerSecond);
// Shows one modbus frame and "-- CRC error" when its CRC does not check (a
// frame that begins with F1 is checked from its third byte on).
void ShowModbusFrame(const uint8_t *frame, int32_t count);
constexpr int32_t ModbusFrameSize = ModbusFrameLimit;
constexpr uint32_t ModbusFrameGapUs = ModbusQuietUs;
// -a: the monitor decodes each frame, pairs and times requests and answers,
// and ends with a table per slave; -n: how long a request waits for its
// answer before "no reply", in milliseconds.
extern uint8_t ModbusAnalyse;
extern uint32_t ModbusNoReplyMs;
