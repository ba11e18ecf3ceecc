/*
 * Provides the common frame of the operator panels' property pages and their connection to the
 * host. Opening a page gives it its panel and hands it to the host with callbacks for OK, Cancel
 * and Apply; showing it reads the panel into the controls. Each of those answers sets the modal
 * result and closes the form, and the close query decides from that result whether to write the
 * panel and whether the page may go. The connected flag is set after a successful handover and
 * makes sure the host hears of the closing once.
 */
#include "plugins/operator/QvOperatorPage.h"

#include <algorithm>
#include <memory>

#include "framework/CtrlClientPropSelector.h"
#include "framework/UQvSourceControlClient.h"
#include "framework/XqHostConnection.h"
#include "platform/core/debugout.h"
#include "platform/core/sysutils.h"
#include "platform/gfx/graphics.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/stdctrls.h"
#include "plugins/operator/QvValueConnections.h"
#include "toolkit/HVKSmartEdit.h"
#include "toolkit/HVKWizardSwitcher.h"
#include "toolkit/UTDColorDialog.h"
#include "toolkit/UTools.h"
#include "toolkit/WizardTopicDot.h"

namespace {
// The page's own answers to the host: OK, Cancel and Apply.
constexpr TModalResult PageOk = 1, PageCancel = 2, PageApply = 6;
}  // namespace

TQvOperatorPropertyPage::TQvOperatorPropertyPage(TComponent* AOwner) : TForm(AOwner) {
    SetBorderStyle(bsNone);
    SetClientWidth(440);
    SetClientHeight(360);
    Font()->SetName("MS Sans Serif");
    Font()->SetSize(8);
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
    OnCloseQuery = [this](TObject* Sender, bool& CanClose) { FormCloseQuery(Sender, CanClose); };
    OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };

    Switcher = New<THVKWizardSwitcher>(this);
    Switcher->SetName("WizardSwitcher");
    Switcher->SetParent(this);
    Switcher->SetAlign(alBottom);
    PGCMain = New<TPageControl>(this);
    PGCMain->SetName("PGCMain");
    PGCMain->SetParent(this);
    PGCMain->SetAlign(alClient);
    // Linked once both controls exist; the pages themselves can be added to PGCMain later.
    Switcher->SetPageControl(PGCMain);
}

TTabSheet* TQvOperatorPropertyPage::AddSheet(const std::string& Name, const std::string& Caption,
                                              const std::string& Hint) {
    return AddWizardSheet(PGCMain, Name, Caption, Hint);
}

TWizardTopicDotLabel* TQvOperatorPropertyPage::AddTopic(TWinControl* Sheet, const std::string& Name,
                                                        const std::string& Caption, int Top) {
    auto* label = New<TWizardTopicDotLabel>(this);
    label->SetName(Name);
    label->SetParent(Sheet);
    label->SetCaption(Caption);
    label->SetBounds(8, Top, 400, std::max(16, label->LineHeight()));
    return label;
}

THVKSmartEdit* TQvOperatorPropertyPage::AddNameEdit(TWinControl* Sheet, const std::string& Name,
                                                    const std::string& Topic, int Top) {
    // The topic takes the edit's name with "Topic" appended, which keeps component names under one
    // owner distinct.
    AddTopic(Sheet, Name + "Topic", Topic, Top);
    auto* edit = New<THVKSmartEdit>(this);
    edit->SetName(Name);
    edit->SetParent(Sheet);
    edit->SetInputKind(SmartName);
    edit->SetBounds(20, Top + 24, 250, 21);
    return edit;
}

void TQvOperatorPropertyPage::AddLabelled(TControl* Control, TWinControl* Sheet, const std::string& Name,
                                          const std::string& Caption, int Top, int Width) {
    auto* label = New<TLabel>(this);
    label->SetParent(Sheet);
    label->SetCaption(Caption);
    // The label ends at 170, ten pixels before the control, and sits three pixels lower so that
    // its text lines up with the text in the control.
    label->SetBounds(20, Top + 3, 150, 15);
    Control->SetName(Name);
    Control->SetParent(Sheet);
    Control->SetBounds(180, Top, Width, 21);
}

