#include "plugins/operator/QvOperatorPage.h"

#include <algorithm>

#include "framework/CtrlClientPropSelector.h"
#include "framework/UQvSourceControlClient.h"
#include "framework/XqHostConnection.h"
#include "platform/core/debugout.h"
#include "platform/gfx/graphics.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"
#include "toolkit/HVKSmartEdit.h"
#include "toolkit/HVKWizardSwitcher.h"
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
    Switcher->SetPageControl(PGCMain);
}

TTabSheet* TQvOperatorPropertyPage::AddSheet(const std::string& Name, const std::string& Caption,
                                              const std::string& Hint) {
    auto* sheet = New<TTabSheet>(this);
    sheet->SetName(Name);
    sheet->SetPageControl(PGCMain);
    sheet->SetCaption(Caption);
    sheet->SetHint(Hint);
    sheet->SetTabVisible(false);
    return sheet;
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
    AddTopic(Sheet, Name + "Topic", Topic, Top);
    auto* edit = New<THVKSmartEdit>(this);
    edit->SetName(Name);
    edit->SetParent(Sheet);
    edit->SetInputKind(SmartName);
    edit->SetBounds(20, Top + 24, 250, 21);
    return edit;
}

void TQvOperatorPropertyPage::OkClick(TObject*) {
    SetModalResult(PageOk);
    Close();
}

void TQvOperatorPropertyPage::CancelClick(TObject*) {
    SetModalResult(PageCancel);
    Close();
}

void TQvOperatorPropertyPage::ApplyClick(TObject*) {
    SetModalResult(PageApply);
    Close();
}

void TQvOperatorPropertyPage::ProjectChanged(bool Moved) {
    if (!Moved && ConnectionSelector) ConnectionSelector->UpdateControl();
}

void TQvOperatorPropertyPage::FormShow(TObject*) {
    if (ConnectionSelector) ConnectionSelector->SetTheComponent(dynamic_cast<TQvSourceControlClient*>(FPanel));
    ReadPanel();
    PGCMain->SetActivePageIndex(0);
    Switcher->Update();
}

void TQvOperatorPropertyPage::FormCloseQuery(TObject*, bool& CanClose) {
    const TModalResult result = ModalResult();
    if (result != PageOk && result != PageApply) return;
    WritePanel();
    if (result == PageApply) CanClose = false;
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
    FConnected = false;
    if (AspectFactoryConnection) AspectFactoryConnection->PropertyPageHasClosed();
}

void QvShowColorPanel(TPanel* Panel, TColor Color) {
    Panel->SetColor(Color);
    Panel->Font()->SetColor(GetTextColorForBkgColor(Color));
}

void QvOpenPropertyPage(TQvMSSink* Panel, TQvOperatorPropertyPage* Page, bool WithProjectChanged) {
    Page->SetPanel(Panel);
    bool connected = false;
    try {
        if (AspectFactoryConnection) {
            TXqProjectChanged projectChanged;
            if (WithProjectChanged) projectChanged = [Page](bool Moved) { Page->ProjectChanged(Moved); };
            AspectFactoryConnection->ConnectPropertyPage(
                Panel, Page, connected, [Page](TObject* Sender) { Page->ApplyClick(Sender); },
                [Page](TObject* Sender) { Page->CancelClick(Sender); }, [Page](TObject* Sender) { Page->OkClick(Sender); },
                nullptr, nullptr, projectChanged);
        }
    } catch (const Exception& e) {
        OutputDebugString("property page of " + Panel->Name() + " not shown: " + e.Message());
        connected = false;
    }
    if (connected) Page->FConnected = true;
    else delete Page;
}
