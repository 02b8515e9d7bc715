// Network port names.
#include "ZemriSub/NetPortName.h"

#include <cstdio>
#include <cstring>

static const char Rfc2217Prefix[] = "rfc2217://";
static const char TcpPrefix[] = "tcp://";

// True when `text` begins with the lower-case `prefix`, in any case.
static bool StartsWith(const char *text, const char *prefix)
{
    // The loop runs only to the end of the prefix, so any text may follow it. A text shorter than
    // the prefix fails at its terminator, because 0 never equals a prefix character.
    for (; *prefix; ++text, ++prefix) {
        char ch = *text >= 'A' && *text <= 'Z' ? static_cast<char>(*text - 'A' + 'a') : *text;
        if (ch != *prefix) return false;
    }
    return true;
}

static NetPortKind PrefixKind(const char *text, size_t *length)
{
    if (StartsWith(text, Rfc2217Prefix)) {
        *length = sizeof Rfc2217Prefix - 1;
        return NetPortRfc2217;
    }
    if (StartsWith(text, TcpPrefix)) {
        *length = sizeof TcpPrefix - 1;
        return NetPortTcp;
    }
    return NetPortNone;
}

bool IsNetPortName(const char *text)
{
    size_t length = 0;
    return text && PrefixKind(text, &length) != NetPortNone;
}

// Zeroing the address first means every false return leaves it zeroed, not half filled.
bool ParseNetPortName(const char *text, NetPortAddress *address)
{
    std::memset(address, 0, sizeof *address);
    size_t prefix = 0;
    if (!text) return false;
    NetPortKind kind = PrefixKind(text, &prefix);
    if (kind == NetPortNone) return false;
    const char *host = text + prefix;
    // The last colon is the one that starts the port, so "[::1]:2000" splits just before "2000"
    // and the colons inside the brackets stay in the host.
    const char *colon = std::strrchr(host, ':');
    if (!colon) return false;
    const char *hostEnd = colon;
    if (*host == '[') {
        // [IPv6]:port
        ++host;
        // The bracket must close right before the port's colon and must not be empty, so "[]:1"
        // and "[::1]x:1" both fail.
        if (hostEnd == host || hostEnd[-1] != ']') return false;
        --hostEnd;
    } else if (std::memchr(host, ':', static_cast<size_t>(colon - host))) {
        return false;  // an IPv6 address needs its brackets
    }
    size_t hostLength = static_cast<size_t>(hostEnd - host);
    if (hostLength == 0 || hostLength > NetHostLimit) return false;
    for (size_t i = 0; i < hostLength; ++i) {
        unsigned char ch = static_cast<unsigned char>(host[i]);
        if (ch <= ' ' || ch == '/' || ch == '[' || ch == ']' || ch >= 0x7F) return false;
    }
    const char *digits = colon + 1;
    // Five digits at most keeps `port * 10` far from overflowing 32 bits; the range check then
    // rejects 0 and values such as 99999.
    if (!*digits || std::strlen(digits) > 5) return false;
    uint32_t port = 0;
    for (const char *p = digits; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        port = port * 10 + static_cast<uint32_t>(*p - '0');
    }
    if (port == 0 || port > 65535) return false;
    address->kind = kind;
    std::memcpy(address->host, host, hostLength);
    address->host[hostLength] = 0;
    address->port = static_cast<uint16_t>(port);
    return true;
}

void NetPortFileName(const NetPortAddress *address, char *name, size_t size)
{
    if (size == 0) return;
    // snprintf cuts the text to `size` - 1 characters and ends it, so the loop below stops inside
    // the buffer.
    std::snprintf(name, size, "%s_%u", address->host, static_cast<unsigned>(address->port));
    for (char *p = name; *p; ++p) {
        char ch = *p;
        bool kept = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '.' ||
                    ch == '-';
        if (!kept) *p = '_';
    }
}

void NetPortDisplayName(const NetPortAddress *address, char *name, size_t size)
{
    if (size == 0) return;
    const char *prefix = address->kind == NetPortTcp ? TcpPrefix : Rfc2217Prefix;
    bool bracketed = std::strchr(address->host, ':') != nullptr;
    std::snprintf(name, size, "%s%s%s%s:%u", prefix, bracketed ? "[" : "", address->host, bracketed ? "]" : "",
                  static_cast<unsigned>(address->port));
}
