// The Telnet and COM port option codec of a network serial port.
#include "ZemriSub/TelnetCodec.h"

#include <cstdio>
#include <cstring>

// Where the reading of the server's bytes stands between two bytes.
enum : uint8_t {
    // The phase persists in the state between calls, so a command split across two reads is
    // resumed where the first read left it.
    PhaseData,
    PhaseIac,     // IAC read
    PhaseOption,  // IAC and a verb read: the option follows
    PhaseSub,     // inside IAC SB ... IAC SE
    PhaseSubIac,  // IAC read inside a subnegotiation
};

// Options index bit arrays of 32-bit words: option >> 5 picks the word and option & 31 the bit, so
// option 33 is bit 1 of word 1.
static bool BitOn(const uint32_t *bits, uint8_t option) { return (bits[option >> 5] >> (option & 31)) & 1; }
static void SetBit(uint32_t *bits, uint8_t option, bool on)
{
    uint32_t mask = 1u << (option & 31);
    if (on) bits[option >> 5] |= mask;
    else bits[option >> 5] &= ~mask;
}

static int32_t PutCommand(uint8_t *out, uint8_t verb, uint8_t option)
{
    out[0] = TelnetIac;
    out[1] = verb;
    out[2] = option;
    return 3;
}

// The three commands written here take nine bytes of `out`. Marking them as asked means the
// server's agreement is taken as the answer and is not answered again (see HandleOption). `sentAt`
// starts the wait that TelnetTakeOverdue measures.
int32_t TelnetStart(TelnetState *state, uint8_t *out, uint32_t now)
{
    std::memset(state, 0, sizeof *state);
    state->phase = PhaseData;
    int32_t length = 0;
    length += PutCommand(out + length, TelnetWill, TelnetOptionBinary);
    length += PutCommand(out + length, TelnetDo, TelnetOptionBinary);
    length += PutCommand(out + length, TelnetWill, TelnetOptionComPort);
    SetBit(state->askedLocal, TelnetOptionBinary, true);
    SetBit(state->askedRemote, TelnetOptionBinary, true);
    SetBit(state->askedLocal, TelnetOptionComPort, true);
    state->sentAt = now;
    return length;
}

// One COM port command with its value (big-endian, `size` bytes), 0xFF doubled.
static int32_t PutComPortCommand(uint8_t *out, uint8_t code, uint32_t value, int size)
{
    int32_t length = 0;
    out[length++] = TelnetIac;
    out[length++] = TelnetSb;
    out[length++] = TelnetOptionComPort;
    out[length++] = code;
    // The value bytes go out highest first. Speed 9600 (0x2580) with size 4 gives 00 00 25 80, and
    // the command is 10 bytes long, up to 14 when value bytes are 0xFF.
    for (int i = size - 1; i >= 0; --i) {
        uint8_t byte = static_cast<uint8_t>(value >> (8 * i));
        out[length++] = byte;
        if (byte == TelnetIac) out[length++] = TelnetIac;
    }
    out[length++] = TelnetIac;
    out[length++] = TelnetSe;
    return length;
}

// The value each setting asks for, as the option writes it.
static uint32_t AskedValue(const TelnetState *state, int index)
{
    // The indexes match the order of `codes` in SendSettings, and Answered compares each answer
    // with the same value.
    switch (index) {
    case 0: return state->baudRate;
    case 1: return 8;
    case 2: return state->parity;
    case 3: return state->stopBits;
    case 4: return 1;   // no flow control
    case 5: return 8;   // DTR on
    default: return 11; // RTS on
    }
}

static int32_t SendSettings(TelnetState *state, uint8_t *out, uint32_t now)
{
    static const uint8_t codes[TelnetSettingCount] = {ComPortSetBaudRate, ComPortSetDataSize, ComPortSetParity,
                                                      ComPortSetStopSize, ComPortSetControl, ComPortSetControl,
                                                      ComPortSetControl};
    int32_t length = 0;
    for (int i = 0; i < TelnetSettingCount; ++i) {
        // Only pending settings are sent. With all seven pending and no 0xFF in the speed, this
        // writes 10 + 6 × 7 = 52 bytes.
        if (!(state->pending & (1u << i))) continue;
        length += PutComPortCommand(out + length, codes[i], AskedValue(state, i), i == 0 ? 4 : 1);
    }
    // Sent settings now wait for an answer; moving them out of `pending` keeps them from being
    // sent twice.
    state->sent |= state->pending;
    state->pending = 0;
    state->sentAt = now;
    return length;
}

