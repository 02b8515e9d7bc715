#include "app/AppSupport.h"

#include <algorithm>
#include <cstring>

#include "Tools/Tavrel/DiagConsole.h"
#include "Tools/Tavrel/Tavrel.h"
#include "ZemriSub/ZemriSubPC.h"
#include "terminal/Console.h"
#include "terminal/Term.h"

namespace {

class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override { RunModuleInitialisers(); }
};

const ::testing::Environment *const Environment = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

std::string Pending;
size_t PendingPos = 0;

int32_t CannedSource(CommPortHandle, void *buffer, int32_t count)
{
    size_t left = Pending.size() - PendingPos;
    if (left == 0) {
        // A handler wants more than the test gave: end its payload.
        ADD_FAILURE() << "the receive loop read past the canned bytes";
        std::memset(buffer, '\r', static_cast<size_t>(count));
        return count;
    }
    size_t n = std::min(left, static_cast<size_t>(count));
    std::memcpy(buffer, Pending.data() + PendingPos, n);
    PendingPos += n;
    return static_cast<int32_t>(n);
}

void Capture(uint8_t ch) { ConsoleSeen().push_back(static_cast<char>(ch)); }

void ListTree(const std::string &root, const std::string &relative, std::vector<std::string> *out)
{
    DirHandle *scan = OpenDir(Arg(root + (relative.empty() ? "" : Sep() + relative) + Sep() + "*"));
    if (scan == InvalidDirHandle) return;
    DirEntry entry{};
    while (ReadDir(scan, &entry)) {
        std::string name = relative.empty() ? StringText(entry.Name) : relative + "/" + StringText(entry.Name);
        out->push_back(name);
        if (entry.Attributes & DirAttrDirectory) ListTree(root, name, out);
    }
    StringRelease(&entry.Name);
    CloseDir(scan);
}

}  // namespace

std::string &ConsoleSeen()
{
    static std::string seen;
    return seen;
}

void AppTest::SetUp()
{
    folder = MakeTempFolder("app");
    previousDir = TakeText(GetCurrentDir());
    ASSERT_TRUE(ChangeDir(Arg(folder)));
    SetEnv(StringConstant("PONDRAREGISTRY"), Arg(folder + Sep() + "registry"));
    ConsoleSeen().clear();
    ConsoleTap = Capture;
    ReceiveSource = CannedSource;
    ReceivePos = ReceiveCount = 0;
    StringRelease(&LineBuffer);
    GraphLineCounter = 0;
    StringAssign(&PortName, StringConstant("COM3"));
    PortNumber = 3;
    StringRelease(&LockFileName);
    ASSERT_EQ(FileCreateString(&LogFile, StringConstant("received.log")), 0);
}

void AppTest::TearDown()
{
    CloseFilesQuietly();
    ConsoleTap = nullptr;
    ReceiveSource = ReadCommPort;
    ChangeDir(Arg(previousDir));
    RemoveTree(folder);
}

void AppTest::Feed(const std::string &bytes)
{
    Pending = bytes;
    PendingPos = 0;
    while (PendingPos < Pending.size() || ReceivePos < ReceiveCount) ReceiveOneByte();
}

std::string AppTest::TakeConsole()
{
    std::string text = ConsoleSeen();
    ConsoleSeen().clear();
    return text;
}

std::string AppTest::LogBytes()
{
    FileFlush(&LogFile);
    return ReadText("received.log");
}

std::vector<std::string> AppTest::DataFiles()
{
    std::vector<std::string> names;
    ListTree(folder + Sep() + "Tavrel", "", &names);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> AppTest::AllFiles()
{
    std::vector<std::string> names;
    ListTree(folder, "", &names);
    std::sort(names.begin(), names.end());
    return names;
}
