// The oscilloscope panel, in sections under their marker lines: construction (with the property rows
// of RegisterProperties), panel operations, published setters, host-visible properties (their writes,
// and the per-curve and per-band rows of UpdateBandAxisProperties), actions, stream properties, and
// the data path and chart.
#include "plugins/scope/UQvGrafyx.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

#include "chart/UHVKDataObjects.h"
#include "chart/UHVKDrawSurface.h"
#include "chart/UHVKGrafyxUtils.h"
#include "chart/XqXAxis.h"
#include "chart/XqYAxis.h"
#include "framework/UQvMSSink.h"
#include "framework/XqHostConnection.h"
#include "framework/XqMeasureLinkEx.h"
#include "framework/XqMeasureSourceEx.h"
#include "framework/XqNamedProperties.h"
#include "platform/core/classes.h"
#include "platform/core/debugout.h"
#include "platform/core/fileutils.h"
#include "platform/core/sysutils.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/stream/filer.h"
#include "platform/ui/buttons.h"
#include "plugins/scope/UZmWizPropPageOscilloscope.h"
#include "toolkit/UMMTimer.h"
#include "toolkit/UQvPropIniFile.h"

namespace {
// The panel's own texts.
const char* const rsOscilloscope = "Oscilloscope";
const char* const rsRVXFileDescription = "RVX file description";
const char* const rsCursor1XPos = "Cursor 1 x position";
const char* const rsCursor1YPos = "Cursor 1 y position";
const char* const rsCursor2XPos = "Cursor 2 x position";
const char* const rsCursor2YPos = "Cursor 2 y position";
const char* const rsShowToolbar = "Show toolbar";
const char* const rsHoldDisplay = "Hold display";
const char* const rsTriggerState = "Trigger state: ";
const char* const rsFileNamePrefix = "ZmOscilloscope_";
const char* const rsActions = "Actions";
const char* const IconName = "TQVOSCILLOSCOPE";

// The index is the action number, so the order has to match ActionKeywords and the cases in
// WriteAction. The host sees these texts as the choices of the Actions property.
const std::vector<std::string> ActionTexts = {"None",           _rsREARMTRIGGER, _rsCAPTURESCALE,
                                              _rsSAVEBUFFER,    _rsRESET,        "Reset trigger buffer",
                                              "Load a data file", "Clear display"};
// Index = action number; 0 is the answer for every other text.
const std::vector<std::string> ActionKeywords = {"",           "RearmTrigger",       "CaptureScale",
                                                 "SaveBuffer", "ResetDisplay",       "ResetTriggerBuffer",
                                                 "PLayADataFile", "ClearDisplay"};
// The index is the number of the trigger's state. UpdateTriggerStateLabel checks it against the
// size of this list and shows the bare prefix for a state beyond it.
const std::vector<std::string> TriggerStateTexts = {"Fill pre-trigger buffer", "Wait for trigger",
                                                    "Fill trigger buffer", "Done"};
const std::vector<std::string> BooleanItems = {"False", "True"};
const std::vector<std::string> PositionItems = {_CursorPanelPosition_E1, _CursorPanelPosition_E2,
                                                _CursorPanelPosition_E3, _CursorPanelPosition_E4,
                                                _CursorPanelPosition_E5};

const char* const SectionMinMax = "ChannelMinMax";
const char* const SectionVisibilities = "Visibilities";

constexpr int EventBufferDisplayed = osBufferDisplayed;
constexpr int EventCantWrite = oCantWrite;
constexpr int EventChannelDataInconsistent = oDifferentDataTypes;

// Where a value of this many days per second turns time-channel seconds into date-time days.
constexpr double SecondsPerDay = 8.64e4;

// The module is a static inside the function, made at the first call, so it exists when the
// registration below asks for it during static initialisation.
TResourceModule ScopepaneResources() {
    static const TResourceModule module = ResourceModule("scopepane");
    return module;
}

// The class icon: a small screen with a trace.
std::vector<uint8_t> OscilloscopeImage() {
    TBitmap image;
    image.SetPixelFormat(pf24bit);
    image.SetSize(32, 32);
    TCanvas* c = image.Canvas();
    c->Brush()->SetColor(clSilver);
    c->FillRect(Rect(0, 0, 32, 32));
    c->Brush()->SetColor(clBlack);
    c->FillRect(Rect(3, 3, 29, 25));
    c->Pen()->SetColor(clLime);
    const int trace[][2] = {{4, 14}, {8, 8}, {12, 20}, {16, 8}, {20, 20}, {24, 8}, {28, 14}};
    c->MoveTo(trace[0][0], trace[0][1]);
    for (const auto& p : trace) c->LineTo(p[0], p[1]);
    c->Pen()->SetColor(clGray);
    c->Brush()->SetStyle(bsClear);
    // The frame comes last with a clear brush; with a filled one the rectangle would paint over
    // the screen and the trace.
    c->Rectangle(Rect(0, 0, 32, 32));
    return image.SaveToBytes();
}

Variant Texts(const std::vector<std::string>& Items) { return VarArrayOfTexts(Items); }

// A log or dB axis cannot show values at or below 0.
template <class Axis>
void KeepPositive(Axis& A) {
    // The maximum is put right first because the new minimum is derived from it. A range of -10 to
    // 10 becomes 0.001 to 10, and a range of -5 to 0 becomes 0.00001 to 0.1.
    if (A.Max <= 0.0) A.SetMax(0.1);
    if (A.Min <= 0.0) A.SetMin(A.Max / 10000.0);
}

// The constant exists for its initialiser, which runs when the module is loaded and registers the
// icon and then the panel class.
const bool UQvGrafyxRegistered = [] {
    RegisterResource(ScopepaneResources(), RT_BITMAP, IconName, OscilloscopeImage());
    RegisterQvPanels<TQvOscilloscope>();
    return true;
}();
}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction

TQvOscilloscope::TQvOscilloscope(TComponent* AOwner) : TQvMSSink(AOwner), FFont(std::make_unique<TFont>()) {
    SetWindowMinSize({120, 150});
    SetVersion("2001.1");

    std::string date = DateToStr(Date());
    // The text of the date follows the regional settings and may hold separators that a file name
    // cannot have or that would read as a path or an extension; they become hyphens and
    // underscores.
    for (char& ch : date) {
        if (ch == ':' || ch == '.') ch = '-';
        if (ch == '/') ch = '_';
    }
    FFileName = rsFileNamePrefix + date;

    ChannelNeeds = qvmsnChannelList;
    SetBounds(Left(), Top(), 320, 260);

    FTrigger = std::make_unique<TRkTrigger>();
    FTrigger->OnTrigger = [this](const TRkShortdefs& s, const TRkDataDoubleArray& d, const TRkDataDoubleArray& t) {
        DoOnTriggerData(s, d, t);
    };
    // These go straight to the trigger and not through the panel's own setters:
    // SetTriggerBufferSize would also rebuild the chart, which is only made further down.
    FTrigger->SetTriggerType(trtOff);
    FTrigger->SetTriggerLimit(0.0f);
    FTrigger->SetBufferSize(512);

    FToolbar = New<TQvGrafyxToolbar>(this);
    FToolbar->SetParent(this);
    FToolbar->SetVisible(true);

    FCursorPanel = New<TQvGrafyxCursorPanel>(this);
    FCursorPanel->SetParent(this);
    FCursorPanel->SetVisible(FShowCursor);
    // A cursor panel of another width leaves the chart another area, so the y axes are formatted
    // again and the chart is repainted through Resize.
    FCursorPanel->OnWidthChanged = [this](TObject*) { Resize(); };
    FCursorPanel->OnCurveChange = [this](TObject* Sender, int Cursor, TUpDownDirection Direction) {
        DoCurveChanged(Sender, Cursor, Direction);
    };
    FToolbar->BAutoscale->OnClick = [this](TObject* Sender) { DoOnAutoscaleClick(Sender); };
    FToolbar->BDefault->OnClick = [this](TObject* Sender) { DoOnDefaultClick(Sender); };
    FToolbar->BCaptureScale->OnClick = [this](TObject* Sender) { DoCaptureScaleClick(Sender); };
    FToolbar->BCursorPanel->OnClick = [this](TObject* Sender) { DoOnCrossClick(Sender); };
    FToolbar->BAxisSetup->OnClick = [this](TObject* Sender) { DoOnAxisSetupClick(Sender); };
    FToolbar->BVisible->OnClick = [this](TObject* Sender) { DoOnVisibleClick(Sender); };
    FToolbar->BHold->OnClick = [this](TObject* Sender) { DoOnHoldClick(Sender); };
    FToolbar->BPrint->OnClick = [this](TObject* Sender) { DoOnPrintClick(Sender); };

    FChart = New<TQvGrafyxUI>(this);
    FChart->SetParent(this);
    FChart->SetColor(clBtnFace);
    FChart->SetReduceFlicker(true);
    FChart->OnAfterPaint = [this](TObject* Sender) { DoPaintLabel(Sender); };
    FChart->SetHideInvisibleSurfaces(true);
    FChart->OnDblClick = [this](TObject* Sender) { HVKGrafyxDblClick(Sender); };
    FFrameTimer = New<TMMTimer>(this);
    FFrameTimer->SetKind(tkOneShot);
    // The chart already holds the newest data when the timer fires, so a repaint is enough.
    // FrameEnd answers false when a later picture was shown directly in the meantime, and then
    // nothing is painted twice.
    FFrameTimer->OnTimer = [this](TObject*) {
        FFrameTimer->SetEnabled(false);
        if (FFramePacer.FrameEnd(TMMTimer::GetTime())) FChart->Invalidate();
    };

    FTriggerStateText = rsTriggerState;

    FLink = std::make_unique<TXqMeasureLinkSelectEx>(this);
    FLink->OnNewSelectedData = [this](TObject* Link, const TRkShortdefs& s, const TRkDataDoubleArray& d,
                                      const TRkDataDoubleArray& t, double start) { DoNewData(Link, s, d, t, start); };
    FLink->OnUpdateSettings = [this](TObject* Sender) { DoUpdateSettings(Sender); };

    SetControlSourceCapabilities({xqcscSupportsProperties});
    // The list has to be filled before RegisterProperties, which builds the choices of the Actions
    // property from it.
    FActionList = Texts(ActionTexts);
    RegisterProperties();

    UpdateBandAxisProperties();
    // The legend's own font is the starting point: SetFont copies it into FFont and passes that on
    // to the chart, the legend, the x axis and the cursor panel.
    SetFont(FChart->LegendGet()->Font.get());
    EventAdd(EventBufferDisplayed, xqecUserEvent, "BufferDisplayed", "Buffer Displayed");
    EventAdd(EventCantWrite, xqecUserEvent, "CantWrite", "Cannot write to file");
    EventAdd(EventChannelDataInconsistent, xqecUserEvent, "ChannelDataInconsistent", "Channel data inconsistent");
}

