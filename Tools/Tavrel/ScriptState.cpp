// The script's Lua state: the libraries a script may use (listed here and
// nowhere else), the sandbox around files and programs, the memory limit,
// the coroutine that runs the script in turns and the text expect searches.
#include "Tools/Tavrel/ScriptState.h"

#include "Tools/Tavrel/DataFolder.h"
#include "ZemriSub/DynamicStrings.h"
#include "ZemriSub/Win32.h"
#include "ZemriSub/ZemriSubPC.h"
#include "platform/Platform.h"

#include <lua.hpp>

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

ScriptRecord Script;
char ScriptInput[ScriptInputLimit];
int32_t ScriptInputLength = 0;

// The libraries every script gets.
static const luaL_Reg ScriptLibraries[] = {
    {LUA_GNAME, luaopen_base},       {LUA_STRLIBNAME, luaopen_string}, {LUA_TABLIBNAME, luaopen_table},
    {LUA_MATHLIBNAME, luaopen_math}, {LUA_UTF8LIBNAME, luaopen_utf8},
};
// The libraries that reach files and programs: whole only when the option
// allows it; otherwise io and os hold only what stays inside the data folder.
static const luaL_Reg GuardedLibraries[] = {{LUA_IOLIBNAME, luaopen_io}, {LUA_OSLIBNAME, luaopen_os}};
// What a guarded library keeps.
static const char *const OsKept[] = {"clock", "time", "date", "difftime", nullptr};
static const char *const IoKept[] = {"type", nullptr};
// Base functions that read files.
static const char *const BaseRemoved[] = {"dofile", "loadfile", nullptr};

static bool Expired(uint32_t now, uint32_t at) { return static_cast<int32_t>(now - at) >= 0; }

static void SetMessage(const char *text)
{
    std::snprintf(Script.message, sizeof Script.message, "%s", text ? text : "");
    // One line: a message with line breaks (a traceback) is cut there.
    for (char *p = Script.message; *p; ++p)
        if (*p == '\r' || *p == '\n') *p = ' ';
}

// The allocator: the Lua state holds at most ScriptMemoryLimit bytes.
static void *Allocate(void *, void *block, size_t oldSize, size_t newSize)
{
    size_t old = block ? oldSize : 0;
    if (newSize == 0) {
        std::free(block);
        Script.memory -= old;
        return nullptr;
    }
    if (newSize > old && Script.memory - old + newSize > ScriptMemoryLimit) return nullptr;
    void *moved = std::realloc(block, newSize);
    if (moved) Script.memory = Script.memory - old + newSize;
    return moved;
}

// Every ScriptHookCount instructions: the time limit, and the end of a turn.
static void CountHook(lua_State *L, lua_Debug *)
{
    uint32_t now = PlatTickCount();
    if (Expired(now, Script.limitMs)) {
        Script.timedOut = true;
        if (lua_isyieldable(L)) {
            lua_yield(L, 0);
            return;
        }
        luaL_error(L, "time limit of %d s reached", static_cast<int>(Script.limitSeconds));
    }
    if (now - Script.sliceStart >= ScriptSliceMs && lua_isyieldable(L)) {
        Script.stage = ScriptReady;
        lua_yield(L, 0);
    }
}

// A function of a guarded library that the script may not use.
static int Refused(lua_State *L)
{
    return luaL_error(L, "%s is not allowed in a script (-U allows it)", lua_tostring(L, lua_upvalueindex(1)));
}

// io.open inside the data folder: the name is a plain file name there.
static int OpenInDataFolder(lua_State *L)
{
    const char *name = luaL_checkstring(L, 1);
    DynamicString value = StringFromBuffer(name, static_cast<int16_t>(std::strlen(name) > 200 ? 200 : std::strlen(name)));
    const char *fault = std::strlen(name) > 200 ? "too long" : DataNameFault(value);
    if (fault) {
        StringRelease(&value);
        return luaL_error(L, "io.open refused (%s): only a file name in the data folder: %s", fault, name);
    }
    MakeDataFolder();
    DynamicString path = DataFolderPath(value);
    StringRelease(&value);
    lua_pushvalue(L, lua_upvalueindex(1));  // the library's own open
    lua_pushstring(L, StringText(path));
    StringRelease(&path);
    if (lua_isnoneornil(L, 2)) lua_pushstring(L, "r");
    else lua_pushvalue(L, 2);
    lua_call(L, 2, LUA_MULTRET);
    return lua_gettop(L) - 2;
}

