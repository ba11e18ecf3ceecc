#include "signal/xqGaugeUtils.h"

#include "platform/core/sysutils.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/region.h"
#include "platform/stream/filer.h"

std::string XqFixedLabelFormat(int Decimals) { return FixedDecimalsPicture(std::min(Decimals, CXqMaxLabelDecimals)); }

std::string XqCircularLabelFormat(double Min, double Max, int Decimals) {
    if (Min <= -10000 || Max >= 10000 || ((Max < 0.0001 || Min > -0.0001) && Max - Min < 0.0001)) {
        return "#.##E-00";
    }
    return XqFixedLabelFormat(Decimals);
}

TPoint XqPolarPoint(double Rho, double Degrees, double CenterX, double CenterY, bool Rounded) {
    const double a = Degrees * M_PI / 180;
    const double x = Rho * std::sin(a) + CenterX;
    const double y = CenterY - Rho * std::cos(a);
    return Rounded ? TPoint{XqRoundPx(x), XqRoundPx(y)} : TPoint{XqTruncPx(x), XqTruncPx(y)};
}

std::vector<TRect> XqRepaintAreas(const TRect& Old, const TRect& New, int By) {
    if (!IntersectRect(Old, New).IsEmpty()) {
        return {XqGrow(XqUnion(Old, New), By)};
    }
    return {XqGrow(New, By), XqGrow(Old, By)};
}

void XqPaintClipped(TCanvas* Canvas, const TRect& Area, const std::function<void()>& Paint) {
    struct TRestore {
        TCanvas* Canvas;
        ~TRestore() { Canvas->RestoreDC(); }
    } restore{Canvas};
    Canvas->SaveDC();
    Canvas->IntersectClipRect(Area);
    Paint();
}

void XqReadFloats(TReader& Reader, std::initializer_list<double*> Fields) {
    auto field = Fields.begin();
    while (!Reader.EndOfList()) {
        const double value = Reader.ReadFloat();
        if (field != Fields.end()) {
            **field++ = value;
        }
    }
}

int XqReadRangeEntries(TReader& Reader, const std::function<void(int Index)>& ReadEntry) {
    Reader.ReadListBegin();
    int count = 0;
    while (!Reader.EndOfList()) {
        ReadEntry(count++);
    }
    Reader.ReadListEnd();
    return count;
}

bool TXqColorRanges::SetNumber(int Value) { return Value >= 1 && Value <= XqMaxRanges && XqStore(Number, Value); }

bool TXqColorRanges::SetCurrent(int Value) { return Value >= 1 && Value <= XqMaxRanges && XqStore(Current, Value); }

void TXqColorRanges::Read(TReader& Reader) {
    const int count = XqReadRangeEntries(Reader, [this, &Reader](int Index) {
        const TColor color = static_cast<TColor>(Reader.ReadInteger());
        const double limit = Reader.ReadFloat();
        if (Index < XqMaxRanges) {
            Items[static_cast<size_t>(Index)] = TXqColorRange{color, limit};
        }
    });
    Number = std::clamp(count, 1, XqMaxRanges);
}

void TXqColorRanges::Write(TWriter& Writer) const {
    Writer.WriteListBegin();
    for (int i = 0; i < Number; ++i) {
        Writer.WriteInteger(static_cast<int>(Items[static_cast<size_t>(i)].Color));
        Writer.WriteFloat(Items[static_cast<size_t>(i)].Limit);
    }
    Writer.WriteListEnd();
}
