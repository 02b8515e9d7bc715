// The plain entry of the fuzz drivers for builds without libFuzzer: each
// file named on the command line, or standard input when none is, is one
// input handed to the driver's LLVMFuzzerTestOneInput.
//
//   receive_fuzz < input          receive_fuzz corpus/receive/*
#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

static std::vector<uint8_t> ReadAll(FILE *file)
{
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    return bytes;
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::vector<uint8_t> bytes = ReadAll(stdin);
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        return 0;
    }
    // All inputs are read first: a driver may change the current directory.
    std::vector<std::vector<uint8_t>> inputs;
    for (int i = 1; i < argc; ++i) {
        FILE *file = std::fopen(argv[i], "rb");
        if (!file) {
            std::fprintf(stderr, "cannot open %s\n", argv[i]);
            return 2;
        }
        inputs.push_back(ReadAll(file));
        std::fclose(file);
    }
    for (const std::vector<uint8_t> &bytes : inputs) LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return 0;
}
