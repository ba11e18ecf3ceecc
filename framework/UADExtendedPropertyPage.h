#pragma once
// The extended settings of an analog-input subsystem (buffers, clock, resolution, encoding, DMA,
// filter, trigger, re-trigger, multiscan). The caller fills the controls and hands over a set of
// change marks; the form marks each control the user changes, by the control's tag, and clears the
// marks again on Cancel.
#include "platform/ui/forms.h"

class TBits;
class TComboBox;
class TLabel;
class TUpDown;
class THVKDialogBackGroundPanel;
class THVKSmartEdit;
class THVKTransparentButton;

class TADExtendedPropertyPage : public TForm {
    QV_CLASS(TADExtendedPropertyPage, TForm)
public:
    explicit TADExtendedPropertyPage(TComponent* AOwner);
    ~TADExtendedPropertyPage() override;

    // The caller's marks (not owned): bit n is set when the control tagged n was changed.
    TBits* ChangeMarks = nullptr;

    THVKDialogBackGroundPanel* HVKDialogBackGroundPanel1 = nullptr;
    TLabel* BufferCountLabel = nullptr;
    THVKSmartEdit* BufferCountEdit = nullptr;
    TLabel* ClockSourceLabel = nullptr;
    TComboBox* ClockSourceComboBox = nullptr;
    TLabel* ResolutionLabel = nullptr;
    TComboBox* ResolutionComboBox = nullptr;
    TLabel* EncodingLabel = nullptr;
    TComboBox* EncodingComboBox = nullptr;
    TLabel* DMAUsageLabel = nullptr;
    THVKSmartEdit* DMAUsageEdit = nullptr;
    TLabel* ExternalClockDivLabel = nullptr;
    THVKSmartEdit* ExternalClockDivEdit = nullptr;
    TLabel* CutOffFilterLabel = nullptr;
    TComboBox* CutOffFilterComboBox = nullptr;
    TLabel* TriggerModeLabel = nullptr;
    TComboBox* TriggerModeCombo = nullptr;
    TLabel* TriggerScanLabel = nullptr;
    TComboBox* TriggerScanCombo = nullptr;
    TLabel* ReTriggerLabel = nullptr;
    TComboBox* ReTriggerCombo = nullptr;
    TLabel* ReTriggerFreqLabel = nullptr;
    THVKSmartEdit* ReTriggerFreqEdit = nullptr;
    TLabel* MultiscanLabel = nullptr;
    TUpDown* UDMultiscancount = nullptr;
    THVKSmartEdit* EMultiscancount = nullptr;
    THVKTransparentButton* OkButton = nullptr;
    THVKTransparentButton* CancelButton = nullptr;

private:
    void FormShow(TObject* Sender);
    void ControlChange(TObject* Sender);
    void MultiscanChanging(TObject* Sender, bool& AllowChange);
    void OkButtonClick(TObject* Sender);
    void CancelButtonClick(TObject* Sender);
    void Mark(intptr_t Tag);
};

// The form while the host has it (cleared when the form goes).
extern TADExtendedPropertyPage* ADExtendedPropertyPage;
