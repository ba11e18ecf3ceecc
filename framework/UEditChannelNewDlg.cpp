/*
 * Fills the shared channel page from a channel description when shown and writes it back on Ok.
 * The base class does the page work; this class chooses by the channel's flags which parts apply.
 */
#include "framework/UEditChannelNewDlg.h"

#include "framework/XqMeasData.h"
#include "platform/ui/formresource.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/HVKTransparentControl.h"
#include "toolkit/HVKTransparentPageControl.h"

QV_FORM_RESOURCE(UEditChannelNewDlg);

TEditChannelDlgNew* EditChannelDlgNew = nullptr;

TEditChannelDlgNew::TEditChannelDlgNew(TComponent* AOwner) : TChannelPropertiesDlg(AOwner) {
    LoadFormResource(this, UEditChannelNewDlgForm);
    BindFormField(this, LineLabel, "LineLabel");
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
    OkButton->OnClick = [this](TObject* Sender) { OkButtonClick(Sender); };
}

TEditChannelDlgNew::~TEditChannelDlgNew() {
    // A second dialog may have taken over the global, so only its current holder clears it.
    if (EditChannelDlgNew == this) EditChannelDlgNew = nullptr;
}

// Needs a description; FormShow and Ok reach the base's steps only when there is one.
bool TEditChannelDlgNew::FixedRangeKind() const {
    const TXqMSChannelFlags& flags = ChannelInformation->Flags;
    return flags.Contains(msexVirtualChannel) || flags.Contains(msexControlData) || flags.Contains(msexDIGINData);
}

void TEditChannelDlgNew::FormShow(TObject*) {
    if (!ChannelInformation) return;
    ShowChannel();
    const TXqMSChannelFlags& flags = ChannelInformation->Flags;
    // The virtual flag wins: a channel with both flags keeps its scaling edits and gain list.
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
