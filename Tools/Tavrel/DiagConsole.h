// The diagnostic console: the receive loop and the controller's in-band
// commands, the key commands and the window geometry, the save files, the
// transfers from the controller and the comm-port tests. Every part runs on
// the main thread, between two received bytes.
#pragma once
#include <cstdint>

#include "ZemriSub/DynamicStrings.h"
#include "ZemriSub/Win32Serial.h"
#include "ZemriSub/ZemriSubPC.h"

// ------------------------------------------------------------ receiving

constexpr int ReceiveBufferSize = 4096;
constexpr int LineBufferLimit = 1000;

extern uint8_t ReceiveBuffer[ReceiveBufferSize];
extern int32_t ReceivePos;
extern int32_t ReceiveCount;
extern DynamicString LineBuffer;
extern int16_t GraphLineCounter;

// Where the refill reads from: ReadCommPort unless a test or a benchmark
// puts another source here (same contract: bytes read, 0, or -1).
extern int32_t (*ReceiveSource)(CommPortHandle port, void *buffer, int32_t count);

void ReceiveLoop();
// One turn of the loop: the next byte and everything it starts (an escape
// command reads its payload too).
void ReceiveOneByte();
uint8_t ReadCommByte();
// The byte after ESC; 1 for the letters with a meaning, else 0.
int EscapeCommand(uint8_t letter);
void PrintTimestamp();   // ESC T
void PrintGraphLine();   // ESC G
void SaveFileCommand();  // ESC L

// Handlers of the transfers (each reads its whole payload through
// ReadCommByte and writes its own messages).
void ReceiveScreenshot();  // ESC S
void ReceiveCSVFile();     // ESC C
void ReceiveBinaryFile();  // ESC F
// ESC "$": the sequence's text (the caller releases it), then its action
// (1 for the letters P, G and M, else 0).
DynamicString ReadStateSequence(uint8_t first);
int StateDataCommand(DynamicString text);

// ------------------------------------------------------------- transfers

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

// ------------------------------------------------------------------ keys

// The four bytes the terminal gives for the Delete key.
extern const char DeleteKeySequence[];

void PollKeyboard();
void SaveWindowGeometry();
void StopHandler();

// The key commands' codes.
enum : uint8_t {
    KeyHelp = 8,           // Ctrl+H, Backspace
    KeySaveFile = 12,      // Ctrl+L
    KeyScreenshot = 16,    // Ctrl+P
    KeyEchoTest = 17,      // Ctrl+Q
    KeyEchoServer = 18,    // Ctrl+R
    KeyModbus = 2,         // Ctrl+B
    KeyTraceHistory = 20,  // Ctrl+T
    KeySpeedTest = 23,     // Ctrl+W
    KeyClear = 24,         // Ctrl+X
    KeyPlaceWindow = 26,   // Ctrl+Z
};

// The registry key of the window geometry of this port (the caller
// releases it).
DynamicString GeometryKey();

// ------------------------------------------------------------- comm port

// Writes the whole text to the port; stops silently when a write fails.
void SendText(DynamicString text);
void EchoTest();
void EchoServer();
void SpeedTest();
void ModbusMonitor();

// ------------------------------------------------------------ save files

extern FileHandle *SaveFile;
extern DynamicString SaveFileName;
extern uint8_t SaveFileOpen;

void OpenSaveFile(DynamicString name);
void CloseSaveFile();
// Closes the log and save files without a message (shut-down, exit hook).
void CloseFilesQuietly();
// Writes pending log and save-file bytes to disk (the line is quiet).
void FlushFiles();
