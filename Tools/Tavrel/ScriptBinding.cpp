// The module `tavrel`: send, expect, sleep, print, pass and fail; the current
// line and the screen's text; the save file, screenshot and trace-history
// requests and the clearing of the screen, as their keys run them; the
// state text; the clock and the time limit.
#include "Tools/Tavrel/ScriptBinding.h"

#include "Tools/Tavrel/CommTests.h"
#include "Tools/Tavrel/Keys.h"
#include "Tools/Tavrel/Port.h"
#include "Tools/Tavrel/Receive.h"
#include "Tools/Tavrel/SaveFiles.h"
#include "Tools/Tavrel/ScriptOutput.h"
#include "Tools/Tavrel/ScriptState.h"
#include "Tools/Tavrel/Transfers.h"
#include "ZemriSub/Win32Registry.h"
#include "ZemriSub/Win32Serial.h"
#include "platform/Serial.h"
#include "platform/Platform.h"
#include "terminal/Term.h"

#include <lua.hpp>

#include <cctype>
#include <cstddef>
#include <cstring>

// The longest piece of text sent at once (a string value's limit).
constexpr size_t SendPiece = 32000;
// expect's time-out when the call names none.
constexpr lua_Integer ExpectDefaultMs = 5000;
// The registry's name of string.find as the module found it.
static const char FindKey[] = "tavrel.find";

static bool Expired(uint32_t now, uint32_t at) { return static_cast<int32_t>(now - at) >= 0; }

// A count of milliseconds from argument `index` (0 to a day).
static uint32_t Milliseconds(lua_State *L, int index)
{
    lua_Integer ms = luaL_checkinteger(L, index);
    luaL_argcheck(L, ms >= 0 && ms <= 86400000, index, "milliseconds from 0 to 86400000");
    return static_cast<uint32_t>(ms);
}

// tavrel.send(text): the text or bytes to the controller.
static int Send(lua_State *L)
{
    size_t length = 0;
    const char *text = luaL_checklstring(L, 1, &length);
    while (length > 0) {
        size_t piece = length < SendPiece ? length : SendPiece;
        DynamicString value = StringFromBuffer(text, static_cast<int16_t>(piece));
        SendText(value);
        StringRelease(&value);
        text += piece;
        length -= piece;
    }
    return 0;
}

// string.find(input, pattern): the start, or 0 for none; the results stay
// on the stack when `keep`. A bad pattern is the script's error. A pattern
// that begins with literal text is looked for only from where that text
// first appears, and not at all when it does not: a flood of other text
// costs a scan for a few bytes, not a match attempt at every position.
static lua_Integer Find(lua_State *L, int input, int pattern, bool keep)
{
    int base = lua_gettop(L);
    size_t patternLength = 0;
    const char *text = lua_tolstring(L, pattern, &patternLength);
    char prefix[32];
    size_t prefixLength = ScriptLiteralPrefix(text, patternLength, prefix, sizeof prefix);
    lua_Integer init = 1;
    if (prefixLength > 0) {
        int32_t at = ScriptFindPrefix(ScriptInput, ScriptInputLength, prefix, prefixLength);
        if (at < 0) return 0;
        init = at + 1;
    }
    lua_getfield(L, LUA_REGISTRYINDEX, FindKey);
    lua_pushvalue(L, input);
    lua_pushvalue(L, pattern);
    lua_pushinteger(L, init);
    if (lua_pcall(L, 3, LUA_MULTRET, 0) != LUA_OK) {
        luaL_error(L, "expect: pattern %d: %s", pattern, lua_tostring(L, -1));
    }
    lua_Integer start = lua_isinteger(L, base + 1) ? lua_tointeger(L, base + 1) : 0;
    if (!keep || start == 0) lua_settop(L, base);
    return start;
}

// The earliest match of the patterns at 1..count in the input: pushes the
// pattern's number, the matched text and its captures, and drops the input
// up to the match's end; -1 (nothing pushed) when none matches.
static int ExpectMatch(lua_State *L, int count)
{
    lua_pushlstring(L, ScriptInput, static_cast<size_t>(ScriptInputLength));
    int input = lua_gettop(L);
    int best = 0;
    lua_Integer bestStart = 0;
    for (int pattern = 1; pattern <= count; ++pattern) {
        lua_Integer start = Find(L, input, pattern, false);
        if (start > 0 && (best == 0 || start < bestStart)) {
            best = pattern;
            bestStart = start;
        }
    }
    if (best == 0) {
        lua_settop(L, count);
        return -1;
    }
    int base = lua_gettop(L);
    Find(L, input, best, true);
    int found = lua_gettop(L) - base;  // start, end, captures
    lua_Integer end = lua_tointeger(L, base + 2);
    lua_pushinteger(L, best);
    lua_pushlstring(L, ScriptInput + bestStart - 1, static_cast<size_t>(end - bestStart + 1));
    for (int capture = 3; capture <= found; ++capture) lua_pushvalue(L, base + capture);
    ScriptConsumeInput(static_cast<int32_t>(end));
    int results = 2 + (found - 2);
    // Only the results stay above the patterns.
    for (int i = 0; i < results; ++i) lua_copy(L, lua_gettop(L) - results + 1 + i, count + 1 + i);
    lua_settop(L, count + results);
    return results;
}

