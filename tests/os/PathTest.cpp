// Path names: CanonicalPath as a table, FullPath against the real current
// directory, and the search along a folder list.
#include <gtest/gtest.h>

#include <string>

#include "OsTestSupport.h"
#include "ZemriSub/OS.h"

namespace {

// One row of the CanonicalPath table: the input text and the text expected back.
struct PathCase {
    const char *path;
    const char *canonical;
};

TEST(CanonicalPath, Table)
{
    const PathCase cases[] = {
        {"", ""},
        {"a//b", "a//b"},               // doubled separators are kept
        {"../x", "x"},                  // a leading ".." is dropped
        {"..", ""},
        {".", ""},
        {"./x", "x"},
        {"x/.", "x/"},
        {"C:\\dir\\..\\file", "C:/file"},
        {"C:\\a\\.\\b", "C:/a/b"},
        {"C:\\..\\x", "C:/x"},          // ".." stops at the drive's root
        {"C:a\\..\\x", "C:x"},
        {"\\temp", "/temp"},
        {"/..", "/"},
        {"/a/b/../../c", "/c"},
        {"a/./b/../c", "a/c"},
        {"x/../../y", "y"},
        {"a\\b\\..", "a/"},
        {"dir\\file.txt", "dir/file.txt"},
        {"...", "..."},
        {"a/..b/c", "a/..b/c"},
    };
    // The streamed path names the failing row, since EXPECT_EQ keeps going after a mismatch and
    // every row is checked.
    for (const PathCase &c : cases)
        EXPECT_EQ(TakeText(CanonicalPath(StringConstant(c.path))), c.canonical) << "path " << c.path;
}

// The current directory with "/" separators, as CanonicalPath writes it.
std::string Slashed(std::string path)
{
    for (char &ch : path)
        if (ch == '\\') ch = '/';
    return path;
}

// Each test runs with the temp folder as the current directory, so expected full paths are built
// from a real directory; previous is kept so TearDown can return to it.
class FullPathTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        previous = TakeText(GetCurrentDir());
        ASSERT_TRUE(ChangeDir(Arg(folder)));
        // current is read back after the change rather than taken from folder, so expectations use
        // the exact form GetCurrentDir reports.
        current = TakeText(GetCurrentDir());
    }
    void TearDown() override
    {
        // The old directory is restored first, so the process has left the temp folder before the
        // base class's teardown runs.
        ChangeDir(Arg(previous));
        TempFolderTest::TearDown();
    }
    std::string previous;
    std::string current;
};

TEST_F(FullPathTest, RelativeAndAbsolutePaths)
{
    ASSERT_FALSE(current.empty());
    std::string base = Slashed(current);
    // parent is base cut at its last '/': for base "/tmp/t1" it is "/tmp", which is what "..\\x"
    // resolves against.
    std::string parent = base.substr(0, base.rfind('/'));
    const struct {
        std::string path;
        std::string full;
    } cases[] = {
        {"logs\\a.txt", base + "/logs/a.txt"},
        {"logs/a.txt", base + "/logs/a.txt"},
        {"..\\x", parent + "/x"},
        {".\\y", base + "/y"},
        {"name", base + "/name"},
        {"\\temp", "/temp"},
        {"/temp/./a/../b", "/temp/b"},
        {"C:\\a\\.\\b", "C:/a/b"},
        {"D:rel\\..\\f", "D:f"},
    };
    for (const auto &c : cases) EXPECT_EQ(TakeText(FullPath(Arg(c.path))), c.full) << "path " << c.path;
}

// The form shown on the console: the full path with the platform's own
// separator throughout (backslashes on Windows, as its users write paths).
TEST_F(FullPathTest, ShownPathUsesThePlatformsSeparator)
{
    // foreign is the separator the platform does not use: '\\' when Sep() is "/", otherwise '/'.
    char foreign = Sep() == "/" ? '\\' : '/';
    for (const char *path : {"Tavrel/COM3 2026-12-13 000.pcapng", "Tavrel\\a.log", "..\\x/y", "/temp/./b"}) {
        std::string shown = TakeText(ShownPath(StringConstant(path)));
        std::string full = TakeText(FullPath(StringConstant(path)));
        // Turning each separator of FullPath's result into Sep()[0] gives the expected shown form,
        // so ShownPath must equal FullPath with only that swap.
        for (char &ch : full)
            if (ch == '/' || ch == '\\') ch = Sep()[0];
        EXPECT_EQ(shown, full) << path;
        EXPECT_EQ(shown.find(foreign), std::string::npos) << shown;
    }
    // current is not passed through Slashed here, so the shown path keeps the separators
    // GetCurrentDir gave.
    EXPECT_EQ(TakeText(ShownPath(StringConstant("Tavrel"))), current + Sep() + "Tavrel");
}

TEST_F(FullPathTest, EmptyPathIsTheCurrentDirectoryWithSeparator)
{
    // Not canonicalised, with the platform's separator.
    EXPECT_EQ(TakeText(FullPath(0)), current + Sep());
    // A null argument and an empty string give the same result: current plus one separator.
    EXPECT_EQ(TakeText(FullPath(StringConstant(""))), current + Sep());
}

TEST_F(FullPathTest, ChangeDirToMissingFolderFails)
{
    EXPECT_FALSE(ChangeDir(Arg(In("missing"))));
    // A failed ChangeDir leaves the current directory as it was.
    EXPECT_EQ(TakeText(GetCurrentDir()), current);
}

TEST_F(FullPathTest, FindOnPathListTakesTheFirstFolderThatHasTheName)
{
    ASSERT_TRUE(MakeDir(Arg(In("one"))));
    ASSERT_TRUE(MakeDir(Arg(In("two"))));
    ASSERT_TRUE(MakeDir(Arg(In("three"))));
    for (const char *name : {"two", "three"}) {
        int fd = OpenRawWrite(Arg(In(name) + Sep() + "tool.exe"), true);
        ASSERT_GE(fd, 0);
        CloseRaw(fd);
    }
    // The list has an empty entry after "one" and a trailing ';', so empty entries must be passed
    // over; "one" lacks tool.exe while "two" and "three" both have it, so getting "two" shows the
    // first folder that has the name wins.
    std::string list = In("one") + ";;" + In("two") + ";" + In("three") + ";";
    EXPECT_EQ(TakeText(FindOnPathList(Arg(list), StringConstant("tool.exe"))), In("two") + Sep() + "tool.exe");
    // A folder that already ends with a separator gets no second one.
    EXPECT_EQ(TakeText(FindOnPathList(Arg(In("three") + Sep()), StringConstant("tool.exe"))),
              In("three") + Sep() + "tool.exe");
    // When no folder has the name, or there is no list at all, the bare name comes back unchanged.
    EXPECT_EQ(TakeText(FindOnPathList(Arg(list), StringConstant("absent.exe"))), "absent.exe");
    EXPECT_EQ(TakeText(FindOnPathList(0, StringConstant("absent.exe"))), "absent.exe");
}

}  // namespace
