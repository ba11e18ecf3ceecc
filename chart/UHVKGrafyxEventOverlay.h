#pragma once
// Time-stamped events over the bands of a chart: instants as vertical marks, periods as filled
// ranges, each kind of event (an event class) with its own look and short name; selection marks, a
// hit test for the mouse and a range the user draws.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/exception.h"
#include "platform/core/object.h"
#include "platform/core/types.h"
#include "platform/gfx/graphics.h"

class TCanvas;
class THVKGrafyxEvent;
class THVKGrafyxEventClass;
class THVKGrafyxEventOverlayBand;

QV_EXCEPTION(EHVKGrafyxEvents, Exception)

enum THVKGrafyxEventDisplayType { hedtPoint, hedtPointUp, hedtPointDown, hedtRange, hedtRangeUp, hedtRangeDown };

// A class's draw routine; the column of a time t is Trunc(t x scale + offset).
using THVKOnDrawEvent =
    std::function<void(THVKGrafyxEventClass* sender, TCanvas* canvas, const THVKGrafyxEvent* event, double scale,
                       double offset, TRect bandrect, bool showname)>;
using THVKOnReDrawEventOverlayBand =
    std::function<void(THVKGrafyxEventOverlayBand* Sender, TCanvas* canvas, TRect bandrect)>;

// The application's data of an event; the overlay keeps a copy and does not read it.
struct THVKEventParameter {
    std::string Text;
    double Value = 0.0;
};

// One kind of event.
class THVKGrafyxEventClass : public TObject {
    QV_CLASS(THVKGrafyxEventClass, TObject)
public:
    THVKGrafyxEventClass(THVKGrafyxEventDisplayType ADisplayType, int AIdentifier, const std::string& AShortName,
                         const std::string& AName, TColor Color, float AHeightPercent, bool AShowName);
    ~THVKGrafyxEventClass() override;

    int Identifier = 0;
    THVKGrafyxEventDisplayType DisplayType = hedtPoint;
    std::unique_ptr<TBrush> Brush;
    std::unique_ptr<TPen> Pen;
    std::string ShortName;
    std::string Name;
    float HeightPercent = 50.0f;  // the Down types cover the lower HeightPercent of the band
    THVKOnDrawEvent OnDraw;
    TBrush* BrushSelection = nullptr;  // the class's own until SetBrushSelection
    TPen* PenSelection = nullptr;      // the class's own until SetPenSelection
    bool ShowName = true;

    void SetBrush(const TBrush* Value) { Brush->Assign(Value); }
    void SetPen(const TPen* Value) { Pen->Assign(Value); }
    void SetShortName(const std::string& Value) { ShortName = Value; }
    void SetName(const std::string& Value) { Name = Value; }
    // The class draws with the given objects, which stay the caller's.
    void SetBrushSelection(TBrush* Value) { BrushSelection = Value; }
    void SetPenSelection(TPen* Value) { PenSelection = Value; }

    void Draw(TCanvas* canvas, const THVKGrafyxEvent* event, double scale, double offset, const TRect& bandrect,
              bool showname);
    void DrawSelection(TCanvas* canvas, const THVKGrafyxEvent* event, double scale, double offset,
                       const TRect& bandrect);
    static void ClipEventRect(const TRect& Rect, int& X);

    void DefaultEventDrawPoint(THVKGrafyxEventClass* sender, TCanvas* canvas, const THVKGrafyxEvent* event,
                               double scale, double offset, TRect bandrect, bool showname);
    void DefaultEventDrawPointUp(THVKGrafyxEventClass* sender, TCanvas* canvas, const THVKGrafyxEvent* event,
                                 double scale, double offset, TRect bandrect, bool showname);
    void DefaultEventDrawPointDown(THVKGrafyxEventClass* sender, TCanvas* canvas, const THVKGrafyxEvent* event,
                                   double scale, double offset, TRect bandrect, bool showname);
    void DefaultEventDrawRange(THVKGrafyxEventClass* sender, TCanvas* canvas, const THVKGrafyxEvent* event,
                               double scale, double offset, TRect bandrect, bool showname);
    void DefaultEventDrawRangeUp(THVKGrafyxEventClass* sender, TCanvas* canvas, const THVKGrafyxEvent* event,
                                 double scale, double offset, TRect bandrect, bool showname);
    void DefaultEventDrawRangeDown(THVKGrafyxEventClass* sender, TCanvas* canvas, const THVKGrafyxEvent* event,
                                   double scale, double offset, TRect bandrect, bool showname);
    void SelectionEventDrawPoint(THVKGrafyxEventClass* sender, TCanvas* canvas, const THVKGrafyxEvent* event,
                                 double scale, double offset, TRect bandrect);
    void SelectionEventDrawPointUp(THVKGrafyxEventClass* sender, TCanvas* canvas, const THVKGrafyxEvent* event,
                                   double scale, double offset, TRect bandrect);
    void SelectionEventDrawPointDown(THVKGrafyxEventClass* sender, TCanvas* canvas, const THVKGrafyxEvent* event,
                                     double scale, double offset, TRect bandrect);
    void SelectionEventDrawRange(THVKGrafyxEventClass* sender, TCanvas* canvas, const THVKGrafyxEvent* event,
                                 double scale, double offset, TRect bandrect);
    void SelectionEventDrawRangeUp(THVKGrafyxEventClass* sender, TCanvas* canvas, const THVKGrafyxEvent* event,
                                   double scale, double offset, TRect bandrect);
    void SelectionEventDrawRangeDown(THVKGrafyxEventClass* sender, TCanvas* canvas, const THVKGrafyxEvent* event,
                                     double scale, double offset, TRect bandrect);

