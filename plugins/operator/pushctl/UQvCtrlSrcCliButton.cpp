/*
 * Writes fixed values into properties of other panels when the button is pushed, and lets other
 * panels push it through its "Actions" property. Clicks on the inner button, its marker or the
 * transparent panel go through DoButtonClick, which toggles a switch button and then calls
 * HandleButtonAction; "Button Active" and "Button Inactive" set the state and call it directly.
 * HandleButtonAction walks the connections and fires one event at the end. FActing guards these
 * paths, so a write that comes back while the button is acting starts no second action. In the
 * other direction, DoOnEventlinkValueUpdated takes the switch state from what a target holds.
 */
#include "plugins/operator/pushctl/UQvCtrlSrcCliButton.h"

#include <vector>

#include "framework/UQvMSSink.h"
#include "framework/XqNamedProperties.h"
#include "framework/XqMeasData.h"
#include "platform/core/sysutils.h"
#include "platform/core/variant.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/graphics.h"
#include "platform/ui/application.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/stdctrls.h"
#include "plugins/operator/QvOperatorPage.h"
#include "plugins/operator/pushctl/UFormWizardPropPageButton.h"

namespace {
const char* const rsButtonDescription = "Control Button";
const char* const rsCaption = "Caption";
const char* const rsActions = "Actions";
const char* const rsNone = "None";
const char* const rsClick = "Click";
const char* const rsButtonActive = "Button Active";
const char* const rsButtonInactive = "Button Inactive";
const char* const rsClicked = "Clicked";
const char* const rsSwitchDown = "Switch down";
const char* const rsSwitchUp = "Switch up";
const char* const IconName = "TQVCTRLSRCCLIBUTTON";
// Used to register the property and again in HandleButtonAction to recognise a connection to it,
// so the two names cannot drift apart.
const char* const ActionsName = "Actions";

// The "Actions" values.
enum : int32_t { ActionNone, ActionClick, ActionActive, ActionInactive };
// The user events.
enum : uint32_t { EventClicked, EventSwitchDown, EventSwitchUp };

// The order must match the Action enum, because SetAction uses the index as the action: "Button
// Active" is item 2 and ActionActive is 2.
const std::vector<std::string>& ActionItems() {
    static const std::vector<std::string> items = {rsNone, rsClick, rsButtonActive, rsButtonInactive};
    return items;
}

// A transparent button is clicked inside its frame: below the caption bar, above the bottom strip.
bool InClickArea(int X, int Y, int Width, int Height) { return X >= 1 && X <= Width - 1 && Y >= 12 && Y <= Height - 10; }

// Our own icon: a raised button with a lit switch marker.
void DrawButtonSign(TCanvas* c, int X, int Y, int Size) {
    // The face takes the middle half of the square: with Size 32 it runs from Y + 8 to Y + 24.
    TRect face = Rect(X, Y + Size / 4, X + Size, Y + Size * 3 / 4);
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(face);
    Frame3D(c, face, clBtnHighlight, clBtnShadow, 1);
    c->Brush()->SetColor(clLime);
    c->FillRect(Rect(face.Left + 2, face.Top + 2, face.Left + Size / 6, face.Bottom - 2));
}

// The initialiser runs when the library is loaded, so the resources and the panel class are
// registered without an explicit call.
const bool registered = [] {
    QvRegisterLibraryResources(PushctlResources(), "Controlling", IconName, "", "", clNavy, DrawButtonSign);
    RegisterQvPanels<TQvCtrlSrcCliButton>();
    return true;
}();
}  // namespace

TResourceModule PushctlResources() {
    // Built on the first call, so the module is ready even when that call comes from another
    // static initialiser.
    static const TResourceModule module = ResourceModule("Pushctl");
    return module;
}

