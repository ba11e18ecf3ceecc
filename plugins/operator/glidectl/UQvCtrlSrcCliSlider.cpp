/*
 * Wraps a TXqSlider in a control source panel and keeps the slider, the connected properties and
 * the saved project in step. The slider holds nearly all the state, and most published accessors
 * pass straight through to it; the panel adds FValueGap, FLastValue and FGuard. A move of the
 * slider arrives in SliderValueChanged, which writes to the connections and fires the event. A
 * change from a connection arrives in DoOnEventlinkValueUpdated, where FGuard keeps it from being
 * sent back. Range, gap, step and value are saved together as "SliderEx" and are read with the
 * slider's change handler detached.
 */
#include "plugins/operator/glidectl/UQvCtrlSrcCliSlider.h"

#include <functional>
#include <vector>

#include "framework/UQvMSSink.h"
#include "framework/XqNamedProperties.h"
#include "platform/core/classes.h"
#include "platform/core/sysutils.h"
#include "platform/core/variant.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/graphics.h"
#include "platform/stream/filer.h"
#include "plugins/operator/QvOperatorPage.h"
#include "plugins/operator/QvValueConnections.h"
#include "plugins/operator/glidectl/UZmWizPropPageControlSlider.h"
#include "signal/xqSlider.h"
#include "toolkit/UQvPropIniFile.h"

namespace {
const char* const rsSliderDescription = "Control Slider";
// The registration below and GetClassIcon both use this name with the same resource module, so the
// two must stay in agreement.
const char* const IconName = "TQVCTRLSRCCLISLIDER";
const char* const SectionSlider = "Slider";

// The position of a text is the number cast to the enumeration, so the order of these lists must
// follow the order of the enumeration values.
const std::vector<std::string> KindItems = {"Horizontal", "Vertical"};
const std::vector<std::string> TextStyleItems = {"None", "Lines", "Labels", "Labels and lines",
                                                 "Symmetric labels and lines", "Asymmetric"};
const std::vector<std::string> TextOrientationItems = {"Labels left/before", "Labels right/above"};

// Our own icon: a track with a button across it.
void DrawSliderSign(TCanvas* c, int X, int Y, int Size) {
    // With Size 16 the track runs from X+7 to X+9 over the full height, and the button drawn over
    // it from X+2 to X+14 and Y+6 to Y+10. The button comes second so that it covers the track.
    c->Pen()->SetColor(clGray);
    c->Brush()->SetColor(clWhite);
    c->Rectangle(X + Size * 7 / 16, Y, X + Size * 9 / 16, Y + Size);
    c->Pen()->SetColor(clNavy);
    c->Brush()->SetColor(clBtnFace);
    c->Rectangle(X + Size / 8, Y + Size * 3 / 8, X + Size * 7 / 8, Y + Size * 5 / 8);
}

// Runs while the library's static objects are initialised, before any panel of this class can be
// created from the registration.
const bool registered = [] {
    QvRegisterLibraryResources(GlidectlResources(), "Controlling", IconName, "", "", clNavy, DrawSliderSign);
    RegisterQvPanels<TQvCtrlSrcCliSlider>();
    return true;
}();

// An enumeration control property (it applies while the panel is disabled too): a read gives the
// value as an 8-bit signed integer; a write takes an item text or a number, and a number outside
// 0..Last names no value of the kind and is ignored.
template <class E>
TXqNamedProperty EnumerationRow(const char* Description, const char* Name, const std::vector<std::string>& Items,
                                E Last, TQvCtrlSrcCliSlider* Host, E (TQvCtrlSrcCliSlider::*Get)() const,
                                void (TQvCtrlSrcCliSlider::*Set)(E)) {
    // The getter and setter keep the Host pointer, so the row must not be used after the panel is
    // gone. Items is copied into the setter.
    return XqEnum(
        Description, Name, Items, [Host, Get] { return static_cast<signed char>((Host->*Get)()); },
        [Host, Set, Items, Last](Variant Value) {
            // Replaces an item text in Value by its index, in place; that is why Value is read
            // again as an integer afterwards.
            QvEnumerationIndexOf(Value, Items);
            // A text that names no item does not convert: the write ends with that error.
            const int index = Value.AsInteger();
            // Both bounds are tested before the cast, since the cast itself accepts any number.
            // For Kind, where Last is sbVertical (1), "Vertical" arrives as 1 and is set, while 2
            // or -1 leaves the slider as it is.
            if (index >= 0 && index <= static_cast<int>(Last)) (Host->*Set)(static_cast<E>(index));
        },
        TXqWrite::Always);
}
}  // namespace