THVKSmartEdit* TQvOperatorPropertyPage::AddValueEdit(TWinControl* Sheet, const std::string& Name,
                                                     const std::string& Caption, int Top, int Kind) {
    auto* edit = New<THVKSmartEdit>(this);
    // Kind is cast without a range check, so callers must pass a value of TSmartEditInputKind.
    edit->SetInputKind(static_cast<TSmartEditInputKind>(Kind));
    AddLabelled(edit, Sheet, Name, Caption, Top);
    return edit;
}

void TQvOperatorPropertyPage::WriteLimits(const std::string& LowText, const std::string& HighText, double CurrentLow,
                                          double CurrentHigh, const std::function<void(double)>& SetLow,
                                          const std::function<void(double)>& SetHigh) {
    // Text that is not a number falls back to the current limit. With limits 0 and 10, the entries
    // "5" and "abc" give the range 5 to 10.
    const double low = StrToFloatDef(LowText, CurrentLow);
    const double high = StrToFloatDef(HighText, CurrentHigh);
    // Equal limits are refused too. Neither setter has been called at this point, and CloseRefused
    // tells FormCloseQuery to keep the page open with the message showing.
    if (low >= high) {
        CloseRefused = true;
        Switcher->SetDescriptionPanelText("Error: Upper limit must be greater then lower limit.");
        return;
    }
    QvSetRange(low, high, CurrentHigh, SetLow, SetHigh);
}

void TQvOperatorPropertyPage::Answer(TModalResult Result) {
    // The result must be set before Close, because FormCloseQuery reads it to tell OK and Apply
    // from Cancel.
    SetModalResult(Result);
    Close();
    // FormClose asks for the form to be freed, so this relies on the object still existing when
    // Close returns.
    if (ResultAfterClose) SetModalResult(Result);
}

TCtrlClientPropSelector* TQvOperatorPropertyPage::AddConnectionSelector(TTabSheet* Sheet) {
    ConnectionSelector = New<TCtrlClientPropSelector>(this);
    ConnectionSelector->SetName("CtrlClientPropSelector1");
    ConnectionSelector->SetParent(Sheet);
    ConnectionSelector->SetAlign(alClient);
    return ConnectionSelector;
}

void TQvOperatorPropertyPage::OkClick(TObject*) { Answer(PageOk); }

void TQvOperatorPropertyPage::CancelClick(TObject*) { Answer(PageCancel); }

void TQvOperatorPropertyPage::ApplyClick(TObject*) { Answer(PageApply); }

void TQvOperatorPropertyPage::ProjectChanged(bool Moved) {
    if (!Moved && ConnectionSelector) ConnectionSelector->UpdateControl();
}

void TQvOperatorPropertyPage::FormShow(TObject*) {
    // A panel that is no source control client gives null here, and the selector is then told that
    // it has no component.
    if (ConnectionSelector) ConnectionSelector->SetTheComponent(dynamic_cast<TQvSourceControlClient*>(FPanel));
    ReadPanel();
    PGCMain->SetActivePageIndex(0);
    Switcher->Update();
}

void TQvOperatorPropertyPage::FormCloseQuery(TObject*, bool& CanClose) {
    const TModalResult result = ModalResult();
    // Cancel and any other way of closing leave without writing, so the edits are dropped.
    if (result != PageOk && result != PageApply) return;
    // Cleared for each attempt; otherwise one refused entry would block the page even after it was
    // corrected.
    CloseRefused = false;
    WritePanel();
    // Apply writes the panel but never closes the page. OK closes it unless WritePanel refused a
    // value.
    if (result == PageApply || CloseRefused) CanClose = false;
}

void TQvOperatorPropertyPage::FormClose(TObject*, TCloseAction& Action) {
    Action = caFree;
    HasClosed();
}

TQvOperatorPropertyPage::~TQvOperatorPropertyPage() {
    // A page that goes with its panel while the host still holds its callbacks.
    HasClosed();
}

