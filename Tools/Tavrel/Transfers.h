// The transfers from the controller (screenshots, CSV and binary files, the
// state data) and what they share.
#pragma once
#include <cstdint>

#include "ZemriSub/DynamicStrings.h"

// Handlers of the transfers (each reads its whole payload through
// ReadCommByte and writes its own messages).
void ReceiveScreenshot();  // ESC S
void ReceiveCSVFile();     // ESC C
void ReceiveBinaryFile();  // ESC F
// A received file that could not be saved: "\r\n", " - save failed: " and
// the reason.
void SaySaveFailed(DynamicString reason);
// ESC "$": the sequence's text (the caller releases it), then its action
// (1 for the letters P, G and M, else 0).
DynamicString ReadStateSequence(uint8_t first);
int StateDataCommand(DynamicString text);

// The picture of a screenshot, 3 bytes a pixel, and the text of an ESC C
// file: one fixed buffer each per reception.
constexpr int32_t ImageDataSize = 1000001;
constexpr int32_t FileDataSize = 1000001;
// An ESC F file is held in a buffer that starts at FileDataSize and grows
// up to this size; a larger file is read to its end and refused.
constexpr int32_t BinaryFileLimit = 16 * 1024 * 1024;
// The longest line ReadLine keeps: the longest text a string value holds.
constexpr int16_t ReadLineLimit = 32766;

// The next line from the port, without its CR and without any LF (the
// caller releases it). Characters beyond ReadLineLimit are read and dropped.
DynamicString ReadLine();

// The byte source over the Base64 lines of a screenshot ("#" and the text).
struct CCB {
    DynamicString Line;   // the line read before the payload
    DynamicString Bytes;  // the decoded bytes of the current line
    int16_t Position;     // the next byte of Bytes to hand out
    uint8_t Active;       // 1 while payload lines are being read
};
// Releases the strings, zeroes the record and makes it active.
void CCBInit(CCB *ccb);
// The next payload byte; 0 once the payload has ended or when a line
// decoded to nothing.
uint8_t CCBGetByte(CCB *ccb);
void CCBRelease(CCB *ccb);

// The registry value that keeps the controller's state text.
extern const char StateDataPath[];

// True when the path names the log file or the open save file (compared
// without regard to case): a transfer must not overwrite those. Says so
// in one console line.
bool TransferTargetInUse(DynamicString path);
