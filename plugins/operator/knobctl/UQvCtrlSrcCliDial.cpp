/*
 * Wraps a rotary TXqDial in an operator panel and links it to connected properties. The dial holds
 * the settings that the published accessors pass through; the gap is also kept in the panel and
 * put back after changes of range, size or showing state. Outgoing values run from the dial's
 * OnValueChange to DialValueChanged, which writes them to the connections and fires the user
 * event. Incoming ones run through DoOnEventlinkValueUpdated into the dial. FGuard and FReentry
 * keep the two directions from echoing each other.
 */
#include "plugins/operator/knobctl/UQvCtrlSrcCliDial.h"

#include "framework/UQvMSSink.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/graphics.h"
#include "platform/stream/filer.h"
#include "plugins/operator/QvOperatorPage.h"
#include "plugins/operator/QvValueConnections.h"
#include "plugins/operator/knobctl/UFormWizardPropertyPageDial.h"

namespace {
const char* const rsDialDescription = "Control Dial";
const char* const IconName = "TQvCtrlSrcCliDial";
const char* const DialStreamProperty = "FakeCtrlSrcCliDialProperties";

// Our own icon: a knob with its pointer.
void DrawDialSign(TCanvas* c, int X, int Y, int Size) {
    c->Pen()->SetColor(clNavy);
    c->Brush()->SetColor(clBtnFace);
    c->Ellipse(X, Y, X + Size, Y + Size);
    c->Pen()->SetColor(clRed);
    // The pointer runs from the centre to the upper right. For Size 32 at the origin that is (16,
    // 16) to (26, 5), inside the circle's radius of 16.
    c->MoveTo(X + Size / 2, Y + Size / 2);
    c->LineTo(X + Size * 5 / 6, Y + Size / 6);
}

const bool registered = [] {
    QvRegisterLibraryResources(KnobctlResources(), "Controlling", IconName, "", "", clNavy, DrawDialSign);
    RegisterQvPanels<TQvCtrlSrcCliDial>();
    return true;
}();
}  // namespace

TResourceModule KnobctlResources() {
    // A function-local static is built on the first call, so the module is ready even when the
    // static initialisation above asks for it.
    static const TResourceModule module = ResourceModule("Knobctl");
    return module;
}

// The seven properties marked Stored(false) stay out of the normal stream because DefineProperties
// writes them as one list. A property added to that list needs the same mark, or it is stored
// twice.
PUBLISHED(TQvCtrlSrcCliDial, TQvSourceControlClient,
          PROPERTY("ScaleAngle1", &TQvCtrlSrcCliDial::ScaleAngle1, &TQvCtrlSrcCliDial::SetScaleAngle1, Stored(false)),
          PROPERTY("ScaleAngle2", &TQvCtrlSrcCliDial::ScaleAngle2, &TQvCtrlSrcCliDial::SetScaleAngle2, Stored(false)),
          PROPERTY("ValueMin", &TQvCtrlSrcCliDial::ValueMin, &TQvCtrlSrcCliDial::SetValueMin, Stored(false)),
          PROPERTY("ValueMax", &TQvCtrlSrcCliDial::ValueMax, &TQvCtrlSrcCliDial::SetValueMax, Stored(false)),
          PROPERTY("Value", &TQvCtrlSrcCliDial::Value, &TQvCtrlSrcCliDial::SetValue, Stored(false)),
          PROPERTY("ValueGap", &TQvCtrlSrcCliDial::ValueGap, &TQvCtrlSrcCliDial::SetValueGap, Stored(false)),
          PROPERTY("ValueStepWidth", &TQvCtrlSrcCliDial::ValueStepWidth, &TQvCtrlSrcCliDial::SetValueStepWidth,
                   Stored(false)),
          PROPERTY("RingWidth", &TQvCtrlSrcCliDial::RingWidth, &TQvCtrlSrcCliDial::SetRingWidth, Default(40)),
          PROPERTY("ValueDecimals", &TQvCtrlSrcCliDial::ValueDecimals, &TQvCtrlSrcCliDial::SetValueDecimals,
                   Default(0)),
          PROPERTY("TickInner", &TQvCtrlSrcCliDial::TickInner, &TQvCtrlSrcCliDial::SetTickInner, Default(100)),
          PROPERTY("TickOuter", &TQvCtrlSrcCliDial::TickOuter, &TQvCtrlSrcCliDial::SetTickOuter, Default(110)),
          PROPERTY("IndicatorInner", &TQvCtrlSrcCliDial::IndicatorInner, &TQvCtrlSrcCliDial::SetIndicatorInner,
                   Default(75)),
          PROPERTY("IndicatorOuter", &TQvCtrlSrcCliDial::IndicatorOuter, &TQvCtrlSrcCliDial::SetIndicatorOuter,
                   Default(85)),
          PROPERTY("BackGroundColor", &TQvCtrlSrcCliDial::BackGroundColor, &TQvCtrlSrcCliDial::SetBackGroundColor,
                   Idents("TColor")),
          PROPERTY("BevelColor", &TQvCtrlSrcCliDial::BevelColor, &TQvCtrlSrcCliDial::SetBevelColor, Idents("TColor"),
                   Default(TColor{0xFFFFFF})),
          PROPERTY("InnerColor", &TQvCtrlSrcCliDial::InnerColor, &TQvCtrlSrcCliDial::SetInnerColor, Idents("TColor"),
                   Default(clBtnFace)),
          PROPERTY("RingColor", &TQvCtrlSrcCliDial::RingColor, &TQvCtrlSrcCliDial::SetRingColor, Idents("TColor"),
                   Default(clBtnFace)),
          PROPERTY("IndicatorColor", &TQvCtrlSrcCliDial::IndicatorColor, &TQvCtrlSrcCliDial::SetIndicatorColor,
                   Idents("TColor"), Default(clRed)),
          PROPERTY("Ticks", &TQvCtrlSrcCliDial::Ticks, &TQvCtrlSrcCliDial::SetTicks, Default(false)),
          PROPERTY("Labels", &TQvCtrlSrcCliDial::Labels, &TQvCtrlSrcCliDial::SetLabels, Default(false)),
          PROPERTY("IndicatorStyle", &TQvCtrlSrcCliDial::IndicatorStyle, &TQvCtrlSrcCliDial::SetIndicatorStyle,
                   Default(diaCircle)),
          PROPERTY("LabelFont", &TQvCtrlSrcCliDial::LabelFont, &TQvCtrlSrcCliDial::SetLabelFont));

