#pragma once
// What the gauges share: pixel positions computed from values and sizes, rounded or truncated and
// limited so that an odd size, angle or value never gives an undefined conversion; and the first
// step of their setters.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/core/sysutils.h"
#include "platform/core/types.h"
#include "platform/gfx/color.h"

class TCanvas;
class TReader;
class TWriter;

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

// Stores a differing width or offset limited to the pixel limit: values from a file may be anything,
// and the layout sums a few of them with the control's size.
inline bool XqStoreSize(int& Field, int Value) { return XqStore(Field, std::clamp(Value, -XqPixelLimit, XqPixelLimit)); }

// Value rounded to the nearest multiple of Step (halves to the even multiple); unchanged for a Step
// that is not above 0.
inline double XqSnap(double Value, double Step) { return Step > 0 ? std::nearbyint(Value / Step) * Step : Value; }

// The most entries a list of a scale layout (ticks, labels, points) takes; a layout that needs more
// goes without those elements.
inline constexpr int XqMaxListEntries = 1 << 20;
// Entries for the values from a first one on in Quotient steps, Trunc(Quotient) + 1; 0 when that is
// more than a list takes or Quotient is not a number.
inline int XqListEntries(double Quotient) {
    return Quotient >= 0 && Quotient < XqMaxListEntries ? TruncClamp(Quotient, 0, XqMaxListEntries, 0) + 1 : 0;
}

// Grows a list of a scale layout to Entries (taking Slots elements) when it holds fewer; with
// Entries 0 (more than a list takes) it is emptied and holds none.
template <class T>
void XqGrowList(std::vector<T>& List, int& Capacity, int Entries, size_t Slots) {
    if (Entries > 0 && Entries <= Capacity) {
        return;
    }
    List.clear();
    Capacity = 0;
    if (Entries > 0) {
        List.resize(Slots);
        Capacity = Entries;
    }
}

// The first tick of a circular scale: the multiple of Gap truncated from Min, one Gap on when that
// lies below Min.
inline double XqFirstTick(double Min, double Gap) {
    const double t0 = std::trunc(Min / Gap) * Gap;
    return t0 < Min ? t0 + Gap : t0;
}

// The label stride of a scale: the smallest k >= 1 for which k steps of Step pixels give Room pixels.
inline int XqStride(int Room, int Step) { return Step > 0 && Room > Step ? (Room + Step - 1) / Step : 1; }

// The most decimals a gauge label shows: the digits a double holds, beyond which a label only grows
// by digits that mean nothing. A larger setting is kept as set and shows this many.
constexpr int CXqMaxLabelDecimals = 15;
// The fixed number pattern of labels with Decimals decimals ("0" for none), at most
// CXqMaxLabelDecimals of them.
std::string XqFixedLabelFormat(int Decimals);
// The number pattern of the circular scales' labels: scientific for large ends and for a tiny range
// that does not span zero, else Decimals fixed decimals (XqFixedLabelFormat).
std::string XqCircularLabelFormat(double Min, double Max, int Decimals);

// The point at distance Rho and angle Degrees (clockwise from straight up) about (CenterX, CenterY),
// truncated toward zero or rounded.
TPoint XqPolarPoint(double Rho, double Degrees, double CenterX, double CenterY, bool Rounded = false);

// Rectangles of a partial repaint.
inline TRect XqGrow(const TRect& R, int By) { return TRect{R.Left - By, R.Top - By, R.Right + By, R.Bottom + By}; }
inline TRect XqUnion(const TRect& A, const TRect& B) {
    return TRect{std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
                 std::max(A.Bottom, B.Bottom)};
}
// Where an indicator that moved from Old to New is repainted: the union of both grown by By when they
// overlap, else the new one and then the old one, each grown by By.
std::vector<TRect> XqRepaintAreas(const TRect& Old, const TRect& New, int By);
// Runs Paint with Canvas's clip narrowed to Area (logical), then gives the canvas its clip back.
void XqPaintClipped(TCanvas* Canvas, const TRect& Area, const std::function<void()>& Paint);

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

// The value ranges of the slider and the bar graph: 16 records of a colour and an upper limit (range
// 1 at the ValueMin end), Number of them in use, and Current, the one the range properties address.
struct TXqColorRange {
    TColor Color = 0;
    double Limit = 0;
};
struct TXqColorRanges {
    std::array<TXqColorRange, XqMaxRanges> Items{};
    int Number = 1;
    int Current = 1;

    // The addressed range; nullptr when Current is not in use.
    TXqColorRange* Addressed() { return XqRangeInUse(Current, Number) ? &Items[size_t(Current - 1)] : nullptr; }
    const TXqColorRange* Addressed() const {
        return XqRangeInUse(Current, Number) ? &Items[size_t(Current - 1)] : nullptr;
    }
    // Take a value within 1..16; false when it is refused or unchanged.
    bool SetNumber(int Value);
    bool SetCurrent(int Value);
    void CheckLimits(double Min, double Max) { XqCheckLimits(Items, Number, Min, Max); }
    // The stream form, a list of colour and limit pairs. Reading stores them unchecked, drops those
    // beyond the 16th and makes Number the count read within 1..16.
    void Read(TReader& Reader);
    void Write(TWriter& Writer) const;
};
