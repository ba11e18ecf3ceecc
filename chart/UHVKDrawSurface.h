#pragma once
// THVKSurface: one curve of the chart. It maps samples to pixels (linear and logarithmic x and y),
// pulls its samples through THVKOnNeedData and draws them as poly-lines, reducing dense curves to the
// minimum and maximum of each pixel column, or marks every sample with a symbol or a bitmap. A curve
// is either a sample series or x/y pairs of two data objects. It carries markers and marker texts
// placed in value coordinates, finds the point nearest to a pixel, and converts values and pixels.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chart/UHVKGrafyxTypes.h"
#include "platform/core/object.h"
#include "platform/core/types.h"
#include "platform/core/variant.h"
#include "platform/gfx/graphics.h"

class TBitmap;
class TCanvas;

// A cross with four texts at its corners, or a six-armed star with six texts around it.
class THVKMarker : public TObject {
    QV_CLASS(THVKMarker, TObject)
public:
    THVKMarkerType Kind = hvkCross;
    double X = 0.0;
    double Y = 0.0;  // a raw sample value, like the samples of the curve
    std::string TextUpperLeft;
    std::string TextTop;
    std::string TextUpperRight;
    std::string TextLowerLeft;
    std::string TextBottom;
    std::string TextLowerRight;
};

// A string centred on a position of the curve.
class THVKMarkerText : public TObject {
    QV_CLASS(THVKMarkerText, TObject)
public:
    double X = 0.0;
    double Y = 0.0;
    std::string Text;
};

// Points a drawing routine gathers at most before it draws them; shared by every surface.
constexpr int HVKPointBufferSize = 16384;

class THVKSurface : public TObject {
    QV_CLASS(THVKSurface, TObject)
public:
    explicit THVKSurface(TObject* AOwner);
    ~THVKSurface() override;

    TObject* Owner = nullptr;
    TRect DrawRect{0, 0, 100, 100};
    double YMin = 0.0;
    double YMax = 10.0;
    double XNominalMin = 0.0;
    double XNominalIncrement = 1.0;
    double XNominalRate = 1.0;
    bool YtData = true;
    double YScale = 0.0;
    double YOffset = 0.0;
    double YLogScale = 0.0;
    double YLogOffset = 0.0;
    double YDisplayScale = 0.0;
    double YDisplayOffset = 0.0;
    double XLogScale = 0.0;
    double XLogOffset = 0.0;
    TPoint LastPoint{-1, 0};
    std::vector<TPoint> SymbolPoints;  // the symbol's vertices as pixel offsets, y pointing down
    int SymbolPointCount = 0;
    Variant Symbol;  // 2 x n array: index 1 of the first dimension is x, 2 is y, in symbol units
    std::unique_ptr<TBitmap> SymbolBitmap;
    std::vector<std::unique_ptr<THVKMarker>> Markers;
    std::vector<std::unique_ptr<THVKMarkerText>> MarkerTexts;
    std::vector<uint32_t> LineMarkerPositions;  // sample indexes
    bool TransparentMode = true;
    int LineWidth = 0;
    TColor LineColor = clBlack;
    TPenStyle LineStyle = psSolid;
    bool Changed = true;
    THVKGridScale GridScale = hvkgsLinLin;
    THVKOnNeedData OnNeedData;
    THVKOnNeedData OnNeedXData;
    double YExtraScale = 1.0;
    double YExtraOffset = 0.0;
    double YRawToPhysScale = 1.0;
    double YRawToPhysOffset = 0.0;
    int YAxisNumber = -1;
    std::string YUnit;
    TNotifyEvent OnChanged;
    int DataObjectIndexYt = -1;
    std::string Description;
    int DataObjectIndexX = -1;
    THVKDrawStyle DrawStyle = hvkdsLine;
    int SymbolSize = 5;
    bool SymbolFillWinding = false;
    bool SymbolFilled = false;
    TColor SymbolFillColor = clBlack;
    TColor MarkerLineColor = clBlack;
    std::unique_ptr<TFont> MarkerFont;
    bool Visible = true;
    TNotifyEvent OnNeedDataUnlock;
    TNotifyEvent OnNeedDataLock;
    bool InLegend = true;
    int LineNumber = 0;
    bool ConnectMarkers = false;
    bool FewMarkersAsPolyline = true;
    THVKConnectMarkerLineType ConnectMarkerType = hvkMarkerLine;
    bool ShowLineMarkers = true;
    bool OwnLabel = false;
    int LabelNumber = 0;
    int PrintLineWidth = 3;
    int MarkerPrintLineWidth = 3;
    int MarkerLineWidth = 0;
    float LineMarkerGap = 0.1f;
    double XCurrentMin = 0.0;
    double XCurrentMax = 10.0;
    double XScale = 0.0;
    double XOffset = 0.0;  // a whole number of pixels