TQvOscilloscope::~TQvOscilloscope() {
    // The chart frees the data objects it owns; the link lets go of the source first, so no block
    // reaches a panel that is half gone.
    FLink.reset();
    // The timer's handler calls the chart, so it is stopped before the chart is deleted.
    FFrameTimer->SetEnabled(false);
    delete FChart;
    FChart = nullptr;
    FTimeDataObject = nullptr;
    FChannelObjects.clear();
    delete FCursorPanel;
    FCursorPanel = nullptr;
    delete FToolbar;
    FToolbar = nullptr;
    FTrigger.reset();
}

void TQvOscilloscope::RegisterProperties() {
    using T = TQvOscilloscope;
    const char* const cursorNames[] = {"Cursor1XPos", "Cursor1YPos", "Cursor2XPos", "Cursor2YPos"};
    const std::string cursorDescriptions[] = {rsCursor1XPos, rsCursor1YPos, rsCursor2XPos, rsCursor2YPos};
    // Each row ties a property name to a read and a write. A choice is passed as the index of its
    // item, so the order of the item texts is fixed by the code that maps them: for YAxisScale 0
    // is linear, 1 logarithmic and 2 dB, as in the array of WriteYAxisScale. Several writes go to
    // Write methods instead of the plain setters, because a write by the host also has to redraw
    // or lay out the chart.
    RegisterNamedProperties(
        *this,
        {XqValue(rsRVXFileDescription, "RVXFileDescription", xqvtString, this, &T::RVXFileDescription,
                 &T::SetRVXFileDescription),
         XqChoice(_rsGrafyxProperty1, "LegendPosition", PositionItems, this, &T::LegendPosition, &T::WriteLegendPosition),
         XqChoice(_rsGrafyxProperty2, "DisplayStyle", {_rsDisplayStyle_E1, _rsDisplayStyle_E2}, this, &T::FDisplayStyle,
                  &T::WriteDisplayStyle),
         XqChoice(_rsGrafyxPropXAxisScale, "XAxisScale", {_rsYAxisScale_E1, _rsYAxisScale_E2},
                  [this] { return FXAxisScale == axsLog ? 1 : 0; }, [this](int i) { WriteXAxisScale(i); }),
         XqChoice(_rsGrafyxProperty3, "YAxisScale", {_rsYAxisScale_E1, _rsYAxisScale_E2, _rsYAxisScale_E3},
                  [this] { return FYAxisScale == axsLog ? 1 : FYAxisScale == axsdB ? 2 : 0; },
                  [this](int i) { WriteYAxisScale(i); }),
         XqSwitch(_rsGrafyxProperty4, "AutoScale", BooleanItems, this, &T::FAutoscale, &T::WriteAutoScale),
         XqColor(_rsGrafyxProperty5, "BandColor", this, &T::BandColor, &T::SetBandColor),
         XqColor(_rsGrafyxProperty6, "BackgroundColor", this, &T::BackgroundColor, &T::SetBackgroundColor),
         XqChoice(_rsGrafyxProperty7, "CursorPanelPosition", PositionItems, this, &T::ShownCursorPanelPosition,
                  &T::WriteCursorPanelPosition),
         XqSwitch(_rsGrafyxProperty8, "ShowCursor", BooleanItems, this, &T::FShowCursor, &T::WriteShowCursor),
         XqChoice(_rsGrafyxProperty9, "TriggerType", {_rsTRIGGER_TYPE_E1, _rsTRIGGER_TYPE_E2, _rsTRIGGER_TYPE_E3},
                  [this] { return TriggerType() == trtPos ? 0 : TriggerType() == trtNeg ? 1 : 2; },
                  [this](int i) { WriteTriggerType(i); }),
         XqValue(_rsGrafyxProperty10, "TriggerBufferSize", xqvtInteger, this, &T::TriggerBufferSize,
                 &T::SetTriggerBufferSize),
         XqValue(_rsGrafyxProperty11, "TriggerLevel", xqvtSingle, this, &T::TriggerLevel, &T::SetTriggerLevel),
         XqSwitch(_rsGrafyxProperty12, "TriggerSingleShot", BooleanItems, this, &T::TriggerSingleShot,
                  &T::SetTriggerSingleShot),
         XqValue(_rsGrafyxProperty13, "TriggerChannel", xqvtInteger, this, &T::TriggerChannel, &T::WriteTriggerChannel),
         XqValue(_rsGrafyxProperty14, "PreTrigger", xqvtSingle, this, &T::FPreTrigger, &T::SetPreTrigger),
         XqChoice(_rsGrafyxProperty15, "SaveMethod",
                  {_rsSaveMethod_E1, _rsSaveMethod_E2, _rsSaveMethod_E3, _rsSaveMethod_E4}, this, &T::FSaveMethod,
                  &T::FSaveMethod),
         XqValue(_rsGrafyxProperty16, "FileName", xqvtString, this, &T::FFileName, &T::WriteFileName),
         XqSwitch(_rsGrafyxProperty17, "ShowTriggerState", BooleanItems, this, &T::FDisplayTriggerState,
                  &T::SetDisplayTriggerState),
         XqSwitch(_rsGrafyxProperty18, "UseEngUnits", BooleanItems, this, &T::FUseEngUnits, &T::SetUseEngUnits),
         XqValue(_rsGrafyxCursorDecimals, "CursorDecimals", xqvtInteger, this, &T::FCursorDecimals,
                 &T::SetCursorDecimals),
         // The cursors' values are the cursors' own: nothing writes them.
         XqEach(4,
                [&](int i) {
                    return XqValue(cursorDescriptions[i], cursorNames[i], xqvtInteger, this, &T::CursorValue, nullptr);
                }),
         // Actions are taken while the panel is disabled too.
         XqEnum(rsActions, "Actions", VarArrayTexts(FActionList), this, &T::FLastAction, &T::WriteAction,
                TXqWrite::Always),
         XqValue(_rsXAxisMinVal, "XAxisMin", xqvtDouble, this, &T::FXAxisMin, &T::FXAxisMin),
         XqValue(_rsXAxisMaxVal, "XAxisMax", xqvtDouble, this, &T::FXAxisMax, &T::FXAxisMax),
         XqValue(_rsChangeXAxis, "ChangeXAxis", xqvtBoolean, this, &T::FChangeXAxis, &T::WriteChangeXAxis),
         XqValue(_rsResetXAxis, "ResetXAxis", xqvtBoolean, this, &T::FResetXAxis, &T::WriteResetXAxis),
         XqValue(_rsYAxisOffsetActive, "YAxisOffsetActive", xqvtDouble, [this] { return BandOffset(FActiveBand); },
                 [this](const Variant& v) { WriteBandOffset(FActiveBand, v.AsDouble()); }),
         XqValue(_rsYAxisScaleActive, "YAxisScaleActive", xqvtDouble, [this] { return BandScale(FActiveBand); },
                 [this](const Variant& v) { return WriteBandScale(FActiveBand, v.AsDouble()); }),
         XqValue(_rsActiveBand, "ActiveBand", xqvtDouble, [this] { return static_cast<double>(FActiveBand + 1); },
                 [this](const Variant& v) { return WriteActiveBand(v.AsDouble()); }),
         XqValue(rsShowToolbar, "ShowToolbar", xqvtBoolean, this, &T::FShowToolbar, &T::SetShowToolbar),
         XqValue(rsHoldDisplay, "DisplayHold", xqvtBoolean, [this] { return FToolbar->BHold->Down(); },
                 [this](const Variant& v) { FToolbar->BHold->SetDown(v.AsBoolean()); })});
}

// ---------------------------------------------------------------------------------------------
// Panel operations

std::string TQvOscilloscope::GetDescription(TClass) { return rsOscilloscope; }

bool TQvOscilloscope::GetClassIcon(TClass, TBitmap*& Bitmap) {
    try {
        return GetBitmapFromResource(ScopepaneResources(), IconName, Bitmap);
    } catch (const Exception&) {
        return false;
    }
}

// The page belongs to this method until the host accepts it. Without a connection, after a refusal
// or after an exception accepted is false, and the unique_ptr deletes the page at the end. The
// handlers capture the bare pointer, which stays valid since an accepted page is released and not
// deleted here.
void TQvOscilloscope::CallSetup() {
    std::unique_ptr<TFormZmWizPropPageOscilloscope> page(New<TFormZmWizPropPageOscilloscope>(this));
    page->Oscilloscope = this;
    TFormZmWizPropPageOscilloscope* p = page.get();
    bool accepted = false;
    try {
        if (AspectFactoryConnection) {
            AspectFactoryConnection->ConnectPropertyPage(
                this, p, accepted, [p](TObject* s) { p->DoOnApplyEvent(s); }, [p](TObject* s) { p->DoOnCancelEvent(s); },
                [p](TObject* s) { p->DoOnOkEvent(s); });
        }
    } catch (const Exception& e) {
        OutputDebugString("property page of " + Name() + " not shown: " + e.Message());
        accepted = false;
    }
    if (accepted) page.release();
}

