// Painting only what changed, as the terminal plans it: which rows a change
// repaints and how far the picture moves.
#include <string>

#include "WindowSupport.h"

namespace {

// Checks the plan drawn from two recorded frames of the terminal view. Each check records a frame,
// changes the terminal, records again and has TermFramePlanUpdate compare the two. The plan says
// whether to repaint everything (Full), how many rows the picture moves (Shift, negative moving it
// down), which rows to repaint and how many. Recordings must follow TermViewUpdate with the same
// size, as Record does.
constexpr int CW = 7, CH = 14;
const bool AllUsable[4] = {false, false, false, false};

void Write(const std::string &text) { TermPutChars(reinterpret_cast<const uint8_t *>(text.data()), static_cast<int>(text.size())); }

class FrameTest : public WindowTest {
protected:
    TermFrame Old{}, Now{};
    TermFramePlan Plan{};
    // 40 columns of 7 pixels by 10 rows of 14 pixels is 280 by 140.
    int Width = 40 * CW, Height = 10 * CH;  // 40 x 10 whole cells
    void Record(TermFrame *frame)
    {
        // Brings the view to the current size first, so the frame records the view as it is now.
        TermViewUpdate(Width, Height, CW, CH, nullptr, nullptr);
        TermFrameRecord(frame, Width, Height, CW, CH, true, AllUsable);
    }
    // Plans the change from the last recording to the view now.
    void Change(const std::string &text)
    {
        Record(&Old);
        Write(text);
        Record(&Now);
        TermFramePlanUpdate(&Old, &Now, &Plan);
    }
    void SetUp() override
    {
        WindowTest::SetUp();
        TermViewUpdate(Width, Height, CW, CH, nullptr, nullptr);
    }
    // When the plan is Full, every row counts as painted.
    std::vector<int> Painted()
    {
        std::vector<int> rows;
        for (int r = 0; r < Now.Rows; ++r)
            if (Plan.Full || Plan.RowPaint[r]) rows.push_back(r);
        return rows;
    }
};

TEST_F(FrameTest, WhatAChangeRepaints)
{
    struct Case {
        const char *Name;
        int LinesBefore;          // a full store keeps them all
        std::string Text;
        int Shift;
        std::vector<int> Rows;
    };
    // With 20 lines stored, the view is full, so a new line scrolls it by one and only the new
    // last row (9) is painted. With 4 lines, the new line lands on row 4 and nothing scrolls.
    // Twelve line feeds move more than the view's ten rows, so nothing is kept to shift and every
    // row is painted, yet the plan is still not Full. Four rows up from row 9 is row 5.
    const Case cases[] = {
        {"nothing changed", 20, "", 0, {}},
        {"characters on the last line", 20, " kg", 0, {9}},
        {"a reading on a full view", 20, "\r\nreading", 1, {9}},
        {"three readings", 20, "\r\nr1\r\nr2\r\nr3", 3, {7, 8, 9}},
        {"a reading on a view not yet full", 4, "\r\nreading", 0, {4}},
        {"more lines than the view", 20, std::string(12, '\n'), 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"an overwrite higher up", 20, "\x1b[4AX\x1b[4B", 0, {5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // Calls the fixture's setup again, so each case starts from the same state.
        SetUp();
        FillLines(c.LinesBefore);
        Change(c.Text);
        EXPECT_FALSE(Plan.Full);
        EXPECT_EQ(Plan.Shift, c.Shift);
        EXPECT_EQ(Painted(), c.Rows);
        EXPECT_EQ(Plan.RowsPainted, static_cast<int>(c.Rows.size()));
    }
}

TEST_F(FrameTest, ScrollingTheViewBackMovesThePictureDown)
{
    // Forty lines give room to scroll back; two lines up moves the picture down two, leaving the
    // top two rows to paint.
    FillLines(40);
    Record(&Old);
    TermScrollVertical(ScrollLineUp, 0);
    TermScrollVertical(ScrollLineUp, 0);
    Record(&Now);
    TermFramePlanUpdate(&Old, &Now, &Plan);
    EXPECT_EQ(Plan.Shift, -2);
    EXPECT_EQ(Painted(), (std::vector<int>{0, 1}));
}

TEST_F(FrameTest, WholeWhenNothingIsKeptOrTheSizeChanged)
{
    FillLines(20);
    Record(&Now);
    // Old is still zero-initialised here, so nothing can be kept.
    TermFramePlanUpdate(&Old, &Now, &Plan);  // nothing painted yet
    EXPECT_TRUE(Plan.Full);
    Old = Now;
    // One cell wider changes the size, which forces a full paint; the same size again with no
    // change paints no rows.
    Width += CW;
    Record(&Now);
    TermFramePlanUpdate(&Old, &Now, &Plan);
    EXPECT_TRUE(Plan.Full);
    Old = Now;
    Record(&Now);
    TermFramePlanUpdate(&Old, &Now, &Plan);
    EXPECT_FALSE(Plan.Full);
    EXPECT_EQ(Plan.RowsPainted, 0);
}

TEST_F(FrameTest, SelectionAndPauseRepaintTheirRows)
{
    FillLines(20);
    Record(&Old);
    ScreenBuffer.SelTop = 13;
    ScreenBuffer.SelLeft = 1;
    ScreenBuffer.SelBottom = 14;
    ScreenBuffer.SelRight = 3;
    Record(&Now);
    TermFramePlanUpdate(&Old, &Now, &Plan);
    int top = ScreenBuffer.TopLine;
    // The selection is given in stored lines, so the painted rows are those lines minus TopLine.
    EXPECT_EQ(Painted(), (std::vector<int>{13 - top, 14 - top}));
    Old = Now;
    OutputPaused = true;
    Record(&Now);
    OutputPaused = false;
    TermFramePlanUpdate(&Old, &Now, &Plan);
    // Pausing repaints all ten rows of the view.
    EXPECT_EQ(Plan.RowsPainted, 10);
}

}  // namespace