TResourceModule GlidectlResources() {
    // Created on the first call, so the registration above can use it during static
    // initialisation, whatever the order in which other sources are initialised.
    static const TResourceModule module = ResourceModule("Glidectl");
    return module;
}

// The five properties marked Stored(false) are the ones WriteSliderEx saves, so a new one of that
// kind needs an entry there and in ReadSliderEx. The defaults for Kind and TextStyle must equal
// what the constructor sets: a property at its default is left out of the stream, and on loading
// it keeps the constructor's value. The names are also the keys in saved projects, so renaming one
// loses its stored value.
PUBLISHED(TQvCtrlSrcCliSlider, TQvSourceControlClient,
          PROPERTY("Kind", &TQvCtrlSrcCliSlider::Kind, &TQvCtrlSrcCliSlider::SetKind, Default(sbVertical)),
          PROPERTY("TextStyle", &TQvCtrlSrcCliSlider::TextStyle, &TQvCtrlSrcCliSlider::SetTextStyle,
                   Default(lbsSymmetric)),
          PROPERTY("TextOrietation", &TQvCtrlSrcCliSlider::TextOrietation, &TQvCtrlSrcCliSlider::SetTextOrietation),
          PROPERTY("ValueMin", &TQvCtrlSrcCliSlider::ValueMin, &TQvCtrlSrcCliSlider::SetValueMin, Stored(false)),
          PROPERTY("ValueMax", &TQvCtrlSrcCliSlider::ValueMax, &TQvCtrlSrcCliSlider::SetValueMax, Stored(false)),
          PROPERTY("Value", &TQvCtrlSrcCliSlider::Value, &TQvCtrlSrcCliSlider::SetValue, Stored(false)),
          PROPERTY("ValueGap", &TQvCtrlSrcCliSlider::ValueGap, &TQvCtrlSrcCliSlider::SetValueGap, Stored(false)),
          PROPERTY("ValueStepWidth", &TQvCtrlSrcCliSlider::ValueStepWidth, &TQvCtrlSrcCliSlider::SetValueStepWidth,
                   Stored(false)),
          PROPERTY("ValueAccuracy", &TQvCtrlSrcCliSlider::ValueAccuracy, &TQvCtrlSrcCliSlider::SetValueAccuracy),
          PROPERTY("ButtonWidth", &TQvCtrlSrcCliSlider::ButtonWidth, &TQvCtrlSrcCliSlider::SetButtonWidth),
          PROPERTY("ButtonHeight", &TQvCtrlSrcCliSlider::ButtonHeight, &TQvCtrlSrcCliSlider::SetButtonHeight),
          PROPERTY("ButtonTransparent", &TQvCtrlSrcCliSlider::ButtonTransparent,
                   &TQvCtrlSrcCliSlider::SetButtonTransparent),
          PROPERTY("ButtonColor", &TQvCtrlSrcCliSlider::ButtonColor, &TQvCtrlSrcCliSlider::SetButtonColor,
                   Idents("TColor")),
          PROPERTY("RangeColor", &TQvCtrlSrcCliSlider::RangeColor, &TQvCtrlSrcCliSlider::SetRangeColor,
                   Idents("TColor")),
          PROPERTY("BkgColor", &TQvCtrlSrcCliSlider::BkgColor, &TQvCtrlSrcCliSlider::SetBkgColor, Idents("TColor")),
          PROPERTY("LabelFont", &TQvCtrlSrcCliSlider::LabelFont, &TQvCtrlSrcCliSlider::SetLabelFont),
          PROPERTY("LabelScientificUnitPosfix", &TQvCtrlSrcCliSlider::LabelScientificUnitPosfix,
                   &TQvCtrlSrcCliSlider::SetLabelScientificUnitPosfix),
          PROPERTY("LabelTextPosfix", &TQvCtrlSrcCliSlider::LabelTextPosfix,
                   &TQvCtrlSrcCliSlider::SetLabelTextPosfix));

