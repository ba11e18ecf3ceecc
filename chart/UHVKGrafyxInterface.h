#pragma once
// The chart control. It stacks horizontal bands (UHVKBand) above one shared x-axis, owns the
// curves, y-axes, legend, two measurement cursors and the event list, lays them out, paints them
// double-buffered, prints them, and zooms, pans and autoscales what they show.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chart/UHVKBand.h"
#include "chart/UHVKGrafyxTypes.h"
#include "platform/core/object.h"
#include "platform/core/types.h"
#include "platform/gfx/graphics.h"
#include "platform/gfx/region.h"
#include "platform/ui/extctrls.h"

class TBitmap;
class TCanvas;
class TCriticalSection;
class THVKCursorObject;
class THVKDataObject;
class THVKDataObjectsRVX;
class THVKGrafyxEventOverlayBand;
class THVKGrafyxEvents;
class THVKGrid;
class THVKLegend;
class THVKSurface;
class THVKXAxis;
class THVKYAxis;

// The chart control. Data objects are shown by curves (surfaces) in bands; a surface names its data
// objects by their numbers in the control and its y-axis by its number (-1: none). Out-of-range
// numbers make an operation do nothing (or answer nil, -1 or False).
class THVKGrafyxUI : public TCustomPanel, public THVKChartHost {
    QV_CLASS(THVKGrafyxUI, TCustomPanel)
public:
    explicit THVKGrafyxUI(TComponent* AOwner);
    ~THVKGrafyxUI() override;

    std::array<std::unique_ptr<THVKCursorObject>, 2> FCursors;  // cursors 1 and 2
    std::vector<std::unique_ptr<THVKBand>> FBands;              // top to bottom
    std::vector<std::unique_ptr<THVKSurface>> FSurfaces;        // index = surface number
    std::vector<std::unique_ptr<THVKYAxis>> FYAxes;             // index = y-axis number
    std::vector<THVKDataObject*> FDataObjects;                  // see ClearAll for who frees them
    TRect FBandArea;
    int FBandsLeftOut = 0;  // the last bands, which the layout left out
    float BandGap = 1.5f;  // text heights
    bool FYAxisJoin = false;
    bool FContentChanged = true;
    std::unique_ptr<THVKLegend> FLegend;
    // A change to the surfaces marks the legend for a rebuild when it is next used: a layout changes
    // every surface, each change would otherwise rebuild the whole legend.
    bool FLegendStale = false;
    std::unique_ptr<TCriticalSection> FLock;
    float GapRight = 3.0f;  // text widths
    float GapLeft = 3.0f;
    float GapTop = 3.0f;  // text heights
    float GapBottom = 3.0f;
    bool ReduceFlicker = true;
    TColor ColorShadow = clBtnShadow;
    TColor ColorHighLight = clBtnHighlight;
    THVKLegendAlignment LegendAlignment = hvklalBottom;
    bool DrawYAxisAssignment = true;
    TColor BandColor = clBtnFace;
    TColor BandColorShadow = clBtnShadow;
    TColor BandColorHighLight = clBtnHighlight;
    TColor LegendColorShadow = clBtnShadow;
    TColor LegendColorHighLight = clBtnHighlight;
    TColor LegendColor = clBtnFace;
    bool YAxisShowUnits = false;
    bool YAxisShowValues = true;
    bool YAxisShowUnitsInDataArea = false;
    bool YAxisJoinIgnoreUnit = false;
    bool EnablePaint = true;
    float LegendGap = 0.5f;
    bool AutoConfigYAxis = true;
    bool AutoConfigXAxis = true;
    int ActiveCursorIndex = 1;
    TRect FZoomRect;
    bool FZoomActive = false;  // cleared by callers to cancel a rubber band
    int FZoomBand = 0;
    bool FLayoutRunning = false;
    bool YAxisUseEngineeringUnits = false;
    bool XAxisUseEngineeringUnits = false;
    bool ReduceFlickerForCursor = false;
    bool AutoscaleOnlyForVisibleSurfaces = false;
    bool IsStripcharting = false;
    double StripchartXAxisWidth = 0.0;
    bool FXAxisChanging = false;
    bool FBitmapPaintEnabled = true;  // set by callers before they replay a file
    bool YMinFixed = false;
    TNotifyEvent OnPaintOverlay;
    bool AutoscaleOnlyForVisibleRanges = false;
    bool HideInvisibleSurfaces = false;
    TNotifyEvent OnXAxisChanged;
    bool FRedrawAll = true;  // set by callers to force a complete repaint
    std::unique_ptr<TBitmap> FBitmap;
    std::unique_ptr<THVKDataObjectsRVX> FRVXFile;
    std::unique_ptr<THVKGrafyxEvents> FEvents;
    // OnMouseEnter, OnMouseLeave and OnPaint are the control's own events of those names.

