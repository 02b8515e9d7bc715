// The module `tavrel` a script calls: the operations the keys and the
// in-band commands use, and what the receive loop hands the script.
#pragma once

struct lua_State;

int ScriptOpenModule(lua_State *L);
