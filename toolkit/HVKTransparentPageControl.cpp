/*
 * Manages a stack of pages with one tab button each, of which the active page is shown. A sheet
 * joins through SetPageControl, which calls InsertPage to list it and create its button; a click
 * on the button leads through its Tag to SetActivePageIndex. Pages are identified by PageIndex, a
 * number of their own that is independent of the position in FSheets, and order, neighbours and
 * button places are worked out from it. The control and its sheets point at each other, so
 * whichever goes first must cut the links. Changes to pages or sizes end in LayoutButtons.
 */
#include "toolkit/HVKTransparentPageControl.h"

#include <algorithm>
#include <cstdint>

#include "platform/core/sysutils.h"
#include "platform/stream/filer.h"

// ---- THVKTransparentTabSheet -----------------------------------------------------------------------

THVKTransparentTabSheet::THVKTransparentTabSheet(TComponent* AOwner) : THVKTransparentControl(AOwner) {
    // A sheet fills the page area and starts hidden; SetActivePageIndex shows it when its turn
    // comes.
    SetAlign(alClient);
    SetVisible(false);
}

THVKTransparentTabSheet::~THVKTransparentTabSheet() {
    // The pointer is null when the control is being destroyed or DeletePage has already detached
    // the sheet, and there is then nothing left to undo.
    if (!FPageControl) return;
    // Its tab button would be left standing for a page that is gone.
    THVKTransparentPageControl* control = FPageControl;
    control->RemovePage(this);
    delete FButton;
    FButton = nullptr;
    control->LayoutButtons();
}

bool THVKTransparentTabSheet::Designing() const { return ComponentState().Contains(csDesigning); }

void THVKTransparentTabSheet::SetTabVisible(bool Value) {
    FTabVisible = Value;
    // At design time the button stays visible, so that a hidden page can still be selected.
    if (FButton) FButton->SetVisible(Designing() || (Value && !FIsToolTab));
    // The page control reserves room for tabs while at least one sheet is TabVisible, so this
    // change can resize the page area.
    if (FPageControl) FPageControl->Realign();
    Invalidate();
}

void THVKTransparentTabSheet::SetTabAvaible(bool Value) {
    FTabAvaible = Value;
    // This overwrites TabVisible: an unavailable page loses its tab, and making it available shows
    // the tab again even if it was hidden before.
    SetTabVisible(Designing() || Value);
    if (!FPageControl) return;
    // Availability decides which sheets count in the tab order, so the buttons of later pages move
    // up or down.
    FPageControl->LayoutButtons();
    if (FPageControl->GetPage(FPageControl->ActivePageIndex()) == this) FPageControl->NextPage();
}

void THVKTransparentTabSheet::SetPageIndex(int Value) {
    FPageIndex = Value;
    // The button's Tag is what ButtonClicked reads to find the page, so it has to change together
    // with the index.
    if (FButton) FButton->SetTag(Value);
}

void THVKTransparentTabSheet::TextChanged() {
    THVKTransparentControl::TextChanged();
    if (FButton) FButton->SetCaption(Caption());
}

// Copies the present caption, since TextChanged passes on later changes only.
void THVKTransparentTabSheet::SetButton(THVKTransparentPageButton* Button) {
    FButton = Button;
    if (!FButton) return;
    FButton->SetCaption(Caption());
    FButton->SetVisible(!FIsToolTab);
}

void THVKTransparentTabSheet::SetPageControl(THVKTransparentPageControl* Control) {
    if (Control == FPageControl) return;
    if (FPageControl) {
        THVKTransparentPageControl* old = FPageControl;
        // When moving between controls, the sheet leaves the old one completely, button included,
        // because InsertPage creates a new button owned by the new control.
        old->RemovePage(this);
        delete FButton;
        FButton = nullptr;
        old->LayoutButtons();
    }
    SetParent(Control);
    if (Control) Control->InsertPage(this);
    // Framed controls on the sheet now have a different parent chain and must look for their
    // dialog panel again.
    SetParentAgain(this);
}

