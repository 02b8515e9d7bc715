// The escape commands that the receive loop handles itself: the letter
// dispatch, time stamps (ESC T), graph lines (ESC G) and the save file
// switched by name (ESC L).
#include "Tools/Tavrel/ConsoleOut.h"
#include "Tools/Tavrel/ModuleNames.h"
#include "Tools/Tavrel/Receive.h"
#include "Tools/Tavrel/SaveFiles.h"
#include "Tools/Tavrel/Transfers.h"
#include "ZemriSub/ValueHelpers.h"
#include "platform/Platform.h"

int16_t GraphLineCounter = 0;

// Letters are matched without regard to case; H, J, K and R are accepted but do nothing, and any
// unknown letter returns 0.
int EscapeCommand(uint8_t letter)
{
    SetLocation(DiagConsoleModuleName, __LINE__);
    switch (ToUpper(letter)) {
    case 'C': ReceiveCSVFile(); return 1;
    case 'F': ReceiveBinaryFile(); return 1;
    case 'G': PrintGraphLine(); return 1;
    case 'L': SaveFileCommand(); return 1;
    case 'S': ReceiveScreenshot(); return 1;
    case 'T': PrintTimestamp(); return 1;
    case 'H':
    case 'J':
    case 'K':
    case 'R': return 1;
    default: return 0;
    }
}

void PrintTimestamp()
{
    SetLocation(DiagConsoleModuleName, __LINE__);
    // Only the last 100 seconds of the tick count are shown: 123456 ms prints as "!23.456s".
    uint32_t ms = PlatTickCount() % 100000u;
    SioPutText(&ConsoleOut, "\r\n");
    SioPutText(&ConsoleOut, "!");
    SioPutInt(&ConsoleOut, ms / 1000);
    SioPutChar(&ConsoleOut, '.');
    // Zero padding to three digits keeps 5 ms as ".005" rather than ".5".
    SioPutIntFormatted(&ConsoleOut, ms % 1000, FMT_ZERO_PAD, 0, 3, 0, 0);
    SioPutText(&ConsoleOut, "s");
}

constexpr int GraphColumns = 221;  // columns 0 to 220
constexpr int GraphLeftAxis = 10;
constexpr int GraphRightAxis = 210;

// The column of a value: value x 200 + 10, clamped to the line. Products
// beyond the 16-bit range go to the first or last column.
static int GraphColumn(float value)
{
    // The product is range-checked before the int conversion: a value of 0.5 gives column 110, and
    // -0.1 gives -10, which clamps to column 0.
    float product = MulReal32(value, 200.0f);
    if (product > 32767.0f) return GraphColumns - 1;
    if (product < -32768.0f) return 0;
    int column = static_cast<int>(product) + GraphLeftAxis;
    if (column < 0) return 0;
    if (column > GraphColumns - 1) return GraphColumns - 1;
    return column;
}

static uint8_t ReadCommSource() { return ReadCommByte(); }

void PrintGraphLine()
{
    SetLocation(DiagConsoleModuleName, __LINE__);
    SIO source = SioFunctionSource(ReadCommSource);
    int columns[3];
    // The three values come from the comm line, one each for the '#', 'O' and 'x' traces.
    for (int &column : columns) column = GraphColumn(static_cast<float>(SioReadReal(&source)));
    GraphLineCounter = static_cast<int16_t>(GraphLineCounter % 50 + 1);
    uint8_t axis = GraphLineCounter % 10 == 0 ? '+' : '-';
    bool grid = GraphLineCounter % 20 == 0;
    char line[GraphColumns];
    for (int column = 0; column < GraphColumns; ++column) {
        char ch = ' ';
        // The axes win over every trace, and earlier traces win over later ones when they share a
        // column.
        if (column == GraphLeftAxis || column == GraphRightAxis) ch = static_cast<char>(axis);
        else if (column == columns[0]) ch = '#';
        else if (column == columns[1]) ch = 'O';
        else if (column == columns[2]) ch = 'x';
        else if (grid && (column + 10) % 20 == 0) ch = '+';
        line[column] = ch;
    }
    for (char ch : line) SioPutChar(&ConsoleOut, static_cast<uint8_t>(ch));
    SioPutText(&ConsoleOut, "\r\n");
}

void SaveFileCommand()
{
    SetLocation(DiagConsoleModuleName, __LINE__);
    // The payload is a length byte and then that many name bytes; a length of zero closes the save
    // file instead.
    uint8_t length = ReadCommByte();
    DynamicString name = 0;
    for (int i = 0; i < length; ++i) StringAppendChar(&name, ReadCommByte());
    if (length == 0) CloseSaveFile();
    else OpenSaveFile(name);
    StringRelease(&name);
}
