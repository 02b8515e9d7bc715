// The reset of the application's session state.
#include "Tools/Tavrel/Session.h"

#include "Tools/Tavrel/LogFile.h"
#include "Tools/Tavrel/Port.h"
#include "Tools/Tavrel/Receive.h"
#include "Tools/Tavrel/SaveFiles.h"
#include "Tools/Tavrel/Settings.h"

void SessionReset()
{
    // Both buffer indices go to zero together, so the receive loop starts from an empty buffer.
    ReceivePos = ReceiveCount = 0;
    LineLength = 0;
    GraphLineCounter = 0;
    ReceiveSource = ReadCommPort;
    // Files are closed before their state is reset; the port handle is only forgotten here.
    CloseFilesQuietly();
    FilesReset();
    StringRelease(&LogFileName);
    PortHandle = InvalidCommPort;
    StringRelease(&LockFileName);
}