    void Resize(const TRect& Rect);
    TRect GetDrawRect() const { return DrawRect; }

    bool GetChanged();
    void SetChanged(bool Value);
    void DataHasChanged(TObject* Sender);

    void SetGridScale(THVKGridScale Value);
    void SetLineColor(TColor Value);
    void SetLineStyle(TPenStyle Value);
    void SetLineWidth(int Value);
    void SetTransparentMode(bool Value);
    void SetXCurrentMax(double Value);
    void SetXCurrentMin(double Value);
    void SetXNominalIncrement(double Value);
    void SetXNominalMin(double Value);
    void SetYMax(double Value);
    void SetYMin(double Value);
    void SetYtData(bool Value);
    void SetYExtraOffset(double Value) { YExtraOffset = Value; }
    void SetYExtraScale(double Value) { YExtraScale = Value; }
    void SetYRawToPhysOffset(double Value) { YRawToPhysOffset = Value; }
    void SetYRawToPhysScale(double Value) { YRawToPhysScale = Value; }
    void SetYAxisNumber(int Value) { YAxisNumber = Value; }
    void SetYUnit(const std::string& Value) { YUnit = Value; }
    void SetDescription(const std::string& Value);
    void SetPrintLineWidth(int Value) { PrintLineWidth = Value; }
    void SetOnNeedDataLock(TNotifyEvent Value) { OnNeedDataLock = std::move(Value); }
    void SetOnNeedDataUnlock(TNotifyEvent Value) { OnNeedDataUnlock = std::move(Value); }
    void SetDataObjectIndexYt(int Index);
    void SetDataObjectIndexX(int Index);

    // Markers and marker texts, owned by the surface.
    void MarkerCreate(double X, double Y, const std::string& TextUpperLeft, const std::string& TextUpperRight,
                      const std::string& TextLowerLeft, const std::string& TextLowerRight);
    void MarkerCreate(double X, double Y, const std::string& TextUpperLeft, const std::string& TextTop,
                      const std::string& TextUpperRight, const std::string& TextLowerLeft,
                      const std::string& TextBottom, const std::string& TextLowerRight);
    void MarkerClear();
    void MarkerTextCreate(double X, double Y, const std::string& Text);
    void MarkerTextClear();
    void SetMarkerFont(const TFont* Font);
    void SetMarkerLineColor(TColor Value);
    void SetConnectMarkers(bool Value);
    void SetConnectMarkerType(THVKConnectMarkerLineType Value);
    void SetVisible(bool Value);
    void SetMarkerLineWidth(int Width) { MarkerLineWidth = Width; }
    void SetMarkerPrintLineWidth(int Width) { MarkerPrintLineWidth = Width; }

    // Symbols. SetSymbol refuses, with a variant error and the old symbol kept, a value that is not
    // a two-dimensional array whose first dimension holds 1 and 2 with numbers in those rows.
    void SetSymbol(const Variant& Value);
    void SetSymbolSize(int Value);
    void ScaleSymbol();
    void SetDrawStyle(THVKDrawStyle Value);
    void SetSymbolFillColor(TColor Value);
    void SetSymbolFilled(bool Value);
    void SetSymbolFillWinding(bool Value);
    // Copies the picture; the caller keeps Value.
    void SetSymbolBitmap(const TBitmap* Value);

