// The help text, bad arguments and the fatal-error prompt.
#pragma once
#include "ZemriSub/DynamicStrings.h"

void ShowHelp();
[[noreturn]] void BadArguments();
// The message, then "Press Enter key to continue"; ends the program with
// status 1 after the key.
[[noreturn]] void FatalErrorPrompt(DynamicString message);
