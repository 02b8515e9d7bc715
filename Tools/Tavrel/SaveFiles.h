// The save file, and who may use the log and save files.
#pragma once
#include <cstdint>

#include "ZemriSub/DynamicStrings.h"
#include "ZemriSub/ZemriSubPC.h"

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
// its use within waitMs. Then FilesCloseAtTheEndOfTheUse hands the close to
// the thread that uses them: it closes them when its use ends (and never
// uses them again); true when the use has ended meanwhile and the caller
// closes them after all; the thread closes them with the procedure given to
// FilesSetCloser (CloseFilesQuietly, at start-up). FilesLetGo is the wait
// hook of PlatExit: a thread that stops for good inside a use ends it.
// FilesReset makes them free again (tests).
void FilesEnter();
void FilesLeave();
bool FilesTakeForClose(uint32_t waitMs);
bool FilesCloseAtTheEndOfTheUse();
void FilesSetCloser(void (*close)());
void FilesLetGo();
void FilesReset();
constexpr uint32_t FilesTakePollMs = 5;
// How long the exit hook on another thread waits for the main thread to
// finish a use of the files.
constexpr uint32_t FilesHandOverMs = 1000;
