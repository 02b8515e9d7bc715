// What the transfer tests share: the receive loop driven by canned bytes
// in a temporary current directory (where the data folder is made), with a
// private registry store, a log file and the console captured; and
// pictures and payloads built here, independently of the program.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ZemriSub/DynamicStrings.h"

class Transfers : public ::testing::Test {
protected:
    std::filesystem::path home;     // the test's current directory
    std::filesystem::path started;  // the directory before the test
    std::string console;            // what reached the console

    void SetUp() override;
    void TearDown() override;

    // The bytes the port hands out next (after those already queued).
    void Feed(const std::string &bytes);
    // Turns of the receive loop until every fed byte has been used; false
    // (and a test failure) when a handler asked for more.
    bool Run();
    // True when a handler read past the fed bytes.
    bool Overran() const;
    // The log file's contents so far.
    std::string Log();
};

// The path of a file in the data folder as the program writes it.
std::string DataPath(const std::string &name);
// A file's contents; "<missing>" when it cannot be read.
std::string ReadFile(const std::filesystem::path &path);
void WriteFile(const std::filesystem::path &path, const std::string &bytes);
// The files in the data folder, sorted (empty when there is none).
std::vector<std::string> DataFiles();
// Every file below the test's directory other than the data folder's
// content, the log file and the registry store.
std::vector<std::string> FilesOutsideDataFolder(const std::filesystem::path &home);

std::string Bytes(DynamicString value);

// ---------------------------------------------------------- screenshots

struct Run16 {
    uint16_t colour;
    uint8_t count;
};

// The decoded payload: header, image-table entry and runs; the header
// fields as given.
struct ScreenHeader {
    uint16_t fileType = 0x494E;
    uint8_t headerSize = 12;
    uint8_t bpp = 16;
    uint32_t paletteOffset = 0x01020304;
    uint16_t imageCount = 1;
    uint16_t tableOffset = 12;
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t dataOffset = 20;
};
std::string ScreenPayload(const ScreenHeader &header, const std::vector<Run16> &runs);
// Base64 (RFC 4648) of the bytes.
std::string Base64(const std::string &bytes);
// ESC S as the controller sends it: the letter, a first line, "#" and
// Base64 lines of at most `piece` payload bytes ended by `lineEnd`, and a
// line that ends the payload.
std::string ScreenshotStream(const std::string &payload, char letter = 'S', const std::string &lineEnd = "\r\n",
                             size_t piece = 57);
// The 8-bit red, green and blue of a 16-bit colour.
void Widen(uint16_t colour, uint8_t *red, uint8_t *green, uint8_t *blue);
// The pixels of the runs, red, green, blue each.
std::vector<uint8_t> Pixels(const std::vector<Run16> &runs);
// A 24-bit top-down BMP of the pixels, byte for byte as Windows reads it.
std::string ExpectedBitmap(int width, int height, const std::vector<uint8_t> &rgb);
