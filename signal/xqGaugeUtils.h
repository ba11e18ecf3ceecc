#pragma once
// What the gauges share: pixel positions computed from values and sizes, rounded or truncated and
// limited so that an odd size, angle or value never gives an undefined conversion; and the first
// step of their setters.
#include <algorithm>
#include <functional>
#include <initializer_list>

#include "platform/core/sysutils.h"

class TReader;

inline constexpr int XqPixelLimit = 1000000;

inline int XqRoundPx(double Value) { return RoundClamp(Value, -XqPixelLimit, XqPixelLimit, 0); }
inline int XqTruncPx(double Value) { return TruncClamp(Value, -XqPixelLimit, XqPixelLimit, 0); }

// Stores a differing value; false when the value is the stored one.
template <class T>
bool XqStore(T& Field, const T& Value) {
    if (Field == Value) {
        return false;
    }
    Field = Value;
    return true;
}

// Value limited to Lo..Hi; Lo when the ends are inverted (a range restored unchecked).
inline double XqLimit(double Value, double Lo, double Hi) { return std::max(Lo, std::min(Hi, Value)); }

// Value ranges of the gauges (numbered from 1, at most 16, Number of them in use): whether range
// Current can be addressed, and the limits of the ranges in use clamped into Min..Max with the last
// one ending at Max.
inline constexpr int XqMaxRanges = 16;
inline bool XqRangeInUse(int Current, int Number) {
    return Current >= 1 && Current <= XqMaxRanges && Current <= Number;
}
template <class TRanges>
void XqCheckLimits(TRanges& Ranges, int Number, double Min, double Max) {
    for (int i = 0; i < Number; ++i) {
        Ranges[static_cast<size_t>(i)].Limit = XqLimit(Ranges[static_cast<size_t>(i)].Limit, Min, Max);
    }
    Ranges[static_cast<size_t>(Number - 1)].Limit = Max;
}

// Stream properties of the gauges: floats read up to the end of the current list into Fields in
// order, further ones read and dropped.
void XqReadFloats(TReader& Reader, std::initializer_list<double*> Fields);
// A nested list of range entries, each read by ReadEntry(index from 0); answers how many there were.
int XqReadRangeEntries(TReader& Reader, const std::function<void(int Index)>& ReadEntry);