TQvCtrlSrcCliButton::TQvCtrlSrcCliButton(TComponent* AOwner) : TQvSourceControlClient(AOwner) {
    OnPanelShow = [this](TObject* Sender) { DoPanelShow(Sender); };
    SetBounds(Left(), Top(), 110, 40);
    SetWindowMinSize(TPoint{50, 40});
    FButton = New<TButton>(this);
    QvSetupInnerControl(this, FButton);
    FButton->SetCaption("Button");
    FMarker = New<TPanel>(FButton);
    FMarker->SetParent(FButton);
    FMarker->SetCaption("");
    FMarker->SetBevelOuter(bvLowered);
    FMarker->SetBounds(4, 4, 12, FButton->Height() - 8);
    // Anchored to top and bottom, the marker keeps its margin of 4 pixels when the button changes
    // height.
    FMarker->SetAnchors(TAnchors{akLeft, akTop, akBottom});
    FMarker->SetColor(FColorSwitchUnPressed);
    FMarker->SetVisible(false);
    FButton->OnClick = [this](TObject* Sender) { DoButtonClick(Sender); };
    // The marker lies on the button and takes the mouse there, so without its own handler a click
    // on the coloured strip would do nothing.
    FMarker->OnClick = [this](TObject* Sender) { DoButtonClick(Sender); };
    // TXqWrite::Always lets a write through even while the panel is disabled; "Actions" below is
    // registered the same way.
    RegisterNamedProperties(*this, {XqValue(
                                       rsCaption, "Caption", xqvtString, [this] { return Variant(ButtonCaption()); },
                                       [this](const Variant& v) {
                                           SetButtonCaption(v.AsString());
                                           RepaintButton();
                                       },
                                       TXqWrite::Always)});
    TXqNamedProperty actions = XqEnum(rsActions, ActionsName, ActionItems(), this, &TQvCtrlSrcCliButton::LastActionValue,
                                      &TQvCtrlSrcCliButton::SetAction, TXqWrite::Always);
    actions.Index = 1;
    RegisterNamedProperties(*this, {actions});
    // The enum value is the handle that HandleButtonAction fires later, so name and value must
    // stay paired: SwitchDown is 1, SwitchUp is 2.
    EventAdd(EventClicked, xqecUserEvent, "Clicked", rsClicked);
    EventAdd(EventSwitchDown, xqecUserEvent, "SwitchDown", rsSwitchDown);
    EventAdd(EventSwitchUp, xqecUserEvent, "SwitchUp", rsSwitchUp);
}

TQvCtrlSrcCliButton::~TQvCtrlSrcCliButton() {
    // The inner controls go with the panel base; neither their clicks nor the panel's last showing
    // change may reach this panel any more.
    OnPanelShow = nullptr;
    FButton->OnClick = nullptr;
    FMarker->OnClick = nullptr;
}

std::string TQvCtrlSrcCliButton::GetDescription(TClass) { return rsButtonDescription; }

bool TQvCtrlSrcCliButton::GetClassIcon(TClass, TBitmap*& Bitmap) {
    return QvOperatorClassIcon(PushctlResources(), IconName, Bitmap);
}

std::string TQvCtrlSrcCliButton::GetDependencies(TClass Self) {
    return "Pushctl.bpl," + TQvSourceControlClient::GetDependencies(Self);
}

// The panel owns the page, so the page cannot outlive the panel it edits.
void TQvCtrlSrcCliButton::CallSetup() { QvOpenPropertyPage(this, New<TFormWizardPropPageButton>(this), true); }

bool TQvCtrlSrcCliButton::CanClientHandle(TQvControlSourcePropListItem*, uint32_t, const std::string&) { return true; }

bool TQvCtrlSrcCliButton::CanClientAdd(TQvControlSourcePropListItem*, uint32_t, const std::string&) { return true; }

// ---------------------------------------------------------------------------------------------
// Published properties

