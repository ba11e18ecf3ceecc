#pragma once
// The chart's legend and grid, and the routines every drawing unit of the chart shares: SaverLog10,
// the debug output, the logarithmic pixel mapping and the tick steps of the axes and the grid.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chart/UHVKGrafyxTypes.h"
#include "platform/core/object.h"
#include "platform/core/types.h"
#include "platform/gfx/graphics.h"

class TCanvas;

// log10 of X, with X at or below 1e-30 taken as 1e-30: never below -30 and never failing.
double SaverLog10(double X);

// Hands Text unchanged to the debugger output (no line end is added).
void GrafyxDebugOutputString(const std::string& Text);

// ---------------------------------------------------------------------------------------------
// Shared by the axes, the grid and the curves

// Rows and columns of logarithmic mappings lie within +-30000.
constexpr int HVKLogPixelLimit = 30000;

// Trunc(ln Value x Scale + Offset), Value at or below 1e-30 taken as 1e-30, limited to +-30000;
// FailValue where the arithmetic fails (NaN, an infinite or unconvertible result).
int HVKLogPixel(double Value, double Scale, double Offset, int FailValue);

// The logarithmic mapping pixel = ln(value) x Scale + Offset that puts Min on Origin and Max
// Pixels further on. False, with Scale and Offset kept, when Min or Max is not positive or their
// logarithms are equal.
bool HVKLogMapping(double Min, double Max, double Pixels, double Origin, double& Scale, double& Offset);

// The x part of a grid scale is logarithmic; the y part is linear.
bool HVKIsLogX(THVKGridScale Scale);
bool HVKIsLinY(THVKGridScale Scale);

// Left - Trunc(Min x Scale): the whole-pixel offset of a linear mapping, held in double so that it
// stays exact where it leaves the 32-bit range (a date-time axis at a day number, zoomed in).
double HVKLinearOffset(int Left, double Min, double Scale);

// Trunc(Value) as a pixel, limited to +-2,000,000; NaN gives the lower limit.
int HVKPixel(double Value);

// The 2-5-10 step strictly above the leading digit of Raw: 2, 5 or 10 x 10^Floor(log10 Raw).
// Raw must be positive and finite.
double HVKStepAbove(double Raw);

// Tick divisions of a leading digit N (rounded span / 10^e): Divisions and the decimal Shift
// (1 or 5: 10, 1; 2: 8, 2; 3: 6, 1; 4: 8, 1; 6 and more: N, 0; 0 counts as 1 with 1, 0).
void HVKDivideDecade(int& N, int& Divisions, int& Shift);

// The step of dB labels and lines over a span of dB: E = Floor(log10 Span), N its rounded leading
// digit, Shift from HVKDivideDecade, Step = 10^E x N / Divisions. False when the span is not
// positive and finite.
bool HVKdBStep(double Span, int& E, int& N, int& Shift, double& Step);

// "0" for fewer than one decimal, else "0." followed by Decimals zeros.
std::string HVKDecimalPicture(int Decimals);

// The SI prefix of a decade: "" for 0, "k" 3 ... "P" 15, "m" -3 ... "a" -18, "x" for any other.
std::string HVKEngUnitString(int Decade);

// The multiplier of a decade as engineering text: Round(10^(Decade - e3)) and the prefix of
// e3 = 3 x Floor(Decade / 3), so 10^4 gives "10k".
std::string HVKEngMultiplier(int Decade);

// The factor of labels with engineering units, 10^-Decade (1 without them), and their prefix.
double HVKEngFactor(bool UseEngineeringUnits, int Decade);
std::string HVKEngPrefix(bool UseEngineeringUnits, int Decade);

// An axis label: Value (already in its decade) written in Picture and followed by the decade's Prefix. A
// zero has no decade and no sign: it reads "0" (with the picture's decimals), never "0m" or "-0.0".
std::string HVKAxisLabel(const std::string& Picture, const std::string& Prefix, double Value);

// The pen of axis lines and ticks: solid, copy mode, one pixel wide.
void HVKSetAxisPen(TCanvas* Canvas, TColor Color);

