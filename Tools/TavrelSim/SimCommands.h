// The controller's typed commands: a table of names, the menu made from it,
// the banner, and the dispatch of one command line.
#pragma once
#include <cstdint>
#include <string>

// Words of a command line after the command's name.
constexpr int CommandWordsMax = 6;

struct CommandArgs {
    int count;
    std::string words[CommandWordsMax];
    std::string rest;   // everything after the name, as typed
    bool persistent;    // from the simulator's own command line (--mode)
};

struct SimCommand {
    const char *name;
    const char *arguments;
    const char *help;
    void (*run)(const CommandArgs *args, uint32_t now);
};

extern const SimCommand SimCommands[];

struct SimSettings {
    bool readings;       // the live reading line is on
    uint32_t intervalMs; // between readings
    uint32_t startDelayMs;  // countdown before a peer started from the menu
};

extern SimSettings Settings;

std::string BannerText();
std::string MenuText();
// Runs one command line (name and words separated by spaces; the name in
// any case). From the command line (persistent) a peer mode starts at once
// and stays. Returns false for an unknown command.
bool RunCommand(const char *line, uint32_t now, bool persistent);
