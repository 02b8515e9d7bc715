// ESC "$": the controller's state text, kept in the registry across runs.
#include "Tools/Tavrel/DiagConsole.h"

DynamicString ReadStateSequence(uint8_t) { return 0; }

void StateDataCommand(DynamicString) {}
