// The script's Lua state (-x, -X): one script per session, run as a
// coroutine on the main thread in turns between two reads of the port. The
// script waits (expect, sleep) by yielding; a script that computes for long
// is made to yield by a count hook, which also stops it at its time limit.
#pragma once
#include <cstddef>
#include <cstdint>

struct lua_State;

// What the script is doing between two turns.
enum ScriptStage : uint8_t {
    ScriptNone,       // no script, or it has ended
    ScriptReady,      // runs at the next turn
    ScriptWaitInput,  // in expect: runs when bytes arrive or at WakeMs
    ScriptSleeping,   // in sleep: runs at WakeMs
};

// How a script ended: the exit status without a window.
enum ScriptResult : uint8_t { ScriptPassed = 0, ScriptFailed = 1, ScriptError = 2 };

// Text since the last match that expect searches: the newest bytes, at most
// this many (older ones are dropped as more arrive).
constexpr int32_t ScriptInputLimit = 16 * 1024;
// Memory the Lua state may hold in all.
constexpr size_t ScriptMemoryLimit = 64u * 1024u * 1024u;
// The longest turn of a script that computes without waiting.
constexpr uint32_t ScriptSliceMs = 2;
// The longest script file.
constexpr size_t ScriptFileLimit = 1024u * 1024u;
// The longest path a message shows whole (Lua shortens longer chunk names).
constexpr size_t ScriptChunkNameLimit = 50;
// Lua instructions between two looks at the clock.
constexpr int ScriptHookCount = 4000;

// What expect waits for, as far as the loop can tell without the script:
// the literal text each pattern begins with. While none of it has arrived
// the script is not resumed; the text is looked at once, as it arrives.
constexpr int ScriptPrefixSlots = 8;
constexpr size_t ScriptPrefixLimit = 32;

struct ScriptRecord {
    lua_State *state;     // null: no script
    lua_State *thread;    // the coroutine running the script's chunk
    ScriptStage stage;
    uint32_t wakeMs;      // PlatTickCount at which a wait ends
    uint32_t limitMs;     // PlatTickCount at which the time limit ends it
    uint32_t limitSeconds;
    uint32_t sliceStart;
    uint32_t startMs;
    bool running;         // inside a turn (a turn never starts inside one)
    bool newInput;        // bytes arrived since the last turn
    bool ended;           // pass or fail was called
    bool timedOut;
    ScriptResult result;
    size_t memory;
    char prefixes[ScriptPrefixSlots][ScriptPrefixLimit];
    uint8_t prefixLengths[ScriptPrefixSlots];
    int prefixCount;
    bool unprefixed;      // some pattern may match anywhere: always resume
    bool prefixPresent;   // a prefix is in the input: resume on every arrival
    int32_t scanned;      // input already looked at for the prefixes
    char message[600];    // the reason of pass or fail, or the error
};

extern ScriptRecord Script;
extern char ScriptInput[ScriptInputLimit];
extern int32_t ScriptInputLength;

// Loads the script file into a new state with the libraries a script may
// use (every library when unrestricted) and the module `tavrel`, which
// `openModule` makes. False when the file cannot be read or does not
// compile: Script.message says why, with the file and line.
bool ScriptLoad(const char *path, bool unrestricted, uint32_t limitSeconds, int (*openModule)(lua_State *));
// The time limit, from now (0: the limit in force stays).
void ScriptSetTimeLimit(uint32_t seconds);
// Bytes the receive loop took from the port.
void ScriptAddInput(const uint8_t *bytes, int32_t count);
// The literal text every match of the pattern begins with, at most `size`
// bytes: the characters (or escaped punctuation) before the first class,
// set, anchor, capture or repeated character. Its length (0: none).
size_t ScriptLiteralPrefix(const char *pattern, size_t length, char *prefix, size_t size);
// Where the text first holds the prefix (0-based), or -1.
int32_t ScriptFindPrefix(const char *text, int32_t length, const char *prefix, size_t count);
// Drops the first `count` bytes of the input (they were matched).
void ScriptConsumeInput(int32_t count);
// One turn: resumes the script when it may go on, until it waits again or
// ends. True when it ended in this turn (Script.result, Script.message).
bool ScriptTurn(uint32_t nowMs);
// How long the loop may wait before the next turn, at most `most`.
uint32_t ScriptWaitMs(uint32_t nowMs, uint32_t most);
// Ends the script with a result, from pass and fail: yields when it can,
// else raises an error the script cannot go on from.
int ScriptFinish(lua_State *L, ScriptResult result, const char *reason);
// Waits: the stage to wait in and its end; `k` continues the call.
int ScriptYield(lua_State *L, ScriptStage stage, uint32_t wakeMs, int (*k)(lua_State *, int, intptr_t));
void ScriptClose();
