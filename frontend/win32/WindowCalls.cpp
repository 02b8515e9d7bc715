// The window calls of the other threads, the program thread's pump, the
// message box, the beep and the clipboard copy. Win32 window calls from
// another thread wait for the window thread, which pumps every 10 ms; the
// blink timer and the caret are the window thread's own, so those requests
// are handed to it.
#include <cstring>
#include <string>

#include "Window.h"

std::atomic<bool> WindowReady{false};
std::atomic<bool> ReadersStop{false};
std::atomic<int> ExitCode{0};
std::atomic<int> CellWidth{0};
std::atomic<int> CellHeight{0};
std::atomic<uint32_t> BlinkArmDelay{0};

bool PlatWindowExists() { return TermWindowHandle.load() != nullptr; }

void PlatWindowShow(int showCommand)
{
    HWND window = TermWindowHandle;
    if (!window) return;
    ShowWindow(window, showCommand);
    if (showCommand == SW_SHOWNORMAL) SetForegroundWindow(window);
}

void PlatWindowSetTitle(const char *text)
{
    HWND window = TermWindowHandle;
    if (window) SetWindowTextA(window, text ? text : "");
}

void PlatWindowMove(int x, int y, int width, int height)
{
    HWND window = TermWindowHandle;
    if (window) MoveWindow(window, x, y, width, height, TRUE);
}

bool PlatWindowGetRect(int *x, int *y, int *width, int *height)
{
    HWND window = TermWindowHandle;
    RECT rect = {0, 0, 0, 0};
    bool ok = window && GetWindowRect(window, &rect);
    if (!ok) rect = RECT{0, 0, 0, 0};
    *x = rect.left;
    *y = rect.top;
    *width = rect.right - rect.left;
    *height = rect.bottom - rect.top;
    return ok;
}

void PlatWindowOuterSize(int columns, int rows, int *width, int *height)
{
    if (!TermWindowHandle.load()) {
        *width = *height = 0;
        return;
    }
    OuterSizeForCells(columns, rows, width, height);
}

void PlatWindowPlace(int x, int y, int columns, int rows)
{
    HWND window = TermWindowHandle;
    if (!window) return;
    int w = 0, h = 0;
    OuterSizeForCells(columns, rows, &w, &h);
    MoveWindow(window, x, y, w, h, TRUE);
}

void PlatWindowSizeCells(int columns, int rows)
{
    HWND window = TermWindowHandle;
    if (!window) return;
    RECT rect = {0, 0, 0, 0};
    GetWindowRect(window, &rect);
    int w = 0, h = 0;
    OuterSizeForCells(columns, rows, &w, &h);
    MoveWindow(window, rect.left, rect.top, w, h, TRUE);
}

void PlatWindowPostCaretType(int type)
{
    HWND window = TermWindowHandle;
    if (window) PostMessageA(window, MSG_SET_CARET, static_cast<WPARAM>(type), 0);
}

void PlatWindowSetFont(const char *face, int height)
{
    std::strncpy(FontFace, face ? face : "", sizeof FontFace - 1);
    FontFace[sizeof FontFace - 1] = '\0';
    FontHeight = height;
    HWND window = TermWindowHandle;
    if (window) PostMessageA(window, MSG_FONT_CHANGED, 0, 0);
}

void PlatWindowEmbed(uintptr_t parent)
{
    HWND window = TermWindowHandle;
    if (!window) return;
    HWND owner = reinterpret_cast<HWND>(parent);
    SetParent(window, owner);
    LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
    style &= ~static_cast<LONG_PTR>(WS_CHILD | WS_OVERLAPPEDWINDOW);
    style |= owner ? WS_CHILD : WS_OVERLAPPEDWINDOW;
    SetWindowLongPtrA(window, GWL_STYLE, style);
}

void PlatWindowArmBlinkTimer(bool blinkUsed, uint32_t delayMs)
{
    if (blinkUsed) BlinkUsed = true;
    BlinkArmDelay = delayMs > 0 ? delayMs : 1;
}

void PlatWindowHideCaretForWrite()
{
    if (CaretOff || !HasFocus || CaretHidden) return;
    CaretHidden = true;
    CaretHideRequest = true;
}

bool PlatPumpThreadMessages(void (*onEach)())
{
    bool dispatched = false;
    MSG msg;
    while (!WindowClosed && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (onEach) onEach();
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        dispatched = true;
    }
    return dispatched;
}

void PlatWindowMessageBox(const char *text, const char *caption)
{
    MessageBoxA(nullptr, text, caption, MB_TOPMOST | MB_TASKMODAL);
}

// The window's loop waits on this event (and its messages) between passes:
// a writer's request ends the wait at once. Made by the window thread
// before its first pass; an auto-reset event, so one wake is one pass.
std::atomic<HANDLE> WindowWakeEvent{nullptr};

void PlatWindowWake()
{
    HANDLE event = WindowWakeEvent;
    if (event) SetEvent(event);
}

void PlatBeep() { MessageBeep(MB_ICONEXCLAMATION); }

// Puts size bytes (the terminating zero included) on the clipboard in the
// format; a block that cannot be made or handed over is freed.
static void PutClipboardBlock(UINT format, const void *data, size_t size)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block) return;
    void *p = GlobalLock(block);
    if (!p) {
        GlobalFree(block);
        return;
    }
    std::memcpy(p, data, size);
    GlobalUnlock(block);
    if (!SetClipboardData(format, block)) GlobalFree(block);
}

// The block as one-byte text (CF_TEXT, for programs that read only that)
// and as the characters the window shows (CF_UNICODETEXT), both read under
// one hold of ScreenLock: a scroll cannot come between them.
void CopySelection(HWND window)
{
    ScreenLockEnter();
    std::string text = TermSelectionText();
    std::u16string wide = TermSelectionWideText();
    ScreenLockLeave();
    if (text.empty()) return;
    if (!OpenClipboard(window)) return;
    EmptyClipboard();
    PutClipboardBlock(CF_TEXT, text.c_str(), text.size() + 1);
    PutClipboardBlock(CF_UNICODETEXT, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    CloseClipboard();
}
