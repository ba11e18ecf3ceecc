#include "framework/UADExtendedPropertyPage.h"

#include "framework/UNewChannelDlg.h"
#include "platform/core/classes.h"
#include "platform/gfx/graphics.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/HVKDialogBackGroundPanel.h"
#include "toolkit/HVKSmartEdit.h"
#include "toolkit/HVKTransparentControl.h"

TADExtendedPropertyPage* ADExtendedPropertyPage = nullptr;

namespace {

// The marks of the controls, which Cancel takes back.
constexpr int MarkBufferCount = 2, MarkClockSource = 6, MarkTriggerScan = 8, MarkExternalClockDiv = 9,
              MarkCutOffFilter = 10, MarkReTrigger = 11, MarkResolution = 13, MarkEncoding = 14, MarkDMAUsage = 15,
              MarkTriggerMode = 19, MarkReTriggerFreq = 20, MarkMultiscan = 21;
constexpr int AllMarks[] = {MarkBufferCount,   MarkClockSource, MarkResolution,   MarkEncoding,
                            MarkDMAUsage,      MarkExternalClockDiv, MarkCutOffFilter, MarkTriggerMode,
                            MarkTriggerScan,   MarkReTrigger,   MarkReTriggerFreq, MarkMultiscan};

}  // namespace

TADExtendedPropertyPage::TADExtendedPropertyPage(TComponent* AOwner) : TForm(AOwner) {
    SetName("ADExtendedPropertyPage");
    SetFormStyle(fsStayOnTop);
    SetPosition(poScreenCenter);
    SetBounds(Left(), Top(), 440, 370);
    OnShow = [this](TObject* Sender) { FormShow(Sender); };

    HVKDialogBackGroundPanel1 = AddDialogFrame(this, "");
    TWinControl* p = HVKDialogBackGroundPanel1;

    const TNotifyEvent change = [this](TObject* Sender) { ControlChange(Sender); };
    auto list = [&](const char* Name, int Left, int Top, int Tag) {
        auto* c = MakeControl<TComboBox>(this, p, Name, Left, Top, 200, 21);
        c->SetStyle(csDropDownList);
        c->SetTag(Tag);
        c->OnChange = change;
        return c;
    };
    auto edit = [&](const char* Name, int Left, int Top, int Width, TSmartEditInputKind Kind, int Tag) {
        auto* e = MakeControl<THVKSmartEdit>(this, p, Name, Left, Top, Width, 21);
        e->SetInputKind(Kind);
        e->SetTag(Tag);
        e->OnChange = change;
        return e;
    };
    BufferCountLabel = MakeLabel(this, p, "BufferCountLabel", 12, 40, "BufferCount:");
    BufferCountEdit = edit("BufferCountEdit", 12, 56, 80, SmartEditInt, MarkBufferCount);
    ClockSourceLabel = MakeLabel(this, p, "ClockSourceLabel", 12, 84, "ClockSource");
    ClockSourceComboBox = list("ClockSourceComboBox", 12, 100, MarkClockSource);
    ResolutionLabel = MakeLabel(this, p, "ResolutionLabel", 12, 128, "Resolution");
    ResolutionComboBox = list("ResolutionComboBox", 12, 144, MarkResolution);
    EncodingLabel = MakeLabel(this, p, "EncodingLabel", 12, 172, "Encoding");
    EncodingComboBox = list("EncodingComboBox", 12, 188, MarkEncoding);
    DMAUsageLabel = MakeLabel(this, p, "DMAUsageLabel", 12, 216, "ExDiv");
    DMAUsageEdit = edit("DMAUsageEdit", 12, 232, 80, SmartEditInt, MarkDMAUsage);
    ExternalClockDivLabel = MakeLabel(this, p, "ExternalClockDivLabel", 12, 260, "ExDiv");
    ExternalClockDivEdit = edit("ExternalClockDivEdit", 12, 276, 80, SmartEditInt, MarkExternalClockDiv);
    CutOffFilterLabel = MakeLabel(this, p, "CutOffFilterLabel", 226, 40, "Cut off freqency:");
    CutOffFilterComboBox = list("CutOffFilterComboBox", 226, 56, MarkCutOffFilter);
    TriggerModeLabel = MakeLabel(this, p, "TriggerModeLabel", 226, 84, "Trigger mode:");
    TriggerModeCombo = list("TriggerModeCombo", 226, 100, MarkTriggerMode);
    TriggerScanLabel = MakeLabel(this, p, "TriggerScanLabel", 226, 128, "Triggered scan mode:");
    TriggerScanCombo = list("TriggerScanCombo", 226, 144, MarkTriggerScan);
    ReTriggerLabel = MakeLabel(this, p, "ReTriggerLabel", 226, 172, "Re-trigger mode:");
    ReTriggerCombo = list("ReTriggerCombo", 226, 188, MarkReTrigger);
    ReTriggerFreqLabel = MakeLabel(this, p, "ReTriggerFreqLabel", 226, 216, "Re-Trigger Frequency");
    ReTriggerFreqEdit = edit("ReTriggerFreqEdit", 226, 232, 100, SmartEditFloat, MarkReTriggerFreq);
    MultiscanLabel = MakeLabel(this, p, "MultiscanLabel", 226, 260, "Multiscan count:");
    // The edit and the up-down beside it are not linked: only the up-down marks a change.
    EMultiscancount = MakeControl<THVKSmartEdit>(this, p, "EMultiscancount", 226, 276, 80, 21);
    EMultiscancount->SetInputKind(SmartEditInt);
    EMultiscancount->SetText("0");
    UDMultiscancount = MakeControl<TUpDown>(this, p, "UDMultiscancount", 306, 276, 17, 21);
    UDMultiscancount->SetTag(MarkMultiscan);
    UDMultiscancount->OnChangingEx = [this](TObject* Sender, bool& AllowChange, int, TUpDownDirection) {
        MultiscanChanging(Sender, AllowChange);
    };

    OkButton = MakeControl<THVKTransparentButton>(this, p, "OkButton", 100, 326, 100, 25);
    OkButton->SetCaption("Ok");
    OkButton->OnClick = [this](TObject* Sender) { OkButtonClick(Sender); };
    CancelButton = MakeControl<THVKTransparentButton>(this, p, "CancelButton", 240, 326, 100, 25);
    CancelButton->SetCaption("Cancel");
    CancelButton->OnClick = [this](TObject* Sender) { CancelButtonClick(Sender); };
}

