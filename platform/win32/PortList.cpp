// The serial ports of a Windows machine: the COM ports the system lists
// under HARDWARE\DEVICEMAP\SERIALCOMM, with the friendly names the device
// manager shows (SetupAPI).
#include "platform/PortList.h"

#include <windows.h>
#include <setupapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The device class of serial and parallel ports.
static const GUID PortsClass = {0x4D36E978, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

// name comes from the registry value's data and device from its value name. friendly stays empty
// unless SetupAPI supplies one.
struct FoundPort {
    std::string name;    // COM3
    std::string device;  // \Device\Serial0
    std::string friendly;
};

// Windows lists ports from fixed registry places, so the roots are ignored.
void PlatSetPortListRoots(const char *, const char *) {}

static long ComNumber(const std::string &name)
{
    // Matches case-insensitively and needs a character after "COM". strtol stops at the first
    // non-digit: "COM12" gives 12, "COMX" gives 0.
    if (name.size() < 4 || _strnicmp(name.c_str(), "COM", 3) != 0) return 0;
    return std::strtol(name.c_str() + 3, nullptr, 10);
}

static std::string Printable(const char *text)
{
    std::string out = text;
    for (char &ch : out)
        if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) == 0x7F) ch = '?';
    return out;
}

static std::vector<FoundPort> FindPorts()
{
    std::vector<FoundPort> ports;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) == ERROR_SUCCESS) {
        // The cap of 1024 bounds the scan.
        for (DWORD index = 0; index < 1024; ++index) {
            char valueName[256];
            DWORD nameSize = sizeof valueName;
            BYTE data[256] = {};
            // One byte is kept back in a zeroed buffer, so a REG_SZ stored without a terminator
            // still ends in a zero.
            DWORD dataSize = sizeof data - 1;
            DWORD type = 0;
            LONG result = RegEnumValueA(key, index, valueName, &nameSize, nullptr, &type, data, &dataSize);
            if (result == ERROR_NO_MORE_ITEMS) break;
            // A failed read (such as an over-long name) or a value that is not a string skips that
            // index, and the scan goes on.
            if (result != ERROR_SUCCESS || type != REG_SZ) continue;
            ports.push_back({Printable(reinterpret_cast<char *>(data)), Printable(valueName), ""});
        }
        RegCloseKey(key);
    }

    // Friendly names: every present device of the ports class whose
    // settings name one of the ports.
    HDEVINFO devices = SetupDiGetClassDevsA(&PortsClass, nullptr, nullptr, DIGCF_PRESENT);
    if (devices != INVALID_HANDLE_VALUE) {
        SP_DEVINFO_DATA info;
        info.cbSize = sizeof info;
        // SetupDiEnumDeviceInfo fails past the last device, which ends the loop.
        for (DWORD index = 0; SetupDiEnumDeviceInfo(devices, index, &info); ++index) {
            HKEY settings = SetupDiOpenDevRegKey(devices, &info, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
            if (settings == INVALID_HANDLE_VALUE) continue;
            char portName[64] = {};
            DWORD size = sizeof portName - 1;
            DWORD type = 0;
            LONG result = RegQueryValueExA(settings, "PortName", nullptr, &type, reinterpret_cast<BYTE *>(portName),
                                           &size);
            RegCloseKey(settings);
            // Devices without a PortName string or a friendly name add nothing, so the port keeps
            // an empty friendly name.
            if (result != ERROR_SUCCESS || type != REG_SZ) continue;
            char friendly[256] = {};
            if (!SetupDiGetDeviceRegistryPropertyA(devices, &info, SPDRP_FRIENDLYNAME, nullptr,
                                                   reinterpret_cast<BYTE *>(friendly), sizeof friendly - 1,
                                                   nullptr))
                continue;
            // Names are compared case-insensitively, and every port of that name takes the
            // friendly text.
            for (FoundPort &port : ports)
                if (_stricmp(port.name.c_str(), portName) == 0) port.friendly = Printable(friendly);
        }
        SetupDiDestroyDeviceInfoList(devices);
    }

    // Sorting by COM number puts COM2 before COM10, which a text sort would not. Names without a
    // number count as 0 and come first, ordered by text.
    std::sort(ports.begin(), ports.end(), [](const FoundPort &a, const FoundPort &b) {
        long na = ComNumber(a.name), nb = ComNumber(b.name);
        if (na != nb) return na < nb;
        return a.name < b.name;
    });
    return ports;
}

int PlatListPorts(void (*put)(const char *line, void *context), void *context)
{
    std::vector<FoundPort> ports = FindPorts();
    for (const FoundPort &port : ports) {
        // Gives "COM3: <friendly>; \Device\Serial0", or "COM3: \Device\Serial0" when there is no
        // friendly name.
        std::string line = port.name + ":";
        if (!port.friendly.empty()) line += " " + port.friendly + ";";
        line += " " + port.device;
        put(line.c_str(), context);
    }
    return static_cast<int>(ports.size());
}

static void CopyOut(const std::string &text, char *out, size_t size)
{
    if (size == 0) return;
    // Copies at most size-1 characters and always ends in a zero: size 4 turns "COM1, COM3" into
    // "COM".
    size_t count = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), count);
    out[count] = 0;
}

int PlatPortNames(char *names, size_t size)
{
    std::vector<FoundPort> ports = FindPorts();
    std::string text;
    for (const FoundPort &port : ports) {
        if (!text.empty()) text += ", ";
        text += port.name;
    }
    CopyOut(text, names, size);
    // Returns the full port count even when the text was cut short.
    return static_cast<int>(ports.size());
}

bool PlatPortOpenProblem(uint16_t port, uint32_t baudRate, int code, char *line, size_t size)
{
    std::string who = "Cannot open COM" + std::to_string(port) + ": ";
    std::string text;
    if (code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION) {
        text = who + "another program holds the port (access denied)";
    } else if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
        text = who + "no such port; ";
        char names[512];
        // A missing port lists the ones that exist, for example "COM1, COM3".
        if (PlatPortNames(names, sizeof names) > 0) text += std::string("serial ports here: ") + names;
        else text += "no serial ports found";
    } else if (code == ERROR_INVALID_PARAMETER) {
        // The open succeeded; the line's settings did not.
        text = "Cannot set COM" + std::to_string(port) + " to " + std::to_string(baudRate) +
               " baud: the port cannot take that speed";
    } else {
        // Other codes leave line untouched and return false, so the caller reports the error its
        // own way.
        return false;
    }
    CopyOut(text, line, size);
    return true;
}