std::string TQvOscilloscope::GetDependencies(TClass Self) {
    return "Scopepane.bpl," + TQvMSSink::GetDependencies(Self) + ",Plotmill.bpl";
}

TXqMeasureSourceEx* TQvOscilloscope::GetMeasureSource() { return FLink ? FLink->Source() : nullptr; }

// The overrides belong to the channels of one source, so they are dropped when another source
// takes its place. When there was no source before, they are kept: overrides read from a stream
// are still there when the first source is connected. The chart is rebuilt in either case, also
// when the source is the same.
void TQvOscilloscope::SetMeasureSource(TXqMeasureSourceEx* Source) {
    if (FLink->Source() && Source != FLink->Source()) ClearOverrides();
    if (Source != FLink->Source()) FLink->SetXqMeasureSourceEx(Source);
    InitializeGrafyxgraph();
}

// Empty lists mean that nothing is overridden. The next rebuild takes the ranges from the
// channels, makes the curves visible and sets new dB references.
void TQvOscilloscope::ClearOverrides() {
    FMinMax.clear();
    FdBReference.clear();
    FdBFactor.clear();
    FVisibilities.clear();
}

void TQvOscilloscope::SetPanelEnable(bool Value) {
    TQvMSSink::SetPanelEnable(Value);
    FLink->Enabled = Value;
}

// Reading the overrides from the stream only fills their lists; they reach the curves with this
// rebuild.
void TQvOscilloscope::LoadFinished() {
    TQvMSSink::LoadFinished();
    InitializeGrafyxgraph();
}

void TQvOscilloscope::PanelAddCompleted() {
    TQvMSSink::PanelAddCompleted();
    InitializeGrafyxgraph();
}

void TQvOscilloscope::InitializeAfterPaste() {
    TQvMSSink::InitializeAfterPaste();
    InitializeGrafyxgraph();
}

void TQvOscilloscope::Resize() {
    TQvMSSink::Resize();
    // A resize can come without a chart: the constructor sets the bounds before it makes one, and
    // the destructor clears the pointer before it deletes the cursor panel.
    if (!FChart) return;
    FormatYAxisOnFlickerCanvas();
    FChart->Invalidate();
}

void TQvOscilloscope::FormatYAxisOnFlickerCanvas() { FChart->HelperFormatYAxis(FChart->GetFlickerCanvas()); }

void TQvOscilloscope::RedrawChart() { FChart->Redraw(TRect{0, 0, FChart->Width(), FChart->Height()}); }

// ---------------------------------------------------------------------------------------------
// Published setters

bool TQvOscilloscope::TriggerSingleShot() const { return FTrigger->SingleShot(); }
void TQvOscilloscope::SetTriggerSingleShot(bool Value) { FTrigger->SetSingleShot(Value); }
float TQvOscilloscope::TriggerLevel() const { return FTrigger->TriggerLimit(); }
int TQvOscilloscope::TriggerBufferSize() const { return FTrigger->BufferSize(); }
TRkTriggerType TQvOscilloscope::TriggerType() const { return FTrigger->TriggerType(); }
int TQvOscilloscope::TriggerChannel() const { return FTrigger->TriggerChannel(); }

void TQvOscilloscope::SetTriggerType(TRkTriggerType Value) {
    FTrigger->SetTriggerType(Value);
    // This also takes the marker away when the trigger is switched off, since SetTriggerMarker
    // clears the old markers before it looks at the type.
    SetTriggerMarker();
}

void TQvOscilloscope::SetTriggerBufferSize(int Value) {
    FTrigger->SetBufferSize(Value);
    // The pre-trigger is a percent of the buffer in force, whichever of the two was written first.
    ApplyPreTrigger();
    RebuildForSetting();
}

void TQvOscilloscope::SetTriggerLevel(float Value) {
    FTrigger->SetTriggerLimit(Value);
    SetTriggerMarker();
}

void TQvOscilloscope::SetTriggerChannel(int Value) {
    FTrigger->SetTriggerChannel(Value);
    SetTriggerMarker();
}

void TQvOscilloscope::SetPreTrigger(float Value) {
    // The test is written as a negation so that a NaN, for which both comparisons are false, is
    // refused as well. A refused value leaves the former one in force.
    if (!(Value >= 0.0f && Value < 100.0f)) return;
    FPreTrigger = Value;
    ApplyPreTrigger();
    SetTriggerMarker();
}

void TQvOscilloscope::ApplyPreTrigger() {
    const int size = FTrigger->BufferSize();
    // Below 100 % it stays within the buffer, so that it never makes the buffer longer.
    const int samples = static_cast<int>(Round(static_cast<double>(FPreTrigger) * size * 0.01));
    // At 25 % of 512 samples this gives 128. At 99.95 % the product 511.74 rounds up to 512, the
    // whole buffer, and the limit brings it back to 511.
    FTrigger->SetPreTrigger(std::min(samples, size - 1));
}

void TQvOscilloscope::RebuildForSetting() {
    // A rebuild for one setting keeps what was written of the x range, fixed or not yet applied.
    const double xMin = FXAxisMin, xMax = FXAxisMax;
    const bool change = FChangeXAxis, reset = FResetXAxis;
    // The rebuild puts the x axis to 0 to 0.2, copies that range into FXAxisMin and FXAxisMax and
    // clears both flags, which is why all four were saved above.
    InitializeGrafyxgraph();
    FXAxisMin = xMin;
    FXAxisMax = xMax;
    FChangeXAxis = change;
    FResetXAxis = reset;
    // Only a fixed range goes back to the axis. Values that were written but not yet put in force
    // by ChangeXAxis stay in the fields.
    if (FFixedXRange) SetXAxisRange(FXAxisMin, FXAxisMax);
}

void TQvOscilloscope::SetDisplayTriggerState(bool Value) {
    FDisplayTriggerState = Value;
    // With the trigger off there is no state to show, so nothing is painted even when the display
    // of the state is on. UpdateTriggerStateLabel turns the painting on once data comes with the
    // trigger active.
    FPaintTriggerState = Value && TriggerType() != trtOff;
    FChart->Invalidate();
}

THVKLegendStyle TQvOscilloscope::LegendStyle() const { return FChart->LegendGet()->LegendStyle; }
void TQvOscilloscope::SetLegendStyle(THVKLegendStyle Value) { FChart->LegendGet()->SetLegendStyle(Value); }
THVKLegendAlignment TQvOscilloscope::LegendPosition() const { return FChart->LegendAlignment; }
void TQvOscilloscope::SetLegendPosition(THVKLegendAlignment Value) { FChart->LegendAlignmentSet(Value); }

THVKLegendAlignment TQvOscilloscope::CursorPanelPosition() const { return FCursorPanel->GetCursorPanelPosition(); }

void TQvOscilloscope::SetCursorPanelPosition(THVKLegendAlignment Value) {
    FCursorPanel->SetCursorPanelPosition(Value);
    FRelayout = true;
    // Hiding the panel does not count as a position, so this field keeps the last place where the
    // panel was shown.
    if (Value != hvklalHide) FLastCursorPanelPosition = Value;
    if (FCursorPanel->GetCursorPanelPosition() != hvklalHide) {
        FChart->UnZoom();
        SetShowCursor(true);
    }
}

void TQvOscilloscope::SetAutoscale(bool Value) {
    FAutoscale = Value;
    FToolbar->BAutoscale->SetDown(Value);
}

TColor TQvOscilloscope::BandColor() const { return FChart->BandColor; }

void TQvOscilloscope::SetBandColor(TColor Value) {
    FChart->SetBandColor(Value);
    RedrawChart();
}

TColor TQvOscilloscope::BackgroundColor() const { return FChart->Color(); }

void TQvOscilloscope::SetBackgroundColor(TColor Value) {
    FChart->SetColor(Value);
    FCursorPanel->SetColor(Value);
    FToolbar->SetColor(Value);
    RedrawChart();
}

void TQvOscilloscope::SetFont(const TFont* Value) {
    // The caller may pass the panel's own font after changing it in place; then there is nothing
    // to copy, but the change still has to reach the chart and its parts.
    if (Value != FFont.get()) FFont->Assign(Value);
    ApplyFont();
}

void TQvOscilloscope::ApplyFont() {
    FChart->SetFont(FFont.get());
    FChart->LegendGet()->SetFont(FFont.get());
    FChart->XAxis()->SetFont(FFont.get());
    FCursorPanel->SetFont(FFont.get());
}

void TQvOscilloscope::SetFileName(const std::string& Value) { FFileName = StringReplace(Value, "/", "-", true); }

// A buffer is saved under the extension .rvx, so a name with a dot in it loses what follows the
// last one: run1.5 is saved as run1.rvx, and the host is told. A name without an extension, or
// with .rvx in upper or lower case, raises no message. Only a write by the host comes here;
// SetFileName itself stays silent.
void TQvOscilloscope::TellFileNameCut() {
    const std::string name = ExtractFileName(NormalizePathDelimiters(FFileName));
    const std::string extension = ExtractFileExt(name);
    if (extension.empty() || SameText(extension, ".rvx")) return;
    EventFire(0, xqecErrorWarningLevel,
              "the FileName \"" + FFileName + "\" saves as \"" + ChangeFileExt(name, ".rvx") + "\": its extension \"" +
                  extension + "\" gives way to \".rvx\"");
}

void TQvOscilloscope::SetUseEngUnits(bool Value) {
    FUseEngUnits = Value;
    FChart->SetXAxisUseEngineeringUnits(Value);
    FChart->SetYAxisUseEngineeringUnits(Value);
    RedrawChart();
}

void TQvOscilloscope::SetCursorDecimals(int Value) {
    // A value outside 0 to 17 is ignored and the former one stays; 17 significant digits are
    // enough to tell any two doubles apart.
    if (Value >= 0 && Value <= 17) FCursorDecimals = Value;
}

