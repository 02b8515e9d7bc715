// ESC C and ESC F transfers.
#include "SimFiles.h"

#include <cstdio>
#include <cstring>

#include "SimScale.h"

std::string CsvFileMessage(const std::string &name, const std::string &text)
{
    // CR is removed from the name and ESC from the text, because they end those fields. A name
    // "a\rb" is sent as "ab".
    std::string out = "\x1b" "C";
    for (char ch : name)
        if (ch != '\r') out.push_back(ch);
    out.push_back('\r');
    for (char ch : text)
        if (ch != '\x1b') out.push_back(ch);
    out.push_back('\x1b');
    return out;
}

std::string BinaryFileMessage(const std::string &name, const std::string &data, int blockSize)
{
    // The block size and the name are both clamped so that each fits its one-byte length.
    if (blockSize < 1) blockSize = 1;
    if (blockSize > 255) blockSize = 255;
    std::string cut = name.substr(0, 255);
    std::string out = "\x1b" "F";
    out.push_back(static_cast<char>(cut.size()));
    out += cut;
    out.reserve(out.size() + data.size() + data.size() / static_cast<size_t>(blockSize) + 2);
    // 1000 bytes at block size 255 go out as blocks of 255, 255, 255 and 235, then the 0 byte.
    // Empty data gives only the 0 byte.
    for (size_t at = 0; at < data.size(); at += static_cast<size_t>(blockSize)) {
        size_t n = data.size() - at < static_cast<size_t>(blockSize) ? data.size() - at : static_cast<size_t>(blockSize);
        out.push_back(static_cast<char>(n));
        out.append(data, at, n);
    }
    out.push_back('\0');
    return out;
}

std::string WeighingLogCsv(int rows)
{
    std::string text = "No;Time;Gross kg;Tare kg;Net kg;State\r";
    int32_t net = 25000;
    for (int i = 1; i <= rows; ++i) {
        // Each reading stays within 1000..48999. From 25000: (925000+1234) % 48000 + 1000 = 15234.
        net = (net * 37 + 1234) % 48000 + 1000;
        char line[96];
        // Seconds advance 7 per row, so row 10 is 08:01:10. Every fifth row is marked MOTION.
        snprintf(line, sizeof line, "%d;08:%02d:%02d;%s;%s;%s;%s\r", i, (i * 7) / 60 % 60, (i * 7) % 60,
                 FormatKg(net + ContainerGrams).c_str(), FormatKg(ContainerGrams).c_str(), FormatKg(net).c_str(),
                 i % 5 == 0 ? "MOTION" : "STABLE");
        text += line;
    }
    return text;
}

std::string CalibrationRecord(int size)
{
    if (size < 0) size = 0;
    std::string data = "PONDRA CAL W-200 S/N 00417";
    data.push_back('\0');
    // The head, with its zero byte, is cut when size is smaller. Otherwise bytes 0, 1, 2 and on,
    // wrapping at 256, fill it out; a size of 0 or less gives an empty record.
    if (static_cast<int>(data.size()) > size) data.resize(static_cast<size_t>(size));
    for (int i = 0; static_cast<int>(data.size()) < size; ++i) data.push_back(static_cast<char>(i & 0xFF));
    return data;
}

// The nullptr ends the list for anyone walking it.
const char *const BadFileKinds[] = {"climb", "absolute", "drive", "csvclimb", "longname", "big", nullptr};

std::string BadFileMessage(const char *kind, int megabytes, std::string *what)
{
    // A null or unknown kind ends below with an empty message and a cleared description; what must
    // point to a string.
    std::string k = kind ? kind : "";
    if (k == "climb") {
        *what = "ESC F named ../outside.bin";
        return BinaryFileMessage("../outside.bin", CalibrationRecord(300));
    }
    if (k == "absolute") {
        *what = "ESC F named /tmp/tavrel-outside.bin";
        return BinaryFileMessage("/tmp/tavrel-outside.bin", CalibrationRecord(300));
    }
    if (k == "drive") {
        *what = "ESC F named C:\\outside.bin";
        return BinaryFileMessage("C:\\outside.bin", CalibrationRecord(300));
    }
    if (k == "csvclimb") {
        *what = "ESC C named ..\\..\\outside";
        return CsvFileMessage("..\\..\\outside", WeighingLogCsv(5));
    }
    if (k == "longname") {
        *what = "ESC C with a name of 130 bytes";
        return CsvFileMessage(std::string(130, 'n'), WeighingLogCsv(3));
    }
    if (k == "big") {
        // The clamp keeps megabytes*1024*1024 within int; 64 gives 67108864.
        if (megabytes < 1) megabytes = 1;
        if (megabytes > 64) megabytes = 64;
        char text[64];
        snprintf(text, sizeof text, "ESC F of %d MiB named big.bin", megabytes);
        *what = text;
        return BinaryFileMessage("big.bin", CalibrationRecord(megabytes * 1024 * 1024));
    }
    what->clear();
    return "";
}