int32_t TelnetSetLine(TelnetState *state, uint32_t baudRate, uint8_t stopBits, uint8_t parityEnabled,
                      uint8_t evenParity, uint8_t *out, uint32_t now)
{
    state->baudRate = baudRate;
    // Any stop-bit count other than 1 is asked for as 2. Parity becomes 1 (none), 3 (even) or 2
    // (odd), and TelnetSettingText reads those values.
    state->stopBits = stopBits == 1 ? 1 : 2;
    state->parity = !parityEnabled ? 1 : evenParity ? 3 : 2;
    state->pending = TelnetSettingAll;
    state->sent = 0;
    state->refused = 0;
    state->overdue = 0;
    // Until the server has agreed to the COM port option, the settings stay pending. HandleOption
    // sends them when the server's DO arrives.
    if (!BitOn(state->localOn, TelnetOptionComPort)) return 0;
    return SendSettings(state, out, now);
}

// The options the client agrees to: binary both ways, the COM port option
// on its own side, the server suppressing go-ahead.
static bool LocalAccepted(uint8_t option) { return option == TelnetOptionBinary || option == TelnetOptionComPort; }
static bool RemoteAccepted(uint8_t option)
{
    return option == TelnetOptionBinary || option == TelnetOptionSuppressGoAhead;
}

// One of the server's WILL, WONT, DO, DONT; answers only when the option's
// state changes, so that no request is answered twice.
static int32_t HandleOption(TelnetState *state, uint8_t verb, uint8_t option, uint8_t *out, uint32_t now)
{
    // Past the limit every option command is ignored. Pinning the counter at limit + 1 keeps it
    // from wrapping round to zero.
    if (++state->requests > TelnetRequestLimit) {
        state->requests = TelnetRequestLimit + 1;
        state->faults |= TelnetFaultEndless;
        return 0;
    }
    // WILL and WONT are about the server's side and are answered with DO/DONT. DO and DONT are
    // about the client's side and are answered with WILL/WONT.
    bool remote = verb == TelnetWill || verb == TelnetWont;
    bool wantsOn = verb == TelnetWill || verb == TelnetDo;
    uint32_t *on = remote ? state->remoteOn : state->localOn;
    uint32_t *asked = remote ? state->askedRemote : state->askedLocal;
    bool wasAsked = BitOn(asked, option);
    SetBit(asked, option, false);
    uint8_t yes = remote ? TelnetDo : TelnetWill;
    uint8_t no = remote ? TelnetDont : TelnetWont;
    int32_t length = 0;
    if (wantsOn) {
        // An option that is already on gets no answer, so a server repeating itself cannot start
        // an endless exchange.
        if (BitOn(on, option)) return 0;
        if (!(remote ? RemoteAccepted(option) : LocalAccepted(option))) return PutCommand(out, no, option);
        SetBit(on, option, true);
        // When the client asked first, the server's agreement completes the exchange, and replying
        // would ask again.
        if (!wasAsked) length += PutCommand(out, yes, option);
        // The settings follow the agreement in the same reply, so up to 3 + 56 bytes of reply
        // space can be used here.
        if (!remote && option == TelnetOptionComPort && state->pending)
            length += SendSettings(state, out + length, now);
        return length;
    }
    // A refusal of the COM port option counts as a fault even when the option was never on.
    if (!remote && option == TelnetOptionComPort) state->faults |= TelnetFaultComPortRefused;
    // Turning off an option that is already off needs no answer.
    if (!BitOn(on, option)) return 0;
    SetBit(on, option, false);
    return PutCommand(out, no, option);
}

// The server's answer to setting `index`: refused when it is not the value asked.
static void Answered(TelnetState *state, int index, uint32_t value)
{
    uint32_t bit = 1u << index;
    // An answer counts only for a setting that was sent and not yet answered; a late or repeated
    // answer is ignored.
    if (!(state->sent & bit)) return;
    state->sent &= ~bit;
    state->answeredValue[index] = value;
    // If 9600 was asked and the server answers 4800, bit 0 becomes refused.
    if (value != AskedValue(state, index)) state->refused |= bit;
}