TQvCtrlSrcCliDial::TQvCtrlSrcCliDial(TComponent* AOwner) : TQvSourceControlClient(AOwner) {
    SetVersion("2003.1");
    SetControlSourceCapabilities(TXqControlSourceCapabilities{xqcscSupportsProperties});
    FDial = New<TXqDial>(this);
    SetBounds(Left(), Top(), 180, 180);
    SetWindowMinSize(TPoint{50, 40});
    SetColor(clBtnFace);

    FDial->SetColor(clBtnFace);
    QvSetupInnerControl(this, FDial);

    FDial->SetValueMin(-10);
    FDial->SetValueMax(10);
    FDial->SetValueGap(1);
    FDial->SetValueStepWidth(1);
    FDial->SetValueDecimals(1);
    FDial->SetValue(0);
    FDial->SetTicks(true);
    FDial->SetLabels(true);
    QvBindDesignDoubleClick(this, FDial);
    // Hooked up only after the dial has its first values, so giving it those does not run
    // DialValueChanged. The lambda keeps a bare this, which is why the destructor takes it off
    // again.
    FDial->OnValueChange = [this](TObject* Sender) { DialValueChanged(Sender); };
    ShowActualValue = true;
    UseActiveValue = false;
    UsePassiveValue = false;

    // This pass goes through the panel's own setters, so the gap also lands in FValueGap. The step
    // width ends at 0, in place of the 1 given above.
    SetValueMin(-10);
    SetValueMax(10);
    SetValue(0);
    SetValueGap(1);
    SetValueStepWidth(0);
    // DialValueChanged fires the event by this number 0, so the two have to stay in step.
    EventAdd(0, xqecUserEvent, "ValueChanged", "Value changed");
}

TQvCtrlSrcCliDial::~TQvCtrlSrcCliDial() {
    // The dial belongs to the panel and is still alive here. Without its callback, a late change
    // of the dial cannot call into a panel whose own part is already destroyed.
    if (FDial) FDial->OnValueChange = nullptr;
}

std::string TQvCtrlSrcCliDial::GetDescription(TClass) { return rsDialDescription; }

bool TQvCtrlSrcCliDial::GetClassIcon(TClass, TBitmap*& Bitmap) {
    return QvOperatorClassIcon(KnobctlResources(), IconName, Bitmap);
}

std::string TQvCtrlSrcCliDial::GetDependencies(TClass Self) {
    return "Knobctl.bpl," + TQvSourceControlClient::GetDependencies(Self);
}

void TQvCtrlSrcCliDial::CallSetup() { QvOpenPropertyPage(this, New<TFormWizardPropertyPageDial>(this), true); }

// The units decide as well as the type: type 3 is accepted without units but refused with
// "TColor". The list item is not used, so it may be null.
bool TQvCtrlSrcCliDial::CanClientHandle(TQvControlSourcePropListItem*, uint32_t VarType, const std::string& Units) {
    return QvIsNumberProperty(VarType, Units);
}

