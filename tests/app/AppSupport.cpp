/*
 * Implements the AppTest fixture and its console capture. A global test environment runs the
 * module initialisers once, before any test. SetUp gives each test a fresh temporary folder as its
 * current directory, points the registry variable inside it, and installs Capture as the console
 * tap so that ConsoleSeen collects everything written. It then resets the session, names the port
 * COM3 and opens received.log. Feed drives the receive loop from a memory source, and TearDown
 * undoes SetUp in reverse.
 */
#include "Tools/Tavrel/LogFile.h"
#include "Tools/Tavrel/Port.h"
#include "Tools/Tavrel/Receive.h"
#include "Tools/Tavrel/SaveFiles.h"
#include "Tools/Tavrel/Session.h"
#include "Tools/Tavrel/Settings.h"
#include "app/AppSupport.h"
#include "support/MemorySource.h"

#include <algorithm>
#include <cstring>

#include "ZemriSub/ZemriSubPC.h"
#include "terminal/Console.h"
#include "terminal/Term.h"

namespace {

class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override { RunModuleInitialisers(); }
};

// Registering during static initialisation adds the environment before the tests start running.
const ::testing::Environment *const Environment = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

void Capture(uint8_t ch) { ConsoleSeen().push_back(static_cast<char>(ch)); }

// Lists entries depth-first below root/relative, naming each with "/" separators relative to root
// whatever Sep is, and descends into every directory after naming it.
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
    // The one entry is reused for every ReadDir call, so its name is released once, after the
    // loop.
    StringRelease(&entry.Name);
    CloseDir(scan);
}

}  // namespace

// A function-local static exists before any tap first writes to it.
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
    SessionReset();
    MemorySourceSet("");
    // The receive loop reads only from the memory source, which stays empty until Feed fills it.
    ReceiveSource = MemorySourceRead;
    StringAssign(&PortName, StringConstant("COM3"));
    PortNumber = 3;
    ASSERT_EQ(FileCreateString(&LogFile, StringConstant("received.log")), 0);
}

void AppTest::TearDown()
{
    SessionReset();
    ConsoleTap = nullptr;
    ChangeDir(Arg(previousDir));
    RemoveTree(folder);
}

void AppTest::Feed(const std::string &bytes)
{
    // The whole input is one fixed piece; the loop stops once the source and the receive buffer
    // (ReceivePos up to ReceiveCount) are both used up, or on an overrun.
    MemorySourceSet(bytes, MemorySourcePieces::Fixed, bytes.size());
    while (!MemorySourceOverran() && (MemorySourceLeft() > 0 || ReceivePos < ReceiveCount)) ReceiveOneByte();
    // A handler wanted more than the test gave: the filler ended its payload.
    EXPECT_FALSE(MemorySourceOverran()) << "the receive loop read past the canned bytes";
}

std::string AppTest::TakeConsole()
{
    std::string text = ConsoleSeen();
    ConsoleSeen().clear();
    return text;
}

std::string AppTest::LogBytes()
{
    // Flushing first makes the file on disk hold every byte written so far.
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