TQvCtrlSrcCliSlider::TQvCtrlSrcCliSlider(TComponent* AOwner) : TQvSourceControlClient(AOwner) {
    SetVersion("2001.1");
    SetControlSourceCapabilities(TXqControlSourceCapabilities{xqcscSupportsProperties});
    // Owned by the panel and freed with its other components, which happens after this class's own
    // destructor has run. That is why the destructor detaches the handler and deletes nothing. The
    // slider has to exist before the calls below, as the accessors use it without a test for null.
    FSlider = New<TXqSlider>(this);
    SetBounds(Left(), Top(), 90, 270);
    SetWindowMinSize(TPoint{50, 50});

    FSlider->SetColor(clBtnFace);
    // The panel starts from the slider's own range, label gap and decimals.
    SetValueMin(FSlider->ValueMin());
    SetValueMax(FSlider->ValueMax());
    SetValueGap(FSlider->LabelingGap());
    SetValueAccuracy(FSlider->LabelingDecimals());

    QvBindDesignDoubleClick(this, FSlider);
    QvSetupInnerControl(this, FSlider);
    FSlider->LabelingFont()->SetName("Arial");
    FSlider->LabelingFont()->SetSize(8);
    FSlider->LabelingFont()->SetColor(clWindowText);

    // The same range and gap that ReadSliderEx falls back on when a project holds no entries for
    // them: -10 to 10 with a gap of 1.
    FSlider->SetValueMin(-10);
    FSlider->SetValueMax(10);
    FSlider->SetLabelingGap(1);
    FSlider->SetLabelingStyle(lbsSymmetric);
    FSlider->SetKind(sbVertical);
    FSlider->SetReduceFlicker(true);
    // Attached only after the range is set up, so that the steps above write to no connection and
    // fire no event.
    FSlider->OnValueChange = [this](TObject* Sender) { SliderValueChanged(Sender); };

    using T = TQvCtrlSrcCliSlider;
    RegisterNamedProperties(
        *this, {EnumerationRow("Slider Orientation", "Kind", KindItems, sbVertical, this, &T::Kind, &T::SetKind),
                EnumerationRow("Label Style", "TextStyle", TextStyleItems, lbsAsymmetric, this, &T::TextStyle,
                               &T::SetTextStyle),
                XqValue("Accuracy", "Accuracy", xqvtInteger, this, &T::ValueAccuracy, &T::SetValueAccuracy,
                        TXqWrite::Always),
                EnumerationRow("Label Orientation", "TextOrietation", TextOrientationItems, lboBelow, this,
                               &T::TextOrietation, &T::SetTextOrietation)});
    ShowActualValue = true;
    UseActiveValue = false;
    UsePassiveValue = false;
    // The pair of 0 and xqecUserEvent is what SliderValueChanged passes to EventFire; both places
    // must name the same event.
    EventAdd(0, xqecUserEvent, "ValueChanged", "Value changed");
}

TQvCtrlSrcCliSlider::~TQvCtrlSrcCliSlider() {
    // Values the slider still reports while it goes reach no half-destroyed panel.
    if (FSlider) FSlider->OnValueChange = nullptr;
}

std::string TQvCtrlSrcCliSlider::GetDescription(TClass) { return rsSliderDescription; }

