// ESC C and ESC F: CSV and binary files from the controller.
#include "Tools/Tavrel/DiagConsole.h"

void ReceiveCSVFile() {}

void ReceiveBinaryFile() {}
