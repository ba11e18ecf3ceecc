#pragma once
// The analog-input panel's property page: it chooses the board and its analog-input subsystem
// (creating the panel's module at once), edits the module's settings, chooses the acquired channels
// and edits channel properties in a channel tree. Every step between sheets and every click in the
// channel list applies the page to the panel; the page stays open until the host's OK or Cancel.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/forms.h"

class Variant;
class TCheckListBox;
class TComboBox;
class TPageControl;
class TQvRkADPanel;
class TQvZmDigInLBInfo;
class TRadioButton;
class TTabSheet;
class TTreeView;
class THVKSmartEdit;
class THVKTransparentButton;
class THVKTransparentCheckBox;
class THVKWizardSwitcher;
class TWizardTopicDotLabel;

class TFormWizardPropertyPageADIn : public TForm {
    QV_CLASS(TFormWizardPropertyPageADIn, TForm)
public:
    explicit TFormWizardPropertyPageADIn(TComponent* AOwner);
    ~TFormWizardPropertyPageADIn() override;

    void SetPanel(TQvRkADPanel* Panel);
    TQvRkADPanel* Panel() const { return FPanel; }

    TPageControl* PageControl = nullptr;
    TTabSheet* TSGeneral = nullptr;
    TTabSheet* TSADSettings1 = nullptr;
    TTabSheet* TSExtended1 = nullptr;
    TTabSheet* TSExtended2 = nullptr;
    TTabSheet* TSExtended3 = nullptr;
    TTabSheet* TSChannels = nullptr;
    TTabSheet* TSChannelTable = nullptr;
    THVKWizardSwitcher* WizardSwitcher = nullptr;

    THVKSmartEdit* EName = nullptr;
    TComboBox* CBDeviceSelection = nullptr;
    TComboBox* CBSubsystemNumberSelection = nullptr;

    TRadioButton* RBSingleEnded = nullptr;
    TRadioButton* RBDifferential = nullptr;
    TComboBox* CBRangeSelection = nullptr;
    TComboBox* CBClockFrequency = nullptr;
    THVKSmartEdit* EBufferSize = nullptr;
    THVKTransparentButton* ActivateExtentButton = nullptr;

    THVKSmartEdit* EBufferCount = nullptr;
    TComboBox* CBClockSourceSelection = nullptr;
    THVKSmartEdit* EExternalClockDivider = nullptr;
    TComboBox* CBDataResolution = nullptr;
    TComboBox* CBDataEncoding = nullptr;

    THVKSmartEdit* EDTDMAChannel = nullptr;
    TComboBox* CBCutOffFrequency = nullptr;

    TComboBox* CBTriggerMode = nullptr;
    THVKTransparentCheckBox* CHBTriggerdScanMode = nullptr;
    TComboBox* CBReTriggerEvents = nullptr;
    TComboBox* CBReTriggerSource = nullptr;
    THVKSmartEdit* EReTriggerFrequency = nullptr;
    THVKSmartEdit* EDTMultiScanCount = nullptr;

    THVKTransparentCheckBox* CHBReadDigitalInpit = nullptr;
    THVKTransparentCheckBox* CHBSplitDigitalBitChannels = nullptr;
    TCheckListBox* CLBChannelsInUse = nullptr;
    THVKTransparentButton* BTNAcquireAllChannels = nullptr;

    TTreeView* TVChannels = nullptr;
    THVKTransparentButton* BTNEditChannel = nullptr;
    THVKTransparentButton* BTNApplyToAllChannels = nullptr;

    // Host handlers.
    void DoOnOkEvent(TObject* Sender);
    void DoOnCancelEvent(TObject* Sender);
    void DoOnApplyEvent(TObject* Sender);

    void WizardSwitcherBackButtonClick(TObject* Sender);
    void WizardSwitcherNextButtonClick(TObject* Sender);
    void CLBChannelsInUseClick(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void FormClose(TObject* Sender, TCloseAction& Action);

    // Control handlers.
    void CBDeviceSelectionChange(TObject* Sender);
    void CBSubsystemNumberSelectionChange(TObject* Sender);
    void ChannelChoiceClick(TObject* Sender);
    void ActivateExtentButtonClick(TObject* Sender);
    void CBClockSourceSelectionChange(TObject* Sender);
    void CHBTriggerdScanModeClick(TObject* Sender);
    void CBReTriggerEventsChange(TObject* Sender);
    void PositiveCountExit(TObject* Sender);
    void BTNAcquireAllChannelsClick(TObject* Sender);
    void TSChannelTableShow(TObject* Sender);
    void TVChannelsChange(TObject* Sender);
    void BTNEditChannelClick(TObject* Sender);
    void BTNApplyToAllChannelsClick(TObject* Sender);

    // The page's algorithms.
    void UpdateSubsystemCombo();
    // Sets the panel's module up for the chosen device and subsystem; Replaced tells whether a module
    // was there before. True when a module is ready.
    bool GetAds(bool& Replaced);
    void SetupWizardPageContent();
    void SetupChannelSelectionList();
    void SetUpChannelCheckList(int SingleEnded, int Differential);
    void SetWizardPageContentToDevice();
    void FillTreeViewWithChannels();

    // The row of a check-list entry.
    const TQvZmDigInLBInfo* Entry(int Index) const;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    using TModuleSetting = std::function<int32_t(bool get, bool enumList, Variant& value)>;
    // The handler of a module setting by its key (the retrigger source has a handler of its own);
    // empty without a module or when the module has no such setting.
    TModuleSetting Setting(const std::string& Key) const;
    Variant SettingValue(const std::string& Key, bool List = false) const;
    void WriteSetting(const std::string& Key, const Variant& Value);
    // Writes an edit's number unless it is none; false then.
    bool WriteEditSetting(const std::string& Key, THVKSmartEdit* Edit);
    // Refills a choice list from the module's items of that setting, keeping the chosen text when
    // Keep is set and the new list holds it, else choosing the module's value.
    void FillChoice(TComboBox* List, const std::string& Key, bool Keep);
    void FillClockChoice(bool Keep);
    std::string ChosenDevice() const;
    bool ChannelNodeSelected(int& Channel) const;
    std::vector<std::string> ChannelGainList();
    // False when the module refuses the list.
    bool WriteChannelGainList(const std::vector<std::string>& Entries);
    void SetSheetsEnabled(bool Value);
    void EnableTriggerControls();
    void SetChannelTableButtons(bool Value);
    // Sets a box without its click handler (the channel list is rebuilt once, at the end of a fill).
    void SetBoxQuietly(THVKTransparentCheckBox* Box, bool Enabled, bool Checked);
    void CloseWith(TModalResult Result);

    TQvRkADPanel* FPanel = nullptr;
    std::vector<std::unique_ptr<TQvZmDigInLBInfo>> FEntries;
    // The buffer size as last shown or written: an invalid entry goes back to it.
    std::string FBufferSizeText;
    // Set while the page fills its controls: the handlers that rebuild the channel list wait.
    bool FFilling = false;
};
