// The port listing a user reads to find the controller's port, and the line
// that says why a port could not be opened: over a made-up device and sysfs
// tree on Linux, over the registry's list of COM ports on Windows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/PortList.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <filesystem>
#endif

namespace {

std::vector<std::string> Listing()
{
    std::vector<std::string> lines;
    int count = PlatListPorts([](const char *line, void *context) {
        static_cast<std::vector<std::string> *>(context)->push_back(line);
    }, &lines);
    EXPECT_EQ(count, static_cast<int>(lines.size()));
    return lines;
}

std::string Problem(uint16_t port, int code, uint32_t baudRate = 115200)
{
    char line[640];
    if (!PlatPortOpenProblem(port, baudRate, code, line, sizeof line)) return "(none)";
    return line;
}

#ifndef _WIN32

namespace fs = std::filesystem;

// A device folder and a sysfs tree as a Linux machine with an on-board UART
// (ttyS0), a ttyS without a UART behind it (ttyS1), an FTDI adapter
// (ttyUSB0, also under serial/by-id), an Arduino (ttyACM0) and two adapters
// sysfs knows nothing of (ttyUSB2, ttyUSB10).
class FakeTree : public ::testing::Test {
protected:
    fs::path root;
    std::string dev, sys;

    void File(const fs::path &path, const std::string &text = "")
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    void Link(const fs::path &path, const std::string &target)
    {
        fs::create_directories(path.parent_path());
        fs::create_symlink(target, path);
    }
    void Usb(const std::string &device, const std::string &vendor, const std::string &product,
             const std::string &maker, const std::string &name, const std::string &serial)
    {
        fs::path folder = fs::path(sys) / "devices/pci0000:00/usb1" / device;
        File(folder / "idVendor", vendor + "\n");
        File(folder / "idProduct", product + "\n");
        File(folder / "manufacturer", maker + "\n");
        File(folder / "product", name + "\n");
        if (!serial.empty()) File(folder / "serial", serial + "\n");
    }

    void SetUp() override
    {
        char pattern[] = "/tmp/portlistXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        dev = (root / "dev").string();
        sys = (root / "sys").string();
        for (const char *name : {"ttyS0", "ttyS1", "ttyUSB0", "ttyUSB2", "ttyUSB10", "ttyACM0", "console", "tty1"})
            File(fs::path(dev) / name);
        Link(fs::path(dev) / "serial/by-id/usb-FTDI_FT232R_USB_UART_A10K3XYZ-if00-port0", "../../ttyUSB0");
        File(fs::path(sys) / "class/tty/ttyS0/type", "4\n");
        File(fs::path(sys) / "class/tty/ttyS1/type", "0\n");
        Usb("1-1", "0403", "6001", "FTDI", "FT232R USB UART", "A10K3XYZ");
        fs::create_directories(fs::path(sys) / "devices/pci0000:00/usb1/1-1/1-1:1.0/ttyUSB0");
        Link(fs::path(sys) / "class/tty/ttyUSB0/device", "../../../devices/pci0000:00/usb1/1-1/1-1:1.0/ttyUSB0");
        // A serial number with a control character in it is shown tamed.
        Usb("1-2", "2341", "0043", "Arduino", "Uno", "75\x1b" "2");
        fs::create_directories(fs::path(sys) / "devices/pci0000:00/usb1/1-2/1-2:1.0");
        Link(fs::path(sys) / "class/tty/ttyACM0/device", "../../../devices/pci0000:00/usb1/1-2/1-2:1.0");
        PlatSetPortListRoots(dev.c_str(), sys.c_str());
        unsetenv("PONDRACOM1");
        unsetenv("PONDRACOM5");
        unsetenv("PONDRACOM7");
    }
    void TearDown() override
    {
        PlatSetPortListRoots(nullptr, nullptr);
        unsetenv("PONDRACOM1");
        unsetenv("PONDRACOM5");
        unsetenv("PONDRACOM7");
        fs::remove_all(root);
    }
};

TEST_F(FakeTree, ListsTheSerialDevicesWithUsbDataAndComNumbers)
{
    std::string byId = dev + "/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K3XYZ-if00-port0";
    // COM7 reaches the adapter through its by-id link, COM1 an adapter that
    // therefore takes COM1 from ttyS0.
    setenv("PONDRACOM7", byId.c_str(), 1);
    setenv("PONDRACOM1", (dev + "/ttyUSB2").c_str(), 1);
    std::vector<std::string> expected = {
        dev + "/ttyACM0: no COM number; USB 2341:0043 Arduino Uno, serial 75?2; you may open it",
        dev + "/ttyS0: no COM number; you may open it",
        dev + "/ttyUSB0: COM7 (PONDRACOM7); USB 0403:6001 FTDI FT232R USB UART, serial A10K3XYZ; " + byId +
            "; you may open it",
        dev + "/ttyUSB2: COM1 (PONDRACOM1); you may open it",
        dev + "/ttyUSB10: no COM number; you may open it",
    };
    EXPECT_EQ(Listing(), expected);

    unsetenv("PONDRACOM1");
    std::vector<std::string> lines = Listing();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], dev + "/ttyS0: COM1; you may open it");

    char names[256];
    EXPECT_EQ(PlatPortNames(names, sizeof names), 5);
    EXPECT_EQ(std::string(names), dev + "/ttyACM0, " + dev + "/ttyS0, " + dev + "/ttyUSB0, " + dev + "/ttyUSB2, " +
                                      dev + "/ttyUSB10");
    // Cut at the buffer, always terminated.
    EXPECT_EQ(PlatPortNames(names, 8), 5);
    EXPECT_EQ(std::string(names), dev.substr(0, 7));
}

