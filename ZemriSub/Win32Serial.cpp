// Serial port operations: the open sequence, the read and write loops with
// their time limit, purging, and the queries, over the primitives of
// platform/Serial.h (one per system call).
#include "ZemriSub/Win32.h"
#include "ZemriSub/Win32SerialNet.h"
#include "platform/Platform.h"
#include "platform/PortList.h"
#include "platform/Process.h"
#include "platform/Serial.h"

// Discards both queues and reports the line errors noted since the last call.
void PurgeCommPort(CommPortHandle port)
{
    if (IsNetCommPort(port)) {
        NetCommPurge(port);
        ReportCommErrors(NetCommErrors(port));
        return;
    }
    uint32_t mask = 0;
    if (!PlatCommPurge(port) || !PlatCommClearErrors(port, &mask)) {
        ReportSystemError();
        return;
    }
    ReportCommErrors(mask);
}

CommPortHandle OpenCommPort(uint16_t port, uint32_t baudRate, uint8_t stopBits, uint8_t parityEnabled,
                            uint8_t evenParity, uint8_t ctsFlow, int16_t readTimeout)
{
    if (NetCommBound(port)) return NetCommOpen(port, baudRate, stopBits, parityEnabled, evenParity, readTimeout);
    // Absent, held by another program or refusing the line's settings: the
    // caller learns it from -1 and the system's error of the call that failed.
    CommPortHandle handle = PlatCommOpen(port);
    if (handle == InvalidCommPort) return InvalidCommPort;
    if (!PlatCommSetLine(handle, baudRate, stopBits, parityEnabled, evenParity, ctsFlow) ||
        !PlatCommSetReadTimeout(handle, readTimeout) ||
        !PlatCommSetQueues(handle, CommQueueSize, CommQueueSize)) {
        int code = PlatLastError();
        ReportSystemError();
        PlatCommClose(handle);
        PlatSetLastError(code);
        return InvalidCommPort;
    }
    PurgeCommPort(handle);
    return handle;
}

int CloseCommPort(CommPortHandle port)
{
    PurgeCommPort(port);
    if (IsNetCommPort(port)) return NetCommClose(port) ? 1 : 0;
    return PlatCommClose(port) ? 1 : 0;
}

// A transfer that failed: the system's error, then the line errors that
// came with it.
static void ReportFailedTransfer(CommPortHandle port)
{
    ReportSystemError();
    uint32_t mask = 0;
    if (!PlatCommClearErrors(port, &mask)) ReportSystemError();
    ReportCommErrors(mask);
}

typedef bool (*CommTransferProc)(intptr_t handle, void *buffer, int32_t count, int32_t *done);

static bool WriteTransfer(intptr_t handle, void *buffer, int32_t count, int32_t *done)
{
    return PlatCommWrite(handle, buffer, count, done);
}

// The loop shared by reads and writes. Its time limit is the port's read
// total time-out for both: 0 means one transfer only; otherwise transfers
// repeat until the count is done, one moves nothing, or the limit has passed
// since the start.
static int32_t TransferCommPort(CommPortHandle port, uint8_t *buffer, int32_t count, CommTransferProc transfer)
{
    uint32_t start = PlatTickCount();
    int32_t total = 0;
    uint32_t limit = 0;
    if (!PlatCommGetReadLimit(port, &limit)) {
        ReportSystemError();
        return -1;
    }
    while (count > 0) {
        if (limit != 0 && PlatTickCount() - start >= limit) break;
        int32_t done = 0;
        if (!transfer(port, buffer, count, &done)) {
            ReportFailedTransfer(port);
            return -1;
        }
        if (done < 0) done = 0;
        if (done > count) done = count;
        total += done;
        buffer += done;
        count -= done;
        if (done == 0 || limit == 0) break;
    }
    return total;
}

int32_t ReadCommPort(CommPortHandle port, void *buffer, int32_t count)
{
    int32_t total = IsNetCommPort(port) ? NetCommRead(port, buffer, count)
                                        : TransferCommPort(port, static_cast<uint8_t *>(buffer), count, PlatCommRead);
    if (total > 0) TraceBytes("[ReadCommPort", buffer, total, "]");
    return total;
}

