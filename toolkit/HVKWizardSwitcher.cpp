/*
 * Steps a page control through its enabled sheets with two buttons and paints the active sheet's
 * hint in a bordered field. SetPageControl hooks the page control's events. These, the button
 * clicks and Update all lead to UpdateNavigationButtonState, which copies the hint and enables
 * each button only if the sheet search in its direction finds a target. The link is cut by
 * ReleasePageControl when this control goes or switches page controls, and by Notification when
 * the page control goes first. The height follows from the font, so callers can choose only the
 * width.
 */
#include "toolkit/HVKWizardSwitcher.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/stream/typinfo.h"
#include "platform/ui/buttons.h"
#include "platform/ui/comctrls.h"
#include "toolkit/ToolcrateResources.h"

// Default captions. The extern declarations in the header give these const pointers external
// linkage; without them they would be local to this source.
const char* const rsBack = "Back";
const char* const rsNext = "Next";

// ---- THVKDescriptionText ---------------------------------------------------------------------------

THVKDescriptionText::THVKDescriptionText(TComponent* AOwner) : TCustomControl(AOwner) {
    SetColor(clInfoBk);
    // UpdateNavigationButtonState puts the same text in caption and hint, so a description too
    // long for the field can still be read in the hint window.
    SetShowHint(true);
}

void THVKDescriptionText::Paint() {
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clWindowFrame);
    c->FrameRect(r);
    // Shrinks to the inside of the one-pixel frame, so that the fill leaves the frame standing. In
    // a field 100 wide, the fill spans 1 to 99 and the text 2 to 98.
    r = TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    c->Brush()->SetColor(Color());
    c->FillRect(r);
    c->Font()->Assign(Font());
    c->SetBkMode(bkTransparent);
    TRect text{r.Left + 1, r.Top, r.Right - 1, r.Bottom};
    // DT_NOPREFIX draws an ampersand in the hint as it is, instead of underlining the next letter.
    c->DrawText(Caption(), text, DT_WORDBREAK | DT_NOPREFIX);
}

void THVKDescriptionText::TextChanged() {
    TCustomControl::TextChanged();
    // Paint draws the caption itself, so a new caption shows only after a repaint.
    Invalidate();
}

// ---- THVKWizardSwitcher ----------------------------------------------------------------------------

namespace {

TSpeedButton* MakeButton(THVKWizardSwitcher* owner, int left, const char* caption, const char* glyph) {
    auto* button = New<TSpeedButton>(owner);
    button->SetParent(owner);
    button->SetBounds(left, 2, 57, 33);
    button->SetCaption(caption);
    TBitmap bitmap;
    // If the resource can't be loaded, the button keeps just its caption. The bitmap is local,
    // which works because SetGlyph copies it.
    if (LoadBitmapResource(bitmap, glyph)) button->SetGlyph(&bitmap);
    button->SetFlat(false);
    return button;
}

}  // namespace

THVKWizardSwitcher::THVKWizardSwitcher(TComponent* AOwner) : TWinControl(AOwner) {
    SBBack = MakeButton(this, 2, rsBack, "BACKWARDGLYPH");
    SBBack->OnClick = [this](TObject* Sender) { BackClick(Sender); };
    SBNext = MakeButton(this, 61, rsNext, "FORWARDGLYPH");
    SBNext->OnClick = [this](TObject* Sender) { NextClick(Sender); };
    // Created after the buttons, because aligning to the client goes through AdjustClientRect,
    // which reads SBNext without a null check.
    STDescriptionText = New<THVKDescriptionText>(this);
    STDescriptionText->SetParent(this);
    STDescriptionText->SetAlign(alClient);
    SetBounds(Left(), Top(), 140, FixedHeight());
}

THVKWizardSwitcher::~THVKWizardSwitcher() { ReleasePageControl(); }

bool THVKWizardSwitcher::ForwardEnabled() const { return SBNext->Enabled(); }
// Lasts only until the next UpdateNavigationButtonState, which sets the state again from the
// sheets. The same holds for SetBackwardEnabled.
void THVKWizardSwitcher::SetForwardEnabled(bool Value) { SBNext->SetEnabled(Value); }
bool THVKWizardSwitcher::BackwardEnabled() const { return SBBack->Enabled(); }
void THVKWizardSwitcher::SetBackwardEnabled(bool Value) { SBBack->SetEnabled(Value); }
std::string THVKWizardSwitcher::ForwardCaption() const { return SBNext->Caption(); }
void THVKWizardSwitcher::SetForwardCaption(const std::string& Value) { SBNext->SetCaption(Value); }
std::string THVKWizardSwitcher::BackwardCaption() const { return SBBack->Caption(); }
void THVKWizardSwitcher::SetBackwardCaption(const std::string& Value) { SBBack->SetCaption(Value); }
TBitmap* THVKWizardSwitcher::ForwardGlyph() const { return SBNext->Glyph(); }
void THVKWizardSwitcher::SetForwardGlyph(const TBitmap* Value) { SBNext->SetGlyph(Value); }
TBitmap* THVKWizardSwitcher::BackwardGlyph() const { return SBBack->Glyph(); }
void THVKWizardSwitcher::SetBackwardGlyph(const TBitmap* Value) { SBBack->SetGlyph(Value); }
std::string THVKWizardSwitcher::DescriptionPanelText() const { return STDescriptionText->Caption(); }
void THVKWizardSwitcher::SetDescriptionPanelText(const std::string& Value) { STDescriptionText->SetCaption(Value); }

