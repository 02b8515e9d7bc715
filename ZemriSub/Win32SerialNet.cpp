// Serial ports served over the network: a TCP connection carries the line,
// raw (tcp://) or with the Telnet COM port option (rfc2217://), which also
// carries the line settings and the line and modem state. What the server
// does wrong, and settings it will not take, are told in one console line
// each, and the session goes on.
#include "ZemriSub/Win32SerialNet.h"

#include <cstdio>
#include <cstring>

#include "ZemriSub/ConsoleCalls.h"
#include "ZemriSub/NetPortName.h"
#include "ZemriSub/TelnetCodec.h"
#include "platform/NetSocket.h"
#include "platform/Platform.h"
#include "platform/Serial.h"

// A connection attempt gives up after this long (the wait for a lost port
// tries again every half second after it).
constexpr uint32_t ConnectTimeoutMs = 2000;
// A server that takes no byte for this long ends a write with what it took.
constexpr uint32_t SendStallMs = 100;
// Bytes taken from the connection per read; output not yet taken by it.
constexpr int32_t ReadChunk = 4096;
constexpr int32_t OutputRoom = 4 * ReadChunk + 256;

// Port numbers the names are bound to: below the device paths' 999.
constexpr uint16_t FirstBoundNumber = 998;
constexpr int MaxBound = 4;

struct NetBinding {
    NetPortAddress address;
    PlatNetFailure lastFailure;  // of the last connection attempt
    PlatNetFailure told;         // the reason last told, until a connection is made
};
static NetBinding Bindings[MaxBound];
static int BoundCount = 0;

struct NetConnection {
    intptr_t socket = -1;  // -1: entry free
    NetBinding *binding = nullptr;
    uint32_t readTimeout = 0;
    TelnetState telnet;
    uint8_t output[OutputRoom];  // bytes for the server that it has not taken yet
    int32_t outputLength = 0;
    uint32_t told = 0;           // faults already told on this connection
};
constexpr int MaxConnections = 4;
static NetConnection Connections[MaxConnections];

// The bytes of one read before the codec, and its answers. Network ports are
// used by one thread, as every port of the program is (the receive loop's).
static uint8_t Incoming[ReadChunk];
static uint8_t Replies[4 * ReadChunk + 64];

static NetBinding *BindingOf(uint16_t port)
{
    int index = FirstBoundNumber - static_cast<int>(port);
    if (index < 0 || index >= BoundCount) return nullptr;
    return &Bindings[index];
}

static NetConnection *ConnectionOf(CommPortHandle handle)
{
    if (handle < 0) return nullptr;
    for (NetConnection &connection : Connections)
        if (connection.socket == handle) return &connection;
    return nullptr;
}

static bool Telnet(const NetConnection *connection) { return connection->binding->address.kind == NetPortRfc2217; }

uint16_t BindNetCommPort(const char *name)
{
    NetPortAddress address;
    if (!ParseNetPortName(name, &address)) return 0;
    for (int i = 0; i < BoundCount; ++i)
        if (std::memcmp(&Bindings[i].address, &address, sizeof address) == 0)
            return static_cast<uint16_t>(FirstBoundNumber - i);
    if (BoundCount == MaxBound) return 0;
    Bindings[BoundCount] = NetBinding{address, PlatNetFailureNone, PlatNetFailureNone};
    return static_cast<uint16_t>(FirstBoundNumber - BoundCount++);
}

bool NetCommBound(uint16_t port) { return BindingOf(port) != nullptr; }
bool IsNetCommPort(CommPortHandle handle) { return ConnectionOf(handle) != nullptr; }

// One console line about the port: its name, ": " and the text.
static void Tell(const NetConnection *connection, const char *text)
{
    char name[NetHostLimit + 32];
    NetPortDisplayName(&connection->binding->address, name, sizeof name);
    const char *parts[] = {"\r\n", name, ": ", text};
    for (const char *p : parts)
        for (; *p; ++p) ConsolePutChar(static_cast<uint8_t>(*p));
}

// The bytes waiting for the server go out as far as it takes them.
static bool SendOutput(NetConnection *connection)
{
    if (connection->outputLength == 0) return true;
    int32_t done = 0;
    if (!PlatNetSend(connection->socket, connection->output, connection->outputLength, SendStallMs, &done))
        return false;
    connection->outputLength -= done;
    std::memmove(connection->output, connection->output + done, static_cast<size_t>(connection->outputLength));
    return true;
}

// Negotiation bytes to send; dropped when the server is so far behind that
// there is no room (a server that reads nothing gets no more answers).
static void QueueOutput(NetConnection *connection, const uint8_t *bytes, int32_t count)
{
    if (count <= 0 || count > OutputRoom - connection->outputLength) return;
    std::memcpy(connection->output + connection->outputLength, bytes, static_cast<size_t>(count));
    connection->outputLength += count;
}

