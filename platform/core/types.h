#pragma once
// Basic value types shared by every module: points, rectangles, sizes, date-times and notify events.
#include <cstdint>
#include <functional>

class TObject;

// Days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;

// An event handler; "called only when assigned" means: test it before calling.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// Coordinates limited to the int range instead of overflowing: geometry read from a file may lie
// anywhere near the limits.
constexpr int ClampToInt(int64_t value) {
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int>(value);
}
constexpr int AddCoord(int a, int b) { return ClampToInt(int64_t{a} + b); }
constexpr int SubCoord(int a, int b) { return ClampToInt(int64_t{a} - b); }

struct TPoint {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};

// Right and bottom are exclusive, as everywhere on the canvas.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return SubCoord(Right, Left); }
    int Height() const { return SubCoord(Bottom, Top); }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool Contains(const TPoint& p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

inline TPoint Point(int x, int y) { return TPoint{x, y}; }
inline TPoint OffsetPoint(const TPoint& p, const TPoint& by) { return TPoint{AddCoord(p.X, by.X), AddCoord(p.Y, by.Y)}; }
inline TRect Rect(int left, int top, int right, int bottom) { return TRect{left, top, right, bottom}; }
inline TRect Bounds(int left, int top, int width, int height) {
    return TRect{left, top, AddCoord(left, width), AddCoord(top, height)};
}