    THVKXAxis* XAxis() const { return FXAxis.get(); }
    // Takes the axis over and frees the old one; the current axis again only redraws.
    void SetXAxis(THVKXAxis* Value);

    // Published setters: store, then redraw completely.
    void SetGapTop(float Value);
    void SetGapBottom(float Value);
    void SetGapLeft(float Value);
    void SetGapRight(float Value);
    void SetBandGap(float Value);
    void SetBandColor(TColor Value);
    void SetBandColorHighLight(TColor Value);
    void SetBandColorShadow(TColor Value);
    void SetColorHighLight(TColor Value);
    void SetColorShadow(TColor Value);
    void SetLegendColor(TColor Value);
    void SetLegendColorHighLight(TColor Value);
    void SetLegendColorShadow(TColor Value);
    void SetDrawYAxisAssignment(bool Value);
    void SetYAxisJoinIgnoreUnit(bool Value);
    void SetXAxisUseEngineeringUnits(bool Value);
    void SetYAxisUseEngineeringUnits(bool Value);
    // Store only.
    void SetIsStripcharting(bool Value) { IsStripcharting = Value; }
    void SetStripchartXAxisWidth(double Value) { StripchartXAxisWidth = Value; }
    void SetHideInvisibleSurfaces(bool Value) { HideInvisibleSurfaces = Value; }
    // The legend's numbering base.
    int LegendBase() const;
    void SetLegendBase(int Value);

    // Bands.
    int BandCount() const { return static_cast<int>(FBands.size()); }
    THVKBand* BandGet(int Index) const;
    int BandCreate();
    void BandDestroy(int Index);
    void BandMove(int Index, int NewIndex);

    // Surfaces.
    int SurfaceCount() const override { return static_cast<int>(FSurfaces.size()); }
    THVKSurface* SurfaceGet(int Index) const override;
    int SurfaceCreate();
    void SurfaceDestroy(int Index);
    void SurfaceMoveToBand(int Surface, int Band);
    void SurfaceAssignDataObjectYt(int Surface, int DataObject);
    void SurfaceAssignDataObjectXY(int Surface, int XObject, int YObject);
    void SurfaceAssignYAxis(int Surface, int YAxis);

    // Y-axes.
    int YAxisCount() const override { return static_cast<int>(FYAxes.size()); }
    THVKYAxis* YAxisGet(int Index) const override;
    int YAxisCreate();
    void YAxisDestroy(int Index);
    int YAxisCopy(int Index);
    bool YAxisJoinGet() const { return FYAxisJoin; }
    void YAxisJoinSet(bool Value);
    int HelperGetYAxisUsageCount(int Axis) const;
    void HelperDeleteYAxis(int Axis);
    void HelperSubstituteYAxis(int OldAxis, int NewAxis);
    int HelperFindSurfaceBand(const THVKSurface* Surface) const;
    int HelperFindYAxisBand(const THVKYAxis* Axis) const;
    void HelperJoinBandAxis(int Band);
    void HelperUnjoinBandAxis(int Band);

    // Data objects.
    int DataObjectAdd(THVKDataObject* DataObject);
    int DataObjectCount() const override { return static_cast<int>(FDataObjects.size()); }
    THVKDataObject* DataObjectGet(int Index) const override;
    void DataObjectDestroy(int Index);
    // Raises what opening the file raises, leaving the control without data objects.
    bool DataObjectsReadFromRVXFile(const std::string& FileName);
    bool DataObjectsReadFromDSFFiles(const std::string& FileName) { return false; }
    bool SettingLoadFromFile(const std::string& FileName) { return false; }
    bool SettingSaveToFile(const std::string& FileName) { return false; }
    void SettingShowDesigner() {}
    void ClearAll();

