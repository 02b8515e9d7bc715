// The comm-port tests: echo test, echo server, speed test, modbus monitor.
#include "Tools/Tavrel/DiagConsole.h"

void EchoTest() {}

void EchoServer() {}

void SpeedTest() {}

void ModbusMonitor() {}