void TQvOscilloscope::SetUseDateTimeXAxis(bool Value) {
    FUseDateTimeXAxis = Value;
    // The format string is set to itself because its setter is where the axis is switched between
    // date-time and linear scale.
    SetDateTimeFormatString(FDateTimeFormatString);
}

void TQvOscilloscope::SetDateTimeFormatString(const std::string& Value) {
    FDateTimeFormatString = Value;
    THVKXAxis* axis = FChart->XAxis();
    if (FUseDateTimeXAxis) {
        axis->DateTimeFormat = FDateTimeFormatString;
        axis->SetAxisScale(axsDateTime);
    } else {
        axis->SetAxisScale(axsLin);
    }
    RedrawChart();
}

void TQvOscilloscope::SetYMinFixed(bool Value) {
    FYMinFixed = Value;
    FChart->YMinFixed = Value;
}

void TQvOscilloscope::SetShowToolbar(bool Value) {
    FShowToolbar = Value;
    FToolbar->SetVisible(Value);
    FormatYAxisOnFlickerCanvas();
    FChart->Invalidate();
}

THVKDataObjectMemoryArray* TQvOscilloscope::ChannelDataObject(int Index) const {
    // An index outside the list gives null, so callers can pass a number from the host without
    // checking it first.
    return Index >= 0 && Index < ChannelDataObjectCount() ? FChannelObjects[static_cast<size_t>(Index)] : nullptr;
}