    // Legend and notifications.
    // The legend as the surfaces now are: rebuilt first when they changed since.
    THVKLegend* LegendGet();
    void LegendAlignmentSet(THVKLegendAlignment Alignment);
    void SetYAxisShowUnits(bool Value);
    void SetYAxisShowValues(bool Value);
    void SetYAxisShowUnitsInDataArea(bool Value);
    void CompleteRedraw();
    void HasChanged(TObject* Sender);
    void DataHasChanged(TObject* Sender);
    void XAxisHasChanged(TObject* Sender);
    void BandSetGridScale(int Band, THVKGridScale GridScale);
    // Rebuilds the legend and the surfaces' line numbers now.
    void HelperRebuildLegend();

    // Layout pass and default layouts.
    void HelperFormatYAxis(TCanvas* Canvas);
    // Places the bands in Area, Gap apart, by their height weights. Given the text height, the bands fit
    // only as many as the area holds at the height that shows their curves and two labels of each of
    // their axes: those after are left out (an empty rectangle at the area's foot), and the area's last
    // text row tells which.
    void ReformatBands(const TRect& Area, int Gap, int TextHeight = 0);
    // The bands that the layout gave a place, from the first on (all but those left out).
    int BandsShown() const { return std::max(BandCount() - FBandsLeftOut, 0); }
    void CalcBandPosition(const TRect& Area, int BandCount, int WeightSum, int& Bottom, int& Top, int Gap,
                          int BandNumber) const;
    void DoAutoConfigXAxis(THVKXAxis* Axis, double Min, double Max);
    void DoAutoConfigYAxis(THVKYAxis* Axis, double Min, double Max);
    void SettingCreateDefaultOneBandJoinedAxis();
    void SettingCreateDefaultMultipleBands();
    void SettingCreateDefaultOneBandOneAxis();

    // Painting and printing.
    void Paint() override;
    virtual void DoPaint(TCanvas* Canvas);
    void BandRedraw(int Band, TCanvas* Canvas);
    void Redraw(const TRect& Rect);
    // Raises what the layout or the painting raises, with the control restored.
    void Print(TCanvas* Canvas, const TRect& Rect, bool BlackAndWhite);
    TCanvas* GetFlickerCanvas() override;
    void SetReduceFlicker(bool Value);

    // Interaction and scaling.
    void SetZoomRect1(const TPoint& Point);
    void SetZoomRect2(const TPoint& Point);
    void DoZoom();
    void DoPan(const TPoint& FromPoint, const TPoint& ToPoint);
    void UnZoom();
    void PerformAutoscale();
    THVKCursorObject* GetCursorObjects(int Index) const;
    bool ConnectCursorToSurface(int Cursor, int Surface);
    void SetActiveCursorIndex(int Index);
    void ActivateCursor();
    void CursorMouseMove(int X);
    void CursorKeyPressed(uint16_t Key, TShiftState Shift);
    void StripShiftXMax(double XMax);
    void CMMouseEnter(TMessage& Message);
    void CMMouseLeave(TMessage& Message);

    // What the bands and cursors ask of the control.
    THVKGrafyxEvents* GetEvents() const override { return FEvents.get(); }
    bool GetYAxisJoinIgnoreUnit() const override { return YAxisJoinIgnoreUnit; }
    // The layout canvas: the off-screen bitmap's when ReduceFlicker is set, else the control's.
    TCanvas* GetDrawingCanvas() override;
    // While a cursor moves, its own repaint takes the place of invalidating the whole control.
    void InvalidateChart() override;