// Visits the values of a logarithmic scale over more than one decade, from the largest down:
// decades Floor(log10 Max) down to Floor(log10 Min), mantissas 9 down to 1 (from the leading digit
// of Max in the top decade, down to that of Min in the bottom one); values below Min are left out.
// visit(decade, mantissa, value). Needs 0 < Min and a finite Max.
void HVKForLogDecades(double Min, double Max, const std::function<void(int, int, double)>& visit);

// Visits the values of a span of at most one decade, from the largest down: S = Max - Min,
// e = Floor(log10 S), n = Round(S / 10^e) (with a step of 10^(e-1) and n x 10 when n < 3); n + 1
// values from Trunc(Max / 10^e) x 10^e down by the step (the quotient taken as whole when it is
// whole but for its rounding); the first below Min ends the walk.
// visit(value). Nothing when Max - Min is not positive and finite.
void HVKForSpanValues(double Min, double Max, const std::function<void(double)>& visit);

// Visits the dB values from the step-aligned start at or below D2 down to D1 (inclusive):
// Trunc(D2 / 10^(E - Shift)) x 10^(E - Shift), then aligned to Step and lowered while above D2.
// visit(value) returns false to stop. A walk whose step no longer changes the value stops, and
// quotients that should be whole are taken as whole despite their rounding.
void HVKFordBValues(double D1, double D2, int E, int Shift, double Step, const std::function<bool(double)>& visit);

// Two-point lines gathered by a drawing and drawn at once with one poly-polyline; at most Limit.
class THVKLineBatch {
public:
    explicit THVKLineBatch(int Limit = -1) : FLimit(Limit) {}
    // False when the batch is full and the line was left out.
    bool Add(TPoint From, TPoint To);
    int Count() const { return static_cast<int>(FCounts.size()); }
    void Draw(TCanvas* Canvas) const;

private:
    int FLimit;
    std::vector<TPoint> FPoints;
    std::vector<int> FCounts;
};

// One-level zoom memory of an axis.
struct THVKZoomMemory {
    bool Zoomed = false;
    double UnzoomedMin = 0.0;
    double UnzoomedMax = 0.0;

    // Ignores Min = Max; the first call saves the range; refuses a span more than a million times
    // smaller than the saved one. True when Min and Max were stored into AxisMin and AxisMax.
    bool ZoomTo(double& AxisMin, double& AxisMax, double Min, double Max);
    // True when a saved range was restored.
    bool UnZoom(double& AxisMin, double& AxisMax);
};

// ---------------------------------------------------------------------------------------------
// Legend

class THVKLegendElement : public TObject {
    QV_CLASS(THVKLegendElement, TObject)
public:
    THVKLegendElement(const std::string& AName, int AValue, TColor AColor, TPenStyle APenStyle)
        : Name(AName), Value(AValue), Color(AColor), PenStyle(APenStyle) {}

    std::string Name;
    int Value = 0;
    TColor Color = clBlack;
    TPenStyle PenStyle = psSolid;
};

class THVKLegend : public TObject {
    QV_CLASS(THVKLegend, TObject)
public:
    THVKLegend();
    ~THVKLegend() override;

    TRect BoundingRect{0, 0, 100, 100};
    std::vector<std::unique_ptr<THVKLegendElement>> Entries;
    std::unique_ptr<TFont> Font;
    THVKLegendStyle LegendStyle = hvklsHorizontal;
    float LineLength = 2.0f;
    TNotifyEvent OnChanged;
    bool Changed = false;
    float ExtraSpace = 0.2f;
    int LegendBase = 1;  // the number shown for entry 1

    void Clear();
    int LegendCreate(const std::string& Name, int Value, TColor Color, TPenStyle PenStyle);
    int LegendCount() const { return static_cast<int>(Entries.size()); }
    THVKLegendElement* LegendGet(int Index) const;

    void Resize(const TRect& Rect);
    void SetFont(const TFont* Value);
    void SetLegendStyle(THVKLegendStyle Value);
    void SetLineLength(float Value);
    void SetExtraSpace(float Value);
    void SetChanged(bool Value) { Changed = Value; }
    TRect GetBoundingRect() const { return BoundingRect; }

