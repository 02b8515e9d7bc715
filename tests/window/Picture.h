// The window's picture as the front end of this build paints it, on a
// surface (SDL) or bitmap (Windows) of its own: painted by the changes since
// the last paint, or painted whole from nothing.
#pragma once
#include <cstdint>
#include <vector>

struct TestPicture;

// The front end's fonts and cell size (CellWidth, CellHeight); false when
// there is no font.
bool PictureFontsReady();
// A picture of a client area of the given size, with the bars beside it.
TestPicture *PictureCreate(int clientWidth, int clientHeight);
void PictureDelete(TestPicture *picture);
// Where the screen can move the window's picture itself, the picture is
// what that screen shows: the screen moved, then the rectangles the front
// end sent copied onto it. With screenMoves false the front end's own
// picture moves too. A front end whose screen never moves its picture
// ignores it.
void PictureScreenMoves(TestPicture *picture, bool screenMoves);
// Brings the picture up to date with the view: by what changed, or whole.
void PicturePaint(TestPicture *picture, bool whole);
// Width of the picture in pixels.
int PictureWidth(TestPicture *picture);
// The pixels of the whole picture, row after row, as 0xRRGGBB.
std::vector<uint32_t> PicturePixels(TestPicture *picture);
// The caret shows as a block at the cursor (the window has the focus).
void PictureShowCaret();
// Brings the scroll bars up to date with the view.
void PictureUpdateView(int clientWidth, int clientHeight);