void TQvCtrlSrcCliButton::SetIsClientVisible(bool Value) {
    // There is no early return for an unchanged value: DoPanelShow and InitializeAfterPaste pass
    // the stored one to bring the window and the inner button in line with it.
    FIsClientVisible = Value;
    // The extended style belongs to the window, not to this object, so a new window has to be
    // given it again.
    const HWND wnd = Handle();
    const int32_t style = GetWindowLong(wnd, GWL_EXSTYLE);
    SetWindowLong(wnd, GWL_EXSTYLE, Value ? style & ~WS_EX_TRANSPARENT : style | WS_EX_TRANSPARENT);
    Invalidate();
    FButton->SetVisible(Value);
    // The flag depends on the kind of button alone; as a child of the button, the marker
    // disappears with it anyway.
    FMarker->SetVisible(FIsSwitchButton);
}

// The inner button's own font, not a copy: changes made through the pointer show on the button.
TFont* TQvCtrlSrcCliButton::ButtonFont() const { return FButton->Font(); }

void TQvCtrlSrcCliButton::SetButtonFont(const TFont* Value) { FButton->Font()->Assign(Value); }

TColor TQvCtrlSrcCliButton::ButtonColor() const { return FButton ? FButtonColor : clNone; }

void TQvCtrlSrcCliButton::SetButtonColor(TColor Value) { FButtonColor = Value; }

std::string TQvCtrlSrcCliButton::ButtonCaption() const { return FButton->Caption(); }

void TQvCtrlSrcCliButton::SetButtonCaption(const std::string& Value) { FButton->SetCaption(Value); }

void TQvCtrlSrcCliButton::SetIsSwitchButton(bool Value) {
    FIsSwitchButton = Value;
    FMarker->SetVisible(Value);
    if (!Value) return;
    // While this was a push button, SetIsPressed kept the state without recolouring the marker, so
    // the colour may be out of date.
    ShowMarkerColor();
    RepaintButton();
}

void TQvCtrlSrcCliButton::SetIsPressed(bool Value) {
    const bool changed = Value != FIsPressed;
    FIsPressed = Value;
    if (!FIsSwitchButton) return;
    ShowMarkerColor();
    // Paints at once, so a clicked switch shows its new state before HandleButtonAction starts
    // writing the connections.
    if (changed) RepaintButton();
}

// After loading True, one click leaves FIsPressed false and FStoredIsPressed true, so the project
// is still saved with True.
void TQvCtrlSrcCliButton::SetStoredIsPressed(bool Value) {
    FStoredIsPressed = Value;
    SetIsPressed(Value);
}

void TQvCtrlSrcCliButton::SetColorSwitchPressed(TColor Value) {
    FColorSwitchPressed = Value;
    ShowMarkerColor();
}

void TQvCtrlSrcCliButton::SetColorSwitchUnPressed(TColor Value) {
    FColorSwitchUnPressed = Value;
    ShowMarkerColor();
}

void TQvCtrlSrcCliButton::ShowMarkerColor() {
    FMarker->SetColor(FIsPressed ? FColorSwitchPressed : FColorSwitchUnPressed);
}

void TQvCtrlSrcCliButton::RepaintButton() {
    FButton->Repaint();
    FMarker->Repaint();
}

// ---------------------------------------------------------------------------------------------
// Clicks and the button action

void TQvCtrlSrcCliButton::DoButtonClick(TObject*) {
    // Must come before the toggle: HandleButtonAction checks the flag too, but by then a click
    // that came back would have flipped the switch.
    if (FActing) return;
    if (FIsSwitchButton) SetIsPressed(!FIsPressed);
    HandleButtonAction();
}

