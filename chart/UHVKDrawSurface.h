#pragma once
// THVKSurface: one curve of the chart. It maps samples to pixels (linear and logarithmic x and y),
// pulls its samples through THVKOnNeedData and draws them as poly-lines, reducing dense curves to the
// minimum and maximum of each pixel column.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chart/UHVKGrafyxTypes.h"
#include "platform/core/object.h"
#include "platform/core/types.h"
#include "platform/gfx/graphics.h"

class TCanvas;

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

    void CalcXScaleLin();
    void CalcYScaleLin();
    void CalcXScaleLog();
    void CalcYScaleLog();
    void CalcScales();
    int Y2Log(double Y) const;
    int X2Log(double X) const;

    // Value/pixel conversions the drawing uses.
    int XValToXKoo(double X) const;
    double XKooToXVal(int Column) const;
    int YValToYKoo(double Y) const;
    static double ConvertValueToDouble(const void* Data, int DataType);

    void Redraw(TCanvas* Canvas);
    void DrawYt(TCanvas* Canvas, double X0, const void* Data, int Count, int DataType);
    void AddData(TCanvas* Canvas, double X0, const float* Data, uint32_t Count);
    void AddData(TCanvas* Canvas, double X0, const double* Data, uint32_t Count);
    void AddData(TCanvas* Canvas, double X0, const long double* Data, uint32_t Count);
    void AddData(TCanvas* Canvas, double X0, const int32_t* Data, uint32_t Count);
    void AddData(TCanvas* Canvas, double X0, const int16_t* Data, uint32_t Count);
    void Clear() { LastPoint.X = -1; }

    // The line families: one chunk of Count samples of element type DataType, Data[0] at x X0, with the
    // canvas's current pen and clip. Codes outside the element table draw nothing.
    void DrawYtLinLin(TCanvas* Canvas, double X0, const void* Data, int Count, int DataType);
    void DrawYtLinLinMinMax(TCanvas* Canvas, double X0, const void* Data, int Count, int DataType);
    void DrawYtLinLog(TCanvas* Canvas, double X0, const void* Data, int Count, int DataType);
    void DrawYtLinLogMinMax(TCanvas* Canvas, double X0, const void* Data, int Count, int DataType);
    void DrawYtLogLin(TCanvas* Canvas, double X0, const void* Data, int Count, int DataType);
    void DrawYtLogLog(TCanvas* Canvas, double X0, const void* Data, int Count, int DataType);

protected:
    // Seams for the units that extend the curve: line-marker positions, marker connections, markers and
    // marker texts, the x/y pass, and the symbol and bitmap families. A surface without them draws its
    // line curve and its numbered line markers only.
    virtual void CalcLineMarkerPositions() {}
    virtual void DrawMarkerLayer(TCanvas* Canvas) {}
    virtual void DrawXYPass(TCanvas* Canvas) {}
    virtual void DrawYtSymbols(TCanvas* Canvas, double X0, const void* Data, int Count, int DataType) {}

private:
    template <class T, class Row>
    void LinPoints(TCanvas* Canvas, double X0, const T* Data, int Count, const Row& row);
    template <class T, class Row>
    void LinMinMax(TCanvas* Canvas, double X0, const T* Data, int Count, const Row& row);
    template <class T, class Row>
    void LogMinMax(TCanvas* Canvas, double X0, const T* Data, int Count, const Row& row);
    template <class T>
    void PushBlock(TCanvas* Canvas, double X0, const T* Data, uint32_t Count);

    // False when the curve cannot be drawn at all (no increment to step by).
    bool HasUsableIncrement() const;
    // Pulls and draws the visible samples; false when Redraw ends with the curve.
    bool PullAndDraw(TCanvas* Canvas, const TRect& R);
    void DrawLineMarkers(TCanvas* Canvas);
    void SetPenAndClip(TCanvas* Canvas, const TRect& R, TColor Color, int Width);
    template <class T>
    void StoreChanged(T& field, const T& value);
};
