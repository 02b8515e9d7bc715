// tavrelview's modbus mode: the received bytes of a recording cut into
// frames as the monitor cuts them (the recorded reads with their times),
// each frame shown with its analysis, the table per slave at the end; and
// the frames written as a capture that Wireshark decodes as Modbus RTU.
#pragma once
#include <cstdint>
#include <string>

#include "libGeneric/Capture.h"
#include "libGeneric/Modbus.h"

struct ViewModbusState {
    ModbusFramer Framer;
    ModbusAnalyser Analyser;
    bool Started;
    uint64_t Base;           // the first packet's time; frame times count from it
    uint64_t LastReceived;   // time of the last received packet
    std::string *Out;        // where the lines go while a packet is handled
    std::string *Export;     // the capture being written, or null
};

// The speed of the line (for its character time) and the no-reply limit.
void ViewModbusStart(ViewModbusState *state, uint32_t baud, uint32_t noReplyMs, std::string *exportTo);
// The lines for one packet go to out (each ends with "\n").
void ViewModbusRecord(ViewModbusState *state, const CaptureRecord *record, std::string *out);
// Following a recording that grows: no packet came until `now`
// (microseconds since 1970), which may end the frame waiting or a request's
// wait for its answer.
void ViewModbusIdle(ViewModbusState *state, uint64_t now, std::string *out);
// The frame still waiting and the table.
void ViewModbusFinish(ViewModbusState *state, std::string *out);

// A capture of one interface with link type 252 (exported PDU): each packet
// names Wireshark's "mbrtu" dissector and holds one frame.
constexpr uint16_t ExportedPduLinkType = 252;
void ModbusExportStart(std::string *file);
void ModbusExportFrame(std::string *file, uint64_t micros, const uint8_t *bytes, int32_t count);