void TQvCtrlSrcCliButton::HandleButtonAction() {
    if (FActing) return;
    // The state this action writes; a target's answer may change IsPressed while the writes go on,
    // but every connection of one action gets the values of the same state.
    const bool pressed = FIsPressed;
    {
        // Held for the writes alone: the block ends before the event fires, so a listener of the
        // event can start a new action.
        const TQvFlagScope acting(FActing);
        for (int i = 0; i < ConnectionCount(); ++i) {
            TQvControlSourcePropListItem* c = Connection(i);
            // FActing would stop the second click, but SetAction would still record the value and
            // LastActionValue would change.
            if (c->FPanelName == Name() && c->FPropertyName == ActionsName) continue;
            // A connection that does not resolve is passed over and the ones after it are still
            // written.
            if (!CheckPropertyConnnection(c) || c->FDataType != 0) continue;
            if (FIsSwitchButton) {
                c->Target->SetPropertyValue(this, c->PropertyHandle, pressed ? c->FActiveValue : c->FPassiveValue);
                FMarker->Repaint();
            } else {
                SetIsPressed(true);
                c->Target->SetPropertyValue(this, c->PropertyHandle, c->FActiveValue);
                // Released after each write, because the target's answer can set the state through
                // DoOnEventlinkValueUpdated.
                SetIsPressed(false);
            }
        }
    }
    EventFire(FIsSwitchButton ? (pressed ? EventSwitchDown : EventSwitchUp) : EventClicked, xqecUserEvent, "");
}

void TQvCtrlSrcCliButton::DoOnEventlinkValueUpdated(TObject* Sender, uint32_t Handle) {
    TQvSourceControlClient::DoOnEventlinkValueUpdated(Sender, Handle);
    try {
        TQvControlSourcePropListItem* item = ConnectionOfLink(Sender);
        // A link reports other properties of its panel too; only the connected one counts.
        if (!item || !item->Target || Handle != item->PropertyHandle) return;
        // Compared in the target's type, so the text "4.5" matches the number 4.5. A text such as
        // "warm" throws, and the handler below leaves the state as it was.
        const Variant active = HVKVarAsType(item->FActiveValue, item->CurrentValue.VarType());
        // With several connections, the one updated last decides.
        SetIsPressed(item->CurrentValue == active);
    } catch (const Exception&) {
    }
}

// ---------------------------------------------------------------------------------------------
// Control properties

void TQvCtrlSrcCliButton::SetAction(Variant value) {
    // Every text that names no action, "None" included, does nothing.
    if (!QvEnumerationIndexOf(value, ActionItems())) value = static_cast<int32_t>(ActionNone);
    // By now value holds an index, also when it came as a text: "Button Inactive" gives 3.
    const int32_t action = value.AsInteger();
    if (action == ActionClick) {
        DoButtonClick(this);
    } else if ((action == ActionActive || action == ActionInactive) && FIsSwitchButton && !FActing) {
        // Sets the state and does not toggle it, so "Button Active" on a switch that is already
        // down writes the active values and fires SwitchDown again.
        SetIsPressed(action == ActionActive);
        HandleButtonAction();
    }
    // Recorded even when the action did nothing: "Button Active" on a push button writes no
    // connection but reads back as 2.
    FActionValue = action;
}

// ---------------------------------------------------------------------------------------------
// The transparent button

void TQvCtrlSrcCliButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TQvSourceControlClient::MouseDown(Button, Shift, X, Y);
    // Button is not tested, so the right mouse button clicks as well. On a panel of 110 by 40 the
    // area runs from 1 to 109 across and from 12 to 30 down, edges included.
    if (!FIsClientVisible && PanelEnabled() && InClickArea(X, Y, Width(), Height())) DoButtonClick(this);
}

void TQvCtrlSrcCliButton::MouseMove(TShiftState Shift, int X, int Y) {
    TQvSourceControlClient::MouseMove(Shift, X, Y);
    if (!DesignMode() && PanelEnabled()) ShowCursorShape(crHandPoint);
}

void TQvCtrlSrcCliButton::DoPanelShow(TObject*) {
    SetIsClientVisible(FIsClientVisible);
    Resize();
}

// The base class goes first; then the window of the pasted panel gets the style that its
// visibility field asks for.
void TQvCtrlSrcCliButton::InitializeAfterPaste() {
    TQvSourceControlClient::InitializeAfterPaste();
    SetIsClientVisible(FIsClientVisible);
}