bool TQvCtrlSrcCliSlider::GetClassIcon(TClass, TBitmap*& Bitmap) {
    return QvOperatorClassIcon(GlidectlResources(), IconName, Bitmap);
}

std::string TQvCtrlSrcCliSlider::GetDependencies(TClass Self) {
    // Puts this library in front of the inherited list; the comma separates the two, and Self is
    // passed on unchanged.
    return "Glidectl.bpl," + TQvSourceControlClient::GetDependencies(Self);
}

void TQvCtrlSrcCliSlider::CallSetup() {
    // Each call makes a new page with this panel as its owner, so nothing typed in an earlier page
    // is carried over.
    QvOpenPropertyPageReleasing(this, New<TZmWizPropPageControlSlider>(this), true);
}

bool TQvCtrlSrcCliSlider::CanClientHandle(TQvControlSourcePropListItem*, uint32_t VarType, const std::string& Units) {
    return QvIsNumberProperty(VarType, Units);
}

bool TQvCtrlSrcCliSlider::CanClientAdd(TQvControlSourcePropListItem*, uint32_t VarType, const std::string& Units) {
    return QvIsNumberProperty(VarType, Units);
}

void TQvCtrlSrcCliSlider::SliderValueChanged(TObject*) {
    // Two cases end here: a value that is just arriving from a connection, and a report that
    // brings no new value. With FLastValue at 0, a move to 2.5 is written and fires the event; a
    // second report of 2.5 does neither.
    if (FGuard || FSlider->Value() == FLastValue) return;
    // Kept before the writes, also without connections, so that every change is told once.
    FLastValue = FSlider->Value();
    QvWriteToConnections(this, FLastValue, false);
    EventFire(0, xqecUserEvent, "");
}

void TQvCtrlSrcCliSlider::DoOnEventlinkValueUpdated(TObject* Sender, uint32_t Handle) {
    TQvSourceControlClient::DoOnEventlinkValueUpdated(Sender, Handle);
    // FGuard is the flag SliderValueChanged tests, so the report caused by this SetValue is not
    // written back.
    if (QvShowIncomingValue(this, Sender, Handle, FGuard, [this](double v) { FSlider->SetValue(v); })) {
        // Without this, a return to the value sent before would be lost. Say the operator sent 5
        // and a connection then moved the slider to 8: if FLastValue stayed at 5, the operator's
        // move back to 5 would look like no change. The value is read from the slider, so it is
        // the one later reports are compared with.
        FLastValue = FSlider->Value();
    }
}

// ---- published

TScrollBarKind TQvCtrlSrcCliSlider::Kind() const { return FSlider->Kind(); }
void TQvCtrlSrcCliSlider::SetKind(TScrollBarKind Value) { FSlider->SetKind(Value); }
TLabelingStyle TQvCtrlSrcCliSlider::TextStyle() const { return FSlider->LabelingStyle(); }
void TQvCtrlSrcCliSlider::SetTextStyle(TLabelingStyle Value) { FSlider->SetLabelingStyle(Value); }
TLabelingOrientation TQvCtrlSrcCliSlider::TextOrietation() const { return FSlider->LabelingOrientation(); }
void TQvCtrlSrcCliSlider::SetTextOrietation(TLabelingOrientation Value) { FSlider->SetLabelingOrientation(Value); }
double TQvCtrlSrcCliSlider::ValueMin() const { return FSlider->ValueMin(); }

void TQvCtrlSrcCliSlider::SetValueMin(double Value) {
    FSlider->SetValueMin(Value);
    // With the value at -3, a new lower end of 0 moves the value to 0. The limit is read back from
    // the slider, so the comparison uses the one actually in force.
    if (FSlider->Value() < FSlider->ValueMin()) FSlider->SetValue(FSlider->ValueMin());
}

double TQvCtrlSrcCliSlider::ValueMax() const { return FSlider->ValueMax(); }

