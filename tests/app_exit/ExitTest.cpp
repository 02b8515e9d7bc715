// The end of the program while the receive loop runs: a close from the
// window thread ends the process on the main thread, which writes the
// files; when the main thread does not answer, the window thread ends it
// and closes the files, which it takes only while the main thread is not
// using them. Threads and exits: runs under TSan in CI.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "Tools/Tavrel/Keys.h"
#include "Tools/Tavrel/LogFile.h"
#include "Tools/Tavrel/Port.h"
#include "Tools/Tavrel/Receive.h"
#include "Tools/Tavrel/SaveFiles.h"
#include "Tools/Tavrel/Settings.h"
#include "ZemriSub/OS.h"
#include "ZemriSub/Win32.h"
#include "ZemriSub/ZemriSubPC.h"
#include "os/OsTestSupport.h"
#include "platform/Platform.h"
#include "terminal/Console.h"
#include "terminal/Term.h"
#include "terminal/TermWindowLogic.h"

namespace {

class ExitEnvironment : public ::testing::Environment {
public:
    void SetUp() override { RunModuleInitialisers(); }
};

const ::testing::Environment *const Environment = ::testing::AddGlobalTestEnvironment(new ExitEnvironment);

// The controller floods the line with numbered lines.
std::string FloodText(uint64_t from, uint64_t count)
{
    std::string out;
    char line[48];
    uint64_t number = from;
    while (out.size() < count) {
        std::snprintf(line, sizeof line, "flood %08llu 12.345 kg\r\n", static_cast<unsigned long long>(number++));
        out += line;
    }
    return out;
}

std::atomic<uint64_t> FloodSent{0};
std::string FloodAll;

int32_t FloodSource(CommPortHandle, void *buffer, int32_t count)
{
    uint64_t at = FloodSent.load();
    if (at + static_cast<uint64_t>(count) > FloodAll.size()) at = 0;  // never reached in a run
    std::memcpy(buffer, FloodAll.data() + at, static_cast<size_t>(count));
    FloodSent = at + static_cast<uint64_t>(count);
    return count;
}

// Two reads' worth of lines, then the read never comes back (a driver that
// hangs): the main thread sits in a blocking call.
std::atomic<int> Reads{0};
std::atomic<bool> Blocked{false};
const std::string BeforeTheHang = "line one\r\nline two\r\n";

int32_t HangingSource(CommPortHandle, void *buffer, int32_t count)
{
    if (Reads++ == 0) {
        std::memcpy(buffer, BeforeTheHang.data(), BeforeTheHang.size());
        (void)count;
        return static_cast<int32_t>(BeforeTheHang.size());
    }
    Blocked = true;
    for (;;) PlatSleepMs(1000);
}

std::atomic<uint32_t> MainThread{0};

// Registered after the runtime's own handler, so it runs before it: the
// exit goes on only on the main thread.
void OnlyOnTheMainThread()
{
    if (PlatThreadId() != MainThread) _exit(3);
}

const char FolderVariable[] = "TAVREL_EXIT_TEST_FOLDER";

class ExitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Where death tests run the test again in a new process (Windows),
        // the child works in the parent's folder, named in the environment.
        std::string given = TakeText(GetEnv(StringConstant(FolderVariable)));
        folder = given.empty() ? MakeTempFolder("exit") : given;
        SetEnv(StringConstant(FolderVariable), Arg(folder));
        previous = TakeText(GetCurrentDir());
        ASSERT_TRUE(ChangeDir(Arg(folder)));
        SetEnv(StringConstant("PONDRAREGISTRY"), Arg(folder + Sep() + "registry"));
        MessageHook = IgnoreMessage;
        PortHandle = InvalidCommPort;
        StringRelease(&LockFileName);
        ReceivePos = ReceiveCount = 0;
        LineLength = 0;
        WindowClosed = false;
        FilesReset();
        log = folder + Sep() + "received.log";
    }

    void TearDown() override
    {
        SetEnv(StringConstant(FolderVariable), StringConstant(""));
        WindowClosed = false;
        ReceiveSource = ReadCommPort;
        ChangeDir(Arg(previous));
        RemoveTree(folder);
    }

    // The child's side: the log open, the exit hook installed, as AppMain
    // has them when the receive loop starts.
    void StartSession()
    {
        if (FileCreateString(&LogFile, StringConstant("received.log")) != 0) std::_Exit(5);
        SetExitHook(StopHandler);
        PlatSetExitWaitHook(FilesLetGo);
        FilesSetCloser(CloseFilesQuietly);
    }

    std::string folder, previous, log;
};

