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
// The printable bytes of the current line (at most LineBufferLimit).
extern char LineBuffer[LineBufferLimit];
extern int16_t LineLength;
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
// A received file that could not be saved: "\r\n", " - save failed: " and
// the reason.
void SaySaveFailed(DynamicString reason);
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
constexpr int32_t ModbusFrameSize = 256;
constexpr uint32_t ModbusFrameGapUs = 1500;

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

// Who may use the log and save files (DiagConsoleFileOwner.cpp). The main
// thread marks every use of them with FilesEnter and FilesLeave (uses may
// nest); FilesEnter does not return when the files were taken by an exit
// on another thread. FilesTakeForClose is the exit hook's: true when the
// calling thread may close the files, which it then owns for good; false
// when another thread already took them or the main thread did not finish
// its use within waitMs. FilesReset makes them free again (tests).
void FilesEnter();
void FilesLeave();
bool FilesTakeForClose(uint32_t waitMs);
void FilesReset();
constexpr uint32_t FilesTakePollMs = 5;
// How long the exit hook on another thread waits for the main thread to
// finish a use of the files.
constexpr uint32_t FilesHandOverMs = 1000;
