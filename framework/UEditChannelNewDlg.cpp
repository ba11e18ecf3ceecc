#include "framework/UEditChannelNewDlg.h"

#include "framework/UNewChannelDlg.h"
#include "framework/XqMeasData.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/HVKTransparentControl.h"
#include "toolkit/HVKTransparentPageControl.h"

TEditChannelDlgNew* EditChannelDlgNew = nullptr;

TEditChannelDlgNew::TEditChannelDlgNew(TComponent* AOwner)
    : TChannelPropertiesDlg(AOwner, 360, "Scale (m):", "Offset (b):") {
    SetName("EditChannelDlgNew");
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
    OkButton->OnClick = [this](TObject* Sender) { OkButtonClick(Sender); };
    LineLabel = MakeLabel(this, Page, "LineLabel", 220, 291, "Y = m * X + b");
}

TEditChannelDlgNew::~TEditChannelDlgNew() {
    if (EditChannelDlgNew == this) EditChannelDlgNew = nullptr;
}

bool TEditChannelDlgNew::FixedRangeKind() const {
    const TXqMSChannelFlags& flags = ChannelInformation->Flags;
    return flags.Contains(msexVirtualChannel) || flags.Contains(msexControlData) || flags.Contains(msexDIGINData);
}

void TEditChannelDlgNew::FormShow(TObject*) {
    if (!ChannelInformation) return;
    ShowChannel();
    const TXqMSChannelFlags& flags = ChannelInformation->Flags;
    const bool controlData = !flags.Contains(msexVirtualChannel) && flags.Contains(msexControlData);
    ShowScaling(!controlData);
    GainComboBox->SetEnabled(!controlData);
    FinishShow();
}

void TEditChannelDlgNew::OkButtonClick(TObject*) {
    if (!ChannelInformation) {
        SetModalResult(mrCancel);
        return;
    }
    StoreChannel();
    if (!ChannelInformation->Flags.Contains(msexVirtualChannel)) StoreScaling();
    SetModalResult(mrOk);
}