    void WndProc(TMessage& Message) override;

protected:
    // The background is drawn into the off-screen bitmap, so a new colour redraws it completely.
    void ColorChanged() override;

private:
    // The legend is rebuilt before it is used when the surfaces changed since its last build.
    void UpdateLegend();
    // Frees every band, surface and y-axis.
    void ClearLayout();
    // ReformatBands over the band area with the band gap of the control's own canvas.
    void ReformatBandsOnControl();
    // The gap between bands on a canvas whose text height is TextHeight: BandGap text heights,
    // widened where curve numbers must fit between one band's labels and the next band.
    int BandGapPixels(TCanvas* Canvas, int TextHeight);
    // A y-axis display flag: a new value goes to every axis and lays the chart out again; always
    // redraws completely.
    void SetYAxisFlag(bool& Field, bool Value, void (*Apply)(THVKYAxis&, bool));
    // Stores the value and redraws completely.
    template <class T>
    void StoreAndRedraw(T& Field, const T& Value);
    // Binds a surface to its data objects; X -1 for a series.
    void AssignData(int Surface, int XObject, int YObject);
    // The data binding of a default layout for the object at Index: false when its x channel is not
    // one of the x channels.
    bool BindDefault(int Surface, int Index, const std::vector<int>& XChannels);
    // A default layout starts without bands, curves and y-axes (with band 0 when OneBand); false when
    // there is no object that is not an x channel, so no curve to build.
    bool BeginDefaultLayout(bool OneBand);
    // A curve for every data object that gets one, in list order: PlaceCurve(object) creates the
    // surface where the layout wants it and answers its number, FinishCurve(surface, object) gives it
    // its axis once the data are bound. An object whose x channel is none ends the building.
    template <class Place, class Finish>
    void BuildDefaultCurves(Place&& PlaceCurve, Finish&& FinishCurve);
    // Joins equal axes when asked, lays the chart out and sets the x range.
    void EndDefaultLayout(bool Join, double XMin, double XMax);
    // Zooms the y-axes of band B and the x-axis to the rectangle R (corners in order).
    void ZoomBandTo(const THVKBand& B, const TRect& R);
    // The band holding Point, -1 for none.
    int BandAt(const TPoint& Point) const;
    // The rubber band's band when it can be zoomed in; else cancels the rubber band.
    THVKBand* ZoomableBand();
    // The clip of Canvas: Rect, kept inside the part of the control the platform gave its own canvas
    // for this paint; nullptr for no clip beyond that.
    void SelectClip(TCanvas* Canvas, const TRect* Rect);
    // Runs a move of cursor C and then repaints, at once, only where C stood and now stands.
    template <class Move>
    void MoveCursor(THVKCursorObject& C, Move&& DoMove);
    // The cursors that are shown, updated and drawn.
    void DrawCursors(TCanvas* Canvas);
    void DrawYAxisAssignments(TCanvas* Canvas);
    // The note of the bands the layout left out, at the foot of the band area.
    void DrawBandsLeftOut(TCanvas* Canvas);
    void DoPaintFrames(TCanvas* Canvas, bool Print);
    // The colour of a background or frame, white or black while printing or in black and white.
    TColor Background(TColor Screen) const;
    // The axis's range refitted to Lo .. Hi; false when it is left as it is.
    bool RescaleAxis(THVKYAxis* Axis, double Lo, double Hi);
    // The chart's link as bound to a data object's change event, and whether an event is it.
    TNotifyEvent DataLink() const;
    bool IsDataLink(const TNotifyEvent& Event) const;
    void UnbindDataObject(THVKDataObject* Object);

    std::unique_ptr<THVKXAxis> FXAxis;
    bool FCursorMoving = false;
    bool FCursorInvalidated = false;
    // Client area a paint is limited to (a cursor's repaint); none for what the platform asks.
    std::optional<TRegion> FPartialClip;
    // The control canvas of the paint under way and the clip the platform gave it.
    TCanvas* FPaintCanvas = nullptr;
    std::optional<TRegion> FSystemClip;
    // Cleared by the destructor; the change events bound to data objects reach the chart through it.
    std::shared_ptr<THVKGrafyxUI*> FSelf;
};

namespace UHVKGrafyxInterface {
// The component palette page of the chart control.
inline constexpr const char* PalettePage = "Morvath";
// Puts the chart control on its palette page.
void Register();
}  // namespace UHVKGrafyxInterface
