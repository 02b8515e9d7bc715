// A folder of the test case's own in the system's temporary folder. The
// suites run their cases in parallel processes (ctest -j), and several
// builds may test at the same time on one machine: a fixed name there is
// shared with whoever else uses it (and the file layer holds what it
// writes), so every case makes a new one with a random part and removes it.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace tavrel_test {

// A new, empty folder "tavrel-<area>-<case>-<random>" (made here; the
// caller removes it, e.g. with CaseFolderRemove).
inline std::filesystem::path CaseFolderMake(const char *area)
{
    static std::mt19937_64 generator(std::random_device{}());
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? info->name() : "none";
    for (char &ch : name)
        if (ch == '/') ch = '_';
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) base = ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        char tag[20];
        std::snprintf(tag, sizeof tag, "%016llx", static_cast<unsigned long long>(generator()));
        std::filesystem::path folder = base / (std::string("tavrel-") + area + "-" + name + "-" + tag);
        // create_directory is false when the name exists: never share one.
        if (std::filesystem::create_directory(folder, error)) return folder;
    }
    ADD_FAILURE() << "no folder of its own for the test case in " << base.string();
    return base;
}

inline void CaseFolderRemove(const std::filesystem::path &folder)
{
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

}  // namespace tavrel_test