// What the loop needs to know to leave the script waiting: the patterns'
// literal beginnings (the input as it is now has been searched).
static void KeepPrefixes(lua_State *L, int count)
{
    Script.prefixCount = 0;
    Script.unprefixed = count > ScriptPrefixSlots;
    for (int i = 1; i <= count && !Script.unprefixed; ++i) {
        size_t length = 0;
        const char *pattern = lua_tolstring(L, i, &length);
        size_t kept = ScriptLiteralPrefix(pattern, length, Script.prefixes[Script.prefixCount], ScriptPrefixLimit);
        if (kept == 0) Script.unprefixed = true;
        Script.prefixLengths[Script.prefixCount++] = static_cast<uint8_t>(kept);
    }
    // A pattern's beginning already here: the rest may come in any read.
    Script.prefixPresent = false;
    for (int i = 0; i < Script.prefixCount && !Script.unprefixed; ++i)
        if (ScriptFindPrefix(ScriptInput, ScriptInputLength, Script.prefixes[i], Script.prefixLengths[i]) >= 0)
            Script.prefixPresent = true;
    Script.scanned = ScriptInputLength;
}

static int ExpectContinue(lua_State *L, int, lua_KContext)
{
    int count = lua_gettop(L);
    int results = ExpectMatch(L, count);
    if (results >= 0) return results;
    if (Expired(PlatTickCount(), Script.wakeMs)) {
        lua_pushnil(L);
        return 1;
    }
    KeepPrefixes(L, count);
    return ScriptYield(L, ScriptWaitInput, Script.wakeMs, ExpectContinue);
}

// tavrel.expect(pattern, ..., [timeout_ms]): waits for any of the Lua
// patterns in the text received since the last match.
static int Expect(lua_State *L)
{
    int count = lua_gettop(L);
    lua_Integer ms = ExpectDefaultMs;
    if (count >= 2 && lua_type(L, count) == LUA_TNUMBER) {
        ms = Milliseconds(L, count);
        lua_settop(L, --count);
    }
    luaL_argcheck(L, count >= 1, 1, "a pattern expected");
    for (int i = 1; i <= count; ++i) luaL_checkstring(L, i);
    Script.wakeMs = PlatTickCount() + static_cast<uint32_t>(ms);
    return ExpectContinue(L, LUA_OK, 0);
}

static int SleepContinue(lua_State *, int, lua_KContext) { return 0; }

// tavrel.sleep(ms)
static int Sleep(lua_State *L)
{
    uint32_t ms = Milliseconds(L, 1);
    return ScriptYield(L, ScriptSleeping, PlatTickCount() + ms, SleepContinue);
}

// tavrel.print(...): the values as print shows them, as one line.
static int Print(lua_State *L)
{
    int count = lua_gettop(L);
    luaL_Buffer line;
    luaL_buffinit(L, &line);
    for (int i = 1; i <= count; ++i) {
        if (i > 1) luaL_addchar(&line, '\t');
        luaL_tolstring(L, i, nullptr);
        luaL_addvalue(&line);
    }
    luaL_pushresult(&line);
    size_t length = 0;
    const char *text = lua_tolstring(L, -1, &length);
    ScriptSay(text, length);
    return 0;
}

static int Pass(lua_State *L) { return ScriptFinish(L, ScriptPassed, luaL_optstring(L, 1, "")); }
static int Fail(lua_State *L) { return ScriptFinish(L, ScriptFailed, luaL_optstring(L, 1, "")); }

// tavrel.line(): the current line so far (its printable bytes).
static int Line(lua_State *L)
{
    lua_pushlstring(L, LineBuffer, static_cast<size_t>(LineLength));
    return 1;
}