TEST_F(ExitTest, CtrlBreakWhileTheLineFloodsEndsOnTheMainThreadWithTheLogWhole)
{
    FloodAll = FloodText(0, 8 * 1024 * 1024);
    for (int delay : {0, 3, 20}) {
        SCOPED_TRACE(delay);
        EXPECT_EXIT(
            {
                StartSession();
                MainThread = PlatThreadId();
                std::atexit(OnlyOnTheMainThread);
                FloodSent = 0;
                ReceiveSource = FloodSource;
                std::thread window([delay] {
                    while (FloodSent < 100000) PlatSleepMs(1);
                    PlatSleepMs(static_cast<uint32_t>(delay));
                    TermWindowKeyDown(KeyCancel, false, true, false);
                    TermAwaitProgramExit();
                });
                window.detach();
                ReceiveLoop();
                PlatExit(1);
            },
            ::testing::ExitedWithCode(1), "");
        std::string got = ReadText(log);
        EXPECT_GE(got.size(), 100000u - ReceiveBufferSize);  // the last read may be cut short
        EXPECT_TRUE(got == FloodAll.substr(0, got.size())) << "the log is not a prefix of what was sent";
    }
}

TEST_F(ExitTest, UnansweredCloseEndsOnTheWindowThreadWithTheFilesClosed)
{
    EXPECT_EXIT(
        {
            StartSession();
            OpenSaveFile(StringConstant("kept"));
            Reads = 0;
            Blocked = false;
            ReceiveSource = HangingSource;
            std::thread window([] {
                while (!Blocked) PlatSleepMs(1);
                TermWindowKeyDown(KeyCancel, false, true, false);
                TermAwaitProgramExit();
                std::_Exit(4);  // never: the process has ended
            });
            window.detach();
            ReceiveLoop();
            std::_Exit(6);
        },
        ::testing::ExitedWithCode(1), "");
    // Both files flushed and closed by the exit on the window thread.
    EXPECT_EQ(ReadText(log), BeforeTheHang);
    EXPECT_EQ(ReadText(folder + Sep() + "Tavrel" + Sep() + "kept_000.log"), "line one\r\nline two\r\n");
}

// The moment the window thread takes over, with the main thread inside a
// use of the files: it is held in the console write of a line command's
// message ("Open save file") until the window thread has begun to end the
// process, and the exit there is held before its handlers until the main
// thread has gone on. Its console write then finds the window closed and
// ends the process too: it waits for the window thread's end for good, and
// lets the files go, so that the exit closes them with every byte the main
// thread had logged (not waiting for a use that never ends, and leaving
// them unclosed).
std::atomic<bool> HeldInUse{false};
std::atomic<bool> MainWaitsForTheEnd{false};
std::string TapSeen;

void HoldInsideTheUse(uint8_t ch)
{
    if (PlatThreadId() != MainThread || HeldInUse) return;
    TapSeen += static_cast<char>(ch);
    if (TapSeen.find("Open save file") == std::string::npos) return;
    HeldInUse = true;
    while (!PlatExitStarted()) PlatSleepMs(1);
}

void MainLetsGo()
{
    FilesLetGo();
    MainWaitsForTheEnd = true;
}

// Registered after the runtime's at-exit handler, so it runs before it.
void ExitWaitsForTheMainThread()
{
    if (PlatThreadId() == MainThread) return;
    for (int i = 0; i < 10000 && !MainWaitsForTheEnd; ++i) PlatSleepMs(1);
}

const std::string BeforeTheEnd = "line one\r\n#LOGON kept\r\n";
std::atomic<int> Pieces{0};

int32_t OnePieceSource(CommPortHandle, void *buffer, int32_t)
{
    if (Pieces++ > 0) return 0;
    std::memcpy(buffer, BeforeTheEnd.data(), BeforeTheEnd.size());
    return static_cast<int32_t>(BeforeTheEnd.size());
}