void THVKTransparentTabSheet::SetParent(TWinControl* AParent) {
    THVKTransparentControl::SetParent(AParent);
    // Filling the parent makes sense inside a page control; under any other parent the sheet keeps
    // its own bounds.
    SetAlign(dynamic_cast<THVKTransparentPageControl*>(AParent) ? alClient : alNone);
}

void THVKTransparentTabSheet::ReadState(TReader& Reader) {
    THVKTransparentControl::ReadState(Reader);
    // Joining waits until the inherited call has read the properties, because InsertPage uses
    // PageIndex, Name and IsToolTab to set up the button.
    if (auto* control = dynamic_cast<THVKTransparentPageControl*>(Parent())) SetPageControl(control);
}

// ---- THVKTransparentPageControl --------------------------------------------------------------------

THVKTransparentPageControl::THVKTransparentPageControl(TComponent* AOwner) : THVKTransparentControl(AOwner) {
    SetBounds(0, 0, 300, 200);
}

THVKTransparentPageControl::~THVKTransparentPageControl() {
    // The sheets and buttons are children and go with the control; they must not call back.
    for (THVKTransparentTabSheet* s : FSheets) {
        // With a null FPageControl the sheet's destructor returns at once and does not reach into
        // a control that is half destroyed.
        s->FPageControl = nullptr;
        s->FButton = nullptr;
    }
    FSheets.clear();
    FTempPredecessor = nullptr;
}

bool THVKTransparentPageControl::Designing() const { return ComponentState().Contains(csDesigning); }

// Decides which pages take part in stepping and in tab positions. Tool tabs never do; unavailable
// pages do at design time only.
bool THVKTransparentPageControl::InOrder(const THVKTransparentTabSheet* Sheet) const {
    return (Sheet->TabAvaible() || Designing()) && !Sheet->IsToolTab();
}

void THVKTransparentPageControl::SetTabSheetControlBorderStyle(TControlBorderStyle Value) {
    FTabSheetControlBorderStyle = Value;
    for (THVKTransparentTabSheet* s : FSheets) s->SetControlBorderStyle(Value);
}

void THVKTransparentPageControl::SizeButtons() {
    for (THVKTransparentTabSheet* s : FSheets) {
        if (s->FButton) s->FButton->SetBounds(s->FButton->Left(), s->FButton->Top(), FButtonWidth, FButtonHeight);
    }
    // The button size also sets the room kept free for the tabs, so the pages are aligned again
    // before the buttons are placed.
    Realign();
    LayoutButtons();
    Invalidate();
}

// Sizes from a file are limited as a control's are, so the client rectangle and the rows of
// buttons stay inside the int range.
void THVKTransparentPageControl::SetButtonHeight(int Value) {
    FButtonHeight = std::clamp(Value, 0, MaxControlCoord);
    SizeButtons();
}

void THVKTransparentPageControl::SetButtonWidth(int Value) {
    FButtonWidth = std::clamp(Value, 0, MaxControlCoord);
    SizeButtons();
}

void THVKTransparentPageControl::SetTabPosition(TTabPosition Value) {
    FTabPosition = Value;
    // Setting the unchanged sizes again runs SizeButtons, which moves page area and buttons to the
    // new side.
    SetButtonHeight(FButtonHeight);
    SetButtonWidth(FButtonWidth);
}

void THVKTransparentPageControl::SetTabButtonOrientation(THVKButtonOrientation Value) {
    FTabButtonOrientation = Value;
    const bool horizontal = Value == boHorizontal;
    // A change of orientation replaces any button size set earlier with 100 by 24, or 24 by 100
    // for the upright form.
    SetButtonWidth(horizontal ? 100 : 24);
    SetButtonHeight(horizontal ? 24 : 100);
}

void THVKTransparentPageControl::SetNewTab(bool) {
    // The property works as a command: writing either value adds a page. While a form loads it is
    // ignored, as its pages come from the stream.
    if (ComponentState().Contains(csLoading)) return;
    AddPage("Page" + IntToStr(GetPageCount() + 1));
}