// Replaces the library table at the top of the stack by one holding only the
// kept functions, every other function refused with its name.
static void GuardLibrary(lua_State *L, const char *library, const char *const *kept)
{
    int whole = lua_gettop(L);
    lua_newtable(L);
    lua_pushnil(L);
    while (lua_next(L, whole) != 0) {
        lua_pop(L, 1);
        if (lua_type(L, -1) != LUA_TSTRING) continue;
        const char *name = lua_tostring(L, -1);
        bool keep = false;
        for (int i = 0; kept[i]; ++i)
            if (std::strcmp(kept[i], name) == 0) keep = true;
        lua_pushvalue(L, -1);  // key
        if (keep) {
            lua_pushvalue(L, -1);
            lua_gettable(L, whole);
        } else {
            lua_pushfstring(L, "%s.%s", library, name);
            lua_pushcclosure(L, Refused, 1);
        }
        lua_settable(L, whole + 1);
    }
    if (std::strcmp(library, LUA_IOLIBNAME) == 0) {
        lua_getfield(L, whole, "open");
        lua_pushcclosure(L, OpenInDataFolder, 1);
        lua_setfield(L, whole + 1, "open");
    }
    lua_remove(L, whole);
}

// load: text chunks only (a binary chunk can break the state).
static int LoadText(lua_State *L)
{
    lua_settop(L, 4);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_pushstring(L, "t");
    lua_replace(L, 4);
    lua_call(L, 4, LUA_MULTRET);
    return lua_gettop(L);
}

static void OpenLibraries(lua_State *L, bool unrestricted, lua_CFunction openModule)
{
    for (const luaL_Reg &library : ScriptLibraries) {
        luaL_requiref(L, library.name, library.func, 1);
        lua_pop(L, 1);
    }
    for (const char *const *name = BaseRemoved; *name; ++name) {
        lua_pushnil(L);
        lua_setglobal(L, *name);
    }
    lua_getglobal(L, "load");
    lua_pushcclosure(L, LoadText, 1);
    lua_setglobal(L, "load");
    for (const luaL_Reg &library : GuardedLibraries) {
        luaL_requiref(L, library.name, library.func, 0);
        if (!unrestricted) GuardLibrary(L, library.name, library.func == luaopen_os ? OsKept : IoKept);
        lua_setglobal(L, library.name);
    }
    luaL_requiref(L, "tavrel", openModule, 1);
    lua_pop(L, 1);
}

// The script's name in its messages: the path as given, or its file name
// when the path is too long for Lua to show whole.
static void ChunkName(const char *path, char *name, size_t size)
{
    const char *shown = path;
    if (std::strlen(path) > ScriptChunkNameLimit) {
        for (const char *p = path; *p; ++p)
            if (*p == '/' || *p == '\\') shown = p + 1;
    }
    std::snprintf(name, size, "@%s", shown);
}

// Reads the script file (text only) and compiles it; the message on the
// stack when it fails.
static bool LoadChunk(lua_State *L, const char *path)
{
    char name[ScriptChunkNameLimit * 4];
    ChunkName(path, name, sizeof name);
    DynamicString pathValue = StringFromBuffer(path, static_cast<int16_t>(std::strlen(path) > 1000 ? 1000 : std::strlen(path)));
    FileHandle *file = nullptr;
    int16_t error = FileOpenString(&file, pathValue);
    StringRelease(&pathValue);
    if (error != 0) {
        DynamicString reason = ErrorText(error);
        lua_pushfstring(L, "cannot read %s: %s", name + 1, StringText(reason));
        StringRelease(&reason);
        return false;
    }
    luaL_Buffer text;
    luaL_buffinit(L, &text);
    size_t size = 0;
    while (!FileAtEnd(&file) && ++size <= ScriptFileLimit) luaL_addchar(&text, static_cast<char>(FileReadByte(&file)));
    FileClose(&file);
    if (size > ScriptFileLimit) {
        luaL_pushresult(&text);
        lua_pop(L, 1);
        lua_pushfstring(L, "%s: more than %d bytes", name + 1, static_cast<int>(ScriptFileLimit));
        return false;
    }
    luaL_pushresult(&text);
    size_t length = 0;
    const char *source = lua_tolstring(L, -1, &length);
    int status = luaL_loadbufferx(L, source, length, name, "t");
    lua_remove(L, -2);
    return status == LUA_OK;
}

