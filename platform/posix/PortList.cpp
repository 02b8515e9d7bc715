// The serial ports of a Linux machine: the devices under /dev/serial/by-id
// and the ttyUSB, ttyACM and real ttyS devices, each with what sysfs knows
// of its USB device, whether this user may open it and the COM number that
// reaches it (PONDRACOMn, else ttyS<n-1>).
#include "platform/PortList.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern char **environ;

static std::string DevRoot = "/dev";
static std::string SysRoot = "/sys";

void PlatSetPortListRoots(const char *devices, const char *sysfs)
{
    DevRoot = devices ? devices : "/dev";
    SysRoot = sysfs ? sysfs : "/sys";
}

// One port found.
struct FoundPort {
    std::string path;     // as the user names it (the device root + name)
    std::string name;     // ttyUSB0
    std::string real;     // the resolved path, to match links and variables
    std::string byId;     // name of its link under serial/by-id, if any
};

static std::string RealPath(const std::string &path)
{
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved)) return path;
    return resolved;
}

static std::string ReadLine(const std::string &path)
{
    FILE *file = std::fopen(path.c_str(), "r");
    if (!file) return "";
    char buffer[256] = {};
    if (!std::fgets(buffer, sizeof buffer, file)) buffer[0] = 0;
    std::fclose(file);
    std::string text = buffer;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    // What sysfs holds comes from the device: keep it printable.
    for (char &ch : text)
        if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) == 0x7F) ch = '?';
    return text;
}

static std::vector<std::string> Entries(const std::string &folder)
{
    std::vector<std::string> names;
    DIR *dir = opendir(folder.c_str());
    if (!dir) return names;
    while (dirent *entry = readdir(dir)) {
        if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    }
    closedir(dir);
    return names;
}