void TQvCtrlSrcCliSlider::SetValueMax(double Value) {
    FSlider->SetValueMax(Value);
    // The mirror case: with the value at 8, a new upper end of 5 moves the value to 5.
    if (FSlider->Value() > FSlider->ValueMax()) FSlider->SetValue(FSlider->ValueMax());
}

double TQvCtrlSrcCliSlider::Value() const { return FSlider->Value(); }
// A value set from code takes the same way as an operator's move: the slider reports it and
// SliderValueChanged sends it on. ReadSliderEx detaches the handler first to avoid exactly that.
void TQvCtrlSrcCliSlider::SetValue(double Value) { FSlider->SetValue(Value); }
double TQvCtrlSrcCliSlider::ValueGap() const { return FSlider->LabelingGap(); }

void TQvCtrlSrcCliSlider::SetValueGap(double Value) {
    FSlider->SetLabelingGap(Value);
    // Resize sets the slider's gap from this copy, so the two have to change together.
    FValueGap = Value;
}

double TQvCtrlSrcCliSlider::ValueStepWidth() const { return FSlider->ValueStepWidth(); }
void TQvCtrlSrcCliSlider::SetValueStepWidth(double Value) { FSlider->SetValueStepWidth(Value); }
int TQvCtrlSrcCliSlider::ValueAccuracy() const { return FSlider->LabelingDecimals(); }
void TQvCtrlSrcCliSlider::SetValueAccuracy(int Value) { FSlider->SetLabelingDecimals(Value); }
int TQvCtrlSrcCliSlider::ButtonWidth() const { return FSlider->ButtonWidth(); }
void TQvCtrlSrcCliSlider::SetButtonWidth(int Value) { FSlider->SetButtonWidth(Value); }
int TQvCtrlSrcCliSlider::ButtonHeight() const { return FSlider->ButtonHeight(); }
void TQvCtrlSrcCliSlider::SetButtonHeight(int Value) { FSlider->SetButtonHeight(Value); }
bool TQvCtrlSrcCliSlider::ButtonTransparent() const { return FSlider->ButtonTransparent(); }
void TQvCtrlSrcCliSlider::SetButtonTransparent(bool Value) { FSlider->SetButtonTransparent(Value); }
TColor TQvCtrlSrcCliSlider::ButtonColor() const { return FSlider->ButtonColor(); }
void TQvCtrlSrcCliSlider::SetButtonColor(TColor Value) { FSlider->SetButtonColor(Value); }
TColor TQvCtrlSrcCliSlider::RangeColor() const { return FSlider->GetRangeColor(); }
void TQvCtrlSrcCliSlider::SetRangeColor(TColor Value) { FSlider->SetRangeColor(Value); }
TColor TQvCtrlSrcCliSlider::BkgColor() const { return FSlider->Color(); }
// This is the slider's colour. The panel's own Color, which Paint uses outside design mode, stays
// as it is.
void TQvCtrlSrcCliSlider::SetBkgColor(TColor Value) { FSlider->SetColor(Value); }
// Hands out the slider's own font object, so a change made through the pointer acts on the slider
// directly. The caller does not own it.
TFont* TQvCtrlSrcCliSlider::LabelFont() const { return FSlider->LabelingFont(); }

void TQvCtrlSrcCliSlider::SetLabelFont(const TFont* Value) {
    FSlider->SetLabelingFont(Value);
    FSlider->Font()->Assign(Value);
}

TSiPrefixesId TQvCtrlSrcCliSlider::LabelScientificUnitPosfix() const { return FSlider->LabelScientificUnitPosfix(); }

void TQvCtrlSrcCliSlider::SetLabelScientificUnitPosfix(TSiPrefixesId Value) {
    FSlider->SetLabelScientificUnitPosfix(Value);
}

std::string TQvCtrlSrcCliSlider::LabelTextPosfix() const { return FSlider->LabelTextPosfix(); }
void TQvCtrlSrcCliSlider::SetLabelTextPosfix(const std::string& Value) { FSlider->SetLabelTextPosfix(Value); }