// The settings' words joined by ", ".
static void SettingsText(const NetConnection *connection, uint32_t settings, char *text, size_t size)
{
    text[0] = 0;
    for (uint32_t bit = 1; bit & TelnetSettingAll; bit <<= 1) {
        if (!(settings & bit)) continue;
        char words[48];
        TelnetSettingText(&connection->telnet, bit, words, sizeof words);
        size_t used = std::strlen(text);
        std::snprintf(text + used, size - used, "%s%s", used ? ", " : "", words);
    }
}

// What the codec has noted since the last look, told once each.
static void TellNews(NetConnection *connection)
{
    if (!Telnet(connection)) return;
    TelnetState *telnet = &connection->telnet;
    char settings[160];
    char line[256];
    uint32_t late = TelnetTakeOverdue(telnet, PlatTickCount());
    if (late) {
        SettingsText(connection, late, settings, sizeof settings);
        std::snprintf(line, sizeof line, "no answer to %s within a second; going on", settings);
        Tell(connection, line);
    }
    uint32_t refused = TelnetTakeRefused(telnet);
    if (refused) {
        SettingsText(connection, refused, settings, sizeof settings);
        std::snprintf(line, sizeof line, "the server refused %s; going on", settings);
        Tell(connection, line);
    }
    uint32_t faults = TelnetTakeFaults(telnet) & ~connection->told;
    connection->told |= faults;
    if (faults & TelnetFaultComPortRefused)
        Tell(connection, "the server does not take the COM port option; the line keeps its settings");
    if (faults & TelnetFaultLongSubnegotiation) {
        std::snprintf(line, sizeof line, "a Telnet subnegotiation longer than %d bytes was dropped",
                      TelnetSubnegotiationLimit);
        Tell(connection, line);
    }
    if (faults & TelnetFaultMalformed) Tell(connection, "a malformed Telnet command was dropped");
    if (faults & TelnetFaultEndless)
        Tell(connection, "the server keeps negotiating; its further requests are not answered");
}

CommPortHandle NetCommOpen(uint16_t port, uint32_t baudRate, uint8_t stopBits, uint8_t parityEnabled,
                           uint8_t evenParity, int16_t readTimeout)
{
    NetBinding *binding = BindingOf(port);
    NetConnection *connection = nullptr;
    for (NetConnection &entry : Connections)
        if (entry.socket < 0) {
            connection = &entry;
            break;
        }
    if (!binding || !connection) return InvalidCommPort;
    PlatNetFailure failure = PlatNetFailureNone;
    intptr_t socket = PlatNetConnect(binding->address.host, binding->address.port, ConnectTimeoutMs, &failure);
    binding->lastFailure = failure;
    if (socket < 0) return InvalidCommPort;
    binding->told = PlatNetFailureNone;
    connection->socket = socket;
    connection->binding = binding;
    connection->readTimeout = static_cast<uint16_t>(readTimeout);
    connection->outputLength = 0;
    connection->told = 0;
    if (Telnet(connection)) {
        uint8_t opening[64];
        int32_t length = TelnetStart(&connection->telnet, opening, PlatTickCount());
        QueueOutput(connection, opening, length);
        NetCommConfigure(socket, baudRate, stopBits, parityEnabled, evenParity);
    }
    return socket;
}

bool NetCommClose(CommPortHandle handle)
{
    NetConnection *connection = ConnectionOf(handle);
    if (!connection) return false;
    connection->socket = -1;
    return PlatNetClose(handle);
}

void NetCommConfigure(CommPortHandle handle, uint32_t baudRate, uint8_t stopBits, uint8_t parityEnabled,
                      uint8_t evenParity)
{
    NetConnection *connection = ConnectionOf(handle);
    if (!connection || !Telnet(connection)) return;
    uint8_t settings[64];
    int32_t length = TelnetSetLine(&connection->telnet, baudRate, stopBits, parityEnabled, evenParity, settings,
                                   PlatTickCount());
    QueueOutput(connection, settings, length);
    SendOutput(connection);
}