    void CalcXScaleLin();
    void CalcYScaleLin();
    void CalcXScaleLog();
    void CalcYScaleLog();
    void CalcScales();
    int Y2Log(double Y) const;
    int X2Log(double X) const;

    // Value/pixel conversions over DrawRect; Y values are raw sample values.
    int XValToXKoo(double X) const;
    double XKooToXVal(int Column) const;
    int YValToYKoo(double Y) const;
    double YKooToYVal(int Row) const;
    static double ConvertValueToDouble(const void* Data, int DataType);

    // Hit test: the sample (series) or pair nearest to Pt. Dist is in value units for a series and
    // in pixels for pairs; Index is the sample index. False on a hidden or transparent surface.
    bool GetNearestPoint(const TPoint& Pt, TPoint& NearestPt, double& Dist, int& Index, double& X, double& Y);
    // The pixel search over one x/y window: a point nearer than Dist sets Dist, Index (in the window)
    // and NearestPt. X and Y are not written.
    bool GetNearestXY(const void* XData, int Count, int XType, const void* YData, int YType, const TPoint& Pt,
                      double& Dist, TPoint& NearestPt, int& Index, double& X, double& Y);
    // The first and last index of an x/y window whose point lies in Rect (right and bottom exclusive).
    bool GetFirstLastPtInRectXY(const void* XData, int Count, int XType, const void* YData, int YType,
                                const TRect& Rect, int& First, int& Last);
    // Where the numbered line markers of a printout go (only while printing them).
    void CalcLineMarkerPositions();

    void Redraw(TCanvas* Canvas);
    void DrawYt(TCanvas* Canvas, double X0, const void* Data, int Count, int DataType);
    void AddData(TCanvas* Canvas, double X0, const float* Data, uint32_t Count);
    void AddData(TCanvas* Canvas, double X0, const double* Data, uint32_t Count);
    void AddData(TCanvas* Canvas, double X0, const long double* Data, uint32_t Count);
    void AddData(TCanvas* Canvas, double X0, const int32_t* Data, uint32_t Count);
    void AddData(TCanvas* Canvas, double X0, const int16_t* Data, uint32_t Count);
    void Clear() { LastPoint.X = -1; }
    // Push drawing of one x/y block, joined to the last one in transparent mode.
    void AddDataXY(TCanvas* Canvas, const void* XData, int XCount, int XType, const void* YData, int YCount,
                   int YType);

    // Markers, marker texts and their connections, as Redraw draws them.
    void DrawMarker(TCanvas* Canvas, const THVKMarker* Marker);
    void DrawMarkerText(TCanvas* Canvas, const THVKMarkerText* MarkerText);
    void DrawMarkerConnection(TCanvas* Canvas);
    void DrawMarkerTextConnection(TCanvas* Canvas);

    // XCount pairs of element types XType and YType as a line, symbols or bitmaps, with the canvas's
    // current pen and clip; nothing unless both counts agree and both types are drawable.
    void DrawXY(TCanvas* Canvas, const void* XData, int XCount, int XType, const void* YData, int YCount,
                int YType);
    // The coordinate fillers: one axis of Count elements into the point buffer from FirstSlot on
    // (FirstSlot + Count at most the buffer's size). Instantiated for every drawable element type.
    template <class T>
    void DrawXYLinX(const T* Data, int Count, int FirstSlot);
    template <class T>
    void DrawXYLinY(const T* Data, int Count, int FirstSlot);
    template <class T>
    void DrawXYLogX(const T* Data, int Count, int FirstSlot);
    template <class T>
    void DrawXYLogY(const T* Data, int Count, int FirstSlot);
    // Change notification of the x data object of a pair (Sender: a THVKDataObject).
    void DataHasChangedX(TObject* Sender);

