#pragma once
// The dialog that fills the description of a new math channel of a virtual-channel table, the two
// input groups the math-channel dialogs share (two-point scaling, polynomial linearization), and the
// channel-list helpers of those dialogs.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/variant.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "toolkit/HVKTransparentControl.h"

class TCanvas;
class TComboBox;
class TLabel;
class TWizardTopicDotLabel;
class THVKDialogBackGroundPanel;
class THVKSmartEdit;
class TXqMeasureSourceEx;
class TXqMSExChannelInformation;
class TXqVirtualChannelTable;

// The window functions of an FFT channel, in the order of their ordinals.
extern const char* const FFTWindowNames[4];

// The value of a property of Source read by name; Null when there is no source or no such property.
Variant SourcePropertyValue(TXqMeasureSourceEx* Source, const std::string& Name);
// The text of the current item of an enumeration property of Source read by name; false when the
// property, its item list or that item is missing.
bool SourceEnumItemText(TXqMeasureSourceEx* Source, const std::string& Name, std::string& Text);
// Empties List and adds the channels of Source in order (only the single-value ones, else only the
// digital-input ones when a filter is on), each carrying its position in the source's list.
void FillChannelList(TComboBox* List, TXqMeasureSourceEx* Source, bool SingleValueOnly, bool DigitalInputOnly);
// Adds an entry "Digital Input bit N" carrying N for each digital input the source reports in
// "NrOfDigitalInputAD" (at most 32: bit numbers go modulo 32), then selects the entry at Selected.
void FillDigitalInputBits(TComboBox* List, TXqMeasureSourceEx* Source, int Selected);
// Empties List, adds the table's operation names (none without a table) and selects the first.
void FillOperationList(TComboBox* List, const TXqVirtualChannelTable* Table);
// The drop-down of List becomes as wide as its longest entry on Canvas plus 25.
void WidenDropDown(TComboBox* List, TCanvas* Canvas);
// The position the selected entry carries; false when none is selected.
bool SelectedPosition(const TComboBox* List, int32_t& Position);
// Selects the entry carrying Position, or none.
void SelectPosition(TComboBox* List, int32_t Position);
// The number in a float edit; false when its text is none.
bool EditFloat(const THVKSmartEdit* Edit, double& Value);
// The number in a float edit, 0 when its text is none.
double EditFloatOrZero(const THVKSmartEdit* Edit);

// The inputs of a two-point scaling: the channel and two points, original and scaled.
class TTwopointScalingMask : public THVKTransparentGroupBox {
    QV_CLASS(TTwopointScalingMask, THVKTransparentGroupBox)
public:
    explicit TTwopointScalingMask(TComponent* AOwner);
    // The group owns the controls of its form file, so that it takes them along when it goes.
    TComponent* GetChildOwner() override { return this; }

    TLabel* ChannelLabel = nullptr;
    TComboBox* ChannelComboBox = nullptr;
    TLabel* OrigXLabel = nullptr;
    THVKSmartEdit* ScaleX1Edit = nullptr;
    TLabel* OrigYLabel = nullptr;
    THVKSmartEdit* ScaleX2Edit = nullptr;
    TLabel* ScaledXLabel = nullptr;
    THVKSmartEdit* ScaleY1Edit = nullptr;
    TLabel* ScaledYLabel = nullptr;
    THVKSmartEdit* ScaleY2Edit = nullptr;

    // ScaleX1, ScaleX2, ScaleY1 and ScaleY2 of Info into the edits, and back (0 for a text that is
    // no number).
    void ShowPoints(const TXqMSExChannelInformation& Info);
    void StorePoints(TXqMSExChannelInformation& Info) const;
};

// The inputs of a polynomial linearization: the channel and the coefficients p0 to p6.
class TPolylinMask : public THVKTransparentGroupBox {
    QV_CLASS(TPolylinMask, THVKTransparentGroupBox)
public:
    explicit TPolylinMask(TComponent* AOwner);
    // The group owns the controls of its form file, so that it takes them along when it goes.
    TComponent* GetChildOwner() override { return this; }

    TLabel* ChannelLabel = nullptr;
    TComboBox* ChannelComboBox = nullptr;
    std::array<TLabel*, 7> CoefficientLabels{};
    std::array<THVKSmartEdit*, 7> CoefficientEdits{};

    void ShowCoefficients(const std::array<double, 7>& Coefficients);
    // The edits as coefficients, 0 for a text that is no number.
    void StoreCoefficients(std::array<double, 7>& Coefficients) const;
};