static bool StartsWith(const std::string &text, const char *prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// ttyS7 -> ("ttyS", 7); a name without digits at its end gets -1.
static std::pair<std::string, long> SplitNumber(const std::string &name)
{
    size_t end = name.size();
    while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9') --end;
    if (end == name.size() || name.size() - end > 6) return {name, -1};
    return {name.substr(0, end), std::strtol(name.c_str() + end, nullptr, 10)};
}

// A ttyS device is a real port when the kernel found a UART behind it.
static bool RealSerial(const std::string &name)
{
    std::string type = ReadLine(SysRoot + "/class/tty/" + name + "/type");
    return !type.empty() && type != "0";
}

static bool Candidate(const std::string &name)
{
    if (StartsWith(name, "ttyUSB") || StartsWith(name, "ttyACM")) return SplitNumber(name).second >= 0;
    if (StartsWith(name, "ttyS") && SplitNumber(name).second >= 0) return RealSerial(name);
    return false;
}

static std::vector<FoundPort> FindPorts()
{
    std::vector<FoundPort> ports;
    for (const std::string &name : Entries(DevRoot)) {
        if (!Candidate(name)) continue;
        std::string path = DevRoot + "/" + name;
        ports.push_back({path, name, RealPath(path), ""});
    }
    std::string byIdFolder = DevRoot + "/serial/by-id";
    std::vector<std::string> links = Entries(byIdFolder);
    std::sort(links.begin(), links.end());
    for (const std::string &link : links) {
        std::string real = RealPath(byIdFolder + "/" + link);
        auto found = std::find_if(ports.begin(), ports.end(), [&](const FoundPort &p) { return p.real == real; });
        if (found != ports.end()) {
            if (found->byId.empty()) found->byId = link;
            continue;
        }
        // A link to a device of another kind still names a serial port.
        struct stat info;
        if (stat(real.c_str(), &info) != 0) continue;
        std::string name = real.substr(real.find_last_of('/') + 1);
        ports.push_back({real, name, real, link});
    }
    std::sort(ports.begin(), ports.end(), [](const FoundPort &a, const FoundPort &b) {
        auto ka = SplitNumber(a.name), kb = SplitNumber(b.name);
        if (ka.first != kb.first) return ka.first < kb.first;
        if (ka.second != kb.second) return ka.second < kb.second;
        return a.path < b.path;
    });
    return ports;
}

// The USB device above the tty in sysfs: vendor:product, maker and product
// names, serial number; empty for a port that is not on USB.
static std::string UsbDescription(const std::string &name)
{
    std::string sysfs = RealPath(SysRoot);
    std::string folder = RealPath(SysRoot + "/class/tty/" + name + "/device");
    for (int depth = 0; depth < 8 && folder.size() > sysfs.size() && StartsWith(folder, sysfs.c_str()); ++depth) {
        std::string vendor = ReadLine(folder + "/idVendor");
        if (!vendor.empty()) {
            std::string text = "USB " + vendor + ":" + ReadLine(folder + "/idProduct");
            std::string maker = ReadLine(folder + "/manufacturer");
            std::string product = ReadLine(folder + "/product");
            std::string serial = ReadLine(folder + "/serial");
            if (!maker.empty()) text += " " + maker;
            if (!product.empty()) text += " " + product;
            if (!serial.empty()) text += ", serial " + serial;
            return text;
        }
        folder = folder.substr(0, folder.find_last_of('/'));
    }
    return "";
}

static std::string GroupName(gid_t gid)
{
    if (group *entry = getgrgid(gid)) return entry->gr_name;
    return "number " + std::to_string(gid);
}

static std::string UserName(uid_t uid)
{
    if (passwd *entry = getpwuid(uid)) return entry->pw_name;
    return "number " + std::to_string(uid);
}

// What a user who may not open the device can do: join its group when that
// group may read and write it (and is not root's own, which nobody should
// join for a port), then `afterJoining`; otherwise who may open it, and
// the device's mode.
static std::string PermissionAdvice(const struct stat &info, const char *afterJoining)
{
    const mode_t groupReadWrite = S_IRGRP | S_IWGRP;
    if (info.st_gid != 0 && (info.st_mode & groupReadWrite) == groupReadWrite)
        return "add your user to group " + GroupName(info.st_gid) + afterJoining;
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    std::string who = "its owner " + UserName(info.st_uid);
    if ((info.st_mode & groupReadWrite) == groupReadWrite) who += " and group " + GroupName(info.st_gid);
    return "only " + who + " may open it (mode " + mode + ")";
}

static std::string AccessText(const std::string &path)
{
    if (access(path.c_str(), R_OK | W_OK) == 0) return "you may open it";
    if (errno != EACCES && errno != EPERM) return std::string("cannot be opened: ") + std::strerror(errno);
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return "you may not open it";
    return "you may not open it: " + PermissionAdvice(info, "");
}

// The COM numbers that reach the port: PONDRACOMn naming it, else ttyS<n-1>
// when no variable takes COM n elsewhere.
static std::string ComNumbers(const FoundPort &port)
{
    std::string text;
    for (char **entry = environ; entry && *entry; ++entry) {
        const char *item = *entry;
        if (std::strncmp(item, "PONDRACOM", 9) != 0) continue;
        const char *digits = item + 9;
        const char *equals = std::strchr(digits, '=');
        if (!equals || equals == digits) continue;
        if (std::strspn(digits, "0123456789") != static_cast<size_t>(equals - digits)) continue;
        std::string value = equals + 1;
        if (value.empty() || (value != port.path && RealPath(value) != port.real)) continue;
        if (!text.empty()) text += ", ";
        std::string number(digits, equals);
        text += "COM" + number + " (PONDRACOM" + number + ")";
    }
    auto split = SplitNumber(port.name);
    if (split.first == "ttyS" && split.second >= 0 && port.path == DevRoot + "/" + port.name) {
        std::string number = std::to_string(split.second + 1);
        const char *taken = getenv(("PONDRACOM" + number).c_str());
        if (!taken || !*taken) {
            if (!text.empty()) text += ", ";
            text += "COM" + number;
        }
    }
    return text;
}

int PlatListPorts(void (*put)(const char *line, void *context), void *context)
{
    std::vector<FoundPort> ports = FindPorts();
    for (const FoundPort &port : ports) {
        std::string line = port.path;
        std::string com = ComNumbers(port);
        line += com.empty() ? ": no COM number" : ": " + com;
        std::string usb = UsbDescription(port.name);
        if (!usb.empty()) line += "; " + usb;
        if (!port.byId.empty()) line += "; " + DevRoot + "/serial/by-id/" + port.byId;
        line += "; " + AccessText(port.path);
        put(line.c_str(), context);
    }
    return static_cast<int>(ports.size());
}

static void CopyOut(const std::string &text, char *out, size_t size)
{
    if (size == 0) return;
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
        text += port.path;
    }
    CopyOut(text, names, size);
    return static_cast<int>(ports.size());
}

bool PlatPortOpenProblem(uint16_t port, uint32_t baudRate, int code, char *line, size_t size)
{
    std::string variable = "PONDRACOM" + std::to_string(port);
    const char *named = getenv(variable.c_str());
    std::string path = named && *named ? named : "/dev/ttyS" + std::to_string(static_cast<int>(port) - 1);
    // How the user named it: the device itself, or a COM number behind it.
    std::string who = named && *named ? path : "COM" + std::to_string(port) + " (" + path + ")";
    std::string text;
    if (code == EACCES || code == EPERM) {
        text = "Cannot open " + who + ": permission denied";
        struct stat info;
        if (stat(path.c_str(), &info) == 0) {
            text += "; " + PermissionAdvice(info, " and log in again");
        }
    } else if (code == ENOENT || code == ENODEV || code == ENXIO) {
        text = "Cannot open " + who + ": no such device; ";
        char names[512];
        if (PlatPortNames(names, sizeof names) > 0) text += std::string("serial ports here: ") + names;
        else text += "no serial ports found";
    } else if (code == EBUSY) {
        text = "Cannot open " + who + ": another program holds the port";
    } else if (code == EINVAL) {
        // The open succeeded; the line's settings did not.
        text = "Cannot set " + who + " to " + std::to_string(baudRate) + " baud: the port cannot take that speed";
    } else {
        return false;
    }
    CopyOut(text, line, size);
    return true;
}