    int GetNeededHeight(TCanvas* Canvas);
    int GetNeededWidth(TCanvas* Canvas);
    void Redraw(TCanvas* Canvas);

private:
    void DoChanged();
    // "(i + 1): Name", the text by which entry i is measured.
    std::string MeasuredText(int Index) const;
    int Indent(int W0) const;
    // Walks the entries as the horizontal style places them, visit(index, x, row); answers the rows.
    template <class Visit>
    int ForHorizontalPlaces(TCanvas* Canvas, int W0, Visit&& visit) const;
};

// ---------------------------------------------------------------------------------------------
// Grid

class THVKGrid : public TObject {
    QV_CLASS(THVKGrid, TObject)
public:
    THVKGrid() = default;

    TRect BoundingRect;
    double XScale = 0.0;
    double XOffset = 0.0;
    double YScale = 0.0;
    double YOffset = 0.0;
    TColor GridColor = clBtnShadow;
    THVKGridScale GridScale = hvkgsLinLin;
    THVKGridVisibility GridVisibility = hvkgvBoth;
    TPenStyle GridLineStyle = psSolid;
    double YMin = 0.0;
    double XMax = 10.0;
    double XMin = 0.0;
    double YMax = 10.0;
    double YGap = 1.0;
    double XGap = 1.0;
    int GridLineWidth = 0;
    int PrintGridLineWidth = 3;
    double dBScale = 20.0;
    double dBReference = 1.0;

    void Resize(const TRect& Rect);
    TRect GetBoundingRect() const { return BoundingRect; }
    void SetGridColor(TColor Value);
    void SetGridLineStyle(TPenStyle Value);
    void SetGridLineWidth(int Value);
    void SetGridScale(THVKGridScale Value);
    void SetGridVisibility(THVKGridVisibility Value);
    void SetXMin(double Value);
    void SetXMax(double Value);
    void SetXGap(double Value);
    void SetYMin(double Value);
    void SetYMax(double Value);
    void SetYGap(double Value);
    void SetPrintGridLineWidth(int Value) { PrintGridLineWidth = Value; }
    void Changed();

    void CalcXScaleLin();
    void CalcYScaleLin();
    void CalcXScaleLog();
    void CalcYScaleLog();
    int X2Log(double Value) const;
    int Y2Log(double Value) const;

    void Redraw(TCanvas* Canvas);
    void DrawLinLin(TCanvas* Canvas);
    void DrawLinLog(TCanvas* Canvas);
    void DrawLogLin(TCanvas* Canvas);
    void DrawLogLog(TCanvas* Canvas);
    void DrawLindB(TCanvas* Canvas);
    void DrawLogdB(TCanvas* Canvas);

private:
    bool Vertical() const { return GridVisibility == hvkgvVertical || GridVisibility == hvkgvBoth; }
    bool Horizontal() const { return GridVisibility == hvkgvHorizontal || GridVisibility == hvkgvBoth; }
    // A line drawn at once, or gathered in Batch; false when Batch is full.
    bool Line(TCanvas* Canvas, TPoint From, TPoint To, THVKLineBatch* Batch) const;
    bool VerticalLine(TCanvas* Canvas, int X, THVKLineBatch* Batch) const;
    bool HorizontalLine(TCanvas* Canvas, int Y, THVKLineBatch* Batch) const;
    // The lines of one direction; a batch gathers them, without one each is drawn at once.
    // Reversible: a range with Min >= Max is walked down with a negative gap.
    void LinearX(TCanvas* Canvas, THVKLineBatch* Batch, bool Reversible) const;
    void LinearY(TCanvas* Canvas, THVKLineBatch* Batch, bool Reversible) const;
    void LogX(TCanvas* Canvas, bool DigitsOnly) const;
    void LogY(TCanvas* Canvas, bool DigitsOnly) const;
    void DBY(TCanvas* Canvas, THVKLineBatch& Batch, bool HalfStep) const;
};