static void AddUtf8(luaL_Buffer *text, uint32_t code)
{
    if (code < 0x80) {
        luaL_addchar(text, static_cast<char>(code));
    } else if (code < 0x800) {
        luaL_addchar(text, static_cast<char>(0xC0 | (code >> 6)));
        luaL_addchar(text, static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        luaL_addchar(text, static_cast<char>(0xE0 | (code >> 12)));
        luaL_addchar(text, static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        luaL_addchar(text, static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// tavrel.screen(): the screen's text, its lines ended by "\n", as UTF-8.
static int Screen(lua_State *L)
{
    luaL_Buffer text;
    luaL_buffinit(L, &text);
    // The lines are copied under the lock, then added (an added piece may
    // make Lua collect, which must not happen with the lock held).
    static uint16_t chars[ColumnStorage];
    ScreenLockEnter();
    int rows = ScreenBuffer.LineCount;
    ScreenLockLeave();
    for (int row = 0; row < rows; ++row) {
        ScreenLockEnter();
        int length = 0;
        if (row < ScreenBuffer.LineCount) {
            ScreenLine &line = TermLine(row);
            length = line.Length < 0 ? 0 : line.Length > ColumnStorage ? ColumnStorage : line.Length;
            std::memcpy(chars, line.Chars, static_cast<size_t>(length) * sizeof chars[0]);
        }
        ScreenLockLeave();
        while (length > 0 && (chars[length - 1] == ' ' || chars[length - 1] == 0)) --length;
        for (int i = 0; i < length; ++i) AddUtf8(&text, chars[i] ? chars[i] : ' ');
        luaL_addchar(&text, '\n');
    }
    luaL_pushresult(&text);
    return 1;
}

// tavrel.savefile(on): the save file opened (true) or closed (false) as
// Ctrl+L does; its name, or nil when none is open.
static int SaveFileSwitch(lua_State *L)
{
    luaL_checktype(L, 1, LUA_TBOOLEAN);
    bool on = lua_toboolean(L, 1);
    if (on != (SaveFileOpen != 0)) KeyCommand(KeySaveFile);
    if (SaveFileOpen) lua_pushstring(L, StringText(SaveFileName));
    else lua_pushnil(L);
    return 1;
}

// The longest break a script may send.
constexpr lua_Integer BreakLimitMs = 2000;

// tavrel.dtr(on), tavrel.rts(on): the modem line; false when the port has
// no such line (a pseudo-terminal) or refused.
static int ModemLine(lua_State *L, uint8_t line)
{
    luaL_checktype(L, 1, LUA_TBOOLEAN);
    lua_pushboolean(L, SetCommModemLine(PortHandle, line, lua_toboolean(L, 1) ? 1 : 0) != 0);
    return 1;
}
static int Dtr(lua_State *L) { return ModemLine(L, PlatCommDtr); }
static int Rts(lua_State *L) { return ModemLine(L, PlatCommRts); }

// tavrel.sendbreak([ms]): a break of ms (250) milliseconds, at most 2000.
static int Break(lua_State *L)
{
    lua_Integer ms = luaL_optinteger(L, 1, 250);
    luaL_argcheck(L, ms >= 1 && ms <= BreakLimitMs, 1, "milliseconds from 1 to 2000");
    lua_pushboolean(L, SendCommBreak(PortHandle, static_cast<uint32_t>(ms)) != 0);
    return 1;
}

static int Screenshot(lua_State *) { KeyCommand(KeyScreenshot); return 0; }
static int TraceHistory(lua_State *) { KeyCommand(KeyTraceHistory); return 0; }
static int Clear(lua_State *) { KeyCommand(KeyClear); return 0; }

// tavrel.state([text]): the state text (set first when given).
static int State(lua_State *L)
{
    if (!lua_isnoneornil(L, 1)) {
        size_t length = 0;
        const char *text = luaL_checklstring(L, 1, &length);
        luaL_argcheck(L, length <= 1000, 1, "at most 1000 bytes");
        DynamicString value = StringFromBuffer(text, static_cast<int16_t>(length));
        RegSetMachineString(StringConstant(StateDataPath), value);
        StringRelease(&value);
    }
    DynamicString value = RegGetMachineString(StringConstant(StateDataPath));
    lua_pushlstring(L, StringText(value), static_cast<size_t>(StringLength(value)));
    StringRelease(&value);
    return 1;
}

// tavrel.clock(): milliseconds since the script started.
static int Clock(lua_State *L)
{
    lua_pushinteger(L, static_cast<lua_Integer>(PlatTickCount() - Script.startMs));
    return 1;
}

// tavrel.timelimit(seconds): the script ends at this many seconds from now.
static int TimeLimit(lua_State *L)
{
    lua_Integer seconds = luaL_checkinteger(L, 1);
    luaL_argcheck(L, seconds >= 1 && seconds <= 86400, 1, "seconds from 1 to 86400");
    ScriptSetTimeLimit(static_cast<uint32_t>(seconds));
    return 0;
}

// tavrel.results(): the name of the results file, or nil before the first line.
static int Results(lua_State *L)
{
    const char *name = ScriptResultsName();
    if (*name) lua_pushstring(L, name);
    else lua_pushnil(L);
    return 1;
}

static const luaL_Reg ModuleFunctions[] = {
    {"send", Send},
    {"expect", Expect},
    {"sleep", Sleep},
    {"print", Print},
    {"pass", Pass},
    {"fail", Fail},
    {"line", Line},
    {"screen", Screen},
    {"dtr", Dtr},
    {"rts", Rts},
    {"sendbreak", Break},
    {"savefile", SaveFileSwitch},
    {"screenshot", Screenshot},
    {"tracehistory", TraceHistory},
    {"clear", Clear},
    {"state", State},
    {"clock", Clock},
    {"timelimit", TimeLimit},
    {"results", Results},
    {nullptr, nullptr},
};

int ScriptOpenModule(lua_State *L)
{
    lua_getglobal(L, "string");
    lua_getfield(L, -1, "find");
    lua_setfield(L, LUA_REGISTRYINDEX, FindKey);
    lua_pop(L, 1);
    luaL_newlib(L, ModuleFunctions);
    // print is the module's: a line in the window and the results file.
    lua_getfield(L, -1, "print");
    lua_setglobal(L, "print");
    return 1;
}
