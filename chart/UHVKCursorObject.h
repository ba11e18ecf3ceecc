#pragma once
// THVKCursorObject: a measurement cursor of the chart. Bound to one curve by the curve's number in
// the chart, it always stands on a sample of that curve and is drawn as a cross through the sample
// with a small label box above the plot area.
#include <memory>
#include <string>

#include "chart/UHVKGrafyxTypes.h"
#include "platform/core/object.h"
#include "platform/core/types.h"
#include "platform/gfx/graphics.h"
#include "platform/gfx/region.h"
#include "platform/ui/controls.h"

class TCanvas;
class THVKChartHost;
class THVKDataObject;
class THVKSurface;

class THVKCursorObject : public TObject {
    QV_CLASS(THVKCursorObject, TObject)
public:
    explicit THVKCursorObject(THVKChartHost* Owner);
    ~THVKCursorObject() override;

    static constexpr int VK_LEFT = 37;
    static constexpr int VK_RIGHT = 39;

    TPoint PixelPosition;
    int CurrentIndex = 0;
    double CurrentXValue = 0.0;
    double CurrentRawY = 0.0;
    THVKChartHost* Chart = nullptr;  // not owned
    int SurfaceHandle = -1;          // -1: unbound
    std::string Identifier = "1";
    TNotifyEvent OnCursorPos;
    int CtrlStep = 100;
    std::unique_ptr<TFont> LabelFont;
    TColor LabelColor3DTop = clBtnShadow;
    TColor LabelColor3DBottom = clBtnHighlight;
    TColor LabelColor = clInfoBk;
    bool Active = false;  // written by the chart
    bool Visible = false;
    TColor ActiveColor = clRed;
    int LastColumn = 0;
    bool Updating = false;
    THVKAxisScale YScaleKind = axsLin;  // written by the chart when it binds the cursor
    bool LogX = false;
    int PrintLineWidth = 3;
    int LineWidth = 0;
    int PlainStep = 1;
    bool LabelShown = true;
    int LabelWidth = 0;
    int LabelHeight = 0;

    bool SetSurfaceHandle(int Value);
    bool SetNewDOIndex(int Index);
    bool Update();
    void SetVisible(bool Value);
    void SetIdentifier(const std::string& Text);
    void SetLineWidth(int Value) { LineWidth = Value; }
    void SetPrintLineWidth(int Value) { PrintLineWidth = Value; }
    double GetCurrentXValue() const { return CurrentXValue; }
    double GetCurrentYValue() const;
    double GetXIncrement() const;
    double GetYRawToPhysScale() const;
    double GetYRawToPhysOffset() const;
    static double ConvertValueToDouble(const void* P, int ElementType);
    int FindMinDelta(THVKDataObject* DataObject, double X);
    void FindMouse(int X);
    void MouseMove(int X);
    void KeyPressed(int Key, TShiftState Shift);
    void Draw(TCanvas* Canvas);
    bool IsHit(const TPoint& Point) const;
    // What Draw covers at the current position (its two lines and its label), so that a move needs
    // only that much repainted; empty while the cursor is not shown.
    TRegion DrawArea() const;

private:
    THVKSurface* BoundSurface() const;
    // The y data object and, for an x/y pair, the x data object of the bound curve.
    THVKDataObject* DataObject(int Index) const;
    // The label box of the column from the label size of the last drawing.
    TRect LabelBox(const THVKSurface& Surface, int Column) const;
    void InvalidateChart() const;
};