void THVKWizardSwitcher::SetPageControl(TPageControl* Value) {
    if (!Value) return;
    // Setting the same page control again skips the release and just installs the handlers anew.
    if (Value != FPageControl) ReleasePageControl();
    FPageControl = Value;
    FPageControl->FreeNotification(this);
    FPageControl->OnChange = [this](TObject*) { UpdateNavigationButtonState(); };
    // Runs before the switch, so it still sees the old sheet; OnChange refreshes again afterwards.
    // The change is never refused here.
    FPageControl->OnChanging = [this](TObject*, bool& AllowChange) {
        UpdateNavigationButtonState();
        AllowChange = true;
    };
    UpdateNavigationButtonState();
}

// The page control's events call back into this control, so they must not outlive it or stay with a
// page control it no longer drives.
void THVKWizardSwitcher::ReleasePageControl() {
    if (!FPageControl) return;
    FPageControl->OnChange = nullptr;
    FPageControl->OnChanging = nullptr;
    FPageControl->RemoveFreeNotification(this);
    FPageControl = nullptr;
}

void THVKWizardSwitcher::SetBorderWidth(int Value) {
    // A negative width counts as 0, so -5 on a control without a border changes nothing.
    Value = std::max(Value, 0);
    if (Value == FBorderWidth) return;
    FBorderWidth = Value;
    Realign();
    Invalidate();
}

void THVKWizardSwitcher::UpdateNavigationButtonState() {
    // Without an active sheet the last description stays. Without a page control both searches
    // return -1 and both buttons are disabled.
    if (FPageControl && FPageControl->ActivePage()) {
        const std::string hint = FPageControl->ActivePage()->Hint();
        STDescriptionText->SetCaption(hint);
        STDescriptionText->SetHint(hint);
    }
    SBNext->SetEnabled(NextAvailablySheet() >= 0);
    SBBack->SetEnabled(PreviousAvailablySheet() >= 0);
}

// Looks past disabled sheets without wrapping around: with sheet 0 active and sheet 1 disabled it
// returns 2, and on the last sheet -1. With an active index of -1 the search starts at sheet 0.
int THVKWizardSwitcher::NextAvailablySheet() const {
    if (!FPageControl) return -1;
    for (int i = FPageControl->ActivePageIndex() + 1; i < FPageControl->PageCount(); ++i)
        if (FPageControl->Pages(i)->Enabled()) return i;
    return -1;
}

int THVKWizardSwitcher::PreviousAvailablySheet() const {
    if (!FPageControl) return -1;
    for (int i = FPageControl->ActivePageIndex() - 1; i >= 0; --i)
        if (FPageControl->Pages(i)->Enabled()) return i;
    return -1;
}

void THVKWizardSwitcher::BackClick(TObject* Sender) {
    if (FPageControl) {
        const int index = PreviousAvailablySheet();
        if (index >= 0) FPageControl->SetActivePageIndex(index);
        // Called directly, so buttons and description are right even if setting the index raises
        // no change event.
        UpdateNavigationButtonState();
    }
    // Runs after the move, so the handler finds the new sheet active and can override the button
    // states just computed. It is called without a page control too.
    if (OnBackButtonClick) OnBackButtonClick(Sender);
    SBBack->Repaint();
}

void THVKWizardSwitcher::NextClick(TObject* Sender) {
    if (FPageControl) {
        const int index = NextAvailablySheet();
        if (index >= 0) FPageControl->SetActivePageIndex(index);
        UpdateNavigationButtonState();
    }
    if (OnNextButtonClick) OnNextButtonClick(Sender);
    SBNext->Repaint();
}

void THVKWizardSwitcher::Update() {
    TWinControl::Update();
    UpdateNavigationButtonState();
}

