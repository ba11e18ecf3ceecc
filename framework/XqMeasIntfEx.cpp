/*
 * The code gives a measurement panel two lives: at run time its window region hides the bar and
 * the strip, and in design mode it paints that chrome itself and can be selected, moved, resized
 * and set up with the mouse. SetDesignMode switches between the two and must set its flag before
 * it builds a shape, because GetPolyFrame reads it. A drag is anchored in MouseDown, and MouseMove
 * and MouseUp work out the bounds from that anchor, not from the previous step. GetPolyFrame
 * supplies the outline shared by the window shape, the painted frame and the selection animation.
 * A locked registry maps panel classes to their class-level queries.
 */
#include "framework/XqMeasIntfEx.h"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>

#include "framework/XqHostConnection.h"
#include "framework/XqMeasureSourceEx.h"
#include "framework/XqNamedProperties.h"
#include "platform/core/sysutils.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/ui/forms.h"
#include "platform/ui/menus.h"
#include "platform/ui/timer.h"
#include "toolkit/UHTMLHelp.h"
#include "toolkit/UTools.h"

// PaintClassic reads this. When true, bar and gradient take different system colours; when false,
// one colour serves for both, so the bar comes out plain.
bool SysGradientCaptions = true;

namespace {
const char* const rsShowPropertyPage = "Show property page";
const char* const rsPanelState = "Panel State";
const char* const rsDisabled = "Disabled";
const char* const rsEnabled = "Enabled";

// PanelBaseUnit registers the icon under this name and GetClassIcon looks it up by the same name,
// so both must keep using this constant.
const char* const DefaultImageName = "TSINKDEFAULTIMAGE";

// Caption bar and bottom strip of the design-mode chrome.
constexpr int CaptionBar = 11;
constexpr int BottomStrip = 10;

// Snapping of a move: down to the grid (division truncating toward zero).
int SnapDown(int value, int spacing) { return (value / spacing) * spacing; }

// The framework's default panel icon: a small design-mode panel.
std::vector<uint8_t> DefaultPanelImage() {
    TBitmap image;
    image.SetPixelFormat(pf24bit);
    image.SetSize(32, 32);
    TCanvas* c = image.Canvas();
    c->Brush()->SetColor(clSilver);
    c->FillRect(Rect(0, 0, 32, 32));
    c->Brush()->SetColor(clNavy);
    c->FillRect(Rect(2, 2, 30, 9));
    c->Brush()->SetColor(clWhite);
    c->FillRect(Rect(3, 11, 29, 25));
    c->Pen()->SetColor(clGray);
    // With a clear brush Rectangle draws just the grey border; a solid one would paint over the
    // fills made above.
    c->Brush()->SetStyle(bsClear);
    c->Rectangle(Rect(0, 0, 32, 32));
    return image.SaveToBytes();
}

// Lock guards Classes, and both registering and looking up take it. The key is the class that
// registered, which may be an ancestor of the class asked for.
struct TSinkClassRegistry {
    std::mutex Lock;
    std::map<TClass, TQvMSSinkClass> Classes;
};

// The registry is built on first use, so a registration from another unit's static initialisation
// works whatever order the units start in.
TSinkClassRegistry& SinkClasses() {
    static TSinkClassRegistry registry;
    return registry;
}

// Load-time set-up of this unit: the default icon and the base's class queries.
struct TPanelBaseUnit {
    // Registering the base class itself gives FindQvMSSinkClass an entry at the end of its walk up
    // the parents, so a derived panel that registers nothing still gets answers.
    TPanelBaseUnit() {
        RegisterResource(FramekitResources(), RT_BITMAP, DefaultImageName, DefaultPanelImage());
        RegisterQvMSSinkClass(TQvMSSinkClass::Of<TQvMSSink>());
    }
} PanelBaseUnit;

}  // namespace

// Cursor and Visible are read through StoredCursor and StoredVisible because the live values
// change for other reasons: the mouse handlers show temporary shapes, and SetDesignMode shows or
// hides the panel.
PUBLISHED(TQvMSSink, TXqControlSource,
          PROPERTY("Caption", &TQvMSSink::Caption, &TQvMSSink::SetCaption),
          PROPERTY("ColorCaption", &TQvMSSink::ColorCaption, &TQvMSSink::SetColorCaption, Idents("TColor")),
          PROPERTY("Color", &TQvMSSink::Color, &TQvMSSink::SetColor, Idents("TColor")),
          PROPERTY("IsPinned", &TQvMSSink::IsPinned, &TQvMSSink::SetIsPinned),
          PROPERTY("EnableRunTimePropPage", &TQvMSSink::EnableRunTimePropPage,
                   &TQvMSSink::SetEnableRunTimePropPage, Default(true)),
          PROPERTY("MeasureSource", &TQvMSSink::GetMeasureSource, &TQvMSSink::SetMeasureSource),
          PROPERTY("PanelEnabled", &TQvMSSink::PanelEnabled, &TQvMSSink::SetPanelEnable),
          // A panel starts with the hand cursor, not crDefault, so no value is a default to leave out:
          // a stored crDefault must come back as crDefault.
          PROPERTY("Cursor", &TQvMSSink::StoredCursor, &TQvMSSink::SetCursor),
          PROPERTY("Visible", &TQvMSSink::StoredVisible, &TQvMSSink::SetVisible, Default(true)));

TResourceModule FramekitResources() {
    static const TResourceModule module = ResourceModule("framekit");
    return module;
}

// ---------------------------------------------------------------------------------------------
// Selection animation

void TQvSelectionAnimation::Reset() {
    Phase = 1.0f;
    Step = 0.2f;
}

// Phase runs 1.0, 0.8, 0.6, 0.4, 0.2, about 0, where it falls below 0.1 and the step turns round,
// then climbs back to 1.0 and turns again. At the timer's interval of 100 ms one full cycle of ten
// steps takes about a second.
void TQvSelectionAnimation::Advance() {
    Phase = Phase - Step;
    if (Phase >= 1.0f || Phase < 0.1f) Step = -Step;
}

