// ESC S: the controller's screen as a bitmap file.
#include "Tools/Tavrel/DiagConsole.h"

void ReceiveScreenshot() {}