// Count must come in as 0 and leaves as the number used in the name. If Base0 and Base1 exist, the
// loop ends with Count 2 and Base2. Without an owner there is nothing to clash with, and Base0 is
// returned.
std::string THVKTransparentPageControl::FindUniqueName(const std::string& Base, int& Count) {
    std::string name = Base + "0";
    while (Owner() && Owner()->FindComponent(name)) {
        ++Count;
        name = Base + IntToStr(Count);
    }
    return name;
}

THVKTransparentTabSheet* THVKTransparentPageControl::AddPage(const std::string& Caption) {
    auto* sheet = New<THVKTransparentTabSheet>(Owner());
    sheet->SetCaption(Caption);
    sheet->SetControlBorderStyle(FTabSheetControlBorderStyle);
    int n = 0;
    sheet->SetName(FindUniqueName("HVKTransparentTabSheet", n));
    // While reading, the index is left alone. Otherwise the number from the name is used if it is
    // free, or else the one after the largest: with pages 0 and 2 and n = 2, the new page gets 3.
    if (!ComponentState().Contains(csReading) && !ComponentState().Contains(csLoading)) {
        int largest = -1;
        bool taken = false;
        for (THVKTransparentTabSheet* s : FSheets) {
            largest = std::max(largest, s->PageIndex());
            taken = taken || s->PageIndex() == n;
        }
        sheet->SetPageIndex(taken ? largest + 1 : n);
    }
    // This comes last because InsertPage copies index, name and caption to the button.
    sheet->SetPageControl(this);
    return sheet;
}

void THVKTransparentPageControl::InsertPage(THVKTransparentTabSheet* Sheet) {
    FSheets.push_back(Sheet);
    Sheet->FPageControl = this;
    if (!Sheet->IsToolTab()) {
        auto* button = new THVKTransparentPageButton(this);
        // The button takes the sheet's name only if no component owned by this control has it, as
        // names must be unique within an owner.
        if (!Sheet->Name().empty() && !FindComponent(Sheet->Name())) button->SetName(Sheet->Name());
        button->SetParent(this);
        button->SetTag(Sheet->PageIndex());
        button->SetTabStop(true);
        button->SetBounds(0, 0, FButtonWidth, FButtonHeight);
        button->OnClick = [this](TObject* Sender) { ButtonClicked(Sender); };
        Sheet->SetButton(button);
    }
    SetActivePageIndex(GetPageCount() - 1);
    Realign();
    LayoutButtons();
}

// Takes the sheet out of the list and nothing more: the callers delete the button and lay out the
// rest. The remembered predecessor is dropped too, so that ResetTempPage cannot return to a
// removed page.
void THVKTransparentPageControl::RemovePage(THVKTransparentTabSheet* Sheet) {
    FSheets.erase(std::remove(FSheets.begin(), FSheets.end(), Sheet), FSheets.end());
    if (FTempPredecessor == Sheet) FTempPredecessor = nullptr;
}

THVKTransparentTabSheet* THVKTransparentPageControl::Neighbour(int P, bool After,
                                                               const THVKTransparentTabSheet* Skip) const {
    THVKTransparentTabSheet* best = nullptr;
    for (THVKTransparentTabSheet* s : FSheets) {
        if (s == Skip || !InOrder(s)) continue;
        const int i = s->PageIndex();
        // Keeps the closest index on the wanted side, whatever the order in FSheets. With indexes
        // 0, 2 and 5 and P = 2, After gives 5 and otherwise 0; nullptr means there is no page on
        // that side.
        if (After ? i > P && (!best || i < best->PageIndex()) : i < P && (!best || i > best->PageIndex())) best = s;
    }
    return best;
}

void THVKTransparentPageControl::DeletePage() {
    THVKTransparentTabSheet* sheet = GetPage(FActivePageIndex);
    if (!sheet) return;
    // The successor is chosen while the sheet is still listed: the next page, or the previous one
    // if the last is deleted.
    THVKTransparentTabSheet* follower = Neighbour(sheet->PageIndex(), true, sheet);
    if (!follower) follower = Neighbour(sheet->PageIndex(), false, sheet);
    RemovePage(sheet);
    delete sheet->FButton;
    sheet->FButton = nullptr;
    // Cutting the link keeps the sheet's destructor from removing the page and laying out the
    // buttons a second time.
    sheet->FPageControl = nullptr;
    if (follower) SetActivePageIndex(follower->PageIndex());
    else FActivePageIndex = -1;
    delete sheet;
    Realign();
    LayoutButtons();
}

