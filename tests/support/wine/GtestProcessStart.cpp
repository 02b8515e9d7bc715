// Wine 8 now and then fails to start a process when several start at
// once: the child dies before it has run anything and CreateProcessA
// returns FALSE with ERROR_INTERNAL_ERROR (about one start in a thousand on
// two busy cores; never on Windows). GoogleTest's death tests start a child
// per EXPECT_EXIT and abort the whole test program when one start fails,
// writing the reason into the standard error it is capturing at that moment,
// so the program ended with status 3 and no word of why.
//
// That failure, and only that one, is tried again here. Each time it is
// said on standard output (standard error belongs to the child's capture),
// so that a run shows how often wine did it.
#include "GtestProcessStart.h"

#include <cstdio>

// This file is compiled into GoogleTest too: here the name is the system's.
#undef CreateProcessA

extern "C" BOOL StartDeathTestChild(LPCSTR application, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD flags,
                                    LPVOID environment, LPCSTR directory, LPSTARTUPINFOA startup,
                                    LPPROCESS_INFORMATION information)
{
    const int attempts = 5;
    for (int attempt = 1;; ++attempt) {
        if (CreateProcessA(application, commandLine, processAttributes, threadAttributes, inheritHandles, flags,
                           environment, directory, startup, information))
            return TRUE;
        DWORD error = GetLastError();
        if (error != ERROR_INTERNAL_ERROR || attempt == attempts) {
            SetLastError(error);
            return FALSE;
        }
        printf("note: the death test's child did not start (ERROR_INTERNAL_ERROR, start %d of %d); "
               "starting it again\n",
               attempt, attempts);
        fflush(stdout);
        Sleep(20 * attempt);
    }
}