TEST_F(ExitTest, MainThreadHeldInsideAUseWhenTheWindowThreadTakesOverLetsTheFilesGo)
{
    EXPECT_EXIT(
        {
            StartSession();
            MainThread = PlatThreadId();
            PlatSetExitWaitHook(MainLetsGo);
            std::atexit(ExitWaitsForTheMainThread);
            ConsoleTap = HoldInsideTheUse;
            ReceiveSource = OnePieceSource;
            std::thread window([] {
                while (!HeldInUse) PlatSleepMs(1);
                TermWindowKeyDown(KeyCancel, false, true, false);
                // The main thread does not answer: this thread ends the process.
                TermAwaitProgramExit();
                std::_Exit(4);
            });
            window.detach();
            ReceiveLoop();
            std::_Exit(6);
        },
        ::testing::ExitedWithCode(1), "");
    // Up to the CR of the line command, where the main thread stopped.
    EXPECT_EQ(ReadText(log), "line one\r\n#LOGON kept\r");
}

TEST_F(ExitTest, FilesAreTakenForTheCloseOnlyBetweenUses)
{
    std::atomic<bool> inUse{false}, release{false}, left{false};
    std::thread main([&] {
        FilesEnter();
        FilesEnter();  // uses nest
        inUse = true;
        while (!release) PlatSleepMs(1);
        FilesLeave();
        PlatSleepMs(20);
        left = true;
        FilesLeave();
    });
    while (!inUse) PlatSleepMs(1);
    // In use for longer than the exit hook waits: not taken.
    EXPECT_FALSE(FilesTakeForClose(30));
    release = true;
    // Taken once the use has ended, not before.
    EXPECT_TRUE(FilesTakeForClose(5000));
    EXPECT_TRUE(left);
    main.join();
    // Taken once for good: a second exit hook does not close them again.
    EXPECT_FALSE(FilesTakeForClose(0));
    FilesReset();
}

// A use that goes on longer than the exit waits (the main thread slowed
// down, or in a long system call): the exit hands the close over, and the
// main thread closes the files, with what it wrote, where the use ends,
// once. Its next use finds them taken.
TEST_F(ExitTest, AUseLongerThanTheExitWaitsClosesTheFilesWhereItEnds)
{
    ASSERT_EQ(FileCreateString(&LogFile, StringConstant("received.log")), 0);
    FilesSetCloser(CloseFilesQuietly);
    std::atomic<bool> inUse{false}, release{false};
    std::thread main([&] {
        FilesEnter();
        for (char ch : BeforeTheEnd) FileWriteByte(&LogFile, static_cast<uint8_t>(ch));
        inUse = true;
        while (!release) PlatSleepMs(1);
        FilesLeave();
    });
    while (!inUse) PlatSleepMs(1);
    EXPECT_FALSE(FilesTakeForClose(30));
    EXPECT_FALSE(FilesCloseAtTheEndOfTheUse());
    release = true;
    main.join();
    EXPECT_EQ(LogFile, nullptr);
    EXPECT_EQ(ReadText(log), BeforeTheEnd);
    // Closed once: no exit takes them again.
    EXPECT_FALSE(FilesTakeForClose(0));
    EXPECT_FALSE(FilesCloseAtTheEndOfTheUse());
    FilesReset();
}

std::atomic<bool> FilesClosedByTheExit{false};

// The exit hook, and a moment before the process is gone.
void SlowStop()
{
    StopHandler();
    FilesClosedByTheExit = true;
    PlatSleepMs(300);
}

TEST_F(ExitTest, MainThreadThatFindsTheFilesTakenWaitsForTheEnd)
{
    EXPECT_EXIT(
        {
            StartSession();
            SetExitHook(SlowStop);
            WindowClosed = true;
            std::thread exiting([] { PlatExit(1); });
            exiting.detach();
            while (!FilesClosedByTheExit) PlatSleepMs(1);
            FilesEnter();  // does not come back: the process ends on the other thread
            std::_Exit(6);
        },
        ::testing::ExitedWithCode(1), "");
}

}  // namespace