// A whole subnegotiation of the COM port option from the server.
static void HandleSubnegotiation(TelnetState *state)
{
    // The server's codes are the client's codes plus ComPortServerOffset. Anything outside the
    // range from the speed to the purge is ignored.
    if (state->subLength < 2 || state->sub[0] != TelnetOptionComPort) return;
    uint8_t code = state->sub[1];
    const uint8_t *value = state->sub + 2;
    int32_t size = state->subLength - 2;
    if (code < ComPortServerOffset + ComPortSetBaudRate || code > ComPortServerOffset + ComPortPurgeData) return;
    // The speed answer needs four bytes and the flow suspend and resume notices need none; every
    // other code needs one.
    int32_t needed = code == ComPortServerOffset + ComPortSetBaudRate ? 4 : 1;
    if (code == ComPortServerOffset + ComPortFlowSuspend || code == ComPortServerOffset + ComPortFlowResume)
        needed = 0;
    if (size < needed) {
        state->faults |= TelnetFaultMalformed;
        return;
    }
    switch (code - ComPortServerOffset) {
    case ComPortSetBaudRate:
        Answered(state, 0, (uint32_t(value[0]) << 24) | (uint32_t(value[1]) << 16) | (uint32_t(value[2]) << 8) |
                               value[3]);
        break;
    case ComPortSetDataSize: Answered(state, 1, value[0]); break;
    case ComPortSetParity: Answered(state, 2, value[0]); break;
    case ComPortSetStopSize: Answered(state, 3, value[0]); break;
    case ComPortSetControl:
        // The answer names the group it belongs to: outbound flow control
        // 1..3, DTR 8..10, RTS 11..13.
        if (value[0] >= 1 && value[0] <= 3) Answered(state, 4, value[0]);
        else if (value[0] >= 8 && value[0] <= 10) Answered(state, 5, value[0]);
        else if (value[0] >= 11 && value[0] <= 13) Answered(state, 6, value[0]);
        break;
    case ComPortNotifyLineState:
        state->lineState = value[0];
        // The bits under mask 0x1E add up across notifications until TelnetTakeLineErrors takes
        // them, while `lineState` keeps only the latest byte.
        state->lineErrors |= value[0] & 0x1E;
        break;
    case ComPortNotifyModemState: state->modemState = value[0]; break;
    default: break;
    }
}

static void SubByte(TelnetState *state, uint8_t byte)
{
    // Bytes past the limit are dropped, and the fault is raised once per subnegotiation. The flag
    // then makes the SE skip the whole subnegotiation.
    if (state->subLength < TelnetSubnegotiationLimit) {
        state->sub[state->subLength++] = byte;
    } else if (!state->subTooLong) {
        state->subTooLong = true;
        state->faults |= TelnetFaultLongSubnegotiation;
    }
}

int32_t TelnetReceive(TelnetState *state, const uint8_t *in, int32_t count, uint8_t *data, uint8_t *reply,
                      int32_t *replyLength, uint32_t now)
{
    int32_t length = 0;
    int32_t replied = 0;
    // Each input byte gives at most one data byte, so `data` needs room for `count` bytes.
    for (int32_t i = 0; i < count; ++i) {
        uint8_t byte = in[i];
        switch (state->phase) {
        case PhaseData:
            if (byte == TelnetIac) state->phase = PhaseIac;
            else data[length++] = byte;
            break;
        case PhaseIac:
            state->phase = PhaseData;
            // A doubled IAC is a single data byte 0xFF.
            if (byte == TelnetIac) {
                data[length++] = byte;
            } else if (byte >= TelnetWill) {
                state->verb = byte;
                state->phase = PhaseOption;
            } else if (byte == TelnetSb) {
                state->subLength = 0;
                state->subTooLong = false;
                state->phase = PhaseSub;
            } else if (byte < TelnetSe) {
                state->faults |= TelnetFaultMalformed;
            }  // SE alone, NOP, DM, BRK, IP, AO, AYT, EC, EL, GA: nothing to do
            break;
        case PhaseOption:
            replied += HandleOption(state, state->verb, byte, reply + replied, now);
            state->phase = PhaseData;
            break;
        case PhaseSub:
            if (byte == TelnetIac) state->phase = PhaseSubIac;
            else SubByte(state, byte);
            break;
        case PhaseSubIac:
            if (byte == TelnetIac) {
                SubByte(state, byte);
                state->phase = PhaseSub;
            } else if (byte == TelnetSe) {
                if (!state->subTooLong) HandleSubnegotiation(state);
                state->phase = PhaseData;
            } else {
                // A command inside a subnegotiation: the subnegotiation is
                // dropped and the command read as one.
                state->faults |= TelnetFaultMalformed;
                state->phase = PhaseIac;
                // Stepping back makes the same byte be read again in PhaseIac. IAC SB … IAC WILL x
                // therefore still handles WILL x.
                --i;
            }
            break;
        }
    }
    *replyLength = replied;
    return length;
}