TZmYBandScaling* TQvOscilloscope::BandScaling(int Band) const {
    return Band >= 0 && Band < BandScalingCount() ? FBandScalings[static_cast<size_t>(Band)].get() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Host-visible properties: the writes (only while the panel is enabled, Actions excepted) and the
// reads that are not a setting's own.

void TQvOscilloscope::WriteLegendPosition(THVKLegendAlignment Value) {
    SetLegendPosition(Value);
    RedrawChart();
}

void TQvOscilloscope::WriteDisplayStyle(THVKDisplayStyle Value) {
    FDisplayStyle = Value;
    RelayoutBands();
    FChart->Invalidate();
    // The other style can give another number of bands, and each band has its own offset and scale
    // properties, so those are registered anew after the layout.
    UpdateBandAxisProperties();
}

void TQvOscilloscope::WriteXAxisScale(int Item) {
    FXAxisScale = Item == 1 ? axsLog : axsLin;
    RelayoutBands();
    FChart->Invalidate();
}

void TQvOscilloscope::WriteYAxisScale(int Item) {
    static const THVKAxisScale scales[] = {axsLin, axsLog, axsdB};
    FYAxisScale = scales[Item];
    // A full rebuild is needed and not just a new format: the unit of a curve, dB or that of its
    // channel, is given to the data object when it is created.
    RebuildForSetting();
    FChart->Invalidate();
}

// Switching autoscale on fits the axes at once instead of waiting for the next block. Switching it
// off lays the bands out again, which takes back the ranges that autoscale had set.
void TQvOscilloscope::WriteAutoScale(bool On) {
    SetAutoscale(On);
    if (FAutoscale) {
        FChart->PerformAutoscale();
    } else {
        RelayoutBands();
    }
    FChart->Invalidate();
}

// Reading the position also brings the toolbar button in line with it, so the button is right even
// after the position was changed without going through WriteCursorPanelPosition.
THVKLegendAlignment TQvOscilloscope::ShownCursorPanelPosition() {
    FToolbar->BCursorPanel->SetDown(CursorPanelPosition() != hvklalHide);
    return CursorPanelPosition();
}

void TQvOscilloscope::WriteCursorPanelPosition(THVKLegendAlignment Value) {
    SetCursorPanelPosition(Value);
    FToolbar->BCursorPanel->SetDown(CursorPanelPosition() != hvklalHide);
    RedrawChart();
}

void TQvOscilloscope::WriteShowCursor(bool On) {
    SetShowCursor(On);
    RedrawChart();
}

void TQvOscilloscope::WriteTriggerType(int Item) {
    // The order is that of the choices of TriggerType: 0 is positive, 1 negative and 2 off. The
    // read in RegisterProperties maps the types back in the same way.
    static const TRkTriggerType types[] = {trtPos, trtNeg, trtOff};
    SetTriggerType(types[Item]);
}

void TQvOscilloscope::WriteTriggerChannel(int Channel) {
    // A channel that the source does not have is ignored without a message. Without a source there
    // is no list to check against, so the number is taken as it is, and UpdateSelectedChannels
    // checks it again at each rebuild.
    if (CheckChannelList(Channel)) SetTriggerChannel(Channel);
}

void TQvOscilloscope::WriteFileName(const std::string& Value) {
    SetFileName(Value);
    TellFileNameCut();
}

Variant TQvOscilloscope::CursorValue(int Index) const {
    return Index >= 0 && static_cast<size_t>(Index) < FCursorValues.size() ? Variant(FCursorValues[static_cast<size_t>(Index)])
                                                                           : Null();
}

// The host may write a keyword or a number. A text is compared exactly, with upper and lower case;
// one that is not in the list gives 0, which does nothing. A number outside 1 to 7 does nothing
// either, but is kept as the last action and read back.
void TQvOscilloscope::WriteAction(const Variant& Value) {
    int action = 0;
    if (VarIsStr(Value)) {
        const std::string text = VarToStr(Value);
        for (size_t i = 1; i < ActionKeywords.size(); ++i) {
            if (ActionKeywords[i] == text) action = static_cast<int>(i);
        }
    } else {
        action = Value.AsInteger();
    }
    switch (action) {
        case 1: DoRearmTrigger(); break;
        case 2: DoCaptureScale(); break;
        case 3: DoSaveBuffer(); break;
        case 4: DoReset(); break;
        case 5: DoResetTriggerBuffer(); break;
        case 6: PlayADataFile(); break;
        case 7: ClearDisplay(); break;
        default: break;
    }
    FLastAction = action;
}

// The write is the command: it puts the XAxisMin and XAxisMax written before in force and keeps
// them over the blocks that follow, until ResetXAxis is written. Until then the range of new data
// no longer moves the axis.
void TQvOscilloscope::WriteChangeXAxis(bool Value) {
    FZoomed = false;
    FFixedXRange = true;
    SetXAxisRange(FXAxisMin, FXAxisMax);
    FChart->Invalidate();
    FChangeXAxis = Value;
}

void TQvOscilloscope::WriteResetXAxis(bool Value) {
    FChart->XAxis()->UnZoom();
    FZoomed = false;
    // With both flags cleared, the next block whose range differs from the axis moves it again.
    FFixedXRange = false;
    RestoreBandScalings();
    FChart->Invalidate();
    FResetXAxis = Value;
}

std::string TQvOscilloscope::WriteActiveBand(double Value) {
    // A band below the first would leave none active. One beyond the chart's bands becomes band 1
    // when the bands are made anew.
    const int band = RoundClamp(Value, INT_MIN + 1, INT_MAX, 1) - 1;
    // The property counts bands from 1 and the field from 0, so a written 2 becomes 1 here and a
    // written 0 becomes -1. The lower limit of INT_MIN + 1 leaves room for the subtraction.
    if (band < 0) return "the first band is 1";
    FActiveBand = band;
    EventFireAllPropertiesUpdated();
    return {};
}

// The limits are set in the order that keeps the minimum below the maximum in between. Going from
// 0..0.2 to 5..6, a minimum of 5 set first would lie above the old maximum of 0.2, so the maximum
// goes first. Going back from 5..6 to 0..0.2, the minimum goes first and the axis passes through
// 0..6.
void TQvOscilloscope::SetXAxisRange(double Min, double Max) {
    THVKXAxis* axis = FChart->XAxis();
    if (Min >= axis->Max) {
        axis->SetMax(Max);
        axis->SetMin(Min);
    } else {
        axis->SetMin(Min);
        axis->SetMax(Max);
    }
}

// Without a band list the answer is null for any band; the reads then give Null and the writes
// have no effect.
TZmYBandScaling* TQvOscilloscope::BandScalingOfBand(int Band) const { return FHasBandList ? BandScaling(Band) : nullptr; }

Variant TQvOscilloscope::BandOffset(int Band) const {
    const TZmYBandScaling* scaling = BandScalingOfBand(Band);
    return scaling ? Variant(scaling->Offset) : Null();
}

void TQvOscilloscope::WriteBandOffset(int Band, double Offset) {
    TZmYBandScaling* scaling = BandScalingOfBand(Band);
    if (!scaling) return;
    scaling->Offset = Offset;
    ChangeYAxisBandScaling(Band);
    Invalidate();
}

Variant TQvOscilloscope::BandScale(int Band) const {
    const TZmYBandScaling* scaling = BandScalingOfBand(Band);
    return scaling ? Variant(scaling->Scale) : Null();
}

// The text returned is the reason for a refusal; an empty one means the write was taken or there
// is no such band. ChangeYAxisBandScaling divides by the scale, so 0 must not get that far, and
// the test as written also refuses a NaN.
std::string TQvOscilloscope::WriteBandScale(int Band, double Scale) {
    TZmYBandScaling* scaling = BandScalingOfBand(Band);
    if (!scaling) return {};
    // A scale of 0 or below would not be kept.
    if (!(Scale > 0.0)) return "a scale is above 0";
    scaling->Scale = Scale;
    ChangeYAxisBandScaling(Band);
    Invalidate();
    return {};
}

// Index counts the curves in the chart, not the channels of the link; the two differ as soon as a
// channel has no curve. FObjectPositions leads from one to the other.
THVKDataObject* TQvOscilloscope::ShownObject(int Index) const {
    const std::vector<THVKDataObject*> shown = Curves();
    return Index >= 0 && static_cast<size_t>(Index) < shown.size() ? shown[static_cast<size_t>(Index)] : nullptr;
}

void TQvOscilloscope::AfterVisibilityChange() {
    RelayoutBands();
    UpdateBandAxisProperties();
    FChart->Invalidate();
}

Variant TQvOscilloscope::CurveVisible(int Index) const {
    const THVKDataObject* object = ShownObject(Index);
    return object ? Variant(object->Visible) : Null();
}

bool TQvOscilloscope::WriteCurveVisible(int Index, bool Visible) {
    THVKDataObject* object = ShownObject(Index);
    if (!object) {
        if (DoDebug) EventFire(0, xqecDebugMessage, "dataobject = nil");
        return false;
    }
    object->Visible = Visible;
    // FVisibilities is indexed by position in the link's channel list, so the choice outlives the
    // data objects, which each rebuild makes anew. If channel 1 of three has no curve, curve 1 is
    // at position 2, and hiding it clears entry 2. The curves of a played file have no such
    // position and are only changed in the chart.
    if (!FPlayedFile && static_cast<size_t>(Index) < FObjectPositions.size()) {
        const auto position = static_cast<size_t>(FObjectPositions[static_cast<size_t>(Index)]);
        if (position < FVisibilities.size()) FVisibilities[position] = Visible;
    }
    // The rebuild removes this property's own item: nothing of it is used after it.
    AfterVisibilityChange();
    return true;
}

void TQvOscilloscope::WriteCurvesVisible(int Item) {
    FYAxisVisible = Item;
    const std::vector<THVKDataObject*> curves = Curves();
    for (size_t k = 0; k < curves.size(); ++k) {
        // Item 0 shows no curve, 1 shows all of them, and from 2 on it names a single curve: item
        // 3 shows the curve with index 1 and hides the others. The item texts in
        // UpdateBandAxisProperties are built in the same order.
        const bool visible = Item == 1 || (Item > 1 && static_cast<size_t>(Item - 2) == k);
        curves[k]->Visible = visible;
        if (FPlayedFile || k >= FObjectPositions.size()) continue;
        const auto position = static_cast<size_t>(FObjectPositions[k]);
        if (position < FVisibilities.size()) FVisibilities[position] = visible;
    }
    AfterVisibilityChange();
    // The properties registered anew marked every curve visible; the curves are as written, and so
    // is the value.
    FYAxisVisible = Item;
}

// An index without an entry gives Null here and makes the matching write return false, so a
// property that has outlived its curve reads as empty.
Variant TQvOscilloscope::CurvedBReference(int Index) const {
    return Index >= 0 && static_cast<size_t>(Index) < FdBReference.size()
               ? Variant(FdBReference[static_cast<size_t>(Index)])
               : Null();
}

bool TQvOscilloscope::WritedBReference(int Index, double Reference) {
    if (Index < 0 || static_cast<size_t>(Index) >= FdBReference.size()) return false;
    FdBReference[static_cast<size_t>(Index)] = Reference;
    FormatYAxis();
    FChart->UnZoom();
    FChart->Invalidate();
    return true;
}

Variant TQvOscilloscope::CurvedBType(int Index) const {
    if (Index < 0 || static_cast<size_t>(Index) >= FdBFactor.size()) return Null();
    // A factor of 10 is that of a power ratio, item 1, and 20 that of a voltage ratio, item 0, as
    // in 10 log and 20 log of the ratio. WritedBType stores the factor by the same rule.
    return Round(FdBFactor[static_cast<size_t>(Index)]) == 10 ? 1 : 0;
}

bool TQvOscilloscope::WritedBType(int Index, int Item) {
    if (Index < 0 || static_cast<size_t>(Index) >= FdBFactor.size()) return false;
    FdBFactor[static_cast<size_t>(Index)] = Item != 0 ? 10.0 : 20.0;
    FChart->FRedrawAll = true;
    FormatYAxis();
    FChart->UnZoom();
    FChart->Invalidate();
    return true;
}

// The names are numbered from 1, so number 0 is missing and must not end the loop; a gap counts as
// the end only after 1. With three curves, 0 is not found, 1 to 3 are removed, and the miss at 4
// stops the search. So the loops need no record of how many properties were registered.
void TQvOscilloscope::RemoveDynamicProperties() {
    for (int i = 0; i <= 1024; ++i) {
        // Both removals run before the test; joined directly in the condition, a missing offset
        // would skip the removal of the scale.
        const bool offset = RemovePropertyByName("YAxisOffset" + std::to_string(i));
        const bool scale = RemovePropertyByName("YAxisScale" + std::to_string(i));
        if (i > 1 && !(offset && scale)) break;
    }
    for (const char* name : {"YAxisVisible", "dBReference", "dBType"}) {
        for (int i = 0; i <= 1024; ++i) {
            if (!RemovePropertyByName(name + std::to_string(i)) && i > 1) break;
        }
    }
    RemovePropertyByName("YAxisVisible");
}

// The per-curve and per-band properties are removed and registered again as a whole, since their
// number and captions depend on the curves and bands of the moment. It therefore has to run after
// the band layout. Code that was called through one of these properties must not use that property
// any more after this returns.
void TQvOscilloscope::UpdateBandAxisProperties() {
    using T = TQvOscilloscope;
    RemoveDynamicProperties();
    FBandScalings.clear();
    FHasBandList = false;
    const std::vector<THVKDataObject*> shown = Curves();
    if (!shown.empty()) {
        try {
            FHasBandList = true;
            std::vector<std::string> visibleItems = {"None", "All"};
            for (const THVKDataObject* o : shown) visibleItems.push_back(o->Name);
            // A list made anew shows every curve.
            FYAxisVisible = 1;
            // Each band gets a fresh scaling object, so an offset or scale written for a band
            // before this point is gone.
            for (int k = 0; k < FChart->BandCount(); ++k) FBandScalings.push_back(std::make_unique<TZmYBandScaling>());
            RegisterNamedProperties(
                *this,
                {XqEach(static_cast<int>(shown.size()),
                        [&](int i) {
                            const std::string n = std::to_string(i + 1);
                            const std::string& caption = shown[static_cast<size_t>(i)]->Name;
                            return std::vector<TXqNamedProperty>{
                                XqValue(caption + " visible", "YAxisVisible" + n, xqvtBoolean, this, &T::CurveVisible,
                                        &T::WriteCurveVisible),
                                XqValue(caption + " dB reference", "dBReference" + n, xqvtDouble, this,
                                        &T::CurvedBReference, &T::WritedBReference),
                                XqEnum(caption + " dB type", "dBType" + n, {"Voltage", "Power"}, this, &T::CurvedBType,
                                       &T::WritedBType)};
                        }),
                 XqEnum("Visible Channel", "YAxisVisible", visibleItems, this, &T::FYAxisVisible, &T::WriteCurvesVisible),
                 XqEach(FChart->BandCount(), [this](int k) {
                     const std::string n = std::to_string(k + 1);
                     return std::vector<TXqNamedProperty>{
                         XqValue(std::string(_rsYAxisOffsetVal) + " " + n, "YAxisOffset" + n, xqvtDouble, this,
                                 &T::BandOffset, &T::WriteBandOffset),
                         XqValue(std::string(_rsYAxisScaleVal) + " " + n, "YAxisScale" + n, xqvtDouble, this,
                                 &T::BandScale, &T::WriteBandScale)};
                 })});
        } catch (const Exception&) {
            // Without the list BandScalingOfBand answers null, so rows that did get registered
            // read as Null instead of reaching for a scaling that is not there.
            FBandScalings.clear();
            FHasBandList = false;
        }
    }
    UpdatedProperties();
    // A band number beyond the present layout, such as one left from a layout with more bands,
    // goes back to the first band.
    if (FActiveBand < 0 || FActiveBand >= FChart->BandCount()) FActiveBand = 0;
    EventFireAllPropertiesUpdated();
}

// ---------------------------------------------------------------------------------------------
// Actions

void TQvOscilloscope::DoRearmTrigger() {
    // Only a single-shot trigger stops after a capture and needs to be started again; for one that
    // runs on, this does nothing.
    if (FTrigger->SingleShot()) FTrigger->StartSingleShot();
}

void TQvOscilloscope::DoCaptureScale() {
    FChart->UnZoom();
    FChart->PerformAutoscale();
    FChart->Invalidate();
}

void TQvOscilloscope::DoReset() {
    BandLayout();
    FormatYAxis();
    FChart->UnZoom();
    FZoomed = false;
    FRelayout = true;
    // A band's scaling is kept as a zoom of its y axes, so it has to be applied again after the
    // UnZoom above.
    RestoreBandScalings();
    FChart->Invalidate();
}

void TQvOscilloscope::DoResetTriggerBuffer() { FTrigger->Reset(); }

void TQvOscilloscope::ClearDisplay() {
    ClearChart();
    InitializeGrafyxgraph();
}

// ClearAll frees the data objects that the chart owns, so the pointers to them are dropped right
// after it. The reader of a played file goes only after that too, because the chart may still show
// its curves. A rebuild has to follow, as in ClearDisplay, since the time object is now null.
void TQvOscilloscope::ClearChart() {
    FChart->ClearAll();
    FTimeDataObject = nullptr;
    FChannelObjects.clear();
    FObjectPositions.clear();
    FSampleUnits.clear();
    FPlayedReader.reset();
    FPlayedFile = false;
}

// ---------------------------------------------------------------------------------------------
// Stream properties

void TQvOscilloscope::DefineProperties(TFiler* Filer) {
    TQvMSSink::DefineProperties(Filer);
    // Both entries are written in every case, and their names are part of stored panels: under
    // another name the data of an existing one would no longer be found.
    Filer->DefineProperty(
        "FakeQvOscilloscopeProperties", [this](TReader& r) { ReadChannels(r); },
        [this](TWriter& w) { WriteChannels(w); }, true);
    Filer->DefineProperty(
        "ChannelOverrides", [this](TReader& r) { ReadChannelOverrides(r); },
        [this](TWriter& w) { WriteChannelOverrides(w); }, true);
}

void TQvOscilloscope::WriteChannels(TWriter& Writer) {
    // The whole selection, also channels its source does not have (now): what is read back is the
    // same selection.
    const int n = GetChannelCount();
    // The number of channels comes first and then the channels, so that the reader can tell a
    // damaged list: channels 0 and 3 are written as 2, 0, 3.
    Writer.WriteListBegin();
    Writer.WriteInteger(n);
    for (int i = 0; i < n; ++i) Writer.WriteInteger(GetChannelArray(static_cast<uint32_t>(i)));
    Writer.WriteListEnd();
}

void TQvOscilloscope::ReadChannels(TReader& Reader) {
    Reader.ReadListBegin();
    std::vector<int> channels;
    // An empty list stands for no channels. The numbers are first collected and compared with the
    // count, so a list of the wrong length throws before a single channel has been added.
    const int count = Reader.EndOfList() ? 0 : Reader.ReadInteger();
    while (!Reader.EndOfList()) channels.push_back(Reader.ReadInteger());
    Reader.ReadListEnd();
    if (count < 0 || static_cast<size_t>(count) != channels.size())
        throw EReadError("the list holds " + std::to_string(channels.size()) + " channels, not " +
                         std::to_string(count));
    for (const int channel : channels) {
        if (channel < -1) throw EReadError(std::to_string(channel) + " is no channel number");
        ChannelAdd(channel);
    }
    CheckDataFolder();
}

void TQvOscilloscope::WriteChannelOverrides(TWriter& Writer) {
    // The decimal separator is a dot while this runs, whatever the regional settings, so a panel
    // stored on one system reads the same on another. ReadChannelOverrides sets the same.
    const TFormatSettingsGuard dot('.');
    TQvPropIniFile ini;
    ini.WriteInteger(SectionMinMax, "Count", static_cast<int>(FMinMax.size()));
    for (size_t i = 0; i < FMinMax.size(); ++i) {
        ini.WriteFloat(SectionMinMax, "Min." + std::to_string(i), FMinMax[i].first);
        ini.WriteFloat(SectionMinMax, "Max." + std::to_string(i), FMinMax[i].second);
    }
    ini.WriteInteger(SectionVisibilities, "Count", static_cast<int>(FVisibilities.size()));
    for (size_t i = 0; i < FVisibilities.size(); ++i) {
        ini.WriteBool(SectionVisibilities, "Visible." + std::to_string(i), FVisibilities[i]);
    }
    // The sections are streamed as a plain list of text lines, which the reader turns back into an
    // ini file before it asks for the entries.
    TStringList lines;
    ini.WriteToStringlist(&lines);
    Writer.WriteListBegin();
    for (int i = 0; i < lines.Count(); ++i) Writer.WriteString(lines[i]);
    Writer.WriteListEnd();
}

void TQvOscilloscope::ReadChannelOverrides(TReader& Reader) {
    const TFormatSettingsGuard dot('.');
    TStringList lines;
    Reader.ReadListBegin();
    while (!Reader.EndOfList()) lines.Add(Reader.ReadString());
    Reader.ReadListEnd();
    const TQvPropIniFile ini(&lines);
    // A count below 0 means none; one beyond the lines present cannot describe entries and must
    // not size an array of millions.
    auto count = [&](const char* section) {
        return std::clamp(ini.ReadInteger(section, "Count", 0), 0, lines.Count());
    };
    FMinMax.resize(static_cast<size_t>(count(SectionMinMax)));
    for (size_t i = 0; i < FMinMax.size(); ++i) {
        // An entry that is missing from the lines gets the range -10 to 10, and a missing
        // visibility below counts as visible.
        FMinMax[i].first = ini.ReadFloat(SectionMinMax, "Min." + std::to_string(i), -10.0);
        FMinMax[i].second = ini.ReadFloat(SectionMinMax, "Max." + std::to_string(i), 10.0);
    }
    FVisibilities.resize(static_cast<size_t>(count(SectionVisibilities)));
    for (size_t i = 0; i < FVisibilities.size(); ++i) {
        FVisibilities[i] = ini.ReadBool(SectionVisibilities, "Visible." + std::to_string(i), true);
    }
}

// ---------------------------------------------------------------------------------------------
// Data path and chart

void TQvOscilloscope::UpdateSelectedChannels() {
    if (!CheckChannelList(TriggerChannel())) FTrigger->SetTriggerChannel(0);
    const int n = GetChannelCount();
    if (n == 0) {
        FLink->SetChannels(Null());
        return;
    }
    Variant channels = VarArrayCreate({0, n - 1}, varInteger);
    for (int i = 0; i < n; ++i) VarArrayPut(channels, GetChannelArray(static_cast<uint32_t>(i)), {i});
    FLink->SetChannels(channels);
}

bool TQvOscilloscope::CheckChannelList(int Index) const {
    const TXqMeasureSourceEx* source = FLink->Source();
    return !source || (Index >= 0 && Index < source->GetChannelListCount());
}

// The selection in the link becomes the panel's before the rebuild, because the rebuild hands the
// panel's list back to the link through UpdateSelectedChannels. When the link has no array of
// channels, the panel keeps its own selection.
void TQvOscilloscope::DoUpdateSettings(TObject*) {
    const Variant& selected = FLink->SelectedChannels();
    if (VarIsArray(selected)) {
        ChannelClear();
        std::vector<int> indexes;
        for (int i = VarArrayLowBound(selected, 1); i <= VarArrayHighBound(selected, 1); ++i) {
            indexes.push_back(VarArrayGet(selected, {i}).AsInteger());
        }
        ChannelAddMultiple(indexes);
    }
    InitializeGrafyxgraph();
}

// Adds the channel's own range for every channel that has no override yet, so that FMinMax can be
// read at each position of the link's list. With two overrides and four channels, entries 2 and 3
// are added; -10 to 10 stands in for a channel without information.
void TQvOscilloscope::CoverMinMaxOverrides() {
    for (int j = static_cast<int>(FMinMax.size()); j < FLink->GetChannelListCount(); ++j) {
        const TXqMSExChannelInformation* info = FLink->GetChannelList(j);
        FMinMax.emplace_back(info ? info->Min : -10.0, info ? info->Max : 10.0);
    }
}

void TQvOscilloscope::BandLayout() {
    if (FDisplayStyle == hvkMultiBand) {
        FChart->SettingCreateDefaultMultipleBands();
    } else {
        FChart->SettingCreateDefaultOneBandJoinedAxis();
    }
}

void TQvOscilloscope::RelayoutBands() {
    BandLayout();
    FormatYAxis();
    // The layout made new surfaces: the cursors move onto those that show curves.
    InitializeCursorPanel();
}

// Makes the data objects, axes and bands anew from the link's channel list and the panel's
// settings. It drops the samples shown, sets the x range to 0 to 0.2 and clears the zoom, so a
// caller that wants to keep a written range has to save it as RebuildForSetting does. A played
// file keeps its curves, and only the dB lists are fitted to them.
void TQvOscilloscope::InitializeGrafyxgraph() {
    FLastDisplayStyle = 3;
    FChangeXAxis = false;
    FResetXAxis = false;
    // The link has to know the selection before its channel list is read for the curves below.
    UpdateSelectedChannels();

    FChart->SetAlign(alClient);
    FChart->SetBevelWidth(1);
    FChart->SetBorderWidth(1);
    FChart->SetYAxisShowUnits(true);
    FChart->SetYAxisJoinIgnoreUnit(true);
    FChart->SetReduceFlicker(true);
    FChart->SetGapTop(3.0f);
    FChart->SetGapBottom(1.0f);
    FChart->SetGapRight(2.0f);
    FChart->SetGapLeft(2.0f);
    FChart->SetParentColor(false);

    THVKXAxis* axis = FChart->XAxis();
    axis->SetXUnit("s");
    FCursorPanel->XUnit = "s";
    axis->SetDescription("t");
    axis->SetMin(0.0);
    axis->SetMax(0.2);
    FXAxisMin = axis->Min;
    FXAxisMax = axis->Max;
    if (FUseDateTimeXAxis) {
        axis->DateTimeFormat = FDateTimeFormatString;
        axis->SetAxisScale(axsDateTime);
    } else {
        axis->SetAxisScale(axsLin);
    }

    FChart->ReduceFlickerForCursor = false;
    FChart->OnMouseDown = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
        HVKGrafyxMouseDown(Sender, Button, Shift, X, Y);
    };
    FChart->OnMouseMove = [this](TObject* Sender, TShiftState Shift, int X, int Y) {
        HVKGrafyxMouseMove(Sender, Shift, X, Y);
    };
    FChart->OnMouseUp = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
        HVKGrafyxMouseUp(Sender, Button, Shift, X, Y);
    };
    // The chart takes the keyboard at a click, as the cursors' arrow keys need.
    FChart->SetTabStop(true);
    FChart->OnKeyDown = [this](TObject* Sender, uint16_t& Key, TShiftState Shift) { HVKGrafyxKeyDown(Sender, Key, Shift); };
    FChart->SetLegendColor(FChart->Color());
    FChart->SetXAxisUseEngineeringUnits(FUseEngUnits);
    FChart->SetYAxisUseEngineeringUnits(FUseEngUnits);

    if (FPlayedFile && FPlayedReader) {
        const auto n = static_cast<size_t>(FPlayedReader->GetDataObjectCount());
        FdBReference.resize(n, 0.0);
        FdBFactor.resize(n, 0.0);
        for (size_t k = 0; k < n; ++k) {
            // A reference of 0 stands for one not yet set; it becomes the upper end of the curve's
            // range, with the voltage factor of 20. A reference written earlier is kept.
            if (FdBReference[k] != 0.0) continue;
            FdBReference[k] = FPlayedReader->GetDataObject(static_cast<uint32_t>(k))->YMax;
            FdBFactor[k] = 20.0;
        }
    } else {
        FChart->ClearAll();
        FChannelObjects.clear();
        FObjectPositions.clear();
        FSampleUnits.clear();
        // The time object has to be the first one added: with FUseTimeChannel on, the curves below
        // name it by its index 0 as their time channel.
        FTimeDataObject = New<THVKDataObjectMemoryArray>(axis->Min, 0.01, axis->Max, 1.0, 0.0, 0.0, 1.0, "s",
                                                         "Time channel", true, -1);
        FTimeDataObject->OwnedByChart = true;
        FChart->DataObjectAdd(FTimeDataObject);

        const auto count = static_cast<size_t>(std::max(FLink->GetChannelListCount(), 0));
        // An empty list means that every channel shows its own range. Once there is any override,
        // the list is filled up so that the loop below can take both limits from it for each j.
        if (!FMinMax.empty()) CoverMinMaxOverrides();
        // Channels beyond the list start visible. A longer list is not cut, so the choices for
        // channels that are away at the moment stay stored.
        if (FVisibilities.size() < count) FVisibilities.resize(count, true);

        for (size_t j = 0; j < count; ++j) {
            const TXqMSExChannelInformation* info = FLink->GetChannelList(static_cast<int>(j));
            // A channel with FFT data gets no curve here, so the curves can be fewer than the
            // channels. The three lists at the end of the loop grow together, one entry a curve:
            // of three channels with FFT data in the middle one, the positions kept are 0 and 2.
            if (!info || info->Flags.Contains(msexFFTArrayData)) continue;
            const bool hasOverride = !FMinMax.empty();
            const double yMin = static_cast<float>(hasOverride ? FMinMax[j].first : info->Min);
            const double yMax = static_cast<float>(hasOverride ? FMinMax[j].second : info->Max);
            const std::string unit = FYAxisScale == axsdB ? std::string("dB") : info->Unit;
            const std::string name = FFullChannelPath ? info->Name : GetNameFromFullPath(info->Name);
            auto* object = New<THVKDataObjectMemoryArray>(axis->Min, 0.01, axis->Max, 1.0, 0.0, yMin, yMax, unit, name,
                                                          false, FUseTimeChannel ? 0 : -1);
            object->LineColor = info->Color;
            object->Visible = FVisibilities[j];
            object->OwnedByChart = true;
            FChart->DataObjectAdd(object);
            FChannelObjects.push_back(object);
            FObjectPositions.push_back(static_cast<int>(j));
            // The object itself carries the unit dB on a dB scale, so the unit of the samples is
            // kept apart.
            FSampleUnits.push_back(info->Unit);
        }

        // The resize keeps the values of curves that were there before and gives new ones a 0,
        // which the loop replaces by the default.
        FdBReference.resize(FChannelObjects.size(), 0.0);
        FdBFactor.resize(FChannelObjects.size(), 0.0);
        for (size_t k = 0; k < FChannelObjects.size(); ++k) {
            if (FdBReference[k] == 0.0) {
                FdBReference[k] = FChannelObjects[k]->YMax;
                FdBFactor[k] = 20.0;
            }
            FChannelObjects[k]->dBReference = FdBReference[k];
            FChannelObjects[k]->dBScale = FdBFactor[k];
        }

    }

    // The order matters: the layout makes the surfaces and axes, the formatting sets their scales,
    // the cursors are placed on the surfaces, and the properties at the end are registered by the
    // number of bands.
    BandLayout();
    FormatYAxis();
    InitializeCursorPanel();
    FChart->UnZoom();
    FZoomed = false;
    FRelayout = true;
    ApplyFont();
    UpdateBandAxisProperties();
    FChart->Invalidate();
}