// ---- look

void TQvCtrlSrcCliSlider::Resize() {
    TQvSourceControlClient::Resize();
    // The test covers a resize that arrives before the constructor has created the slider.
    if (FSlider) FSlider->SetLabelingGap(FValueGap);
}

void TQvCtrlSrcCliSlider::Paint() {
    TCanvas* c = Canvas();
    c->Brush()->SetStyle(bsSolid);
    // In design mode the fill is a fixed shadow colour, whatever Color is set to. The inherited
    // Paint follows the fill so that its drawing is not covered.
    c->Brush()->SetColor(DesignMode() ? clBtnShadow : Color());
    c->FillRect(ClientRect());
    TQvSourceControlClient::Paint();
}

// ---- stream

void TQvCtrlSrcCliSlider::DefineProperties(TFiler* Filer) {
    TQvSourceControlClient::DefineProperties(Filer);
    // The final true says there is data to write in every case, so the entry is saved even when
    // all values are at their defaults.
    Filer->DefineProperty(
        "SliderEx", [this](TReader& r) { ReadSliderEx(r); }, [this](TWriter& w) { WriteSliderEx(w); }, true);
}

void TQvCtrlSrcCliSlider::ReadSliderEx(TReader& Reader) {
    // Values read here are the project's, not an operator's: they go to no connection, and the value
    // the slider ends at counts as sent, so that the first move away from it (to 0 as well) goes out.
    struct TReattach {
        TQvCtrlSrcCliSlider* Panel;
        TNotifyEvent Handler;
        ~TReattach() {
            // Runs on every way out of the function, also when reading raises an error, so the
            // panel never stays cut off from its slider. FLastValue is set before the handler is
            // back in place.
            Panel->FLastValue = Panel->FSlider->Value();
            Panel->FSlider->OnValueChange = std::move(Handler);
        }
    } reattach{this, std::move(FSlider->OnValueChange)};
    // A moved-from handler is left in no defined state, so it is cleared explicitly before any
    // value is set.
    FSlider->OnValueChange = nullptr;
    // Numbers are read and written with a point whatever the regional settings are, so a project
    // saved on a system that uses a comma loads on any other. WriteSliderEx does the same.
    const TFormatSettingsGuard dot('.');
    TStringList lines;
    ReadIniLines(Reader, lines);
    const TQvPropIniFile ini(&lines);
    // The limits go to the slider itself, not through SetValueMin and SetValueMax, which would
    // also move the value onto an end of the range.
    QvSetRange(
        ini.ReadFloat(SectionSlider, "ValueMin", -10), ini.ReadFloat(SectionSlider, "ValueMax", 10), FSlider->ValueMax(),
        [this](double v) { FSlider->SetValueMin(v); }, [this](double v) { FSlider->SetValueMax(v); });
    SetValueGap(ini.ReadFloat(SectionSlider, "ValueGap", 1));
    SetValueStepWidth(ini.ReadFloat(SectionSlider, "ValueStepWidth", 0));
    // Comes last, so that the value is set against the saved range and not against the one the
    // slider had before. A missing entry gives 0.
    SetValue(ini.ReadFloat(SectionSlider, "Value", 0));
}

// The section and key names must match those in ReadSliderEx: a key it does not find is replaced
// by its default without any error.
void TQvCtrlSrcCliSlider::WriteSliderEx(TWriter& Writer) {
    const TFormatSettingsGuard dot('.');
    TQvPropIniFile ini;
    ini.WriteFloat(SectionSlider, "ValueMin", ValueMin());
    ini.WriteFloat(SectionSlider, "ValueMax", ValueMax());
    ini.WriteFloat(SectionSlider, "ValueGap", ValueGap());
    ini.WriteFloat(SectionSlider, "ValueStepWidth", ValueStepWidth());
    ini.WriteFloat(SectionSlider, "Value", Value());
    WriteIniLines(Writer, ini);
}
