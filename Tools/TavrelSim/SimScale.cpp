// The simulated weighing and its reading line.
#include "SimLink.h"
#include "SimScale.h"

#include <cstdio>
#include <cstdlib>

#include "SimTrace.h"

// The one weighing that every function here reads and changes; ScaleInit resets it whole and sets
// the seed the noise runs from.
ScaleRecord Scale;

static int32_t Noise(int32_t amplitude)
{
    // A small linear congruential generator: the same run every time.
    Scale.seed = Scale.seed * 1103515245u + 12345u;
    // The seed moves on before this test, so a call with no amplitude still uses up one step of
    // the sequence.
    if (amplitude <= 0) return 0;
    // The upper bits reduced to 0 to 2 × amplitude, then shifted down: amplitude 2 gives modulus 5
    // and results from -2 to 2.
    return static_cast<int32_t>((Scale.seed >> 16) % static_cast<uint32_t>(2 * amplitude + 1)) - amplitude;
}

static int32_t NextTarget()
{
    // Targets cycle with the count of completed fillings, each varied by up to 150 g either way.
    static const int32_t targets[] = {25000, 40000, 12500, 33300};
    return targets[Scale.fills % 4] + Noise(150);
}

void ScaleInit(uint32_t seed)
{
    // Clears every field first, zero, fills, readings and checking included.
    Scale = ScaleRecord{};
    Scale.seed = seed;
    Scale.capacity = 60000;
    // With the container as tare, net starts at 10400 g, equal to the target, in the Full phase,
    // so the first readings hold and then discharge.
    Scale.tare = ContainerGrams;
    Scale.raw = ContainerGrams + 10400;  // part filled at power-on
    Scale.target = 10400;
    Scale.phase = ScaleFull;
    Scale.stable = true;
    // Taken now so that the first ScaleStep compares against this reading rather than against 0.
    Scale.lastGross = ScaleGross();
}

int32_t ScaleGross() { return Scale.raw - Scale.zero; }
int32_t ScaleNet() { return ScaleGross() - Scale.tare; }

void ScaleCheckMode()
{
    Scale.checking = true;
    Scale.phase = ScaleEmpty;
    Scale.phaseSteps = 0;
    // While checking, ScaleStep leaves raw alone, so the platform stays at this until the check
    // weighing ends.
    Scale.raw = 0;  // the container taken off the platform
    Scale.stable = true;
    Scale.lastGross = ScaleGross();
    TraceEvent("CHECK MODE");
}

int32_t ScaleTestWeight() { return CheckWeightGrams + Scale.checkError; }

void ScaleStep()
{
    // Grams of product: the cell's reading minus the container; checkError never enters the
    // process.
    int32_t product = Scale.raw - ContainerGrams;
    if (Scale.checking) {
        ++Scale.readings;
        return;
    }
    switch (Scale.phase) {
    case ScaleEmpty:
        product = Noise(2);
        // Four readings of a few grams of noise before the next filling starts.
        if (++Scale.phaseSteps >= 4) {
            Scale.phase = ScaleFilling;
            Scale.phaseSteps = 0;
            Scale.target = NextTarget();
            TraceEvent("FILL START");
        }
        break;
    case ScaleFilling:
        // Closes about a third of the remaining distance per reading: from 0 toward 25000 it gives
        // about 8333, then 13888, and so on, until within 60 g.
        product += (Scale.target - product) / 3 + Noise(40);
        if (abs(Scale.target - product) < 60) {
            product = Scale.target;
            Scale.phase = ScaleFull;
            Scale.phaseSteps = 0;
            TraceEvent("FILL COMPLETE");
        }
        break;
    case ScaleFull:
        product = Scale.target + Noise(3);
        // fills counts up here, so the next filling's NextTarget takes the next of the four
        // targets.
        if (++Scale.phaseSteps >= 6) {
            Scale.phase = ScaleEmptying;
            Scale.phaseSteps = 0;
            ++Scale.fills;
            TraceEvent("DISCHARGE");
        }
        break;
    case ScaleEmptying:
        // Halves the product and takes about 200 g more each reading: 25000 becomes about 12300,
        // then about 5950, until below 60 g.
        product -= product / 2 + 200 + Noise(30);
        if (product < 60) {
            product = 0;
            Scale.phase = ScaleEmpty;
            Scale.phaseSteps = 0;
        }
        break;
    }
    Scale.raw = ContainerGrams + product;
    int32_t gross = ScaleGross();
    // Stable only when gross moved 10 g or less since the previous reading, so filling and
    // emptying steps read as motion.
    Scale.stable = abs(gross - Scale.lastGross) <= 10;
    Scale.lastGross = gross;
    ++Scale.readings;
}

bool ScaleZero()
{
    // capacity / 50 is 1200 g with the capacity ScaleInit sets.
    if (!Scale.stable || abs(ScaleGross()) > Scale.capacity / 50) return false;
    // Gross then reads 0; the tare is left as it was.
    Scale.zero = Scale.raw;
    // Reset so that the next reading does not count the jump to 0 as motion.
    Scale.lastGross = ScaleGross();
    TraceEvent("ZERO");
    return true;
}

bool ScaleTare()
{
    if (!Scale.stable) return false;
    // Net reads 0 right after.
    Scale.tare = ScaleGross();
    TraceEvent("TARE");
    return true;
}

std::string FormatKg(int32_t grams)
{
    char text[24];
    // Widened before negating so the lowest int32 value cannot overflow; the sign is printed on
    // its own so that -1500 gives -1.500.
    int64_t value = grams;
    const char *sign = value < 0 ? "-" : "";
    if (value < 0) value = -value;
    snprintf(text, sizeof text, "%s%lld.%03lld", sign, static_cast<long long>(value / 1000),
             static_cast<long long>(value % 1000));
    return text;
}

static std::string Field(int32_t grams)
{
    char text[32];
    // Right-aligned in eight characters before the unit: 12345 gives "  12.345 kg".
    snprintf(text, sizeof text, "%8s kg", FormatKg(grams).c_str());
    return text;
}

std::string ReadingLine()
{
    std::string line = "\r\x1b[K";
    // Each coloured field is followed by PlainColours so that its colour does not spill into the
    // next.
    line += std::string("\x1b[1;37;44m W-200 ") + PlainColours + " ";
    line += "\x1b[1;32mG" + Field(ScaleGross()) + PlainColours + "  ";
    line += "\x1b[33mT" + Field(Scale.tare) + PlainColours + "  ";
    line += "\x1b[1;36mN" + Field(ScaleNet()) + PlainColours + "  ";
    line += Scale.stable ? "\x1b[1;32m[STABLE]" : "\x1b[1;31m[MOTION]";
    line += PlainColours;
    return line;
}

std::string ReadingPlain()
{
    // Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict) about a
    // copy it makes up for "text" + std::string.
    std::string line = "G";
    line += Field(ScaleGross());
    line += "  T";
    line += Field(Scale.tare);
    line += "  N";
    line += Field(ScaleNet());
    // ST while stable, US in motion.
    line += Scale.stable ? "  ST" : "  US";
    return line;
}
