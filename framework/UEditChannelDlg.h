#pragma once
// The dialog that edits one channel description of a data source: name, unit, line colour, range,
// scaling and, for a math channel, its operation, inputs and the operation's parameters. Its base
// holds what the channel dialogs without operations share.
#include <memory>
#include <string>

#include "platform/ui/forms.h"

class TComboBox;
class TLabel;
class TMathChannelArea;
class TPanel;
class THVKDialogBackGroundPanel;
class THVKSmartEdit;
class THVKTransparentButton;
class THVKTransparentCheckBox;
class THVKTransparentPageControl;
class THVKTransparentTabSheet;
class TPolylinMask;
class TTwopointScalingMask;
class TWizardTopicDotLabel;
class TXqMeasureSourceEx;
class TXqMSExChannelInformation;
class TXqVirtualChannelTable;

// The channel dialogs' common part: the page with name, unit, colour, range, gain, scale and offset,
// laid out in its form file; each dialog's own form file builds on it.
class TChannelPropertiesDlg : public TForm {
    QV_CLASS(TChannelPropertiesDlg, TForm)
public:
    explicit TChannelPropertiesDlg(TComponent* AOwner);

    // Set by the caller before the show; neither is owned. Without a description the dialog shows
    // nothing and Ok closes it with Cancel.
    TXqMSExChannelInformation* ChannelInformation = nullptr;
    TXqMeasureSourceEx* MeasureSource = nullptr;

    // Branch: up to and with the second "." (up to and with the first when there is one); Name: the rest.
    static void SplitName(const std::string& Name, std::string& NamePart, std::string& Branch);
    // The range edits and the gain list for the kind of channel and the "Automatic range" box. A gain
    // text that is not a number raises EConvertError.
    void CalculateRanges();

    THVKDialogBackGroundPanel* HVKDialogBackGroundPanel1 = nullptr;
    THVKTransparentPageControl* PageControl = nullptr;
    THVKTransparentTabSheet* Page = nullptr;
    TWizardTopicDotLabel* HeadingLabel = nullptr;
    TLabel* OriginCaptionLabel = nullptr;
    TLabel* OriginLabel = nullptr;
    TLabel* BranchLabel = nullptr;
    THVKSmartEdit* BranchEdit = nullptr;
    TLabel* NameLabel = nullptr;
    THVKSmartEdit* NameEdit = nullptr;
    TLabel* UnitLabel = nullptr;
    THVKSmartEdit* UnitEdit = nullptr;
    TLabel* ColorLabel = nullptr;
    TPanel* ColorPanel = nullptr;
    THVKTransparentCheckBox* AutoRangeCheckBox = nullptr;
    TLabel* MinLabel = nullptr;
    THVKSmartEdit* MinEdit = nullptr;
    TLabel* MaxLabel = nullptr;
    THVKSmartEdit* MaxEdit = nullptr;
    TLabel* GainLabel = nullptr;
    TComboBox* GainComboBox = nullptr;
    TLabel* ScaleLabel = nullptr;
    THVKSmartEdit* ScaleEdit = nullptr;
    TLabel* OffsetLabel = nullptr;
    THVKSmartEdit* OffsetEdit = nullptr;
    THVKTransparentButton* OkButton = nullptr;
    THVKTransparentButton* CancelButton = nullptr;

protected:
    // Kinds of channel whose range is the description's, never the source's.
    virtual bool FixedRangeKind() const = 0;
    // Caption, heading and the description's name, origin, unit and colour into the page.
    void ShowChannel();
    // Scale and offset of the two points into their edits, which show or hide.
    void ShowScaling(bool Visible);
    // Show steps that end every show: the ranges (once as the box's click) and the page.
    void FinishShow();
    // Name, unit, range and colour back into the description.
    void StoreChannel();
    // The two points of scale and offset; nothing changes unless both are numbers (a hidden edit
    // counts with the value it showed). Scale and Offset are stored for visible edits.
    void StoreScaling();

private:
    void ColorPanelClick(TObject* Sender);
};

class TEditChannelDlg : public TChannelPropertiesDlg {
    QV_CLASS(TEditChannelDlg, TChannelPropertiesDlg)
public:
    explicit TEditChannelDlg(TComponent* AOwner);
    ~TEditChannelDlg() override;

    // Not owned; may stay nil (the operation list then stays empty).
    TXqVirtualChannelTable* VirtualChannelTable = nullptr;
    // Set: a show leaves the channel and operation lists as they are.
    bool KeepLists = false;

    TTwopointScalingMask* TwoPointMask() const;
    TPolylinMask* PolylinMask() const;

    TLabel* OperationLabel = nullptr;
    TComboBox* OperationComboBox = nullptr;
    TMathChannelArea* InnerPanel = nullptr;
    // The area's lists.
    TComboBox* Channel1ComboBox = nullptr;
    TComboBox* Channel2ComboBox = nullptr;
    TComboBox* WindowComboBox = nullptr;

protected:
    bool FixedRangeKind() const override;

private:
    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void SetupOperationCombo();
    void SetupOperation();
    void OperationChange(TObject* Sender);
    void ChannelChange(TComboBox* List, int32_t& Input, std::string& InputName);
    void OkButtonClick(TObject* Sender);
    void CancelButtonClick(TObject* Sender);

    // The description as the show found it; put back when the dialog ends with anything but Ok.
    std::unique_ptr<TXqMSExChannelInformation> FShown;
};

// The dialog while the host has it (cleared when the dialog goes).
extern TEditChannelDlg* EditChannelDlg;