bool TQvCtrlSrcCliDial::CanClientAdd(TQvControlSourcePropListItem*, uint32_t VarType, const std::string& Units) {
    return QvIsNumberProperty(VarType, Units);
}

// Sends a change of the dial outwards, whether it came from the mouse, from SetValue or from a
// stream. It does nothing while an incoming value is being shown (FGuard) or an earlier change is
// still going out (FReentry); otherwise linked controls could keep answering each other.
void TQvCtrlSrcCliDial::DialValueChanged(TObject*) {
    if (FReentry != 0 || FGuard) return;
    // A change caused while the value goes out (a target writing back) is not sent again.
    struct TCount {
        int32_t& Count;
        // Counting in a constructor and destructor lowers FReentry on every way out, also when a
        // write throws. A count left at 1 would keep the dial from sending again.
        explicit TCount(int32_t& c) : Count(c) { ++Count; }
        ~TCount() { --Count; }
    } count(FReentry);
    // The value is read once, before a target hears it. If a target answers the value 2 by turning
    // the dial to 9, the nested call returns at once: the target keeps 2 and the dial shows 9.
    QvWriteToConnections(this, FDial->Value(), true);
    // Fired after the writes but still inside the count, so a turn made by an event handler is not
    // sent either.
    EventFire(0, xqecUserEvent, "");
}

void TQvCtrlSrcCliDial::DoOnEventlinkValueUpdated(TObject* Sender, uint32_t Handle) {
    TQvSourceControlClient::DoOnEventlinkValueUpdated(Sender, Handle);
    // Setting the dial makes it report a change just as a turn by hand does. FGuard is handed over
    // to mark that time, so DialValueChanged returns early and the value does not go back to its
    // source.
    QvShowIncomingValue(this, Sender, Handle, FGuard, [this](double v) { FDial->SetValue(v); });
}

// Puts the kept gap over whatever the dial holds: with 4 kept and 9 in the dial, the dial gets 4.
// The null check covers a call made before the dial exists.
void TQvCtrlSrcCliDial::ApplyGap() {
    if (FDial) FDial->SetValueGap(FValueGap);
}

void TQvCtrlSrcCliDial::Resize() {
    TQvSourceControlClient::Resize();
    ApplyGap();
}

void TQvCtrlSrcCliDial::DoShow() {
    TQvSourceControlClient::DoShow();
    ApplyGap();
}

// ---- published

double TQvCtrlSrcCliDial::ScaleAngle1() const { return FDial->ScaleAngle1(); }
void TQvCtrlSrcCliDial::SetScaleAngle1(double Value) { FDial->SetScaleAngle1(Value); }
double TQvCtrlSrcCliDial::ScaleAngle2() const { return FDial->ScaleAngle2(); }
void TQvCtrlSrcCliDial::SetScaleAngle2(double Value) { FDial->SetScaleAngle2(Value); }
double TQvCtrlSrcCliDial::ValueMin() const { return FDial->ValueMin(); }

void TQvCtrlSrcCliDial::SetValueMin(double Value) {
    FDial->SetValueMin(Value);
    ApplyGap();
}

double TQvCtrlSrcCliDial::ValueMax() const { return FDial->ValueMax(); }

void TQvCtrlSrcCliDial::SetValueMax(double Value) {
    FDial->SetValueMax(Value);
    ApplyGap();
}

double TQvCtrlSrcCliDial::Value() const { return FDial->Value(); }
void TQvCtrlSrcCliDial::SetValue(double Value) { FDial->SetValue(Value); }

void TQvCtrlSrcCliDial::SetValueGap(double Value) {
    FDial->SetValueGap(Value);
    // Keeps the gap as asked for, without reading it back, so a gap changed in the dial itself
    // does not alter what ApplyGap restores.
    FValueGap = Value;
}

double TQvCtrlSrcCliDial::ValueStepWidth() const { return FDial->ValueStepWidth(); }
void TQvCtrlSrcCliDial::SetValueStepWidth(double Value) { FDial->SetValueStepWidth(Value); }
int TQvCtrlSrcCliDial::RingWidth() const { return FDial->RingWidth(); }
void TQvCtrlSrcCliDial::SetRingWidth(int Value) { FDial->SetRingWidth(Value); }
int TQvCtrlSrcCliDial::ValueDecimals() const { return FDial->ValueDecimals(); }
void TQvCtrlSrcCliDial::SetValueDecimals(int Value) { FDial->SetValueDecimals(Value); }
int TQvCtrlSrcCliDial::TickInner() const { return FDial->TickInner(); }
void TQvCtrlSrcCliDial::SetTickInner(int Value) { FDial->SetTickInner(Value); }
int TQvCtrlSrcCliDial::TickOuter() const { return FDial->TickOuter(); }
void TQvCtrlSrcCliDial::SetTickOuter(int Value) { FDial->SetTickOuter(Value); }
int TQvCtrlSrcCliDial::IndicatorInner() const { return FDial->IndicatorInner(); }
void TQvCtrlSrcCliDial::SetIndicatorInner(int Value) { FDial->SetIndicatorInner(Value); }
int TQvCtrlSrcCliDial::IndicatorOuter() const { return FDial->IndicatorOuter(); }
void TQvCtrlSrcCliDial::SetIndicatorOuter(int Value) { FDial->SetIndicatorOuter(Value); }
TColor TQvCtrlSrcCliDial::BackGroundColor() const { return FDial->Color(); }

