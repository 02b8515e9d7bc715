// The names of serial ports served over the network: rfc2217://HOST:PORT
// (the Telnet COM port option) and tcp://HOST:PORT (the bytes alone).
#pragma once
#include <cstddef>
#include <cstdint>

enum NetPortKind : uint8_t { NetPortNone, NetPortRfc2217, NetPortTcp };

// Longest host name taken (a DNS name is at most 253 characters).
constexpr size_t NetHostLimit = 253;

struct NetPortAddress {
    NetPortKind kind;
    char host[NetHostLimit + 1];  // without the brackets of an IPv6 address
    uint16_t port;
};

// True when `text` begins as a network port's name does (either prefix, in
// any case), whether or not the rest is right.
bool IsNetPortName(const char *text);

// Reads a network port's name: the prefix, a host (an IPv6 address in
// brackets), ":" and a TCP port 1..65535. False when it is not one.
bool ParseNetPortName(const char *text, NetPortAddress *address);

// The port's name as the program shows and files it: host and TCP port
// joined by "_", every character other than letters, digits, "." and "-"
// made "_" (so "rfc2217://[::1]:2000" is "__1_2000"), cut to `size`-1.
void NetPortFileName(const NetPortAddress *address, char *name, size_t size);

// The port as the user wrote it, in one form: "rfc2217://host:port" or
// "tcp://host:port" (an IPv6 host in brackets).
void NetPortDisplayName(const NetPortAddress *address, char *name, size_t size);