void ScriptSetTimeLimit(uint32_t seconds)
{
    if (seconds == 0) return;
    Script.limitSeconds = seconds;
    Script.limitMs = PlatTickCount() + seconds * 1000u;
}

bool ScriptLoad(const char *path, bool unrestricted, uint32_t limitSeconds, int (*openModule)(lua_State *))
{
    ScriptClose();
    Script = ScriptRecord{};
    ScriptInputLength = 0;
    Script.startMs = PlatTickCount();
    ScriptSetTimeLimit(limitSeconds);
    Script.state = lua_newstate(Allocate, nullptr);
    if (!Script.state) {
        SetMessage("not enough memory for the script");
        Script.result = ScriptError;
        return false;
    }
    lua_State *L = Script.state;
    OpenLibraries(L, unrestricted, openModule);
    Script.thread = lua_newthread(L);
    lua_setfield(L, LUA_REGISTRYINDEX, "tavrel.thread");  // kept from the collector
    if (!LoadChunk(Script.thread, path)) {
        SetMessage(lua_tostring(Script.thread, -1));
        Script.result = ScriptError;
        ScriptClose();
        return false;
    }
    lua_sethook(Script.thread, CountHook, LUA_MASKCOUNT, ScriptHookCount);
    Script.stage = ScriptReady;
    return true;
}

void ScriptClose()
{
    if (Script.state) lua_close(Script.state);
    Script.state = nullptr;
    Script.thread = nullptr;
    Script.stage = ScriptNone;
}

size_t ScriptLiteralPrefix(const char *pattern, size_t length, char *prefix, size_t size)
{
    size_t count = 0;
    size_t at = 0;
    while (at < length && count < size) {
        char ch = pattern[at];
        size_t width = 1;
        if (std::strchr("^$*+?.([-)]", ch)) break;
        if (ch == '%') {
            if (at + 1 >= length || std::isalnum(static_cast<unsigned char>(pattern[at + 1]))) break;
            ch = pattern[at + 1];
            width = 2;
        }
        if (at + width < length && std::strchr("*+-?", pattern[at + width])) break;
        prefix[count++] = ch;
        at += width;
    }
    return count;
}

int32_t ScriptFindPrefix(const char *text, int32_t length, const char *prefix, size_t count)
{
    const char *end = text + length;
    for (const char *at = text; end - at >= static_cast<ptrdiff_t>(count);) {
        const void *first = std::memchr(at, prefix[0], static_cast<size_t>(end - at));
        if (!first) return -1;
        at = static_cast<const char *>(first);
        if (end - at < static_cast<ptrdiff_t>(count)) return -1;
        if (std::memcmp(at, prefix, count) == 0) return static_cast<int32_t>(at - text);
        ++at;
    }
    return -1;
}

// Whether the text that arrived since the last look holds the beginning of
// a pattern expect waits for (a prefix may straddle the old and new text).
static bool PrefixArrived()
{
    if (Script.unprefixed || Script.prefixPresent) return true;
    int32_t from = Script.scanned - static_cast<int32_t>(ScriptPrefixLimit);
    if (from < 0) from = 0;
    Script.scanned = ScriptInputLength;
    for (int i = 0; i < Script.prefixCount; ++i)
        if (ScriptFindPrefix(ScriptInput + from, ScriptInputLength - from, Script.prefixes[i], Script.prefixLengths[i]) >= 0)
            return true;
    return false;
}

