// Playing a recording back (--play): the controller's side of a session
// that Tavrel -R recorded is sent again with the recorded gaps (or faster,
// or as fast as the line takes it), and what Tavrel sends is compared with
// what it sent then; each place where it differs is reported, and the
// playback goes on.
//
// What crossed the line while a key was handled (typed keys, requests, the
// comm-port tools' packets; the recording marks it "key") is not part of
// the playback: nobody types now, and the bytes a tool read never reached
// the receive loop.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PlaybackPacket {
    uint64_t time;  // microseconds since the recording's first packet
    std::string bytes;
};

struct PlaybackPlan {
    std::vector<PlaybackPacket> send;    // the controller's side
    std::vector<PlaybackPacket> expect;  // Tavrel's side, as recorded
    std::vector<PlaybackPacket> events;  // the recorded events (bytes: the text)
    uint32_t skippedReceived;            // packets a tool read: not sent
    uint32_t skippedSent;                // packets sent for a key: not expected
    std::string error;                   // why the recording could not be used
};

// False for a recording that is damaged (error says where); what comes
// before the damage is still in the plan.
bool PlaybackLoad(const uint8_t *data, size_t size, PlaybackPlan *plan);

// Tavrel's bytes against the recorded ones. After a difference the rest of
// that piece is taken as the differing answer and the comparison goes on
// with the next recorded packet.
struct PlaybackCompare {
    const PlaybackPlan *plan;
    size_t packet;  // the recorded packet being compared
    size_t offset;  // within it
    uint32_t differences;
};
constexpr uint32_t PlaybackReportLimit = 50;

void PlaybackCompareStart(PlaybackCompare *compare, const PlaybackPlan *plan);
// One piece of what Tavrel sent, as it came; a line for each difference.
void PlaybackCompareBytes(PlaybackCompare *compare, const uint8_t *bytes, size_t count,
                          std::vector<std::string> *reports);
// At the end: what Tavrel did not send.
void PlaybackCompareEnd(PlaybackCompare *compare, std::vector<std::string> *reports);

// Runs the playback on the open line: waits for Tavrel, plays, reports,
// then keeps comparing until the simulator is stopped. speed: 1 the
// recorded gaps, 2 twice as fast, 0 as fast as the line takes it. The
// exit status of the simulator.
int PlaybackRun(const char *path, double speed);
