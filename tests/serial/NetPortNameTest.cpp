// The names of network serial ports: what is one, its parts, and the name
// the program files it under (a file name on both platforms).
#include <gtest/gtest.h>

#include <string>

#include "ZemriSub/NetPortName.h"

namespace {

// Invalid rows leave the expected parts empty, since the loop skips checking them.
struct NameCase {
    const char *text;
    bool valid;
    NetPortKind kind;
    const char *host;
    uint16_t port;
    const char *fileName;
    const char *displayName;
};

TEST(NetPortName, ReadsHostAndPortAndNamesTheFile)
{
    // A host of exactly NetHostLimit characters is accepted, and one character more makes the name
    // invalid.
    std::string longHost(NetHostLimit, 'h');
    std::string tooLong = "tcp://" + std::string(NetHostLimit + 1, 'h') + ":1";
    std::string longest = "tcp://" + longHost + ":65535";
    std::string longestFile = longHost + "_65535";
    // The scheme is matched regardless of case and shown in lower case. Brackets are stripped from
    // an IPv6 host. In the file name, characters such as ':', '*' and '?' become '_', so
    // "[::1]:42001" gives "__1_42001".
    const NameCase cases[] = {
        {"rfc2217://localhost:2000", true, NetPortRfc2217, "localhost", 2000, "localhost_2000",
         "rfc2217://localhost:2000"},
        {"RFC2217://10.0.0.7:7001", true, NetPortRfc2217, "10.0.0.7", 7001, "10.0.0.7_7001", "rfc2217://10.0.0.7:7001"},
        {"tcp://plant-3.example:65535", true, NetPortTcp, "plant-3.example", 65535, "plant-3.example_65535",
         "tcp://plant-3.example:65535"},
        {"Tcp://[::1]:42001", true, NetPortTcp, "::1", 42001, "__1_42001", "tcp://[::1]:42001"},
        {"rfc2217://h*st?:1", true, NetPortRfc2217, "h*st?", 1, "h_st__1", "rfc2217://h*st?:1"},
        {longest.c_str(), true, NetPortTcp, longHost.c_str(), 65535, longestFile.c_str(), longest.c_str()},
        {"tcp://host", false, NetPortNone, "", 0, "", ""},
        {"tcp://:2000", false, NetPortNone, "", 0, "", ""},
        {"tcp://host:0", false, NetPortNone, "", 0, "", ""},
        {"tcp://host:65536", false, NetPortNone, "", 0, "", ""},
        {"tcp://host:20x0", false, NetPortNone, "", 0, "", ""},
        {"tcp://host:", false, NetPortNone, "", 0, "", ""},
        {"tcp://::1:2000", false, NetPortNone, "", 0, "", ""},
        {"tcp://[::1:2000", false, NetPortNone, "", 0, "", ""},
        {"tcp://a/b:2000", false, NetPortNone, "", 0, "", ""},
        {"tcp://a b:2000", false, NetPortNone, "", 0, "", ""},
        {tooLong.c_str(), false, NetPortNone, "", 0, "", ""},
        {"telnet://host:23", false, NetPortNone, "", 0, "", ""},
        {"COM3", false, NetPortNone, "", 0, "", ""},
    };
    for (const NameCase &c : cases) {
        NetPortAddress address;
        ASSERT_EQ(ParseNetPortName(c.text, &address), c.valid) << c.text;
        EXPECT_EQ(IsNetPortName(c.text), c.valid || std::string(c.text).rfind("tcp://", 0) == 0) << c.text;
        if (!c.valid) continue;
        EXPECT_EQ(address.kind, c.kind) << c.text;
        EXPECT_STREQ(address.host, c.host) << c.text;
        EXPECT_EQ(address.port, c.port) << c.text;
        // The buffer has room for the longest host plus the scheme, separators and port.
        char name[NetHostLimit + 64];
        NetPortFileName(&address, name, sizeof name);
        EXPECT_STREQ(name, c.fileName) << c.text;
        NetPortDisplayName(&address, name, sizeof name);
        EXPECT_STREQ(name, c.displayName) << c.text;
    }
}

TEST(NetPortName, FileNameIsCutToItsRoom)
{
    NetPortAddress address;
    ASSERT_TRUE(ParseNetPortName("rfc2217://controllers.plant:2001", &address));
    char name[8];
    NetPortFileName(&address, name, sizeof name);
    // The 8-byte buffer holds 7 characters and the terminator, so "controllers.plant_2001" is cut
    // to "control".
    EXPECT_STREQ(name, "control");
}

}  // namespace
