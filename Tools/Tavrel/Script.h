// Scripts: -x FILE runs a Lua script beside the session in the window,
// -X FILE without a window, ending Tavrel with the script's result.
#pragma once
#include <cstdint>

#include "ZemriSub/DynamicStrings.h"

extern DynamicString ScriptFile;      // -x or -X; empty: no script
extern uint8_t ScriptUnrestricted;    // -U: the whole io and os libraries
extern int32_t ScriptLimitSeconds;    // -D; 0: the default
constexpr int32_t ScriptDefaultLimitSeconds = 300;

// After the port and the log: loads the script and lets it run beside the
// receive loop. A script that does not load is reported and the session
// goes on without it (without a window: exit status 2).
void ScriptStart();
