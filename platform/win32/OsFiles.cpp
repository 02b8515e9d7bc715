// Windows files, folders, environment, file times and program runners,
// through the C runtime's low-level calls (errno values) and MoveFileA /
// CopyFileA.
#include "platform/OsFiles.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <share.h>
#include <sys/stat.h>
#include <sys/utime.h>

bool PlatGetCurrentDir(char *buffer, int size)
{
    // A non-positive size is refused before _getcwd. Because size is positive after this, a failed
    // call can safely empty the buffer.
    if (size <= 0) return false;
    if (_getcwd(buffer, size)) return true;
    buffer[0] = 0;
    return false;
}

bool PlatChangeDir(const char *path) { return _chdir(path) == 0; }
bool PlatMakeDir(const char *path) { return _mkdir(path) == 0; }
bool PlatRemoveDir(const char *path) { return _rmdir(path) == 0; }
// Mode 0 tests existence only, so folders count too.
bool PlatPathExists(const char *path) { return _access(path, 0) == 0; }

bool PlatCanOpenReadWrite(const char *path)
{
    // The descriptor is opened and closed at once: it tests read and write permission and whether
    // another holder's sharing lets the file in.
    int fd = _open(path, _O_RDWR | _O_BINARY);
    if (fd < 0) return false;
    _close(fd);
    return true;
}

bool PlatRemove(const char *path) { return remove(path) == 0; }
bool PlatMakeWritable(const char *path) { return _chmod(path, _S_IREAD | _S_IWRITE) == 0; }
bool PlatRename(const char *oldName, const char *newName) { return rename(oldName, newName) == 0; }

// 0 means done, 1 means another process has the file in use (sharing violation), and -1 means any
// other failure. It must run right after the Win32 call because it reads GetLastError.
static int MoveCopyResult(BOOL done)
{
    if (done) return 0;
    return GetLastError() == ERROR_SHARING_VIOLATION ? 1 : -1;
}

int PlatMoveFile(const char *oldName, const char *newName) { return MoveCopyResult(MoveFileA(oldName, newName)); }

int PlatCopyFile(const char *oldName, const char *newName, bool failIfExists)
{
    return MoveCopyResult(CopyFileA(oldName, newName, failIfExists ? TRUE : FALSE));
}

int PlatOpenRawRead(const char *path) { return _open(path, _O_RDONLY | _O_BINARY); }

// Held against other writers while open, as the files of PlatFileCreate.
int PlatOpenRawWrite(const char *path, bool truncate)
{
    // With truncate false, _O_EXCL makes the open fail when the file already exists; with true, an
    // existing file is emptied.
    return _sopen(path, _O_RDWR | _O_BINARY | _O_CREAT | (truncate ? _O_TRUNC : _O_EXCL), _SH_DENYWR,
                  _S_IREAD | _S_IWRITE);
}

static bool HandleIdentity(HANDLE handle, PlatFileId *id)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) return false;
    id->volume = info.dwVolumeSerialNumber;
    // The volume serial and the 64-bit file index together identify a file whatever path reaches
    // it, so two hard links to one file compare equal.
    id->index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

// FILE_FLAG_BACKUP_SEMANTICS below lets CreateFileA open a folder, so folders can be identified as
// well as files.
bool PlatFileIdentity(const char *path, PlatFileId *id)
{
    // No access asked for and every sharing allowed: a file that another
    // handle holds can still be examined.
    HANDLE handle = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    bool known = HandleIdentity(handle, id);
    CloseHandle(handle);
    return known;
}

bool PlatDescriptorIdentity(int fd, PlatFileId *id)
{
    // -1 means fd is not an open descriptor. The handle still belongs to the descriptor, so it is
    // not closed here.
    intptr_t handle = _get_osfhandle(fd);
    if (handle == -1) return false;
    return HandleIdentity(reinterpret_cast<HANDLE>(handle), id);
}

const char *PlatGetEnv(const char *name) { return getenv(name); }
bool PlatPutEnv(char *entry) { return _putenv(entry) == 0; }

bool PlatFileModifiedTime(const char *path, int64_t *seconds)
{
    struct _stat64 info;
    if (_stat64(path, &info) != 0) return false;
    *seconds = static_cast<int64_t>(info.st_mtime);
    return true;
}

bool PlatSetFileTimes(const char *path, int64_t seconds)
{
    struct __utimbuf64 times;
    // Access and modification times are both set to the same instant.
    times.actime = static_cast<__time64_t>(seconds);
    times.modtime = static_cast<__time64_t>(seconds);
    return _utime64(path, &times) == 0;
}

int PlatSpawn(bool wait, const char *program, char *const *arguments)
{
    // _spawnvp searches PATH. When waiting it returns the program's exit code, and detached
    // success is reported as 0.
    intptr_t result = _spawnvp(wait ? _P_WAIT : _P_DETACH, program, arguments);
    if (result == -1) return -1;
    return wait ? static_cast<int>(result) : 0;
}

// Sets the default mode for files opened later without _O_TEXT or _O_BINARY.
void PlatSetBinaryFileMode() { _fmode = _O_BINARY; }
