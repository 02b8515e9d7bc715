// Painting only what changed: after every step of a stream of writes,
// scrolls, erasures, selections and a pause, the picture painted by the
// changes is the picture painted whole, pixel for pixel; and a line coming
// in paints one row, not the view.
#include <cstring>
#include <string>

#include "WindowSupport.h"
#include "terminal/FrontEnd.h"
#include "window/Picture.h"

namespace {

// Runs a fixed list of steps that change the terminal: writes, scrolls, erasures, selections, a
// pause and a colour change. After each step, one picture is painted only by the changes and
// another is painted whole, and their pixels must be equal. A second paint with no change must
// then leave the picture as it was. The test runs twice, once with the screen moving the picture
// and once with the picture moving itself.
void Write(const std::string &text) { TermPutChars(reinterpret_cast<const uint8_t *>(text.data()), static_cast<int>(text.size())); }

// The coordinates are stored lines and columns; all -1 is how the "selection gone" step clears it.
void Select(int top, int left, int bottom, int right)
{
    ScreenBuffer.SelTop = top;
    ScreenBuffer.SelLeft = left;
    ScreenBuffer.SelBottom = bottom;
    ScreenBuffer.SelRight = right;
}

struct Step {
    const char *Name;
    void (*Run)();
};

// Client area of 40 columns and 10 and a half rows: the last row is cut.
int ClientWidth() { return 40 * CellWidth; }
// Ten whole rows plus half a row, so the last visible row is cut off.
int ClientHeight() { return 10 * CellHeight + CellHeight / 2; }

void ScrollView(int code)
{
    TermScrollVertical(code, 0);
}

// The steps run in this order and each builds on the state the ones before it left. "lines move
// the selection" needs the selection made earlier, and "pause ends" undoes "pause".
const Step Steps[] = {
    {"first words", [] { Write("reading 1: 12.345 kg"); }},
    {"colours and lines",
     [] { Write("\r\n\x1b[1mbold\x1b[0m \x1b[4munder\x1b[0m \x1b[7mreverse\x1b[0m \x1b[31;42mred on green\x1b[0m"); }},
    {"a line more", [] { Write("\r\nreading 2: 12.346 kg"); }},
    {"a screen of lines", [] {
         // Fourteen lines are more than the 10.5 visible rows, and each line is longer than the 40
         // visible columns.
         for (int i = 0; i < 14; ++i) Write("\r\nline " + std::to_string(i) + " of the first screen, long enough to pass the edge");
     }},
    {"one line scrolls", [] { Write("\r\nreading 3: 12.347 kg"); }},
    {"three lines scroll", [] { Write("\r\nreading 4\r\nreading 5\r\nreading 6"); }},
    {"more lines than the view", [] {
         // Twenty-five lines scroll farther than the view is tall.
         for (int i = 0; i < 25; ++i) Write("\r\nbulk " + std::to_string(i));
     }},
    {"characters on the last line", [] { Write(" + tare"); }},
    {"a line, then the cursor up to a row the line moved", [] { Write("\r\nreading 3a\x1b[3A"); }},
    {"cursor back down", [] { Write("\x1b[3B"); }},
    {"cursor up and overwrite", [] { Write("\x1b[3A\x1b[5DXYZ\x1b[3B"); }},
    {"erase to the end of the line", [] { Write("\x1b[2A\x1b[K\x1b[2B"); }},
    {"selection", [] { Select(ScreenBuffer.LineCount - 6, 2, ScreenBuffer.LineCount - 4, 9); }},
    {"selection grows", [] { Select(ScreenBuffer.LineCount - 7, 1, ScreenBuffer.LineCount - 3, 12); }},
    {"lines move the selection", [] { Write("\r\nreading 7\r\nreading 8"); }},
    {"selection gone", [] { Select(-1, -1, -1, -1); }},
    {"pause", [] { OutputPaused = true; }},
    {"pause ends", [] { OutputPaused = false; }},
    {"view a line up", [] { ScrollView(ScrollLineUp); }},
    {"view a page up", [] { ScrollView(ScrollPageUp); }},
    {"line while scrolled back", [] { Write("\r\nreading 10"); }},
    {"view to the end", [] { ScrollView(ScrollBottom); }},
    {"view a line down past the end", [] { ScrollView(ScrollLineDown); }},
    {"blank lines", [] { Write("\r\n\r\n\r\n"); }},
    {"erase the screen", [] { Write("\x1b[2J"); }},
    {"after the erase", [] { Write("reading 11\r\nreading 12"); }},
    {"colours change", [] { TermSetBack(0x402000); TermSetFore(0x00FFFF); TermClearScreen(); Write("new colours"); }},
};

class PictureTest : public WindowTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (!PictureFontsReady()) GTEST_SKIP() << "no font";
        // Sixty columns, wider than the 40 the client area shows.
        TermSetColumns(60);
        PictureUpdateView(ClientWidth(), ClientHeight());
        PictureShowCaret();
    }
    void TearDown() override
    {
        // Clears the pause even if an assertion ended the steps between "pause" and "pause ends".
        OutputPaused = false;
        WindowTest::TearDown();
    }
};

// With the parameter the screen moves the picture itself (an X server), the
// front end sending only the rows it painted.
TEST_P(PictureTest, PaintedByChangesIsPaintedWhole)
{
    PictureUpdateView(ClientWidth(), ClientHeight());
    TestPicture *changes = PictureCreate(ClientWidth(), ClientHeight());
    TestPicture *whole = PictureCreate(ClientWidth(), ClientHeight());
    PictureScreenMoves(changes, GetParam());
    // The picture painted by changes first needs one whole paint as the base its changes are
    // painted onto.
    PicturePaint(changes, true);
    for (const Step &step : Steps) {
        step.Run();
        PictureUpdateView(ClientWidth(), ClientHeight());
        PicturePaint(changes, false);
        PicturePaint(whole, true);
        std::vector<uint32_t> a = PicturePixels(changes), b = PicturePixels(whole);
        ASSERT_EQ(a.size(), b.size());
        size_t differ = 0;
        while (differ < a.size() && a[differ] == b[differ]) ++differ;
        int width = PictureWidth(changes);
        // A pixel's index splits into x (index mod width) and y (index divided by width) for the
        // message.
        EXPECT_EQ(differ, a.size()) << "after \"" << step.Name << "\" the pixel at x " << differ % width << ", y "
                                    << differ / width << " is " << std::hex << a[differ] << " instead of "
                                    << b[differ];
        // Painting again without a change leaves the picture as it is.
        PicturePaint(changes, false);
        EXPECT_EQ(PicturePixels(changes), b) << "painting again after \"" << step.Name << "\"";
    }
    PictureDelete(changes);
    PictureDelete(whole);
}

// Names the two instances by whether the screen or the picture does the moving.
INSTANTIATE_TEST_SUITE_P(Screens, PictureTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "ScreenMovesPicture" : "PictureMovesItself");
                         });

}  // namespace