// The result is either the argument itself or a view into FTimeDays, which the next call
// overwrites, so it may be used only while the present block is handled. The start time counts in
// days and the samples in seconds: 43200 s are added as 0.5. The caller's samples are left as they
// are.
const TRkDataDoubleArray& TQvOscilloscope::ConvertedTime(const TRkDataDoubleArray& timechannel, double starttime) {
    if (!(FUseTimeChannel && FUseDateTimeXAxis)) return timechannel;
    FTimeDays.resize(timechannel.size());
    FTimeDaysView.resize(timechannel.size());
    for (size_t i = 0; i < timechannel.size(); ++i) {
        const TRkDataDouble& t = timechannel[i];
        std::vector<double>& days = FTimeDays[i];
        days.resize(t.Data ? static_cast<size_t>(std::max(t.Count, 0)) : 0);
        for (size_t s = 0; s < days.size(); ++s) days[s] = starttime + t.Data[s] / SecondsPerDay;
        FTimeDaysView[i] = TRkDataDouble{days.data(), static_cast<int32_t>(days.size())};
    }
    return FTimeDaysView;
}

const TRkShortdefs& TQvOscilloscope::PrepareTimeSkew(const TRkShortdefs& shortdefs) {
    if (!FTimeSkewEnabled) return shortdefs;
    FSkewHeaders = shortdefs;
    for (TRkShortdef& h : FSkewHeaders) {
        h.XStart += h.TimeSkew;
        h.XEnd += h.TimeSkew;
    }
    return FSkewHeaders;
}