// Returns nullptr only when there are no sheets. An index that no sheet has yields the first sheet
// in the list, so the result's PageIndex can differ from P.
THVKTransparentTabSheet* THVKTransparentPageControl::GetPage(int P) const {
    if (FSheets.empty()) return nullptr;
    return FSheets[static_cast<size_t>(IndexFromPageIndex(P))];
}

// Translates a PageIndex into a position in FSheets. Position 0 can therefore mean either a match
// or no match.
int THVKTransparentPageControl::IndexFromPageIndex(int P) const {
    for (size_t i = 0; i < FSheets.size(); ++i) {
        if (FSheets[i]->PageIndex() == P) return static_cast<int>(i);
    }
    return 0;
}

// Counts the pages in order that lie before P, so gaps close up: if page 1 of 0, 1 and 2 is
// unavailable at run time, page 2 gets position 1.
int THVKTransparentPageControl::OrderPosFromPageIndex(int P) const {
    return static_cast<int>(std::count_if(FSheets.begin(), FSheets.end(), [&](const THVKTransparentTabSheet* s) {
        return s->PageIndex() < P && InOrder(s);
    }));
}

void THVKTransparentPageControl::SetActivePageIndex(int P) {
    if (FSheets.empty()) return;
    THVKTransparentTabSheet* old = GetPage(FActivePageIndex);
    old->Hide();
    if (old->FButton) old->FButton->Invalidate();
    FActivePageIndex = P;
    // A negative index hides the current page and shows no other.
    if (P < 0) return;
    THVKTransparentTabSheet* sheet = GetPage(P);
    sheet->BringToFront();
    sheet->Show();
    if (sheet->FButton) sheet->FButton->Invalidate();
}

int THVKTransparentPageControl::GetNextPageIndex() const {
    const THVKTransparentTabSheet* next = Neighbour(FActivePageIndex, true, nullptr);
    // Without a neighbour the current index is returned, so stepping stops at either end instead
    // of wrapping round.
    return next ? next->PageIndex() : FActivePageIndex;
}

int THVKTransparentPageControl::GetPreviousPageIndex() const {
    const THVKTransparentTabSheet* previous = Neighbour(FActivePageIndex, false, nullptr);
    return previous ? previous->PageIndex() : FActivePageIndex;
}

void THVKTransparentPageControl::NextPage() { SetActivePageIndex(GetNextPageIndex()); }

void THVKTransparentPageControl::PreviousPage() { SetActivePageIndex(GetPreviousPageIndex()); }

void THVKTransparentPageControl::SwapWith(THVKTransparentTabSheet* Other) {
    THVKTransparentTabSheet* active = GetPage(FActivePageIndex);
    // Other is null when the active page is already first or last, and the move then does nothing.
    if (!Other || !active || Other == active) return;
    const int activeIndex = active->PageIndex();
    active->SetPageIndex(Other->PageIndex());
    Other->SetPageIndex(activeIndex);
    // Keyboard order is swapped along with the indexes, for sheets and buttons alike, so the Tab
    // key follows the new order.
    const int tabOrder = active->TabOrder();
    active->SetTabOrder(Other->TabOrder());
    Other->SetTabOrder(tabOrder);
    if (active->FButton && Other->FButton) {
        const int buttonOrder = active->FButton->TabOrder();
        active->FButton->SetTabOrder(Other->FButton->TabOrder());
        Other->FButton->SetTabOrder(buttonOrder);
    }
    // The same page stays active under its new number: if page 1 changes places with page 2, the
    // active index becomes 2.
    FActivePageIndex = active->PageIndex();
    LayoutButtons();
}

void THVKTransparentPageControl::MoveTabDown() { SwapWith(Neighbour(FActivePageIndex, true, nullptr)); }

void THVKTransparentPageControl::MoveTabUp() { SwapWith(Neighbour(FActivePageIndex, false, nullptr)); }

