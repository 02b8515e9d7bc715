// The log and save files belong to the thread that writes them: the
// program's main thread, which marks each use (FilesEnter/FilesLeave). The
// process normally ends on that thread too, and its exit hook closes the
// files there. When the window thread has to end the process because the
// main thread did not answer a close, the exit hook runs on the window
// thread: it takes the files only while the main thread is not using them
// (FilesTakeForClose), and from then on a main thread that wakes up finds
// them gone and stops, so the files are never written and closed at the
// same time, nor closed twice.
//
// A thread can also stop for good inside a use: a console write or a key
// poll in the middle of one (a line command's message, an escape command
// reading its payload) that finds the window closed ends the process, and
// when another thread has begun that end already, it waits for it without
// ever coming back. It lets go of the files first (FilesLetGo, the wait hook
// of PlatExit): otherwise the exit would wait for a use that never ends,
// give up, and leave the files unclosed, with everything still in their
// buffers (up to 32 KiB of the log, read before the end began) never
// written. Where it stops, between two console writes or key polls, the
// files are whole: a byte is written with no call between.
//
// The exit does not wait for a use for ever (the thread may hang in a
// system call): when the use goes on longer than it waits, it hands the
// close to the using thread (FilesCloseAtTheEndOfTheUse), which closes the
// files where the use ends, once, and never uses them again; the process
// may end before that, and then the files keep what they had written.
#include <atomic>

#include "Tools/Tavrel/SaveFiles.h"
#include "platform/Platform.h"

enum FilesStateValue { FilesFree, FilesInUse, FilesTaken };

static std::atomic<int> FilesState{FilesFree};
// Uses nest (a save file closed while another one opens); the count is the
// using thread's own.
static thread_local int FilesDepth = 0;
// Set by an exit that could not wait for the end of a use: the thread that
// ends the use closes the files then.
static std::atomic<bool> CloseAtLeave{false};
// What closes the files (CloseFilesQuietly, set at start-up).
static void (*Closer)() = nullptr;

void FilesSetCloser(void (*close)()) { Closer = close; }

static bool Take()
{
    int expected = FilesFree;
    return FilesState.compare_exchange_strong(expected, FilesTaken);
}

void FilesEnter()
{
    if (FilesDepth++ > 0) return;
    int expected = FilesFree;
    if (FilesState.compare_exchange_strong(expected, FilesInUse)) return;
    // Taken by the exit on another thread: the process is ending there, and
    // this thread waits for that end.
    --FilesDepth;
    PlatExit(1);
}

void FilesLeave()
{
    if (FilesDepth <= 0) return;
    if (--FilesDepth > 0) return;
    FilesState = FilesFree;
    // Free first, then the look at the request: the exit sets the request
    // first, then tries to take them; one of the two sees the other.
    if (CloseAtLeave && Take() && Closer) Closer();
}

bool FilesTakeForClose(uint32_t waitMs)
{
    if (FilesDepth > 0) return true;  // this thread is the one using them
    for (uint32_t waited = 0;; waited += FilesTakePollMs) {
        int expected = FilesFree;
        if (FilesState.compare_exchange_strong(expected, FilesTaken)) return true;
        if (expected == FilesTaken || waited >= waitMs) return false;
        PlatSleepMs(FilesTakePollMs);
    }
}

bool FilesCloseAtTheEndOfTheUse()
{
    CloseAtLeave = true;
    return Take();
}

void FilesLetGo()
{
    if (FilesDepth == 0) return;
    FilesDepth = 1;
    FilesLeave();
}

void FilesReset()
{
    FilesState = FilesFree;
    FilesDepth = 0;
    CloseAtLeave = false;
}
