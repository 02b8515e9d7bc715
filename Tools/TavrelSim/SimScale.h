// The simulated weighing: a container filled, settled and emptied over and
// over, read once per reading interval, and the live reading line in colour.
#pragma once
#include <cstdint>
#include <string>

enum ScalePhase : uint8_t { ScaleEmpty, ScaleFilling, ScaleFull, ScaleEmptying };

struct ScaleRecord {
    int32_t raw;        // g on the load cell, container included
    int32_t zero;       // g taken off by the last zeroing
    int32_t tare;       // g
    int32_t target;     // g of product the current filling heads for
    int32_t capacity;   // g
    int32_t lastGross;  // g at the previous reading
    ScalePhase phase;
    uint8_t phaseSteps;
    bool stable;
    uint32_t seed;
    uint32_t fills;     // fillings completed
    uint32_t readings;
    bool checking;      // check weighing: no filling, the platform empty and settled
    int32_t checkError; // g the test weight reads off
};

extern ScaleRecord Scale;

// The container on the platform weighs this much; it is the preset tare.
constexpr int32_t ContainerGrams = 2150;

void ScaleInit(uint32_t seed);
// One reading interval of the process.
void ScaleStep();
int32_t ScaleGross();
int32_t ScaleNet();
// Zeroing is refused outside 2 % of capacity or in motion: false then.
bool ScaleZero();
// Tare: the gross weight now becomes the tare (refused in motion).
bool ScaleTare();
// Check weighing: filling stops and the platform is emptied and settles,
// so that zero is taken; the test weight then reads CheckWeightGrams plus
// checkError.
constexpr int32_t CheckWeightGrams = 10000;
void ScaleCheckMode();
int32_t ScaleTestWeight();
// Grams as kilograms with three decimals: 12345 gives 12.345, -5 gives -0.005.
std::string FormatKg(int32_t grams);
// The live reading: carriage return, erase to end of line and the coloured
// fields (gross, tare, net, stable or motion). No line end.
std::string ReadingLine();
// A plain reading for save files and trace texts: no colour, no line end.
std::string ReadingPlain();