void THVKTransparentPageControl::SetTempPage(THVKTransparentTabSheet* Sheet) {
    if (!Sheet) return;
    // The page to return to must be noted before the next call changes the active index.
    FTempPredecessor = GetPage(FActivePageIndex);
    SetActivePageIndex(Sheet->PageIndex());
}

void THVKTransparentPageControl::ResetTempPage() {
    if (!FTempPredecessor) return;
    THVKTransparentTabSheet* sheet = FTempPredecessor;
    // Cleared before switching, so a second call does nothing.
    FTempPredecessor = nullptr;
    SetActivePageIndex(sheet->PageIndex());
}

void THVKTransparentPageControl::ButtonClicked(TObject* Sender) {
    // A pending temporary page is ended first; the clicked page is activated afterwards and so has
    // the last word.
    ResetTempPage();
    if (auto* button = dynamic_cast<TComponent*>(Sender)) SetActivePageIndex(static_cast<int>(button->Tag()));
}

// At the head, every page moves one place back and the new one takes the first place; at the tail it
// takes the place after the last one.
void THVKTransparentPageControl::AddUserPage(const std::string& Caption, THVKTransparentTabSheet* Sheet,
                                            TUserPagePositions Position) {
    if (!Sheet) return;
    Sheet->SetCaption(Caption);
    if (Position == uppHead) {
        for (THVKTransparentTabSheet* s : FSheets) s->SetPageIndex(s->PageIndex() + 1);
        // The active index moves with the renumbered pages: pages 0 and 1 with 0 active become 1
        // and 2 with 1 active, and 0 is free for the new one.
        ++FActivePageIndex;
        Sheet->SetPageIndex(0);
    } else {
        int largest = -1;
        for (THVKTransparentTabSheet* s : FSheets) largest = std::max(largest, s->PageIndex());
        Sheet->SetPageIndex(largest + 1);
    }
    Sheet->SetControlBorderStyle(FTabSheetControlBorderStyle);
    // The index has to be final here, since InsertPage gives it to the button.
    Sheet->SetPageControl(this);
    TRect client = ClientRect();
    // Takes off the border and the tab strip, so the sheet gets its page area at once.
    AdjustClientRect(client);
    Sheet->SetBoundsRect(client);
    LayoutButtons();
}

void THVKTransparentPageControl::LayoutButtons() {
    const bool designing = Designing();
    for (THVKTransparentTabSheet* s : FSheets) {
        THVKTransparentPageButton* button = s->FButton;
        if (!button) continue;
        button->SetTag(s->PageIndex());
        if (!designing && (s->IsToolTab() || !s->TabVisible())) {
            button->Hide();
            continue;
        }
        // The product is formed in 64 bits and then clamped, because a large button size times the
        // position could overflow an int. With buttons 100 wide at the top, position 2 gives 200
        // and a left edge of 204.
        const int64_t a = OrderPosFromPageIndex(s->PageIndex());
        const int w = FButtonWidth, h = FButtonHeight;
        const int alongX = ClampToInt(a * w), alongY = ClampToInt(a * h);
        switch (FTabPosition) {
            case tpTop: button->SetBounds(AddCoord(4, alongX), 4, w, h); break;
            case tpBottom: button->SetBounds(AddCoord(64, alongX), ClientHeight() - h - 4, w, h); break;
            case tpLeft: button->SetBounds(4, AddCoord(4, alongY), w, h); break;
            case tpRight: button->SetBounds(ClientWidth() - w - 4, AddCoord(4, alongY), w, h); break;
        }
        button->Show();
    }
}

void THVKTransparentPageControl::SetParent(TWinControl* AParent) {
    THVKTransparentControl::SetParent(AParent);
    // The inherited call looks up the dialog panel for this control alone; the sheets and the
    // framed controls on them need their own lookup.
    SetParentAgain(this);
}

