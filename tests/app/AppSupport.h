// Helpers for the application's tests: a fixture that runs in a temporary
// current directory with a log file open, feeds canned bytes to the receive
// loop through its source, and keeps what was written to the console.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/OsTestSupport.h"

class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Hands the bytes to the receive loop and runs it until all of them
    // have been taken.
    void Feed(const std::string &bytes);
    // The console output since the last call (it is then cleared).
    std::string TakeConsole();
    // The log file's bytes (flushed first).
    std::string LogBytes();
    // The data folder's file names, sorted.
    std::vector<std::string> DataFiles();
    // Every entry of the temporary folder, recursively, as relative paths.
    std::vector<std::string> AllFiles();
    std::string InData(const std::string &name) const { return "Tavrel" + Sep() + name; }

    std::string folder;
    std::string previousDir;
};

// The console output collected by the tap (all of it, not cleared).
std::string &ConsoleSeen();