// The inputs of a math channel beside its operation: the lists "Channel 1", "Channel 2" and "Window",
// or in their place the group of the chosen operation. The lists offer the channels of the source,
// filtered to single values or digital inputs as the operation asks.
class TMathChannelArea : public TPanel {
    QV_CLASS(TMathChannelArea, TPanel)
public:
    explicit TMathChannelArea(TComponent* AOwner);

    TXqMeasureSourceEx* MeasureSource = nullptr;
    bool SingleValueOnly = false;
    bool DigitalInputOnly = false;
    // Called with the channel list of each group the area creates.
    std::function<void(TComboBox*)> OnGroupCreated;

    TTwopointScalingMask* TwoPointMask() const { return FTwoPointMask; }
    TPolylinMask* PolylinMask() const { return FPolylinMask; }

    // Fills List (filtered), selects its first entry and widens its drop-down.
    void SetUpComboBox(TComboBox* List);
    void ShowWindowList(bool Value);
    void ShowChannelLabels(bool Value);
    // Frees the groups of the operations other than Operation.
    void FreeGroupsBut(int Operation);
    // The group, created when absent, in the area with its channel list filled.
    TTwopointScalingMask* PlaceTwoPointMask();
    TPolylinMask* PlacePolylinMask();
    // What choosing Operation does to the lists and groups; Info (may be nil) gives the two points and
    // the selected bit, BitsEnabled whether the bit list of a digital split takes a choice.
    void ChangeOperation(int Operation, const TXqMSExChannelInformation* Info, bool BitsEnabled);

    TLabel* Channel1Label = nullptr;
    TComboBox* Channel1ComboBox = nullptr;
    TLabel* Channel2Label = nullptr;
    TComboBox* Channel2ComboBox = nullptr;
    TLabel* WindowLabel = nullptr;
    TComboBox* WindowComboBox = nullptr;

private:
    template <class TGroup>
    TGroup* PlaceGroup(TGroup*& Group);

    TTwopointScalingMask* FTwoPointMask = nullptr;
    TPolylinMask* FPolylinMask = nullptr;
};

class TCreateVirtChannelDlg : public TForm {
    QV_CLASS(TCreateVirtChannelDlg, TForm)
public:
    explicit TCreateVirtChannelDlg(TComponent* AOwner);
    ~TCreateVirtChannelDlg() override;

    // Set by the caller before the show; none of them is owned.
    TXqMSExChannelInformation* ChannelInformation = nullptr;
    TXqMeasureSourceEx* MeasureSource = nullptr;
    TXqVirtualChannelTable* VirtualChannelTable = nullptr;

    void SetUpComboBox(TComboBox* List);
    void SetupOperationCombo();
    void FillComboWithDigitalInputChannels(TComboBox* List);
    void SetMaxLenToCombo(TComboBox* List);

    // The groups while their operation is chosen, else nullptr.
    TTwopointScalingMask* TwoPointMask() const { return InnerPanel->TwoPointMask(); }
    TPolylinMask* PolylinMask() const { return InnerPanel->PolylinMask(); }

    THVKDialogBackGroundPanel* HVKDialogBackGroundPanel1 = nullptr;
    TWizardTopicDotLabel* HeadingLabel = nullptr;
    TLabel* NameLabel = nullptr;
    THVKSmartEdit* NameEdit = nullptr;
    TLabel* UnitLabel = nullptr;
    THVKSmartEdit* UnitEdit = nullptr;
    TLabel* MinLabel = nullptr;
    THVKSmartEdit* MinEdit = nullptr;
    TLabel* MaxLabel = nullptr;
    THVKSmartEdit* MaxEdit = nullptr;
    TLabel* OperationLabel = nullptr;
    TComboBox* OperationComboBox = nullptr;
    TMathChannelArea* InnerPanel = nullptr;
    // The area's lists.
    TComboBox* Channel1ComboBox = nullptr;
    TComboBox* Channel2ComboBox = nullptr;
    TComboBox* WindowComboBox = nullptr;
    THVKTransparentButton* OkButton = nullptr;
    THVKTransparentButton* CancelButton = nullptr;

private:
    void FormShow(TObject* Sender);
    void OperationChange(TObject* Sender);
    void OkButtonClick(TObject* Sender);
    // Encoding, range and resolution of the source as the split's parameters; stops at the first
    // that cannot be read.
    void StoreDigitalSplit(TXqMSExChannelInformation& Info);
};

// The dialog while the host has it (cleared when the dialog goes).
extern TCreateVirtChannelDlg* CreateVirtChannelDlg;