// Dash and gap colours are complementary greys: at phase 0.8 the dashes are white scaled to about
// 204 per channel and the gaps to about 51, so the outline stays visible on light and dark
// backgrounds.
TColor TQvSelectionAnimation::PenColor() const { return TQvMSSink::ChangeLight(clWhite, Phase); }

TColor TQvSelectionAnimation::GapColor() const { return TQvMSSink::ChangeLight(clWhite, 1.0f - Phase); }

// Width 0 asks for the thinnest pen, since wider GDI pens lose the dash style. The opaque
// background mode makes the gaps get painted too; with a transparent one the previous step's
// dashes would show through.
void TQvSelectionAnimation::PrepareCanvas(TCanvas* Canvas) const {
    Canvas->Pen()->SetMode(pmCopy);
    Canvas->Pen()->SetStyle(psDash);
    Canvas->Pen()->SetWidth(0);
    Canvas->Pen()->SetColor(PenColor());
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(GapColor());
    Canvas->SetBkMode(bkOpaque);
}

// The sets are compared as a whole: Ctrl with the left button toggles, the left button alone
// selects. Other combinations, such as a right click or Shift with the left button, leave the
// selection as it is.
bool QvSelectionAfterClick(bool Selected, TShiftState Shift) {
    if (Shift == TShiftState{ssCtrl, ssLeft}) return !Selected;
    if (Shift == TShiftState{ssLeft}) return true;
    return Selected;
}

// ---------------------------------------------------------------------------------------------
// Construction

TQvMSSink::TQvMSSink(TComponent* AOwner) : TXqControlSource(AOwner) {
    BuildMenu();
    // The timer and the menu are parts of the panel, never streamed as children of their own.
    FSelectionTimer = New<TTimer>(this);
    FSelectionTimer->SetSubComponent(true);
    FSelectionTimer->SetEnabled(false);
    FSelectionTimer->SetInterval(100);
    FSelectionTimer->OnTimer = [this](TObject* Sender) { DoOnSelectionTimer(Sender); };
    // The platform has no csReplicatable; the rest of the style is the panel's.
    ControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csOpaque, csDoubleClicks};
    OnDblClick = [this](TObject* Sender) { DoDdlClickOnDesigneTime(Sender); };
    SetCursor(crHandPoint);
    Font()->SetName("Small Fonts");
    Font()->SetSize(6);
    Font()->SetColor(clWhite);
    // During construction a derived class's override cannot be reached, so this sets up the
    // built-in properties alone. The count taken next tells AfterConstruction how many properties
    // existed at this point.
    TQvMSSink::ClearProperties();
    FSetUpProperties = static_cast<size_t>(PropertyCount());
    if (CNewDesign) SetShowHint(true);
}

// This runs once the whole derived object exists, so the property set-up can now reach overrides
// that the constructor could not.
void TQvMSSink::AfterConstruction() {
    TXqControlSource::AfterConstruction();
    RedoPropertySetUp(FSetUpProperties);
}

TQvMSSink::~TQvMSSink() {
    delete FSelectionTimer;
    FSelectionTimer = nullptr;
    delete FMenu;
    FMenu = nullptr;
}