void TQvOperatorPropertyPage::HasClosed() {
    if (!FConnected) return;
    // Cleared before the host is called, so the destructor that follows a normal close, or a call
    // back into this page, does not report a second time.
    FConnected = false;
    if (AspectFactoryConnection) AspectFactoryConnection->PropertyPageHasClosed();
}

void QvShowColorPanel(TPanel* Panel, TColor Color) {
    Panel->SetColor(Color);
    Panel->Font()->SetColor(GetTextColorForBkgColor(Color));
}

TPanel* QvAddChoicePanel(TComponent* Owner, TWinControl* Parent, const std::string& Name, const std::string& Caption,
                         const TRect& Bounds) {
    auto* panel = New<TPanel>(Owner);
    panel->SetName(Name);
    panel->SetParent(Parent);
    panel->SetCaption(Caption);
    panel->SetBevelOuter(bvLowered);
    panel->SetBounds(Bounds.Left, Bounds.Top, Bounds.Width(), Bounds.Height());
    return panel;
}

bool QvChooseColor(TComponent* Owner, TPanel* Panel, bool ReadableCaption) {
    // The dialog starts from the panel's present colour, and a cancelled dialog leaves the panel
    // untouched.
    TColor color = Panel->Color();
    if (TColorDialogForm::Execute(Owner, nullptr, color) != mrOk) return false;
    if (ReadableCaption) QvShowColorPanel(Panel, color);
    else Panel->SetColor(color);
    return true;
}

bool QvChooseFont(TComponent* Owner, TPanel* Panel) {
    // The dialog has an owner but is deleted on return, so repeated use does not pile up dialogs
    // until the owner goes.
    const std::unique_ptr<TFontDialog> dialog(New<TFontDialog>(Owner));
    dialog->SetFont(Panel->Font());
    if (!dialog->Execute()) return false;
    Panel->Font()->Assign(dialog->Font());
    Panel->SetCaption(dialog->Font()->Name());
    return true;
}

namespace {
enum class THandOver { Connected, Refused, Raised };

THandOver HandOver(TQvMSSink* Panel, TQvOperatorPropertyPage* Page, bool WithProjectChanged) {
    // Set before the handover, since FormShow reads the panel and the host may show the page while
    // connecting.
    Page->SetPanel(Panel);
    // Stays false when there is no host connection, which then counts as a refusal.
    bool connected = false;
    try {
        if (AspectFactoryConnection) {
            TXqProjectChanged projectChanged;
            if (WithProjectChanged) projectChanged = [Page](bool Moved) { Page->ProjectChanged(Moved); };
            // The callbacks hold a bare pointer to the page, so the host must drop them once
            // PropertyPageHasClosed is called.
            AspectFactoryConnection->ConnectPropertyPage(
                Panel, Page, connected, [Page](TObject* Sender) { Page->ApplyClick(Sender); },
                [Page](TObject* Sender) { Page->CancelClick(Sender); }, [Page](TObject* Sender) { Page->OkClick(Sender); },
                nullptr, nullptr, projectChanged);
        }
    } catch (const Exception& e) {
        OutputDebugString("property page of " + Panel->Name() + " not shown: " + e.Message());
        return THandOver::Raised;
    }
    return connected ? THandOver::Connected : THandOver::Refused;
}
}  // namespace

void QvOpenPropertyPage(TQvMSSink* Panel, TQvOperatorPropertyPage* Page, bool WithProjectChanged) {
    // A page that was not connected still has its flag unset, so deleting it sends the host no
    // closing report.
    if (HandOver(Panel, Page, WithProjectChanged) == THandOver::Connected) Page->FConnected = true;
    else delete Page;
}

void QvOpenPropertyPageReleasing(TQvMSSink* Panel, TQvOperatorPropertyPage* Page, bool WithProjectChanged) {
    switch (HandOver(Panel, Page, WithProjectChanged)) {
        case THandOver::Connected: Page->FConnected = true; break;
        case THandOver::Refused: delete Page; break;
        // After an exception the page may already be partly in use by the host, so it is released
        // instead of being deleted on the spot as a refused one is.
        case THandOver::Raised: Page->Release(); break;
    }
}