void THVKTransparentPageControl::AdjustClientRect(TRect& Rect) {
    THVKTransparentControl::AdjustClientRect(Rect);
    // If no sheet shows a tab, the pages get the whole area inside the border; at design time the
    // strip is kept in any case.
    const bool tabs = Designing() || std::any_of(FSheets.begin(), FSheets.end(),
                                                 [](const THVKTransparentTabSheet* s) { return s->TabVisible(); });
    if (!tabs) return;
    Rect = TRect{Rect.Left + 4, Rect.Top + 4, Rect.Right - 4, Rect.Bottom - 4};
    switch (FTabPosition) {
        case tpTop: Rect.Top += FButtonHeight; break;
        case tpBottom: Rect.Bottom -= FButtonHeight; break;
        // For example, 4, 4, 296, 196 inside the border shrinks to 8, 8, 292, 192, and tabs 100
        // wide on the left then move Left to 108.
        case tpLeft: Rect.Left += FButtonWidth; break;
        case tpRight: Rect.Right -= FButtonWidth; break;
    }
}

void THVKTransparentPageControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    THVKTransparentControl::MouseDown(Button, Shift, X, Y);
    Invalidate();
}

void THVKTransparentPageControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    THVKTransparentControl::MouseUp(Button, Shift, X, Y);
    Invalidate();
}

void THVKTransparentPageControl::Resize() {
    THVKTransparentControl::Resize();
    // Buttons at the bottom or right are placed from the client size, so they must be moved when
    // it changes.
    LayoutButtons();
}

bool THVKTransparentPageControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
    // The inherited handling goes first, and pages turn only if it did not use the wheel. The
    // answer is true in either case, which marks the movement as handled.
    if (THVKTransparentControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
    if (WheelDelta > 0) PreviousPage();
    else if (WheelDelta < 0) NextPage();
    return true;
}

// Visible is not stored because it follows from which page is active; storing it would save a
// passing state.
PUBLISHED(THVKTransparentTabSheet, THVKTransparentControl,
    PROPERTY("Visible", &TControl::Visible, &TControl::SetVisible, Stored(false)),
    PROPERTY("IsToolTab", &THVKTransparentTabSheet::IsToolTab, &THVKTransparentTabSheet::SetIsToolTab, Default(false)),
    PROPERTY("TabVisible", &THVKTransparentTabSheet::TabVisible, &THVKTransparentTabSheet::SetTabVisible,
             Default(true)),
    PROPERTY("TabAvaible", &THVKTransparentTabSheet::TabAvaible, &THVKTransparentTabSheet::SetTabAvaible,
             Default(true)),
    PROPERTY("PageIndex", &THVKTransparentTabSheet::PageIndex, &THVKTransparentTabSheet::SetPageIndex));

// ActivePageIndex and NewTab are kept out of the stream. The first is a run-time state, and
// writing the second is a request for another page, not a value.
PUBLISHED(THVKTransparentPageControl, THVKTransparentControl,
    PROPERTY("TabSheetControlBorderStyle", &THVKTransparentPageControl::TabSheetControlBorderStyle,
             &THVKTransparentPageControl::SetTabSheetControlBorderStyle, Default(cbsFrameIn)),
    PROPERTY("ButtonHeight", &THVKTransparentPageControl::ButtonHeight, &THVKTransparentPageControl::SetButtonHeight,
             Default(24)),
    PROPERTY("ButtonWidth", &THVKTransparentPageControl::ButtonWidth, &THVKTransparentPageControl::SetButtonWidth,
             Default(100)),
    PROPERTY("ActivePageIndex", &THVKTransparentPageControl::ActivePageIndex,
             &THVKTransparentPageControl::SetActivePageIndex, Stored(false)),
    PROPERTY("NewTab", &THVKTransparentPageControl::NewTab, &THVKTransparentPageControl::SetNewTab, Stored(false)),
    PROPERTY("TabPosition", &THVKTransparentPageControl::TabPosition, &THVKTransparentPageControl::SetTabPosition,
             Default(tpLeft)),
    PROPERTY("TabButtonOrientation", &THVKTransparentPageControl::TabButtonOrientation,
             &THVKTransparentPageControl::SetTabButtonOrientation, Default(boHorizontal)));

namespace {
// Sheets are registered as well as the control, since a form's stream names both classes.
const bool HVKTransparentPageControlRegistered = [] {
    RegisterClass(THVKTransparentTabSheet::StaticClass());
    RegisterClass(THVKTransparentPageControl::StaticClass());
    return true;
}();
}  // namespace