// The menu is optional: if building it fails, the partly filled menu is deleted and FMenu stays
// null, which MouseDown checks before it opens the menu.
void TQvMSSink::BuildMenu() {
    try {
        FMenu = New<TPopupMenu>(this);
        FMenu->SetSubComponent(true);
        // The classic look opens the menu to the left of its point, the new look to the right.
        FMenu->SetAlignment(CNewDesign ? paLeft : paRight);
        struct TItem {
            const char* Caption;
            const char* Hint;
            void (TQvMSSink::*Action)(TObject*);
        };
        const TItem items[] = {
            {"Properties", "Open property page", &TQvMSSink::DoPropertyButtonItem},
            {"To Ventrello...", "Copy selected panels to the selected Ventrello group", &TQvMSSink::DoToRepositoryItem},
            {"-", "", nullptr},
            {"Help", "", &TQvMSSink::DoHelpButtonItem},
        };
        for (const TItem& item : items) {
            auto* menuItem = New<TMenuItem>(FMenu);
            menuItem->SetCaption(item.Caption);
            menuItem->SetHint(item.Hint);
            if (item.Action) {
                // The handler captures a copy of the method pointer, because items is gone when
                // this method returns and a reference into it would dangle. The separator has no
                // action and gets no handler.
                auto action = item.Action;
                menuItem->OnClick = [this, action](TObject* Sender) { (this->*action)(Sender); };
            }
            FMenu->Items()->Add(menuItem);
        }
    } catch (const Exception&) {
        delete FMenu;
        FMenu = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Built-in properties

void TQvMSSink::ClearProperties() {
    // The inherited list is emptied first, then the two built-in entries are added again, so
    // repeated calls do not pile up duplicates of them. The first entry is a trigger and not a
    // state: it reads as index 1, "Unknown", and writing "True" or the integer 0 opens the page.
    TXqControlSource::ClearProperties();
    TXqNamedProperty page = XqEnum(
        rsShowPropertyPage, "ShowPropertypage", {"True", "Unknown"}, [] { return 1; },
        [this](const Variant& v) {
            // The first item, by its text or its index, opens the page.
            if (VarIsStr(v) ? v.AsString() == "True" : VarIsInteger(v) && v.AsInt64() == 0) OpenSetup();
        },
        TXqWrite::Always);
    page.ActionOnly = true;
    RegisterNamedProperties(
        *this, {page, XqEnum(
                          rsPanelState, "PanelEnable", {rsDisabled, rsEnabled}, [this] { return FPanelEnabled ? 1 : 0; },
                          [this](const Variant& v) {
                              // A text enables the panel unless it is exactly "Disabled", and a
                              // number enables it unless it equals 0. So 1, 2 and "Enabled" all
                              // enable.
                              SetPanelEnable(VarIsStr(v) ? v.AsString() != rsDisabled
                                                         : VarCompareValue(v, Variant(0)) != vrEqual);
                              // The setter handles this panel; this call carries the resulting
                              // state on to the child controls.
                              EnableControlTree(this, FPanelEnabled);
                          },
                          TXqWrite::Always)});
}

// The menu item, the double click and the property write all come through here, so OnAfterSetup
// follows CallSetup whichever way the page was opened.
void TQvMSSink::OpenSetup() {
    CallSetup();
    if (OnAfterSetup) OnAfterSetup(this);
}

// The description goes first, or the component name if there is no description: a panel named
// Panel1 without one gives "Panel1 : " followed by What.
std::string TQvMSSink::MessageCaption(const std::string& What) const {
    return (ObjectDescription().empty() ? Name() : ObjectDescription()) + " : " + What;
}

void TQvMSSink::SetObjectDescription(const std::string& Text) {
    TXqControlSource::SetObjectDescription(Text);
    SetCaption(Text);
}

// ---------------------------------------------------------------------------------------------
// Class-level queries

std::string TQvMSSink::GetDescription(TClass Self) { return std::string("Unassigned description for ") + Self->Name; }

// The bitmap passed in is deleted and replaced, as GetBitmapFromResource describes. An exception
// is reported as false, so a caller needs to test just the result.
bool TQvMSSink::GetClassIcon(TClass, TBitmap*& Bitmap) {
    try {
        return GetBitmapFromResource(FramekitResources(), DefaultImageName, Bitmap);
    } catch (const Exception&) {
        return false;
    }
}

std::string TQvMSSink::GetDependencies(TClass) {
    return "toolcrate.bpl,framekit.bpl,Swapsieve.bpl,rtl70.bpl,vcl70.bpl,vclx70.bpl,vclsmp70.bpl,vcljpg70.bpl,"
           "dbrtl70.bpl,Plotmill.bpl,Signalkit.bpl,Daqhub.bpl,KSVINFO.KS2";
}

// Bitmap goes in and out: pass null or a heap bitmap the caller gives up, because it is deleted
// first. On true it holds a new bitmap that the caller owns; on false it is null. Bytes that fail
// to load count the same as a missing resource.
bool TQvMSSink::GetBitmapFromResource(TResourceModule Instance, const std::string& Name, TBitmap*& Bitmap) {
    delete Bitmap;
    Bitmap = new TBitmap;
    try {
        std::vector<uint8_t> data;
        if (FindResource(Instance, RT_BITMAP, Name, data)) {
            Bitmap->LoadFromBytes(data.data(), data.size());
            return true;
        }
    } catch (const Exception&) {
    }
    delete Bitmap;
    Bitmap = nullptr;
    return false;
}

// An unassigned entry is ignored, and registering a class again replaces its earlier entry.
void RegisterQvMSSinkClass(const TQvMSSinkClass& SinkClass) {
    if (!SinkClass.Assigned()) return;
    TSinkClassRegistry& r = SinkClasses();
    std::lock_guard<std::mutex> guard(r.Lock);
    r.Classes[SinkClass.Class] = SinkClass;
}

// The search goes from the class up through its parents, and the nearest registered ancestor wins.
// Without one the result is unassigned.
TQvMSSinkClass FindQvMSSinkClass(TClass Class) {
    TSinkClassRegistry& r = SinkClasses();
    std::lock_guard<std::mutex> guard(r.Lock);
    for (TClass c = Class; c; c = c->Parent) {
        auto it = r.Classes.find(c);
        if (it == r.Classes.end()) continue;
        TQvMSSinkClass found = it->second;
        // The entry keeps the ancestor's functions but carries the class that was asked for, so a
        // query such as GetDescription names the derived class and not the ancestor.
        found.Class = Class;
        return found;
    }
    return {};
}

TQvMSSinkClass FindQvMSSinkClass(const std::string& ClassName) {
    TClass cls = GetClass(ClassName);
    return cls ? FindQvMSSinkClass(cls) : TQvMSSinkClass{};
}

// ---------------------------------------------------------------------------------------------
// Host operations

void TQvMSSink::SetVisibleFlagged(bool Value) {
    // While this is set, VisibleChanged leaves FStoredVisible alone and GetIsLoaded returns true.
    // It has to be cleared on an exception too, or later real changes of Visible would no longer
    // be recorded.
    FVisibilityChanging = true;
    try {
        SetVisible(Value);
    } catch (...) {
        FVisibilityChanging = false;
        throw;
    }
    FVisibilityChanging = false;
}

void TQvMSSink::VisibleChanged() {
    if (!FVisibilityChanging) FStoredVisible = Visible();
    TXqControlSource::VisibleChanged();
}

bool TQvMSSink::SetPropertyValue(TXqControlSource* Sender, TXqPropertyHandle Handle, const Variant& Value) {
    // The previous value is kept because a write can set off another write on the same panel;
    // putting back false instead would end the outer write's mark too early.
    const bool outer = FConnectionWrite;
    // A write counts as coming over a connection at run time and from another source. A null
    // sender, or the panel itself, does not count.
    FConnectionWrite = !FDesignMode && Sender && Sender != this;
    try {
        const bool written = TXqControlSource::SetPropertyValue(Sender, Handle, Value);
        FConnectionWrite = outer;
        return written;
    } catch (...) {
        FConnectionWrite = outer;
        throw;
    }
}

void TQvMSSink::SetRectRegion(const TRect& Rect, bool Redraw) { SetWindowRegion(TRegion(Rect), Redraw); }

void TQvMSSink::SetDesignMode(bool Value) {
    // The flag must be set before the shape calls below, because GetPolyFrame takes the run-time
    // outline and clears both cut-outs while it is false.
    FDesignMode = Value;
    const TRect r = ClientRect();
    if (!Value) {
        // The region leaves out the bar, the bottom strip and a border of one pixel: a client area
        // of 100 by 80 shows (1, 12) to (99, 69).
        SetRectRegion(Rect(r.Left + 1, r.Top + 12, r.Right - 1, r.Bottom - 11), true);
        // VisibleAtRunTime decides here, while both design branches force the panel visible so
        // that a panel hidden at run time can still be edited.
        SetVisibleFlagged(VisibleAtRunTime);
        SetIsSelected(false);
    } else if (CNewDesign) {
        SetRectRegion(Rect(r.Left + 1, r.Top + 12, r.Right - 1, r.Bottom - 10), true);
        SetVisibleFlagged(true);
        SetIsSelected(false);
    } else {
        SetVisibleFlagged(true);
        SetCutOutDownEnabled(true);
        // The call before has built a shape with whatever top notches were left over; this one
        // builds it again without them and keeps the raised bottom.
        SetCutOutEnabled(false);
    }
    SetShowHint(CNewDesign && Value);
    EnableControlTree(this, FPanelEnabled);
    Invalidate();
}

void TQvMSSink::SetIsSelected(bool Value) {
    // An unchanged value stops here, so clicking a selected panel does not restart the animation
    // or move the focus.
    if (Value == FSelected) return;
    FSelected = Value;
    FAnimation.Reset();
    if (FSelectionTimer) FSelectionTimer->SetEnabled(Value);
    try {
        if (Value) {
            SetFocus();
        } else {
            // The timer draws the dashed outline straight onto the canvas, so a repaint is needed
            // to remove it.
            Invalidate();
            if (Parent() && Parent()->Visible()) Parent()->SetFocus();
        }
    } catch (const Exception&) {
    }
}

void TQvMSSink::SetIsPinned(bool Value) {
    FIsPinned = Value;
    Invalidate();
}

void TQvMSSink::InvalidateCaptionBar() {
    if (ComponentState().Contains(csReading)) return;
    const TRect r = ClientRect();
    InvalidateRect(Rect(r.Left, r.Top, r.Right, r.Top + CaptionBar));
}

void TQvMSSink::TextChanged() {
    // The hint repeats the caption, which makes a caption cut off by a narrow bar readable where
    // hints are on.
    SetHint(Caption());
    InvalidateCaptionBar();
}

void TQvMSSink::SetColorCaption(TColor Value) {
    FColorCaption = Value;
    InvalidateCaptionBar();
}

// CheckResizeArea uses this as the depth of the edge zones and adds one pixel, so 0 still leaves
// an edge that can be gripped.
void TQvMSSink::SetBorderWidth(int Value) { FBorderWidth = std::clamp(Value, 0, MaxControlCoord); }

// Zero and negative values are ignored and the old spacing stays, because the snapping in
// MouseMove and DoResize divides by it. The vertical spacing follows the same rule.
void TQvMSSink::SetGridSpacingX(int Value) {
    if (Value > 0) FGridSpacingX = Value;
}

void TQvMSSink::SetGridSpacingY(int Value) {
    if (Value > 0) FGridSpacingY = Value;
}

void TQvMSSink::SetPanelChanged(bool Changed) {
    if (OnPanelChanged) OnPanelChanged(Changed);
}

bool TQvMSSink::GetIsLoaded() const { return ComponentState().Contains(csLoading) || FVisibilityChanging; }

// A control that is not a panel ends the call at once, so the descent passes through nested
// panels. Other child controls are switched directly, and forms are left alone.
void TQvMSSink::EnableControlTree(TWinControl* Control, bool Enable) {
    auto* panel = dynamic_cast<TQvMSSink*>(Control);
    if (!panel) return;
    panel->SetPanelEnable(Enable);
    for (int i = 0; i < Control->ControlCount(); ++i) {
        try {
            TControl* child = Control->Controls(i);
            const bool isForm = dynamic_cast<TCustomForm*>(child) != nullptr;
            auto* win = dynamic_cast<TWinControl*>(child);
            if (win && !isForm && win->ControlCount() > 0) EnableControlTree(win, Enable);
            if (!isForm && !dynamic_cast<TQvMSSink*>(child)) {
                child->SetEnabled(Enable);
                child->Invalidate();
            }
        } catch (const Exception&) {
        }
    }
}

bool TQvMSSink::IsInPageActivator(const TPoint& P) const {
    const TRect r = ClientRect();
    return Rect(r.Right - 26, r.Top + 4, r.Right - 18, r.Top + 9).Contains(P);
}

// This covers the small ribbed mark that PaintClassic draws at the right of the bar: at width 100,
// X from 79 to 89 and Y from 0 to 11.
bool TQvMSSink::IsInPopup(const TPoint& P) const {
    return P.X >= Width() - 21 && P.X <= Width() - 11 && P.Y >= 0 && P.Y < 12;
}

// ---------------------------------------------------------------------------------------------
// Channel-index array

void TQvMSSink::ChannelAdd(int Index) {
    // An index of -1 stands for no channel, the same value GetChannelArray returns for an empty
    // place.
    if (Index == -1) return;
    switch (ChannelNeeds) {
        case qvmsnSingleChannel:
            FChannels.assign(1, Index);
            break;
        case qvmsnDualChannel:
            // Once two channels are present a further one replaces the second: adding 3, 5 and 7
            // leaves 3 and 7.
            if (FChannels.size() >= 2) FChannels.back() = Index;
            else FChannels.push_back(Index);
            break;
        case qvmsnChannelList:
            if (std::find(FChannels.begin(), FChannels.end(), Index) == FChannels.end()) FChannels.push_back(Index);
            break;
        case qvmsnNoChannels:
            break;
    }
}

// The values are appended as they come, with duplicates and -1 kept. Panels for a single channel
// or none ignore the call.
void TQvMSSink::ChannelAddMultiple(const std::vector<int>& Values) {
    if (ChannelNeeds != qvmsnDualChannel && ChannelNeeds != qvmsnChannelList) return;
    FChannels.insert(FChannels.end(), Values.begin(), Values.end());
}

// The result is -1 for an index past the end, and a single-channel panel answers for index 0
// alone.
int TQvMSSink::GetChannelArray(uint32_t Index) const {
    switch (ChannelNeeds) {
        case qvmsnDualChannel:
        case qvmsnChannelList:
            return Index < FChannels.size() ? FChannels[Index] : -1;
        case qvmsnSingleChannel:
            return Index == 0 && !FChannels.empty() ? FChannels[0] : -1;
        case qvmsnNoChannels:
            break;
    }
    return -1;
}

// Existing places can be overwritten, but the array does not grow; an index past the end is
// ignored.
void TQvMSSink::SetChannelArray(uint32_t Index, int Value) {
    if (Index < FChannels.size()) FChannels[Index] = Value;
}

// ---------------------------------------------------------------------------------------------
// Menu and double-click actions

void TQvMSSink::DoPropertyButtonItem(TObject*) {
    if (FDesignMode) OpenSetup();
}

void TQvMSSink::DoDdlClickOnDesigneTime(TObject*) {
    if (FDesignMode) OpenSetup();
}

void TQvMSSink::DoToRepositoryItem(TObject* Sender) {
    if (AspectFactoryConnection) AspectFactoryConnection->PanelsToRepository(Sender);
}

void TQvMSSink::DoHelpButtonItem(TObject*) { CallHTMLHelp(ClassName()); }

// ---------------------------------------------------------------------------------------------
// Life cycle

// A loaded or pasted panel keeps the state it was stored with; a new one is enabled.
void TQvMSSink::LoadFinished() {
    EnableControlTree(this, FPanelEnabled);
    EventFireAllPropertiesUpdated();
}

void TQvMSSink::PanelAddCompleted() { EnableControlTree(this, true); }

void TQvMSSink::InitializeAfterPaste() { EnableControlTree(this, FPanelEnabled); }

// The inherited handling must run even if an OnPanelShow handler throws; the exception is then
// passed on.
void TQvMSSink::ShowingChanged() {
    try {
        DoShow();
    } catch (...) {
        TXqControlSource::ShowingChanged();
        throw;
    }
    TXqControlSource::ShowingChanged();
}

void TQvMSSink::DoShow() {
    if (OnPanelShow) OnPanelShow(this);
    // The shape is rebuilt when the panel appears. In the new look this just stores the flag,
    // because SetCutOutEnabled returns early there.
    SetCutOutDownEnabled(FDesignMode);
}

void TQvMSSink::Resize() {
    TXqControlSource::Resize();
    SetPanelChanged(true);
    // The classic shape is computed from the current size, so it has to be rebuilt after every
    // resize or the old outline would clip the panel.
    if (!CNewDesign) SetCutOutEnabled(false);
}

bool TQvMSSink::CanResize(int& NewWidth, int& NewHeight) {
    TXqControlSource::CanResize(NewWidth, NewHeight);
    // Returning false refuses the size before anything has been changed or reported.
    if (BelowMinimumSize(NewWidth, NewHeight)) return false;
    if (NewWidth != Width() || NewHeight != Height()) {
        const TRect r = ClientRect();
        // The new size is not applied yet, so ClientRect still gives the old one and the region is
        // built from the arguments: 120 by 80 gives (0, 11) to (120, 70).
        const TRect shape = Rect(r.Left, r.Top + CaptionBar, r.Left + NewWidth, r.Top + NewHeight - BottomStrip);
        if (!FDesignMode) {
            SetIsSelected(false);
            SetRectRegion(shape, true);
        } else if (CNewDesign) {
            SetRectRegion(shape, true);
        } else {
            RemoveWindowRegion(false);
            SetCutOutDownEnabled(true);
        }
        Invalidate();
    }
    SetPanelChanged(true);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Design-mode look and window shape

void TQvMSSink::AdjustClientRect(TRect& Rect) {
    TXqControlSource::AdjustClientRect(Rect);
    Rect.Left += 1;
    Rect.Right -= 1;
    Rect.Top += 12;
    Rect.Bottom -= FDesignMode ? 11 : 10;
}

// The width of a tab at the top corners is a third of the panel, at most 30: width 60 gives 20,
// width 200 gives 30.
int TQvMSSink::GetPartWidth() const { return std::min(Width() / 3, 30); }

// Points run from the bottom left up, across the top and down to the bottom right: 4 without top
// notches, 10 with them, and one more if Close repeats the start. The classic design shape of a
// 100 by 80 panel without notches is (0, 74), (0, 0), (100, 0), (100, 74).
int TQvMSSink::GetPolyFrame(std::vector<TPoint>& Points, bool RegionMode, int InsetY, int InsetX, bool Close) {
    TRect r = ClientRect();
    if (!FDesignMode) {
        AdjustClientRect(r);
        // The run-time outline is a plain rectangle. Both flags are cleared for good here, not
        // just for this call, so design mode has to set them again.
        FCutOut = false;
        FCutOutDown = false;
    }
    r.Top += InsetY;
    r.Left += InsetX;
    // A region excludes its right and bottom edge, while a drawn line covers the pixel it runs on,
    // so drawing needs both edges one pixel further in.
    r.Right -= InsetX + (RegionMode ? 0 : 1);
    r.Bottom -= InsetY + (RegionMode ? 0 : 1);
    // The cut-out at the bottom raises the lower edge by 6 pixels.
    const int b = FCutOutDown ? r.Bottom - 6 : r.Bottom;
    const int p = GetPartWidth();
    Points.clear();
    Points.push_back({r.Left, b});
    if (FCutOut) {
        // Two tabs remain at the corners, and the top edge between them lies 10 pixels lower. At
        // width 100 the tabs span 0 to 30 and 70 to 100.
        Points.insert(Points.end(), {{r.Left, r.Top + 10},
                                     {r.Left, r.Top},
                                     {r.Left + p, r.Top},
                                     {r.Left + p, r.Top + 10},
                                     {r.Right - p, r.Top + 10},
                                     {r.Right - p, r.Top},
                                     {r.Right, r.Top},
                                     {r.Right, r.Top + 10}});
    } else {
        Points.insert(Points.end(), {{r.Left, r.Top}, {r.Right, r.Top}});
    }
    Points.push_back({r.Right, b});
    if (Close) Points.push_back({r.Left, b});
    return static_cast<int>(Points.size());
}

void TQvMSSink::SetCutOutEnabled(bool Value) {
    // The new look uses the rectangular regions set in SetDesignMode and CanResize; a polygon set
    // here would replace them.
    if (CNewDesign) return;
    FCutOut = Value;
    // A panel this narrow has no room for a shaped outline, so it gets its full window back and
    // loses the bottom cut-out.
    if (Width() <= 30) {
        FCutOutDown = false;
        RemoveWindowRegion(true);
        return;
    }
    std::vector<TPoint> points;
    const int n = GetPolyFrame(points, true, 0, 0, false);
    SetWindowRegion(TRegion::FromPolygon(points.data(), n, fmWinding), true);
}

// Passing FCutOut back unchanged rebuilds the region for the new bottom without touching the top
// notches.
void TQvMSSink::SetCutOutDownEnabled(bool Value) {
    FCutOutDown = Value;
    SetCutOutEnabled(FCutOut);
}

void TQvMSSink::CutOutFrame3D(TCanvas* Canvas, TColor LightColor, TColor ShadowColor, int Width) {
    Canvas->Pen()->SetWidth(1);
    Canvas->Pen()->SetStyle(psSolid);
    std::vector<TPoint> points;
    for (int k = Width; k >= 1; --k) {
        const int n = GetPolyFrame(points, false, k, k, false);
        Canvas->Pen()->SetColor(ShadowColor);
        Canvas->Polyline(points.data(), n);
        Canvas->Pen()->SetColor(LightColor);
        // The first half of the points is redrawn in the light colour: the left side for 4 points,
        // and for 10 the left side, the top of the left tab and the step down beside it. The rest
        // stays in shadow.
        Canvas->Polyline(points.data(), n / 2);
    }
}

// System colours are resolved to real RGB first, as their codes hold no channels to scale. Each
// channel is limited to 0 to 255: a factor of 2 turns 100 into 200 and 200 into 255.
TColor TQvMSSink::ChangeLight(TColor Color, float Factor) {
    const TColor rgb = ColorToRGB(Color);
    auto channel = [Factor](int c) { return RoundClamp(static_cast<double>(c) * Factor, 0, 255, 0); };
    return RGB(channel(GetRValue(rgb)), channel(GetGValue(rgb)), channel(GetBValue(rgb)));
}

// At run time nothing is drawn here, as the region hides the chrome. A drawing failure costs one
// repaint and does not reach the message loop.
void TQvMSSink::Paint() {
    if (!FDesignMode) return;
    try {
        PaintClassic(Canvas());
    } catch (const Exception&) {
    }
}

// The classic chrome; there is no theme engine, so the themed look is never drawn.
void TQvMSSink::PaintClassic(TCanvas* Canvas) {
    TColor light, shadow, caption, gradient;
    if (SysGradientCaptions) {
        light = cl3DLight;
        shadow = clBtnShadow;
        caption = FSelected ? clActiveCaption : clInactiveCaption;
        gradient = FSelected ? clGradientActiveCaption : clGradientInactiveCaption;
    } else {
        light = shadow = FSelected ? clActiveBorder : clInactiveBorder;
        caption = gradient = FSelected ? clActiveCaption : clInactiveCaption;
    }
    const TRect r = ClientRect();
    const int w = Width();

    // The gradient is made once as 256 pixels in one row and stretched over the bar, whatever the
    // panel's width.
    TBitmap bar;
    bar.SetPixelFormat(pf24bit);
    bar.SetSize(256, 1);
    // Without the gradient setting both colours are the same, so the strip is one colour.
    const std::array<TColor, 256> strip = CaptionGradient(caption, gradient);
    uint32_t* row = bar.ScanLine(0);
    for (int i = 0; i < 256; ++i) {
        const TColor pixel = strip[static_cast<size_t>(i)];
        // TColor keeps red in its lowest byte, while the row wants it above green and blue, with
        // the top byte full. Red 0x12, green 0x34 and blue 0x56 become 0xFF123456.
        row[i] = 0xFF000000u | (static_cast<uint32_t>(GetRValue(pixel)) << 16) |
                 (static_cast<uint32_t>(GetGValue(pixel)) << 8) | static_cast<uint32_t>(GetBValue(pixel));
    }
    Canvas->StretchDraw(Rect(r.Left, r.Top, r.Right, r.Top + CaptionBar), &bar);

    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(clSilver);
    Canvas->FillRect(Rect(r.Left, r.Bottom - BottomStrip, r.Right, r.Bottom));

    Canvas->SetFont(Font());
    Canvas->Font()->SetColor(clCaptionText);
    // A transparent background keeps the gradient visible behind the caption text.
    Canvas->SetBkMode(bkTransparent);
    Canvas->TextOut(12, 1, Caption());

    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Pen()->SetWidth(1);
    // Lighter odd rows and darker even rows, shifted by one pixel, give the ribbed mark whose area
    // IsInPopup tests.
    for (int y = 3; y <= 9; ++y) {
        const bool odd = y % 2 != 0;
        Canvas->Pen()->SetColor(ColorBrightnesCorrection(gradient, odd ? 40 : -40));
        Canvas->MoveTo(odd ? w - 19 : w - 18, y);
        Canvas->LineTo(odd ? w - 11 : w - 10, y);
    }

    if (Resizable) {
        const int R = r.Right;
        const int B = r.Bottom;
        auto line = [Canvas](TColor color, int x1, int y1, int x2, int y2) {
            Canvas->Pen()->SetColor(color);
            Canvas->MoveTo(x1, y1);
            Canvas->LineTo(x2, y2);
        };
        // With the bottom cut-out the lower edge is 6 pixels higher, so the grip lines have to
        // reach further up to stay visible.
        if (FCutOutDown) {
            line(clSilver, R - 11, B - 3, R + 1, B - 15);
            line(clSilver, R - 13, B - 3, R - 1, B - 15);
            line(clSilver, R - 17, B - 3, R - 5, B - 15);
            line(clGray, R - 12, B - 3, R, B - 15);
            line(clGray, R - 14, B - 3, R - 2, B - 15);
            line(clGray, R - 16, B - 3, R - 4, B - 15);
        } else {
            line(clSilver, R - 9, B - 3, R - 2, B - 10);
            line(clSilver, R - 6, B - 3, R - 2, B - 7);
            line(clSilver, R - 3, B - 3, R - 2, B - 4);
            line(clGray, R - 8, B - 3, R - 2, B - 9);
            line(clGray, R - 5, B - 3, R - 2, B - 6);
        }
    }

    // The frame comes last, because the bar and the bottom strip would otherwise paint over its
    // edges.
    CutOutFrame3D(Canvas, light, shadow, 1);
}

void TQvMSSink::DoOnSelectionTimer(TObject*) {
    if (!FDesignMode || !FSelected) return;
    try {
        FAnimation.Advance();
        TCanvas* canvas = Canvas();
        FAnimation.PrepareCanvas(canvas);
        std::vector<TPoint> points;
        const int n = GetPolyFrame(points, false, 0, 0, false);
        canvas->Polyline(points.data(), n);
        // GetPolyFrame was asked for an open outline, so the bottom edge from the last point back
        // to the first is drawn separately. There are at least 4 points, so both indexes exist.
        canvas->MoveTo(points[static_cast<size_t>(n) - 1].X, points[static_cast<size_t>(n) - 1].Y);
        canvas->LineTo(points[0].X, points[0].Y);
    } catch (const Exception&) {
    }
}

// ---------------------------------------------------------------------------------------------
// Design-mode mouse handling

void TQvMSSink::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    FLastShift = Shift;
    if (!FDesignMode) {
        TXqControlSource::MouseDown(Button, Shift, X, Y);
        return;
    }
    // This handler still sees the selection as it was before the click; OnSelected runs after the
    // change.
    if (OnDesignMouseDown) OnDesignMouseDown(this, Shift);
    SetIsSelected(QvSelectionAfterClick(FSelected, Shift));
    if (OnSelected) OnSelected(this);
    // The start point is kept in screen coordinates too, because client coordinates shift as the
    // panel moves under the mouse. The start bounds are the base for each later step of the drag.
    FMouseDownClient = TPoint{X, Y};
    FMouseDownScreen = ClientToScreen(FMouseDownClient);
    FDownLeft = Left();
    FDownTop = Top();
    FDownWidth = Width();
    FDownHeight = Height();
    if (Shift.Contains(ssLeft) && Resizable) {
        FResizeZone = CheckResizeArea(X, Y);
        if (FResizeZone != resiNone && OnResizeStart) OnResizeStart(this);
    }
    // A resize takes precedence over the menu and the move, even where their areas overlap.
    if (FResizeZone != resiNone) return;
    if (CNewDesign && Shift == TShiftState{ssRight} && FMenu) {
        FMenu->Popup(FMouseDownScreen.X, FMouseDownScreen.Y);
        return;
    }
    if (Shift != TShiftState{ssLeft}) return;
    if (IsInPopup(FMouseDownClient) && FMenu) {
        const TPoint at = ClientToScreen(TPoint{Width(), 12});
        FMenu->Popup(at.X, at.Y);
        return;
    }
    // A second press without a release in between must not save clBtnShadow as the panel's own
    // colour, which MouseUp gives back.
    if (!FMoving) FColorBeforeMove = Color();
    FMoving = true;
    if (OnMoveStart) {
        if (!CNewDesign) SetCutOutEnabled(true);
        OnMoveStart(this);
    }
    SetColor(clBtnShadow);
}

// FStoredCursor keeps the assigned cursor, apart from the temporary shapes the mouse handlers
// show.
void TQvMSSink::SetCursor(TCursor Value) {
    FStoredCursor = Value;
    TControl::SetCursor(Value);
}

void TQvMSSink::MouseMove(TShiftState Shift, int X, int Y) {
    if (!FDesignMode) {
        if (Cursor() != crDefault) ShowCursorShape(crDefault);
        TXqControlSource::MouseMove(Shift, X, Y);
        return;
    }
    if (FResizeZone != resiNone) {
        if (TPoint{X, Y} != FMouseDownClient) {
            DoResize(X, Y);
            if (OnResizing) OnResizing(this);
        }
    } else if (Resizable) {
        DoResizeCursor(X, Y);
    } else {
        ShowCursorShape(crHandPoint);
    }
    // The menu mark lies inside zones that have just set another cursor, so this check has to come
    // after them.
    if (IsInPopup(TPoint{X, Y}) && Cursor() != crHelp) ShowCursorShape(crHelp);
    if (!FMoving || FResizeZone != resiNone) return;
    const TPoint screen = ClientToScreen(TPoint{X, Y});
    if (screen == FMouseDownScreen) return;
    // The target is the start position plus the whole distance dragged, so snapping errors do not
    // add up from step to step. The sum is made in 64 bits and then limited to int.
    int newLeft = ClampToInt(int64_t{FDownLeft} + screen.X - FMouseDownScreen.X);
    int newTop = ClampToInt(int64_t{FDownTop} + screen.Y - FMouseDownScreen.Y);
    if (SnapToGrid) {
        newLeft = SnapDown(newLeft, FGridSpacingX);
        // What lies on the grid is the line below the bar, not the window's top: with spacing 8, a
        // top of 27 gives 38, snapped to 32, and so a top of 21.
        newTop = SubCoord(SnapDown(AddCoord(newTop, CaptionBar), FGridSpacingY), CaptionBar);
    }
    // Mouse movement inside one grid cell ends here and does not call OnBeforeMove again.
    if (newLeft == Left() && newTop == Top()) return;
    if (OnBeforeMove) OnBeforeMove(this, newLeft, newTop, SubCoord(newLeft, Left()), SubCoord(newTop, Top()));
    SetLeft(newLeft);
    SetTop(newTop);
}

void TQvMSSink::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // The resize is finished before the mode is checked, so a drag ends properly even if design
    // mode was switched off during it.
    if (FResizeZone != resiNone) {
        DoResize(X, Y);
        FResizeZone = resiNone;
        if (OnResizeEnd) OnResizeEnd(this);
    }
    if (!FDesignMode) {
        TXqControlSource::MouseUp(Button, Shift, X, Y);
        return;
    }
    // OnMoveEnd still runs with FMoving set; the copy remembers the move after the flag has been
    // cleared, for the colour below.
    const bool wasMoving = FMoving;
    if (FMoving && OnMoveEnd) {
        if (!CNewDesign) SetCutOutEnabled(false);
        OnMoveEnd(this);
    }
    FMoving = false;
    // Only a move shows clBtnShadow; its end gives the panel its own colour back.
    if (wasMoving) SetColor(FColorBeforeMove);
}

// The first match wins, so the corners must be tested before the edges they overlap. The upper
// corners need a width above 28, and below that the upper part of the panel falls to the edge
// tests.
THVKResizingMethod TQvMSSink::CheckResizeArea(int X, int Y) const {
    const TRect r = ClientRect();
    const TPoint p{X, Y};
    const int bw = FBorderWidth;
    if (Rect(r.Right - 11, r.Bottom - 12, r.Right, r.Bottom).Contains(p)) return resiLowerRight;
    if (Width() > 28 && Rect(r.Right - 11, r.Top, r.Right, r.Top + 11).Contains(p)) return resiUpperRight;
    if (Width() > 28 && Rect(r.Left, r.Top, r.Left + 11, r.Top + 11).Contains(p)) return resiUpperLeft;
    if (Rect(r.Left, r.Bottom - 12, r.Left + 11, r.Bottom).Contains(p)) return resiLowerLeft;
    if (Rect(r.Left, r.Top, r.Left + bw + 1, r.Bottom).Contains(p)) return resiLeft;
    if (Rect(r.Right - bw - 1, r.Top, r.Right, r.Bottom).Contains(p)) return resiRight;
    if (Rect(r.Left, r.Top, r.Right, r.Top + bw + 1).Contains(p)) return resiUpper;
    if (Rect(r.Left, r.Bottom - bw - 1, r.Right, r.Bottom).Contains(p)) return resiLower;
    return resiNone;
}

void TQvMSSink::DoResizeCursor(int X, int Y) {
    switch (CheckResizeArea(X, Y)) {
        case resiNone: ShowCursorShape(crHandPoint); break;
        case resiUpperLeft:
        case resiLowerRight: ShowCursorShape(crSizeNWSE); break;
        case resiUpper:
        case resiLower: ShowCursorShape(crSizeNS); break;
        case resiLowerLeft:
        case resiUpperRight: ShowCursorShape(crSizeNESW); break;
        case resiRight:
        case resiLeft: ShowCursorShape(crSizeWE); break;
    }
}

// Bounds are worked out from those at the mouse press. A zone on the left or top moves the origin
// and changes the size by the opposite amount, so the far edge stays: 10 pixels to the left gives
// left minus 10 and width plus 10.
void TQvMSSink::DoResize(int X, int Y) {
    const TPoint screen = ClientToScreen(TPoint{X, Y});
    // In 64 bits: a panel far out and a long drag stay exact, and the result is limited at the end.
    const int64_t dx = int64_t{screen.X} - FMouseDownScreen.X;
    const int64_t dy = int64_t{screen.Y} - FMouseDownScreen.Y;
    int64_t l = FDownLeft, t = FDownTop, w = FDownWidth, h = FDownHeight;
    switch (FResizeZone) {
        case resiUpperLeft: l += dx; t += dy; w -= dx; h -= dy; break;
        case resiUpper: t += dy; h -= dy; break;
        case resiLowerLeft: l += dx; w -= dx; h += dy; break;
        case resiLower: h += dy; break;
        case resiUpperRight: t += dy; w += dx; h -= dy; break;
        case resiRight: w += dx; break;
        case resiLowerRight: w += dx; h += dy; break;
        case resiLeft: l += dx; w -= dx; break;
        case resiNone: break;
    }
    if (SnapToGrid) {
        const int64_t gx = FGridSpacingX;
        const int64_t gy = FGridSpacingY;
        // Unlike a move, a resize snaps to the nearest grid line. With spacing 8, a left of 21
        // becomes 26 / 8 = 3, so 24, and a width of 100 becomes 104.
        l = ((l + 1 + gx / 2) / gx) * gx;
        t = ((t + CaptionBar + gy / 2) / gy) * gy - CaptionBar;
        w = ((w + gx / 2) / gx) * gx;
        // The grid applies to the height between bar and strip: with spacing 8, 80 leaves 59,
        // which rounds to 56 and gives 77 in all.
        h = ((h - CaptionBar - BottomStrip + gy / 2) / gy) * gy + CaptionBar + BottomStrip;
    }
    // A size the panel refuses leaves its bounds alone, its position included.
    const int newWidth = ClampToInt(w), newHeight = ClampToInt(h);
    if ((newWidth != Width() || newHeight != Height()) && BelowMinimumSize(newWidth, newHeight)) return;
    SetBounds(ClampToInt(l), ClampToInt(t), newWidth, newHeight);
}