TEST_F(FakeTree, EmptyTreesListNothing)
{
    fs::remove_all(root / "dev");
    fs::remove_all(root / "sys");
    EXPECT_TRUE(Listing().empty());
    EXPECT_EQ(Problem(5, ENOENT), "Cannot open COM5 (/dev/ttyS4): no such device; no serial ports found");
}

TEST_F(FakeTree, OpenProblemsTheUserCanActOn)
{
    std::string missing = dev + "/ttyUSB7";
    setenv("PONDRACOM7", missing.c_str(), 1);
    EXPECT_EQ(Problem(7, ENOENT), "Cannot open " + missing + ": no such device; serial ports here: " + dev +
                                      "/ttyACM0, " + dev + "/ttyS0, " + dev + "/ttyUSB0, " + dev + "/ttyUSB2, " +
                                      dev + "/ttyUSB10");
    EXPECT_EQ(Problem(5, ENOENT).rfind("Cannot open COM5 (/dev/ttyS4): no such device; serial ports here: ",
                                       0),
              0u);
    std::string held = dev + "/ttyUSB0";
    setenv("PONDRACOM7", held.c_str(), 1);
    EXPECT_EQ(Problem(7, EBUSY), "Cannot open " + held + ": another program holds the port");
    EXPECT_EQ(Problem(7, EINVAL, 0), "Cannot set " + held + " to 0 baud: the port cannot take that speed");
    // Reasons the user cannot act on get no line.
    EXPECT_EQ(Problem(7, EIO), "(none)");
    EXPECT_EQ(Problem(7, 0), "(none)");
}

// A device this user may not open: the group to join only when that group
// may read and write it and is not root's; otherwise who may open it and the
// mode. The same advice in the listing (as an unprivileged user, since the
// tests may run as root) and in the start-up line.
TEST_F(FakeTree, ADeviceTheUserMayNotOpenSaysWhoMay)
{
    if (geteuid() != 0) GTEST_SKIP() << "giving the device away and becoming another user need root";
    group *dialout = getgrnam("dialout");
    ASSERT_NE(dialout, nullptr);
    std::string dialoutName = dialout->gr_name;
    struct Case {
        mode_t mode;
        gid_t gid;
        std::string advice, afterJoining;
    } cases[] = {
        {0660, dialout->gr_gid, "add your user to group " + dialoutName, " and log in again"},
        {0600, 0, "only its owner root may open it (mode 0600)", ""},
        {0640, dialout->gr_gid, "only its owner root may open it (mode 0640)", ""},
        {0660, 0, "only its owner root and group root may open it (mode 0660)", ""},
    };
    std::string device = dev + "/ttyACM0";
    setenv("PONDRACOM7", device.c_str(), 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.advice);
        ASSERT_EQ(chown(device.c_str(), 0, c.gid), 0);
        ASSERT_EQ(chmod(device.c_str(), c.mode), 0);
        EXPECT_EQ(Problem(7, EACCES), "Cannot open " + device + ": permission denied; " + c.advice + c.afterJoining);
        auto listAsNobody = [&]() {
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
            for (const std::string &line : Listing()) std::fprintf(stderr, "%s\n", line.c_str());
            _exit(0);
        };
        EXPECT_EXIT(listAsNobody(), ::testing::ExitedWithCode(0),
                    ::testing::HasSubstr(device + ": COM7 (PONDRACOM7); USB 2341:0043 Arduino Uno, serial 75?2; "
                                                  "you may not open it: " + c.advice + "\n"));
    }
}

#else

// The registry's list of COM ports, with a port of our own added for the
// test (the test runs with the rights to add it, as under wine).
TEST(RegistryPorts, ListsTheComPortsOfTheSystem)
{
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, nullptr, REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char port[] = "COM77";
    ASSERT_EQ(RegSetValueExA(key, "\\Device\\TavrelTest77", 0, REG_SZ, reinterpret_cast<const BYTE *>(port),
                             sizeof port),
              ERROR_SUCCESS);
    std::vector<std::string> lines = Listing();
    char names[512];
    PlatPortNames(names, sizeof names);
    std::string missing = Problem(78, ERROR_FILE_NOT_FOUND);
    RegDeleteValueA(key, "\\Device\\TavrelTest77");
    RegCloseKey(key);

    bool found = false;
    for (const std::string &line : lines) found = found || line == "COM77: \\Device\\TavrelTest77";
    EXPECT_TRUE(found) << ::testing::PrintToString(lines);
    EXPECT_NE(std::string(names).find("COM77"), std::string::npos) << names;
    EXPECT_EQ(missing.rfind("Cannot open COM78: no such port; serial ports here: ", 0), 0u) << missing;
    EXPECT_NE(missing.find("COM77"), std::string::npos) << missing;
    EXPECT_EQ(Problem(3, ERROR_ACCESS_DENIED), "Cannot open COM3: another program holds the port (access denied)");
    EXPECT_EQ(Problem(3, ERROR_INVALID_PARAMETER, 0), "Cannot set COM3 to 0 baud: the port cannot take that speed");
    EXPECT_EQ(Problem(3, ERROR_GEN_FAILURE), "(none)");
}

#endif

}  // namespace
