#pragma once
// The channel visibilities dialog of a chart panel: the caller adds one ticked or unticked item per
// channel, shows the form and reads the ticks back, however the form was closed.
#include "platform/ui/forms.h"

class TButton;
class TCheckListBox;

class TFChannelVisibilities : public TForm {
    QV_CLASS(TFChannelVisibilities, TForm)
public:
    explicit TFChannelVisibilities(TComponent* AOwner);

    TCheckListBox* CLBVisibilities = nullptr;
    TButton* BAll = nullptr;
    TButton* BNone = nullptr;
    TButton* BOK = nullptr;

private:
    void TickAll(bool Checked);
};