// This is true while a command or subnegotiation is still incomplete at the end of the bytes read
// so far.
bool TelnetInCommand(const TelnetState *state) { return state->phase != PhaseData; }

int32_t TelnetEscape(const uint8_t *in, int32_t count, uint8_t *out, int32_t room, int32_t *used)
{
    int32_t length = 0;
    int32_t i = 0;
    for (; i < count; ++i) {
        int32_t size = in[i] == TelnetIac ? 2 : 1;
        // The loop stops before a byte whose copy does not fit, so a doubled 0xFF is never split.
        // Bytes 41 FF 42 with room 3 give 41 FF FF, `used` 2 and a return of 3.
        if (length + size > room) break;
        out[length++] = in[i];
        if (size == 2) out[length++] = TelnetIac;
    }
    *used = i;
    return length;
}

uint32_t TelnetTakeOverdue(TelnetState *state, uint32_t now)
{
    // The unsigned difference stays right when `now` wraps around.
    if (now - state->sentAt < TelnetAnswerMs) return 0;
    // A WILL COM port that is still unanswered after the wait counts as refused.
    if (BitOn(state->askedLocal, TelnetOptionComPort)) {
        SetBit(state->askedLocal, TelnetOptionComPort, false);
        state->faults |= TelnetFaultComPortRefused;
    }
    // The unanswered settings move into `overdue` and are returned once; clearing `sent` means a
    // later call does not report them again.
    uint32_t late = state->sent;
    state->sent = 0;
    state->overdue |= late;
    return late;
}

uint32_t TelnetTakeRefused(TelnetState *state)
{
    // Each Take call returns its bits and clears them, so every event is reported once.
    uint32_t refused = state->refused;
    state->refused = 0;
    return refused;
}

uint32_t TelnetTakeFaults(TelnetState *state)
{
    uint32_t faults = state->faults;
    state->faults = 0;
    return faults;
}

uint8_t TelnetTakeLineErrors(TelnetState *state)
{
    uint8_t errors = state->lineErrors;
    state->lineErrors = 0;
    return errors;
}

void TelnetSettingText(const TelnetState *state, uint32_t setting, char *text, int32_t size)
{
    if (size <= 0) return;
    // A setting not named here gives empty text; snprintf cuts every text to `size` - 1
    // characters.
    const char *words = "";
    switch (setting) {
    case TelnetSettingSpeed:
        std::snprintf(text, static_cast<size_t>(size), "speed %u", static_cast<unsigned>(state->baudRate));
        return;
    case TelnetSettingDataBits: words = "8 data bits"; break;
    case TelnetSettingParity: words = state->parity == 1 ? "no parity" : state->parity == 3 ? "even parity"
                                                                                            : "odd parity"; break;
    case TelnetSettingStopBits: words = state->stopBits == 1 ? "1 stop bit" : "2 stop bits"; break;
    case TelnetSettingNoFlowControl: words = "no flow control"; break;
    case TelnetSettingDtrOn: words = "DTR on"; break;
    case TelnetSettingRtsOn: words = "RTS on"; break;
    default: break;
    }
    std::snprintf(text, static_cast<size_t>(size), "%s", words);
}
