// The port the program talks to.
#include "Tools/Tavrel/Port.h"

#include "Tools/Tavrel/Settings.h"

CommPortHandle PortHandle = InvalidCommPort;
DynamicString PortName = 0;

// -p1 turns on even parity, as the help text promises: parity enabled and
// even; -p0 (the default) runs the line without parity.
CommPortHandle OpenPort()
{
    return OpenCommPort(static_cast<uint16_t>(PortNumber), static_cast<uint32_t>(BaudRate), StopBits, Parity,
                        Parity, 0, 0);
}