TADExtendedPropertyPage::~TADExtendedPropertyPage() {
    if (ADExtendedPropertyPage == this) ADExtendedPropertyPage = nullptr;
}

void TADExtendedPropertyPage::FormShow(TObject*) {
    TakeFormFont(this, HVKDialogBackGroundPanel1);
    HVKDialogBackGroundPanel1->SetCaption("   A/D extended properties");
    HVKDialogBackGroundPanel1->Repaint();
}

void TADExtendedPropertyPage::Mark(intptr_t Tag) {
    if (ChangeMarks) ChangeMarks->SetBits(static_cast<int>(Tag), true);
}

void TADExtendedPropertyPage::ControlChange(TObject* Sender) {
    // Only the plain classes mark; controls of derived classes are not the page's.
    if (Sender->ClassType() == TComboBox::StaticClass() || Sender->ClassType() == THVKSmartEdit::StaticClass())
        Mark(static_cast<TComponent*>(Sender)->Tag());
}

void TADExtendedPropertyPage::MultiscanChanging(TObject* Sender, bool& AllowChange) {
    if (Sender->ClassType() == TUpDown::StaticClass()) Mark(MarkMultiscan);
    AllowChange = true;
}

void TADExtendedPropertyPage::OkButtonClick(TObject*) { Close(); }

void TADExtendedPropertyPage::CancelButtonClick(TObject*) {
    if (ChangeMarks)
        for (int mark : AllMarks) ChangeMarks->SetBits(mark, false);
    Close();
}
