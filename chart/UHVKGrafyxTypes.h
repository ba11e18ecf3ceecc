#pragma once
// Types shared by every unit of the chart engine: scales, styles, the pull callback between curves and
// data objects, the element type codes of chart samples and the printing switches.
#include <cstdint>
#include <functional>

#include "platform/stream/typinfo.h"

class TObject;

enum THVKGridScale { hvkgsLinLin, hvkgsLinLog, hvkgsLogLin, hvkgsLogLog, hvkgsLindB, hvkgsLogdB };
enum THVKLegendStyle { hvklsHorizontal, hvklsVertical };
enum THVKGridVisibility { hvkgvNone, hvkgvHorizontal, hvkgvVertical, hvkgvBoth };
enum THVKLegendAlignment { hvklalHide, hvklalTop, hvklalBottom, hvklalLeft, hvklalRight };
enum THVKXAxisAlignment { xalTop, xalBottom };
enum THVKAxisScale { axsLin, axsLog, axsDateTime, axsdB };
enum THVKYAxisAlignment { yalLeft, yalRight };
enum THVKAxisStyle { ass3D, assLineOpen, assLineClosed };
enum THVKDrawStyle { hvkdsLine, hvkdsSymbol, hvkdsBitmap };
enum THVKConnectMarkerLineType { hvkMarkerLine, hvkMarkerSpline, hvkMarkerBSpline, hvkMarkerSplineAuto };
enum THVKMarkerType { hvkCross, hvkStar };

// The axes and the chart control stream these by name.
QV_ENUM_IDENTS(THVKLegendStyle, hvklsHorizontal, hvklsVertical)
QV_ENUM_IDENTS(THVKLegendAlignment, hvklalHide, hvklalTop, hvklalBottom, hvklalLeft, hvklalRight)
QV_ENUM_IDENTS(THVKXAxisAlignment, xalTop, xalBottom)
QV_ENUM_IDENTS(THVKAxisScale, axsLin, axsLog, axsDateTime, axsdB)
QV_ENUM_IDENTS(THVKYAxisAlignment, yalLeft, yalRight)
QV_ENUM_IDENTS(THVKAxisStyle, ass3D, assLineOpen, assLineClosed)

// The pull protocol: the caller asks for samples needindexfrom .. needindexto; the data object answers
// a window gotindexfrom .. gotindexto at dataptr of element type mydatatype, and havemoredata when it
// cut the window short.
using THVKOnNeedData =
    std::function<void(TObject* Sender, uint32_t needindexfrom, uint32_t needindexto, const void*& dataptr,
                       uint32_t& gotindexfrom, uint32_t& gotindexto, int& mydatatype, bool& havemoredata)>;

// Element type codes of chart samples (also the type field of an RVX chunk header).
constexpr int hvkSmallInt = 2;
constexpr int hvkInteger = 3;
constexpr int hvkSingle = 4;
constexpr int hvkDouble = 5;
constexpr int hvkDateTime = 7;
constexpr int hvkWord = 14;
constexpr int hvkCardinal = 15;
constexpr int hvkShortInt = 16;
constexpr int hvkByte = 17;

// Labels an axis draws at most, whatever its range and step ask for.
constexpr int CMaxAxisLabels = 1000;

// Bytes per sample of an element type code; 0 for a code without a size.
int HVKElementSize(int code);

// Calls f.template operator()<T>() with the C++ element type of a drawable code (2, 3, 4, 5, 14, 15,
// 16, 17) and returns true; returns false for any other code.
template <class F>
bool HVKWithElementType(int code, F&& f) {
    switch (code) {
    case hvkSmallInt: f.template operator()<int16_t>(); return true;
    case hvkInteger: f.template operator()<int32_t>(); return true;
    case hvkSingle: f.template operator()<float>(); return true;
    case hvkDouble: f.template operator()<double>(); return true;
    case hvkWord: f.template operator()<uint16_t>(); return true;
    case hvkCardinal: f.template operator()<uint32_t>(); return true;
    case hvkShortInt: f.template operator()<int8_t>(); return true;
    case hvkByte: f.template operator()<uint8_t>(); return true;
    default: return false;
    }
}

// The sample at p read by its drawable element type code, widened to double; 0 for any other code.
double HVKElementValue(const void* p, int code);

// Set by the chart control for the duration of a printout; every drawing routine reads them.
extern bool ForceBlackAndWhite;
extern bool IsPrinting;