int32_t ReadCommPortWait(CommPortHandle port, void *buffer, int32_t count, uint32_t waitMs)
{
    int32_t done = 0;
    if (IsNetCommPort(port)) {
        done = NetCommReadWait(port, buffer, count, waitMs);
        if (done > 0) TraceBytes("[ReadCommPort", buffer, done, "]");
        return done;
    }
    if (!PlatCommReadWait(port, buffer, count, waitMs, &done)) {
        ReportFailedTransfer(port);
        return -1;
    }
    if (done < 0) done = 0;
    if (done > count) done = count;
    if (done > 0) TraceBytes("[ReadCommPort", buffer, done, "]");
    return done;
}

int32_t WriteCommPort(CommPortHandle port, const void *buffer, int32_t count)
{
    // The transfer only reads the buffer; the loop is shared with reads.
    uint8_t *bytes = static_cast<uint8_t *>(const_cast<void *>(buffer));
    int32_t total = IsNetCommPort(port) ? NetCommWrite(port, buffer, count)
                                        : TransferCommPort(port, bytes, count, WriteTransfer);
    if (total >= 0) TraceBytes("<WriteCommPort", buffer, total, ">");
    return total;
}

void ClearCommPort(CommPortHandle port) { PurgeCommPort(port); }

void ConfigureCommPort(CommPortHandle port, uint32_t baudRate, uint8_t stopBits, uint8_t parityEnabled,
                       uint8_t evenParity, uint8_t ctsFlow)
{
    PurgeCommPort(port);
    if (IsNetCommPort(port)) NetCommConfigure(port, baudRate, stopBits, parityEnabled, evenParity);
    else if (!PlatCommSetLine(port, baudRate, stopBits, parityEnabled, evenParity, ctsFlow)) ReportSystemError();
}

// A network port: the break is what the server last reported.
static uint8_t CheckNetCommBreak(CommPortHandle port)
{
    uint8_t byte = 0;
    NetCommRead(port, &byte, 1);
    uint32_t mask = NetCommErrors(port);
    ReportCommErrors(mask & ~static_cast<uint32_t>(PlatCommErrorBreak));
    PurgeCommPort(port);
    return (mask & PlatCommErrorBreak) ? 1 : 0;
}

uint8_t CheckCommBreak(CommPortHandle port)
{
    if (IsNetCommPort(port)) return CheckNetCommBreak(port);
    uint8_t byte = 0;
    int32_t done = 0;
    if (!PlatCommRead(port, &byte, 1, &done)) ReportSystemError();
    uint32_t mask = 0;
    if (!PlatCommClearErrors(port, &mask)) ReportSystemError();
    // A break alone is the answer, not an error to report.
    ReportCommErrors(mask & ~static_cast<uint32_t>(PlatCommErrorBreak));
    // Drain what follows the break, but never more than the driver's queue
    // holds: a peer that keeps sending must not keep us here.
    for (uint32_t drained = 0; drained < CommQueueSize; drained++) {
        if (!PlatCommRead(port, &byte, 1, &done) || done == 0) break;
    }
    PurgeCommPort(port);
    return (mask & PlatCommErrorBreak) ? 1 : 0;
}

uint8_t SetCommModemLine(CommPortHandle port, uint8_t line, uint8_t on)
{
    return PlatCommSetModemLine(port, line, on != 0) ? 1 : 0;
}

uint8_t SendCommBreak(CommPortHandle port, uint32_t ms) { return PlatCommSendBreak(port, ms) ? 1 : 0; }

uint8_t IsCtsOn(CommPortHandle port)
{
    if (IsNetCommPort(port)) return NetCommCtsOn(port) ? 1 : 0;
    bool on = false;
    if (!PlatCommCtsOn(port, &on)) {
        ReportSystemError();
        return 0;
    }
    return on ? 1 : 0;
}

bool CommPortOpenProblem(uint16_t port, uint32_t baudRate, int code, char *line, size_t size)
{
    if (NetCommBound(port)) return NetCommOpenProblem(port, false, line, size);
    return PlatPortOpenProblem(port, baudRate, code, line, size);
}

bool CommPortWaitProblem(uint16_t port, char *line, size_t size)
{
    return NetCommBound(port) && NetCommOpenProblem(port, true, line, size);
}