void ScriptAddInput(const uint8_t *bytes, int32_t count)
{
    if (!Script.state || count <= 0) return;
    if (count >= ScriptInputLimit) {
        bytes += count - ScriptInputLimit;
        count = ScriptInputLimit;
    }
    int32_t keep = ScriptInputLimit - count;
    if (ScriptInputLength > keep) {
        int32_t dropped = ScriptInputLength - keep;
        Script.scanned = Script.scanned > dropped ? Script.scanned - dropped : 0;
        std::memmove(ScriptInput, ScriptInput + ScriptInputLength - keep, static_cast<size_t>(keep));
        ScriptInputLength = keep;
    }
    std::memcpy(ScriptInput + ScriptInputLength, bytes, static_cast<size_t>(count));
    ScriptInputLength += count;
    Script.newInput = true;
}

void ScriptConsumeInput(int32_t count)
{
    if (count <= 0) return;
    if (count > ScriptInputLength) count = ScriptInputLength;
    std::memmove(ScriptInput, ScriptInput + count, static_cast<size_t>(ScriptInputLength - count));
    ScriptInputLength -= count;
    Script.scanned = Script.scanned > count ? Script.scanned - count : 0;
}

// The script's end: its result and message are set; the state goes.
static void Ended(ScriptResult result, const char *message)
{
    if (!Script.ended) {
        Script.result = result;
        SetMessage(message);
    }
    Script.ended = true;
    ScriptClose();
}

static void TimeLimitReached()
{
    char text[80];
    std::snprintf(text, sizeof text, "time limit of %u s reached", static_cast<unsigned>(Script.limitSeconds));
    Script.ended = false;
    Ended(ScriptError, text);
}

bool ScriptTurn(uint32_t nowMs)
{
    if (!Script.state || Script.running) return false;
    if (Expired(nowMs, Script.limitMs)) {
        TimeLimitReached();
        return true;
    }
    bool woken = (Script.stage == ScriptWaitInput || Script.stage == ScriptSleeping) && Expired(nowMs, Script.wakeMs);
    bool go = Script.stage == ScriptReady || woken || (Script.stage == ScriptWaitInput && Script.newInput && PrefixArrived());
    Script.newInput = false;
    if (!go) return false;
    Script.running = true;
    Script.sliceStart = nowMs;
    Script.stage = ScriptReady;
    int results = 0;
    int status = lua_resume(Script.thread, nullptr, 0, &results);
    Script.running = false;
    if (status == LUA_YIELD) {
        lua_pop(Script.thread, results);
        if (Script.timedOut) TimeLimitReached();
        else if (Script.ended) Ended(Script.result, Script.message);
        return Script.state == nullptr;
    }
    if (status == LUA_OK) {
        Ended(ScriptPassed, "");
    } else if (Script.timedOut) {
        TimeLimitReached();
    } else if (status == LUA_ERRMEM) {
        Ended(ScriptError, "not enough memory for the script");
    } else {
        const char *text = lua_tostring(Script.thread, -1);
        char other[80];
        if (!text) {
            std::snprintf(other, sizeof other, "(error object is a %s value)", luaL_typename(Script.thread, -1));
            text = other;
        }
        Ended(ScriptError, text);
    }
    return true;
}

uint32_t ScriptWaitMs(uint32_t nowMs, uint32_t most)
{
    if (!Script.state) return most;
    if (Script.stage == ScriptReady) return 0;
    uint32_t until = Script.limitMs;
    if ((Script.stage == ScriptWaitInput || Script.stage == ScriptSleeping) &&
        static_cast<int32_t>(Script.wakeMs - until) < 0)
        until = Script.wakeMs;
    if (Expired(nowMs, until)) return 0;
    uint32_t left = until - nowMs;
    return left < most ? left : most;
}

int ScriptFinish(lua_State *L, ScriptResult result, const char *reason)
{
    Script.result = result;
    SetMessage(reason);
    Script.ended = true;
    if (lua_isyieldable(L)) return lua_yield(L, 0);
    // Where the script cannot be suspended (inside a metamethod called from
    // C), an error ends it; the result is already kept.
    return luaL_error(L, "script ended");
}

int ScriptYield(lua_State *L, ScriptStage stage, uint32_t wakeMs, int (*k)(lua_State *, int, intptr_t))
{
    if (!lua_isyieldable(L)) return luaL_error(L, "cannot wait here (inside a metamethod or an iterator called from C)");
    Script.stage = stage;
    Script.wakeMs = wakeMs;
    return lua_yieldk(L, 0, 0, k);
}
