// Force-included into GoogleTest's own sources in the Windows build: its
// death tests start their child through StartDeathTestChild instead of
// calling CreateProcessA directly. See GtestProcessStart.cpp for why.
#pragma once

#include <windows.h>

extern "C" BOOL StartDeathTestChild(LPCSTR application, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD flags,
                                    LPVOID environment, LPCSTR directory, LPSTARTUPINFOA startup,
                                    LPPROCESS_INFORMATION information);

#define CreateProcessA StartDeathTestChild
