#pragma once
// The oscilloscope's property page: eight sheets behind a Back/Next switcher. Showing it copies the
// panel's settings into the controls; OK and Apply copy them back and rebuild the chart, Apply keeps
// the page open, and a number that does not convert keeps it open on that edit.
#include <memory>
#include <string>

#include "platform/ui/forms.h"

class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TFontDialog;
class TLabel;
class TMemo;
class TPageControl;
class TPanel;
class TQvOscilloscope;
class TQvPropertyPageHandler;
class TRadioButton;
class TTabSheet;
class TUpDown;
class TWinControl;
class THVKSmartEdit;
class THVKTansparentTreeView;
class THVKTransparentButton;
class THVKWizardSwitcher;
class TWizardTopicDotLabel;

class TFormZmWizPropPageOscilloscope : public TForm {
    QV_CLASS(TFormZmWizPropPageOscilloscope, TForm)
public:
    explicit TFormZmWizPropPageOscilloscope(TComponent* AOwner);
    ~TFormZmWizPropPageOscilloscope() override;

    // Set by the panel before the page is offered.
    TQvOscilloscope* Oscilloscope = nullptr;

    THVKWizardSwitcher* WizardSwitcher = nullptr;
    TPageControl* PGCMain = nullptr;

    TTabSheet* TSGeneral = nullptr;
    THVKSmartEdit* EDTPanelDescriptionText = nullptr;
    TRadioButton* RBBandsSingle = nullptr;
    TRadioButton* RBBandsMultiple = nullptr;
    TRadioButton* RBXAxisLinear = nullptr;
    TRadioButton* RBXAxisLogarithmic = nullptr;
    TRadioButton* RBAxisLinear = nullptr;
    TRadioButton* RBAxisLogarithmic = nullptr;
    TRadioButton* RBAxisdB = nullptr;
    TCheckBox* CHBUseTimeChannel = nullptr;

    TTabSheet* TSDataSource = nullptr;
    THVKTansparentTreeView* TVChannelTree = nullptr;
    THVKTransparentButton* BTNSelectAllChannels = nullptr;
    THVKTransparentButton* Button1 = nullptr;

    TTabSheet* TSTrigger = nullptr;
    TComboBox* CBTriggerChannel = nullptr;
    TRadioButton* RBTriggerPositive = nullptr;
    TRadioButton* RBTriggerNegative = nullptr;
    TRadioButton* RBTriggerNoTrigger = nullptr;
    THVKSmartEdit* EDTTriggerBufferSize = nullptr;
    THVKSmartEdit* EDTTriggerLevel = nullptr;

    TTabSheet* TSTrigger2 = nullptr;
    THVKSmartEdit* EDTPreTriggerAmount = nullptr;
    TUpDown* SPBTNPreTriggerAmount = nullptr;
    TCheckBox* CHBShowTriggerState = nullptr;
    TCheckBox* CHBSingleShot = nullptr;
    TCheckBox* CHBDirectDisplay = nullptr;
    TCheckBox* CHBChannelTimeSkewCorrection = nullptr;

    TTabSheet* TSFileSave = nullptr;
    TEdit* EDTFileName = nullptr;
    TButton* BTNBrowseForFilename = nullptr;
    TRadioButton* RBShowDialog = nullptr;
    TRadioButton* RBCreateName = nullptr;
    TRadioButton* RBUseName = nullptr;
    TRadioButton* RBOverwriteWarning = nullptr;
    TRadioButton* RBSaveDataOnlyRVX = nullptr;
    TRadioButton* RBSaveDataRVXAndASCII = nullptr;

    TTabSheet* TSColorsAndFonts = nullptr;
    TMemo* MEMRVXDescription = nullptr;
    TPanel* PNLBandColor = nullptr;
    TPanel* PNLBackGroundColor = nullptr;
    TPanel* PNLFont = nullptr;
    TFontDialog* FontDialog1 = nullptr;

    TTabSheet* TSCursorInformation = nullptr;
    TComboBox* CBLegendPosition = nullptr;
    TComboBox* CBPanelPosition = nullptr;
    THVKSmartEdit* EDTCursorDecimal = nullptr;
    TUpDown* SPBTNEDTCursorDecimal = nullptr;
    TCheckBox* CBDisplayFullChannelPath = nullptr;

    TTabSheet* TSAdditionalProps = nullptr;
    TCheckBox* CHBUseDateTimeXAxis = nullptr;
    THVKSmartEdit* EDTDateTimeString = nullptr;
    TCheckBox* CHBAutoscale = nullptr;
    TCheckBox* CHBFixedYminForAutoscale = nullptr;
    TCheckBox* CHBShowCursor = nullptr;
    TCheckBox* CHBUseEngineeringUnits = nullptr;
    TCheckBox* CHBShowToolbar = nullptr;

    // Host handlers: modal result 1, 2 or 6, then close.
    void DoOnOkEvent(TObject* Sender);
    void DoOnCancelEvent(TObject* Sender);
    void DoOnApplyEvent(TObject* Sender);

    void FormShow(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void CBTriggerChannelDropDown(TObject* Sender);
    void TSTriggerShow(TObject* Sender);
    void TSTrigger2Show(TObject* Sender);
    void RBTriggerClick(TObject* Sender);
    void CHBUseDateTimeXAxisClick(TObject* Sender);
    void PNLBandColorClick(TObject* Sender);
    void PNLFontClick(TObject* Sender);
    void BTNBrowseForFilenameClick(TObject* Sender);
    void BTNSelectAllChannelsClick(TObject* Sender);
    void Button1Click(TObject* Sender);
    // Items: the names of the panel's selected channels, item i being trigger channel i.
    void FillTriggerChannelComboBox(TObject* Sender);

    TQvPropertyPageHandler* Handler() const { return FHandler.get(); }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TTabSheet* AddSheet(const char* Name, const char* Hint);
    TWizardTopicDotLabel* AddTopic(TWinControl* Sheet, const char* Caption, int Top, int Lines = 1);
    // The sheet that became active runs its show handler.
    void SheetShown(TObject* Sender);
    void CloseWith(TModalResult Result);
    // Copies the controls into the panel; false when an edit was refused (the copy stops there).
    bool WritePanel();
    // Tells the host that the page it was given has gone.
    void HasClosed();

    std::unique_ptr<TQvPropertyPageHandler> FHandler;
    bool FShown = false;
    // The name the page opened with: written back only when the person changed it, since the
    // description also sets the panel's caption and hint.
    std::string FShownName;
};