    // Lives as long as the class, so that events and bands that name it notice when it is freed.
    std::weak_ptr<void> Token() const { return FToken; }

private:
    enum TSpan { spFull, spUpper, spLower };
    // The marks of the six types: a line at the start column over the rows of Span, or a range
    // rectangle; names and the selection look as the routines say.
    void DrawMark(TCanvas* canvas, const THVKGrafyxEvent* event, double scale, double offset, const TRect& bandrect,
                  bool showname, bool Range, TSpan Span);
    void DrawSelectionMark(TCanvas* canvas, const THVKGrafyxEvent* event, double scale, double offset,
                           const TRect& bandrect, bool Range, TSpan Span);
    int SplitRow(const TRect& bandrect) const;

    std::unique_ptr<TBrush> FOwnBrushSelection;
    std::unique_ptr<TPen> FOwnPenSelection;
    std::shared_ptr<int> FToken = std::make_shared<int>(0);
};

// A reference to an event class that reads as nil once the class is freed.
class THVKEventClassRef {
public:
    THVKEventClassRef() = default;
    explicit THVKEventClassRef(THVKGrafyxEventClass* Class)
        : FClass(Class), FToken(Class ? Class->Token() : std::weak_ptr<void>()) {}
    THVKGrafyxEventClass* Get() const { return FToken.expired() ? nullptr : FClass; }

private:
    THVKGrafyxEventClass* FClass = nullptr;
    std::weak_ptr<void> FToken;
};

// Registered classes in ascending order of Identifier, and the fallback class "IEC".
class THVKGrafyxEventClasses : public TObject {
    QV_CLASS(THVKGrafyxEventClasses, TObject)
public:
    THVKGrafyxEventClasses();
    ~THVKGrafyxEventClasses() override;

    // Takes the class over.
    void EventClassRegister(THVKGrafyxEventClass* Class);
    int FindFirstHigherEventClass(int Identifier) const;
    THVKGrafyxEventClass* GetEventClass(int Index) const;
    int GetEventClassCount() const { return static_cast<int>(FClasses.size()); }
    THVKGrafyxEventClass* GetEventClassByIdentifier(int Identifier) const;

private:
    std::vector<std::unique_ptr<THVKGrafyxEventClass>> FClasses;
    std::unique_ptr<THVKGrafyxEventClass> FFallback;
};

class THVKGrafyxEvent : public TObject {
    QV_CLASS(THVKGrafyxEvent, TObject)
public:
    THVKGrafyxEvent(THVKGrafyxEventClass* AEventClass, TDateTime AStartTime, TDateTime AStopTime,
                    const THVKEventParameter& AParameter, int AValue);

    bool Selected = false;
    THVKEventClassRef EventClass;  // not owned
    TDateTime StartTime = 0.0;
    TDateTime StopTime = 0.0;
    THVKEventParameter Parameter;
    int Value = 0;

    void SetSelected(bool AValue) { Selected = AValue; }
};

// Events in ascending order of StartTime, owned.
class THVKGrafyxEvents : public TObject {
    QV_CLASS(THVKGrafyxEvents, TObject)
public:
    THVKGrafyxEvents() = default;
    ~THVKGrafyxEvents() override;

    void EventAdd(THVKGrafyxEventClass* EventClass, TDateTime StartTime, TDateTime StopTime,
                  const THVKEventParameter& Parameter, int Value);
    void DeleteEvent(THVKGrafyxEvent* Event);
    THVKGrafyxEvent* GetEvent(int Index) const;
    int GetEventCount() const { return static_cast<int>(FEvents.size()); }
    int FindFirstLaterEvent(TDateTime Time) const;
    int FindNearestEventStopTime(TDateTime Time, const THVKGrafyxEventOverlayBand* Band) const;

private:
    std::vector<std::unique_ptr<THVKGrafyxEvent>> FEvents;
};