// One read of at most `count` data bytes, waiting up to `waitMs` for the
// first: 0 when none came, -1 when the connection failed or was closed.
static int32_t ReceiveData(NetConnection *connection, uint8_t *buffer, int32_t count, uint32_t waitMs)
{
    uint32_t start = PlatTickCount();
    for (;;) {
        if (!SendOutput(connection)) return -1;
        TellNews(connection);
        uint32_t elapsed = PlatTickCount() - start;
        uint32_t wait = elapsed >= waitMs ? 0 : waitMs - elapsed;
        int32_t chunk = count < ReadChunk ? count : ReadChunk;
        int32_t done = 0;
        if (!PlatNetReceive(connection->socket, Incoming, chunk, wait, &done)) {
            if (Telnet(connection) && TelnetInCommand(&connection->telnet))
                Tell(connection, "the connection closed in the middle of a Telnet command");
            return -1;
        }
        if (done == 0) return 0;
        if (!Telnet(connection)) {
            std::memcpy(buffer, Incoming, static_cast<size_t>(done));
            return done;
        }
        int32_t replyLength = 0;
        int32_t data =
            TelnetReceive(&connection->telnet, Incoming, done, buffer, Replies, &replyLength, PlatTickCount());
        QueueOutput(connection, Replies, replyLength);
        if (data > 0) {
            if (!SendOutput(connection)) return -1;
            TellNews(connection);
            return data;
        }
        if (wait == 0) return 0;
    }
}

int32_t NetCommReadWait(CommPortHandle handle, void *buffer, int32_t count, uint32_t waitMs)
{
    NetConnection *connection = ConnectionOf(handle);
    if (!connection) return -1;
    return ReceiveData(connection, static_cast<uint8_t *>(buffer), count, waitMs);
}

int32_t NetCommRead(CommPortHandle handle, void *buffer, int32_t count)
{
    NetConnection *connection = ConnectionOf(handle);
    if (!connection) return -1;
    uint8_t *bytes = static_cast<uint8_t *>(buffer);
    // Time-out 0: one look at what has arrived; t: up to t ms in all for the count.
    if (connection->readTimeout == 0) return ReceiveData(connection, bytes, count, 0);
    uint32_t start = PlatTickCount();
    int32_t total = 0;
    while (total < count) {
        uint32_t elapsed = PlatTickCount() - start;
        if (elapsed >= connection->readTimeout) break;
        int32_t done = ReceiveData(connection, bytes + total, count - total, connection->readTimeout - elapsed);
        if (done < 0) return total > 0 ? total : -1;
        total += done;
    }
    return total;
}

int32_t NetCommWrite(CommPortHandle handle, const void *buffer, int32_t count)
{
    NetConnection *connection = ConnectionOf(handle);
    if (!connection) return -1;
    const uint8_t *bytes = static_cast<const uint8_t *>(buffer);
    if (!SendOutput(connection)) return -1;
    int32_t total = 0;
    // What is taken into the output goes out now or with the next call;
    // a server that takes nothing ends the write early.
    while (total < count && connection->outputLength < OutputRoom / 2) {
        int32_t room = OutputRoom - connection->outputLength;
        int32_t used = 0;
        uint8_t *out = connection->output + connection->outputLength;
        if (Telnet(connection)) {
            connection->outputLength += TelnetEscape(bytes + total, count - total, out, room, &used);
        } else {
            used = count - total < room ? count - total : room;
            std::memcpy(out, bytes + total, static_cast<size_t>(used));
            connection->outputLength += used;
        }
        total += used;
        if (!SendOutput(connection)) return total > 0 ? total : -1;
    }
    return total;
}

void NetCommPurge(CommPortHandle handle)
{
    NetConnection *connection = ConnectionOf(handle);
    if (!connection) return;
    // As much as a driver's queue holds, so that a server that keeps
    // sending cannot keep us here.
    static uint8_t dropped[ReadChunk];
    for (uint32_t drained = 0; drained < CommQueueSize;) {
        int32_t done = ReceiveData(connection, dropped, ReadChunk, 0);
        if (done <= 0) break;
        drained += static_cast<uint32_t>(done);
    }
}

uint32_t NetCommErrors(CommPortHandle handle)
{
    NetConnection *connection = ConnectionOf(handle);
    if (!connection || !Telnet(connection)) return 0;
    return TelnetTakeLineErrors(&connection->telnet);
}

bool NetCommCtsOn(CommPortHandle handle)
{
    NetConnection *connection = ConnectionOf(handle);
    return connection && Telnet(connection) && (connection->telnet.modemState & 0x10) != 0;
}

bool NetCommOpenProblem(uint16_t port, bool again, char *line, size_t size)
{
    NetBinding *binding = BindingOf(port);
    if (!binding || (again && binding->lastFailure == binding->told)) return false;
    const char *reason = nullptr;
    switch (binding->lastFailure) {
    case PlatNetFailureRefused: reason = "connection refused"; break;
    case PlatNetFailureNoHost: reason = "no such host"; break;
    case PlatNetFailureTimedOut: reason = "timed out"; break;
    default: return false;
    }
    char name[NetHostLimit + 32];
    NetPortDisplayName(&binding->address, name, sizeof name);
    std::snprintf(line, size, "Cannot open %s: %s", name, reason);
    binding->told = binding->lastFailure;
    return true;
}
