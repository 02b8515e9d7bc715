// Files the controller stores on the PC: ESC C (a CSV text up to ESC, named
// up to CR) and ESC F (a length-prefixed name, then blocks of a length byte
// and that many bytes, ended by a length byte of 0); the files the simulator
// offers, and the deliberately bad ones.
#pragma once
#include <string>

// ESC C, the name, CR, the text (any ESC in it left out), ESC.
std::string CsvFileMessage(const std::string &name, const std::string &text);
// ESC F, the name's length and the name (cut to 255 bytes), the data in
// blocks of at most blockSize bytes (1 to 255), a length byte of 0.
std::string BinaryFileMessage(const std::string &name, const std::string &data, int blockSize = 255);

// The weighing log as CSV text, rows ended by CR: a head line and `rows`
// readings.
std::string WeighingLogCsv(int rows);
// A calibration record of `size` bytes: a head naming it, then every byte
// value in turn (zero bytes, CR and ESC among them).
std::string CalibrationRecord(int size);

// The deliberately bad files, by name: climb (ESC F named ../outside.bin),
// absolute (ESC F named /tmp/tavrel-outside.bin), drive (ESC F named
// C:\outside.bin), csvclimb (ESC C named ..\..\outside), longname (ESC C
// with a name of 130 bytes), big (ESC F of `megabytes` MiB).
extern const char *const BadFileKinds[];
std::string BadFileMessage(const char *kind, int megabytes, std::string *what);
