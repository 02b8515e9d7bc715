// The log file's name and the monthly clean-up of old log files, apart
// from the start-up so that they can be driven with a given date.
#pragma once
#include "ZemriSub/DynamicStrings.h"
#include "ZemriSub/OS.h"
#include "ZemriSub/ZemriSubPC.h"

// The log file: chosen, cleaned up and created once at start-up.
void SetUpLogFile();
extern FileHandle *LogFile;
extern DynamicString LogFileName;

// "2024-05-23" for the date (the caller releases it).
DynamicString DateText(const DateTimeRecord *now);
// From the 22nd day of the month on: deletes this port's log files
// (baseName, " 20*.log") and the capture files beside them
// (" 20*.pcapng") of months before the last one, one console line
// each. A file that cannot be deleted ends the clean-up.
void CleanUpOldLogs(const DateTimeRecord *now, DynamicString baseName);