void TQvOscilloscope::DoNewData(TObject*, const TRkShortdefs& shortdefs, const TRkDataDoubleArray& data,
                                const TRkDataDoubleArray& timechannel, double starttime) {
    // A block that comes during a hold is dropped, not stored, and the trigger does not see it
    // either.
    if (FToolbar->Visible() && FToolbar->BHold->Down()) return;
    FStartTime = starttime;
    if (data.empty()) return;
    // A channel without samples (a collector's source that is missing) has no length to compare: it
    // stays empty, and the others are shown.
    const auto filled = std::find_if(data.begin(), data.end(), [](const TRkDataDouble& d) { return d.Count != 0; });
    const int32_t count = filled == data.end() ? 0 : filled->Count;
    FChannelsWithoutData.assign(data.size(), false);
    // The channels that do have samples must agree in length: 100, 0, 100 is taken with the middle
    // channel marked as empty, while 100, 0, 50 drops the whole block and fires the event. The
    // marks are read again in DoOnTriggerData.
    for (size_t i = 0; i < data.size(); ++i) {
        if (data[i].Count == 0) {
            FChannelsWithoutData[i] = true;
        } else if (data[i].Count != count) {
            EventFire(EventChannelDataInconsistent, xqecUserEvent, "");
            return;
        }
    }
    const TRkDataDoubleArray& time = ConvertedTime(timechannel, starttime);
    const TRkShortdefs& headers = PrepareTimeSkew(shortdefs);
    // Both ways end in DoOnTriggerData: the bypass calls it directly with the block, and the
    // trigger calls it through OnTrigger with the samples it has captured.
    if (FBypassTrigger) {
        DoOnTriggerData(headers, data, time);
    } else {
        FTrigger->ProcessData(headers, data, time);
        if (FDisplayTriggerState) UpdateTriggerStateLabel();
    }
}

void TQvOscilloscope::DoOnTriggerData(const TRkShortdefs& shortdefs, const TRkDataDoubleArray& data,
                                      const TRkDataDoubleArray& timechannel) {
    // The chart takes every capture at once; within a display frame of the picture shown before, what
    // it would paint of it waits for the frame's end, which shows the newest.
    uint32_t wait = 0;
    const bool showNow = FFramePacer.Ready(TMMTimer::GetTime(), wait);
    // A timer that is already running is left alone. It was set to the end of the present frame,
    // and starting it again at every block would push the repaint further and further away.
    if (!showNow && !FFrameTimer->Enabled()) {
        FFrameTimer->SetInterval(wait);
        FFrameTimer->SetEnabled(true);
    }
    // The destructor lifts the hold on every way out, an exception included; otherwise the chart
    // would stay without repaints. The hold covers the Invalidate calls in the methods called
    // below as well as the one at the end.
    struct THold {
        TQvGrafyxUI* Chart;
        ~THold() { Chart->SetInvalidateHeld(false); }
    } hold{FChart};
    FChart->SetInvalidateHeld(!showNow);
    FPlayedFile = false;
    bool lengthChanged = false;
    // The first live data after a played file rebuilds the chart. FPlayedFile is already false, so
    // the rebuild clears the file's curves and makes those of the channels, and the reader is
    // freed only when the chart no longer uses it.
    if (FPlayedReader) {
        InitializeGrafyxgraph();
        FPlayedReader.reset();
    }
    FDataCopies.resize(FChannelObjects.size());

    if (FUseTimeChannel && !timechannel.empty() && FTimeDataObject) {
        const TRkDataDouble& t = timechannel.front();
        const auto n = static_cast<uint32_t>(t.Data ? std::max(t.Count, 0) : 0);
        FTimeDataObject->SetDataArrayDouble(t.Data, n);
        FTimeCopy.assign(t.Data, t.Data + n);
    }
    if (!FChannelObjects.empty() && !shortdefs.empty() && FTimeDataObject) {
        FTimeDataObject->XStart = shortdefs.front().XStart;
        FTimeDataObject->XEnd = shortdefs.front().XEnd;
    }

    bool shown = false;
    for (size_t k = 0; k < FChannelObjects.size(); ++k) {
        const auto p = static_cast<size_t>(FObjectPositions[k]);
        // A block may bring fewer channels than there are curves; a curve whose position it does
        // not reach keeps the samples it had.
        if (p >= data.size() || p >= shortdefs.size()) continue;
        THVKDataObjectMemoryArray* object = FChannelObjects[k];
        const TRkDataDouble& d = data[p];
        // The trigger's buffer of a channel that came without samples holds none of its own.
        const bool withoutData = p < FChannelsWithoutData.size() && FChannelsWithoutData[p];
        const auto n = static_cast<uint32_t>(d.Data && !withoutData ? std::max(d.Count, 0) : 0);
        if (n != object->SampleCount) lengthChanged = true;
        // No samples give no range and no step; the object keeps those it had.
        if (n > 0) {
            object->XStart = shortdefs[p].XStart;
            object->XEnd = shortdefs[p].XEnd;
            // With 200 samples from 0 to 0.2 the step is 0.001. The division is why this stands
            // under the test for samples.
            object->XStep = (object->XEnd - object->XStart) / n;
        }
        object->SetDataArrayDouble(n > 0 ? d.Data : nullptr, n);
        if (n > 0) {
            FDataCopies[k].assign(d.Data, d.Data + n);
        } else {
            FDataCopies[k].clear();
        }
        shown = true;
    }

    THVKXAxis* axis = FChart->XAxis();
    // The x range comes from the first curve that has samples.
    const auto firstFilled = std::find_if(FChannelObjects.begin(), FChannelObjects.end(),
                                          [](const THVKDataObjectMemoryArray* o) { return o->SampleCount > 0; });
    const THVKDataObjectMemoryArray* first = firstFilled != FChannelObjects.end() ? *firstFilled
                                             : FChannelObjects.empty()           ? nullptr
                                                                                 : FChannelObjects.front();
    // The axis follows the data only while the user has not zoomed and no range is fixed. A change
    // in either limit of the first curve with samples then counts as a move.
    const bool moved = first && !FZoomed && !FFixedXRange && (first->XStart != axis->Min || first->XEnd != axis->Max);
    // The full layout is costly, so a block of the same length and range skips it and only
    // replaces the samples. When shown is true there is at least one curve, so first is not null
    // below.
    if (shown && (FRelayout || FUseTimeChannel || lengthChanged || moved)) {
        if (static_cast<int>(FDisplayStyle) != FLastDisplayStyle) {
            FLastDisplayStyle = FDisplayStyle;
            BandLayout();
        }
        FormatYAxis();
        FChart->UnZoom();
        FRelayout = false;
        if (!FFixedXRange) {
            double lo = first->XStart, hi = first->XEnd;
            // With a time channel the range comes from the time samples themselves, which need not
            // match the limits in the header.
            if (FUseTimeChannel) FTimeDataObject->GetMinMax(lo, hi);
            SetXAxisRange(lo, hi);
            BandLayout();
            FormatYAxis();
        }
        if (FFixedXRange) {
            SetXAxisRange(FXAxisMin, FXAxisMax);
        } else {
            // XAxisMin and XAxisMax then read as the range on display, while a fixed range keeps
            // the values that were written.
            FXAxisMin = axis->Min;
            FXAxisMax = axis->Max;
        }
        // The layout and the UnZoom above have undone the zoom that holds each band's offset and
        // scale.
        RestoreBandScalings();
    }
    // The marker's place depends on the number of samples and their step, so it is worked out
    // again for each capture.
    if (TriggerType() != trtOff) SetTriggerMarker();
    if (FAutoscale) FChart->PerformAutoscale();
    FChart->Invalidate();
    // The event tells that the chart has taken the capture; it also fires when the painting still
    // waits for the end of the frame.
    EventFire(EventBufferDisplayed, xqecUserEvent, "");
}