    // The line families: one chunk of Count samples of element type DataType, Data[0] at x X0, with the
    // canvas's current pen and clip. Codes outside the element table draw nothing.
    void DrawYtLinLin(TCanvas* Canvas, double X0, const void* Data, int Count, int DataType);
    void DrawYtLinLinMinMax(TCanvas* Canvas, double X0, const void* Data, int Count, int DataType);
    void DrawYtLinLog(TCanvas* Canvas, double X0, const void* Data, int Count, int DataType);
    void DrawYtLinLogMinMax(TCanvas* Canvas, double X0, const void* Data, int Count, int DataType);
    void DrawYtLogLin(TCanvas* Canvas, double X0, const void* Data, int Count, int DataType);
    void DrawYtLogLog(TCanvas* Canvas, double X0, const void* Data, int Count, int DataType);
    // The symbol families: a symbol or bitmap at every visible sample of the chunk.
    void DrawYtSymbolLinLin(TCanvas* Canvas, double X0, const void* Data, int Count, int DataType);
    void DrawYtSymbolLinLog(TCanvas* Canvas, double X0, const void* Data, int Count, int DataType);
    void DrawYtSymbolLogLin(TCanvas* Canvas, double X0, const void* Data, int Count, int DataType);
    void DrawYtSymbolLogLog(TCanvas* Canvas, double X0, const void* Data, int Count, int DataType);

private:
    // One point per visible sample, gathered capacity at a time and handed to draw(count).
    template <class T, class Row, class Draw>
    void LinPoints(double X0, const T* Data, int Count, const Row& row, int Capacity, Draw draw);
    template <class T, class Row, class Draw>
    void LogPoints(double X0, const T* Data, int Count, const Row& row, int Capacity, Draw draw);
    template <class T, class Row>
    void LinMinMax(TCanvas* Canvas, double X0, const T* Data, int Count, const Row& row);
    template <class T, class Row>
    void LogMinMax(TCanvas* Canvas, double X0, const T* Data, int Count, const Row& row);
    template <class T>
    void PushBlock(TCanvas* Canvas, double X0, const T* Data, uint32_t Count);
    // The clip and pen of push drawing; false when nothing of DrawRect is left to draw in.
    bool PreparePush(TCanvas* Canvas);
    // Draws slot 0 .. Count - 1 of the point buffer as symbols or bitmaps.
    void StampSlots(TCanvas* Canvas, int Count);
    // Fills slots FirstSlot .. FirstSlot + Count - 1 from the pairs Offset .. Offset + Count - 1.
    void FillPairSlots(const void* XData, int XType, const void* YData, int YType, int Offset, int Count,
                       int FirstSlot);
    // Converts Count pairs chunk by chunk into the slots from 0 on and calls visit(Offset, n) for each.
    template <class Visit>
    void ScanPairChunks(const void* XData, int XType, const void* YData, int YType, int Count, Visit&& visit);
    // Runs visit(XData, XType, YData, YType, Count, From) for every matched window of the pair from
    // sample 0 on; false when the pass ended on windows that do not match.
    template <class Visit>
    bool ForEachPairWindow(Visit&& visit);
    void DrawXYPass(TCanvas* Canvas);
    void DrawMarkers(TCanvas* Canvas);
    // The marker connections through Count positions pos(i); labels: the end labels of a printout.
    template <class Pos>
    void DrawConnection(TCanvas* Canvas, int Count, const Pos& pos, bool Spline, bool Akima, bool Labels);
    void DrawEndLabels(TCanvas* Canvas, int Count);
    // The filled circle and the number of a line marker at (x, y); th: the label's text height.
    void DrawNumberedPoint(TCanvas* Canvas, int x, int y, int radius, int th);
    // Column and row of a marker position; false for a position without a number.
    bool MarkerPosition(double X, double Y, int& Column, int& Row) const;
    // The visible sample indexes at two columns, truncated; false when they cannot be computed.
    bool VisibleIndexes(int Left, int Right, double& From, double& To) const;

    // False when the curve cannot be drawn at all (no increment to step by).
    bool HasUsableIncrement() const;
    // Pulls and draws the visible samples; false when Redraw ends with the curve.
    bool PullAndDraw(TCanvas* Canvas, const TRect& R);
    void DrawLineMarkers(TCanvas* Canvas);
    // Pen colour and width, the curve's style, copy mode; the clip region becomes R unless it is nil.
    void SetPenAndClip(TCanvas* Canvas, const TRect* R, TColor Color, int Width);
    template <class T>
    void StoreChanged(T& field, const T& value);
};