void TQvCtrlSrcCliDial::SetBackGroundColor(TColor Value) {
    FDial->SetColor(Value);
    SetColor(Value);
}

TColor TQvCtrlSrcCliDial::BevelColor() const { return FDial->BevelColor(); }
void TQvCtrlSrcCliDial::SetBevelColor(TColor Value) { FDial->SetBevelColor(Value); }
TColor TQvCtrlSrcCliDial::InnerColor() const { return FDial->InnerColor(); }
void TQvCtrlSrcCliDial::SetInnerColor(TColor Value) { FDial->SetInnerColor(Value); }
TColor TQvCtrlSrcCliDial::RingColor() const { return FDial->RingColor(); }
void TQvCtrlSrcCliDial::SetRingColor(TColor Value) { FDial->SetRingColor(Value); }
TColor TQvCtrlSrcCliDial::IndicatorColor() const { return FDial->IndicatorColor(); }
void TQvCtrlSrcCliDial::SetIndicatorColor(TColor Value) { FDial->SetIndicatorColor(Value); }
bool TQvCtrlSrcCliDial::Ticks() const { return FDial->Ticks(); }
void TQvCtrlSrcCliDial::SetTicks(bool Value) { FDial->SetTicks(Value); }
bool TQvCtrlSrcCliDial::Labels() const { return FDial->Labels(); }
void TQvCtrlSrcCliDial::SetLabels(bool Value) { FDial->SetLabels(Value); }
TXqDialIndicator TQvCtrlSrcCliDial::IndicatorStyle() const { return FDial->IndicatorStyle(); }
void TQvCtrlSrcCliDial::SetIndicatorStyle(TXqDialIndicator Value) { FDial->SetIndicatorStyle(Value); }
TFont* TQvCtrlSrcCliDial::LabelFont() const { return FDial->Font(); }
void TQvCtrlSrcCliDial::SetLabelFont(const TFont* Value) { FDial->Font()->Assign(Value); }

// ---- stream

void TQvCtrlSrcCliDial::DefineProperties(TFiler* Filer) {
    TQvSourceControlClient::DefineProperties(Filer);
    Filer->DefineProperty(
        DialStreamProperty, [this](TReader& r) { ReadDialProperties(r); },
        [this](TWriter& w) { WriteDialProperties(w); }, true);
}

// Takes the seven floats in the order in which WriteDialProperties puts them, so the two have to
// change together. Values are set as they are read: an error in the middle of the list leaves the
// earlier ones in place.
void TQvCtrlSrcCliDial::ReadDialProperties(TReader& Reader) {
    Reader.ReadListBegin();
    // Both angles are read before either is set. With the end at 150, a stored pair of 200 and 300
    // only fits if 300 goes in first.
    const double angle1 = Reader.ReadFloat();
    const double angle2 = Reader.ReadFloat();
    // The dial refuses a start angle that is not below its end angle.
    QvSetRange(
        angle1, angle2, ScaleAngle2(), [this](double v) { SetScaleAngle1(v); }, [this](double v) { SetScaleAngle2(v); });
    // The limits go in before the value, so that 25 meets its own range of 0 to 50 and not the
    // former -10 to 10. Until the stored gap is set below, these setters give the dial the former
    // one again.
    SetValueMin(Reader.ReadFloat());
    SetValueMax(Reader.ReadFloat());
    SetValue(Reader.ReadFloat());
    SetValueGap(Reader.ReadFloat());
    SetValueStepWidth(Reader.ReadFloat());
    Reader.ReadListEnd();
}

void TQvCtrlSrcCliDial::WriteDialProperties(TWriter& Writer) {
    Writer.WriteListBegin();
    // The order is the format, since the floats carry no names. ValueGap gives the kept gap, not
    // the dial's present one.
    for (double v : {ScaleAngle1(), ScaleAngle2(), ValueMin(), ValueMax(), Value(), ValueGap(), ValueStepWidth()}) {
        Writer.WriteFloat(v);
    }
    Writer.WriteListEnd();
}
