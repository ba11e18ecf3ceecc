#pragma once
// The channel dialog of the analog-input panel: name, unit, line colour, range, gain and the line
// Y = m * X + b that scales the channel; nothing of math operations.
#include "framework/UEditChannelDlg.h"

class TEditChannelDlgNew : public TChannelPropertiesDlg {
    QV_CLASS(TEditChannelDlgNew, TChannelPropertiesDlg)
public:
    explicit TEditChannelDlgNew(TComponent* AOwner);
    ~TEditChannelDlgNew() override;

    TLabel* LineLabel = nullptr;

protected:
    bool FixedRangeKind() const override;

private:
    void FormShow(TObject* Sender);
    void OkButtonClick(TObject* Sender);
};

// The dialog while the host has it (cleared when the dialog goes).
extern TEditChannelDlgNew* EditChannelDlgNew;
