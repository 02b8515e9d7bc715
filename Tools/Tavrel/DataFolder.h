// The data folder: every file the program writes lives in it. Names that
// come from the controller are checked here before any file is made.
#pragma once
#include <cstdint>

#include "ZemriSub/DynamicStrings.h"

// The folder's name, relative to the current directory.
extern const char DataFolder[];

// Makes the folder (an existing one is fine). Returns 0, or the system error
// number of the failure when the folder is not there: a file created in it
// then fails for that reason, not for the missing folder it finds.
int MakeDataFolder();

// DataFolder, the separator and the name (the caller releases the result).
DynamicString DataFolderPath(DynamicString name);

// The longest file name the controller may give.
constexpr int ControllerNameLimit = 120;

// True when a name sent by the controller may be used as a file name in the
// data folder: not empty, at most ControllerNameLimit characters, no path
// separator, no "..", no drive, no character or device name that a file
// system refuses. Otherwise writes one console line saying why and returns
// false.
bool ControllerNameAllowed(DynamicString name);
// The same check without the console line: why the name is refused, or null.
const char *DataNameFault(DynamicString name);

// A file name built from the controller's name (name_NNN.ext): room for the
// counter and an extension after the controller's characters.
constexpr int NumberedNameLimit = ControllerNameLimit + 16;

// The same check for such a built name, the one that would be created
// (without the folder): the controller's name is only its start, so
// padding blanks, an empty name or a device name pass once the counter and
// extension follow. Refused: the same console line, and false.
bool NumberedNameAllowed(DynamicString name);

// The name used when the built one is refused.
constexpr char DefaultFileBase[] = "Tavrel";

// The first of prefix + NNN + suffix (NNN from 000 up) that does not exist,
// stopping at 998 (used again when all exist). The caller releases it.
DynamicString NumberedFileName(DynamicString prefix, DynamicString suffix);