void TQvOscilloscope::FormatYAxis() {
    // The dB arrays follow the shown curves, which sit among the chart's data objects after the time
    // channel of live data and from the first on for a played file.
    const std::vector<THVKDataObject*> curves = Curves();
    std::unordered_map<const THVKDataObject*, size_t> curveIndex;
    for (size_t k = 0; k < curves.size(); ++k) curveIndex.emplace(curves[k], k);
    // Each setter of an axis lays out every curve on it again, so an axis that curves share is set once,
    // with the dB settings of the last of its curves that has them.
    std::vector<bool> shown(static_cast<size_t>(FChart->YAxisCount()), false);
    // The number of curves serves as the mark for an axis on which no curve has dB settings. The
    // loop overwrites it, so the last surface on an axis decides, and an axis that keeps the mark
    // has only its scale set.
    std::vector<size_t> dBCurve(shown.size(), curves.size());
    for (int s = 0; s < FChart->SurfaceCount(); ++s) {
        THVKSurface* surface = FChart->SurfaceGet(s);
        surface->SetMarkerFont(FFont.get());
        if (!FChart->YAxisGet(surface->YAxisNumber)) continue;
        const auto n = static_cast<size_t>(surface->YAxisNumber);
        shown[n] = true;
        // The dB lists are indexed by curve, while a surface names its data object by index in the
        // chart; the map joins the two. An object that is not among the curves, such as the time
        // channel, is not found and has no say.
        const auto k = curveIndex.find(FChart->DataObjectGet(surface->DataObjectIndexYt));
        if (k != curveIndex.end() && k->second < FdBReference.size()) dBCurve[n] = k->second;
    }
    for (size_t n = 0; n < shown.size(); ++n) {
        if (!shown[n]) continue;
        THVKYAxis* axis = FChart->YAxisGet(static_cast<int>(n));
        axis->SetAxisScale(FYAxisScale);
        if (dBCurve[n] < curves.size()) {
            axis->SetdBReference(FdBReference[dBCurve[n]]);
            axis->SetdBScale(FdBFactor[dBCurve[n]]);
        }
    }
    for (int a = 0; a < FChart->YAxisCount(); ++a) {
        THVKYAxis* axis = FChart->YAxisGet(a);
        if (FYAxisScale == axsLog || FYAxisScale == axsdB) KeepPositive(*axis);
        axis->SetFont(FFont.get());
        axis->SetFontUnit(FFont.get());
    }
    THVKXAxis* x = FChart->XAxis();
    x->SetFont(FFont.get());
    // A date-time axis keeps its own scale; the linear or logarithmic choice applies only to an
    // axis that shows seconds.
    if (!FUseDateTimeXAxis) {
        if (FXAxisScale == axsLog) KeepPositive(*x);
        x->SetAxisScale(FXAxisScale);
    }
}

// Clears the markers on all surfaces and then puts one on the first surface that shows the trigger
// channel's curve, so calling it again moves the marker and does not add a second.
void TQvOscilloscope::SetTriggerMarker() {
    if (!FChart) return;
    for (int s = 0; s < FChart->SurfaceCount(); ++s) FChart->SurfaceGet(s)->MarkerClear();
    if (TriggerType() == trtOff) return;
    // The object that shows the trigger channel; none (an FFT channel, no live data) gives no marker.
    int object = -1;
    for (size_t k = 0; k < FObjectPositions.size(); ++k) {
        if (FObjectPositions[k] == TriggerChannel()) object = static_cast<int>(k);
    }
    if (object < 0) return;
    for (int s = 0; s < FChart->SurfaceCount(); ++s) {
        THVKSurface* surface = FChart->SurfaceGet(s);
        const THVKDataObjectMemoryArray* o = FChannelObjects[static_cast<size_t>(object)];
        if (FChart->DataObjectGet(surface->DataObjectIndexYt) != o) continue;
        // The trigger lies as far into the curve as the pre-trigger lies into the buffer: for 200
        // samples of 0.001 and a pre-trigger of 128 in a buffer of 512, that is 0.2 times 0.25, or
        // 0.05.
        const double x = o->SampleCount * o->XStep *
                         (static_cast<double>(FTrigger->PreTrigger()) / FTrigger->BufferSize());
        surface->MarkerCreate(x, TriggerLevel(), "", "T", "", o->Name);
        FChart->Invalidate();
        return;
    }
}

void TQvOscilloscope::ChangeYAxisBandScaling(int Band) {
    try {
        const TZmYBandScaling* scaling = BandScaling(Band);
        const THVKBand* band = FChart->BandGet(Band);
        if (!scaling || !band) return;
        std::vector<int> used;
        band->YAxisGetUsed(used);
        for (int a : used) {
            THVKYAxis* axis = FChart->YAxisGet(a);
            if (!axis) continue;
            // The zoom of an earlier call is taken off first, so the sums start from the full
            // range and repeated calls do not add up.
            axis->UnZoom();
            // Scale and offset are percents. For an axis from -10 to 10 the centre is 0; a scale
            // of 200 halves the range to -5 to 5, so the curve looks twice as high. An offset of
            // 50 then moves both limits down by half of the new half range, 2.5, to -7.5 and 2.5,
            // so the curve moves up.
            const double d = axis->Max - axis->Min;
            const double c = axis->Min + d / 2;
            double lo = c - (100.0 / scaling->Scale) * (d / 2);
            double hi = c + (100.0 / scaling->Scale) * (d / 2);
            const double s = (hi - lo) / 2 * (scaling->Offset / 100.0);
            lo -= s;
            hi -= s;
            axis->ZoomTo(lo, hi);
        }
        FChart->HelperFormatYAxis(FChart->ReduceFlicker ? FChart->GetFlickerCanvas() : FChart->Canvas());
    } catch (const Exception&) {
    }
}

void TQvOscilloscope::RestoreBandScalings() {
    for (int k = 0; k < BandScalingCount(); ++k) {
        const TZmYBandScaling* s = BandScaling(k);
        // A scale of 100 with an offset of 0 gives the full range, so such a band needs no zoom.
        if (s->Scale != 100.0 || s->Offset != 0.0) ChangeYAxisBandScaling(k);
    }
}

void TQvOscilloscope::UpdateTriggerStateLabel() {
    if (TriggerType() != trtOff) FPaintTriggerState = true;
    const auto state = static_cast<size_t>(FTrigger->GetTriggerState());
    FTriggerStateText = rsTriggerState + (state < TriggerStateTexts.size() ? TriggerStateTexts[state] : "");
    // The text is painted at once, as a block that completes no capture leads to no repaint of the
    // chart; DoPaintLabel also runs after each repaint, which would wipe the text.
    DoPaintLabel(FChart);
}

void TQvOscilloscope::DoPaintLabel(TObject*) {
    if (!FPaintTriggerState) return;
    TCanvas* canvas = FChart->Canvas();
    canvas->Brush()->SetColor(BackgroundColor());
    canvas->SetFont(FFont.get());
    // The spaces paint background over what is left of a longer text before it: the longest state
    // has 23 characters, and Done, which may follow, has 4.
    canvas->TextOut(5, 5, FTriggerStateText + std::string(23, ' '));
}