// The times Start .. Stop as a rectangle over the rows of Rect with the canvas's pen and brush:
// columns Trunc(t x scale + offset), at least one pixel apart, kept within Rect's left and right.
void HVKDrawTimeRange(TCanvas* Canvas, TDateTime Start, TDateTime Stop, double scale, double offset, const TRect& Rect);

// The range the user is drawing.
class THVKGrafyxEventInteractive : public TObject {
    QV_CLASS(THVKGrafyxEventInteractive, TObject)
public:
    THVKGrafyxEventInteractive();
    ~THVKGrafyxEventInteractive() override;

    bool Enabled = false;
    std::string Name;
    std::unique_ptr<TBrush> Brush;
    std::unique_ptr<TPen> Pen;
    TDateTime StartTime = 0.0;
    TDateTime StopTime = 0.0;

    void SetEnabled(bool Value) { Enabled = Value; }
    void SetName(const std::string& Value) { Name = Value; }
    void SetPen(const TPen* Value) { Pen->Assign(Value); }
    void SetBrush(const TBrush* Value) { Brush->Assign(Value); }
    void Draw(TCanvas* Canvas, double scale, double offset, const TRect& Rect);
    // Stores the new times and answers in InvalidRect the part of Rect whose picture changes.
    void SetStartStop(TDateTime NewStart, TDateTime NewStop, double scale, double offset, const TRect& Rect,
                      TRect& InvalidRect);
};

// The events of one band: its x range, display classes, drawing and hit tests over a shared list.
class THVKGrafyxEventOverlayBand : public TObject {
    QV_CLASS(THVKGrafyxEventOverlayBand, TObject)
public:
    explicit THVKGrafyxEventOverlayBand(THVKGrafyxEvents* AEvents);
    ~THVKGrafyxEventOverlayBand() override;

    static constexpr int HitTolerance = 4;  // pixels

    TRect BoundingRect;
    THVKGrafyxEvents* Events = nullptr;  // not owned
    std::vector<THVKEventClassRef> DisplayClasses;
    int WalkPosition = 0;
    double XMin = 0.0;
    double XMax = 0.0;
    bool EventShowAllClasses = false;
    double ClipXMax = 0.0;
    double ClipXMin = 0.0;
    bool ShowEventNames = true;
    std::unique_ptr<TBrush> EventNameBrush;
    std::unique_ptr<TFont> EventNameFont;
    THVKOnReDrawEventOverlayBand OnReDrawEventOverlayBand;
    double Scale = 0.0;  // column = Trunc(t x Scale + Offset)
    double Offset = 0.0;
    std::unique_ptr<THVKGrafyxEventInteractive> Interactive;

    void Resize(const TRect& Rect);
    void SetXMin(double Value);
    void SetXMax(double Value);
    TRect GetBoundingRect() const { return BoundingRect; }
    void Changed();
    void SetClipXMin(double Value) { ClipXMin = Value; }
    void SetClipXMax(double Value) { ClipXMax = Value; }
    void SetEventShowAllClasses(bool Value) { EventShowAllClasses = Value; }
    void SetEventNameBrush(const TBrush* Value) { EventNameBrush->Assign(Value); }
    void SetEventNameFont(const TFont* Value) { EventNameFont->Assign(Value); }

    void EventClassRegisterClear() { DisplayClasses.clear(); }
    void EventClassRegisterForDisplay(THVKGrafyxEventClass* Class) { DisplayClasses.emplace_back(Class); }
    bool IsInEventClasses(const THVKGrafyxEventClass* Class) const;

    void EventGetInitialize();
    bool EventGet(THVKGrafyxEvent*& Event);
    void EventUnselect();
    int EventFindNearest(TDateTime Time) const;
    THVKGrafyxEvent* EventFindAtMouseX(int X) const;

    void Redraw(TCanvas* Canvas);
    void RedrawSelectionMarkers(TCanvas* Canvas);

private:
    bool IsVisible(const THVKGrafyxEvent& Event) const;
    bool IsDisplayEvent(const THVKGrafyxEvent& Event) const;
    // Selects the band's clip (1 pixel inside at left and right, TopBottom pixels outside at top
    // and bottom, within the canvas's clip), sets ClipXMin and ClipXMax and answers the band
    // rectangle of the draw routines; false when nothing is to be drawn.
    bool PrepareDrawing(TCanvas* Canvas, int TopBottom, TRect& BandRect);
};