void THVKWizardSwitcher::AdjustClientRect(TRect& Rect) {
    TWinControl::AdjustClientRect(Rect);
    // A stored BorderWidth may be as large as an Integer. One beyond the control's size leaves no area
    // either way, so it counts only up to that size, and the sums are formed in 64 bits.
    const int64_t border =
        std::min<int64_t>(FBorderWidth, int64_t{Rect.Right} - Rect.Left + (int64_t{Rect.Bottom} - Rect.Top));
    // Brings the 64-bit sums back into int range. With Next at 61, 57 wide, and a border of 5, the
    // left edge is 61 + 57 + 10 + 2 = 130.
    auto limited = [](int64_t v) {
        return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    };
    Rect = TRect{limited(int64_t{SBNext->Left()} + SBNext->Width() + 2 * border + 2), limited(Rect.Top + border),
                 limited(Rect.Right - border), limited(Rect.Bottom - border)};
}

int THVKWizardSwitcher::FixedHeight() const {
    // The description's font counts only once that field exists and has a font of its own;
    // otherwise this control's font is measured.
    const TFont* font = STDescriptionText && !STDescriptionText->ParentFont() ? STDescriptionText->Font() : Font();
    TBitmap measure;
    // A one-pixel bitmap supplies a canvas to measure on, so no window is needed. A text height of
    // 13 gives 4 * 13 + 4 = 56.
    measure.SetSize(1, 1);
    measure.Canvas()->Font()->Assign(font);
    return 4 * measure.Canvas()->TextHeight("098,.Q") + 4;
}

bool THVKWizardSwitcher::CanResize(int& NewWidth, int& NewHeight) {
    // Discards the requested height before the base class sees it.
    NewHeight = FixedHeight();
    return TWinControl::CanResize(NewWidth, NewHeight);
}

void THVKWizardSwitcher::FontChanged() {
    TWinControl::FontChanged();
    // Skipped until the constructor has made the description; the constructor sets the height
    // itself at its end.
    if (STDescriptionText) SetBounds(Left(), Top(), Width(), FixedHeight());
}

void THVKWizardSwitcher::Notification(TComponent* AComponent, TOperation Operation) {
    TWinControl::Notification(AComponent, Operation);
    // Arrives because SetPageControl asked for FreeNotification. Only the pointer is cleared, as
    // the handlers vanish with the page control.
    if (Operation == opRemove && AComponent == FPageControl) FPageControl = nullptr;
}

PUBLISHED(THVKWizardSwitcher, TWinControl,
    PROPERTY("ForwardEnabled", &THVKWizardSwitcher::ForwardEnabled, &THVKWizardSwitcher::SetForwardEnabled, Default(true)),
    PROPERTY("BackwardEnabled", &THVKWizardSwitcher::BackwardEnabled, &THVKWizardSwitcher::SetBackwardEnabled, Default(true)),
    PROPERTY("ForwardCaption", &THVKWizardSwitcher::ForwardCaption, &THVKWizardSwitcher::SetForwardCaption),
    PROPERTY("BackwardCaption", &THVKWizardSwitcher::BackwardCaption, &THVKWizardSwitcher::SetBackwardCaption),
    PROPERTY("ForwardGlyph", &THVKWizardSwitcher::ForwardGlyph, &THVKWizardSwitcher::SetForwardGlyph),
    PROPERTY("BackwardGlyph", &THVKWizardSwitcher::BackwardGlyph, &THVKWizardSwitcher::SetBackwardGlyph),
    PROPERTY("DescriptionPanelText", &THVKWizardSwitcher::DescriptionPanelText, &THVKWizardSwitcher::SetDescriptionPanelText),
    PROPERTY("PageControl", &THVKWizardSwitcher::PageControl, &THVKWizardSwitcher::SetPageControl),
    PROPERTY("BorderWidth", &THVKWizardSwitcher::BorderWidth, &THVKWizardSwitcher::SetBorderWidth, Default(0)));

namespace {
// Initialising this constant runs the registration at program start, so the class can be found by
// name when a form is read.
const bool HVKWizardSwitcherRegistered = [] {
    RegisterClass(THVKWizardSwitcher::StaticClass());
    return true;
}();
}  // namespace

TTabSheet* AddWizardSheet(TPageControl* Pages, const std::string& Name, const std::string& Caption,
                          const std::string& Hint) {
    auto* sheet = New<TTabSheet>(Pages->Owner());
    sheet->SetName(Name);
    sheet->SetPageControl(Pages);
    sheet->SetCaption(Caption);
    sheet->SetHint(Hint);
    // Hiding the tab doesn't take the sheet out of the Back and Next order, which tests Enabled
    // only. An attached switcher counts the new sheet at its next UpdateNavigationButtonState.
    sheet->SetTabVisible(false);
    return sheet;
}
