#pragma once
// The combo box panel: offers the item texts of an enumerated or Boolean property as a drop-down
// list and writes the index the operator picks into every connected property. All its connections
// must offer the same texts, so each receives indexes with the same meaning.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/UQvSourceControlClient.h"
#include "platform/gfx/graphics.h"  // the published font property needs the whole class
#include "plugins/operator/QvOperatorPanel.h"

class TComboBox;
class TStringList;
class TStrings;

// The library's resources.
TResourceModule PickctlResources();

class TQvCtrlSrcCliCombo : public TQvSourceControlClient {
    QV_CLASS(TQvCtrlSrcCliCombo, TQvSourceControlClient)
public:
    explicit TQvCtrlSrcCliCombo(TComponent* AOwner);
    ~TQvCtrlSrcCliCombo() override;

    static std::string GetDescription(TClass Self);
    static bool GetClassIcon(TClass Self, TBitmap*& Bitmap);
    static std::string GetDependencies(TClass Self);

    void CallSetup() override;
    // Enumerations and Booleans only. The first connection gives the item texts; a further one is
    // accepted only with exactly the same texts.
    bool CanClientHandle(TQvControlSourcePropListItem* Item, uint32_t VarType, const std::string& Units) override;
    bool CanClientAdd(TQvControlSourcePropListItem* Item, uint32_t VarType, const std::string& Units) override;
    // A target's new value is selected, unless the operator has the list open.
    void DoOnEventlinkValueUpdated(TObject* Sender, uint32_t Handle) override;
    void DoOnEventlinkPropertyChanged(TObject* Sender) override;
    void DoOnEventlinkSourceDestroied(TObject* Sender) override;
    void InitContol() override;
    void LoadFinished() override;
    void InitializeAfterPaste() override;
    void PanelAddCompleted() override;

    // Published.
    int ActiveComboItem() const { return FActiveComboItem; }
    void SetActiveComboItem(int Value);
    TFont* ComboFont() const;
    // Copies the font.
    void SetComboFont(const TFont* Value);

    TComboBox* ComboBox() const { return FCombo; }
    // The texts offered.
    TStrings* ItemTexts() const;
    // False while the drop-down list is open.
    bool ListClosed() const { return FClosed; }
    // The width of the drop-down list for its longest text: that text and a "0" wide, and when the list
    // scrolls, its frame (or 20 pixels for a frame narrower than 10) for the scroll bar.
    static int DropDownWidth(int TextWidth, bool ListScrolls, int ListFrameWidth);

    // The operator picked an item: every connection that resolves gets its index.
    void ComboChange(TObject* Sender);
    void ComboDropDown(TObject* Sender);
    void ComboCloseUp(TObject* Sender);

protected:
    void Paint() override;

private:
    // The texts a connection offers: "False" and "True" for a Boolean, else the target's items.
    void FillItemTexts(TQvControlSourcePropListItem* Item, uint32_t VarType, TStrings* Texts);
    void EnumerationTexts(TQvControlSourcePropListItem* Item, TStrings* Texts);
    // The combo box shows the item texts with ActiveComboItem selected.
    void ShowItems();
    // Rebuilds the combo box from the first connection.
    void InitControlConnection();
    void SetDropDownWidth();

    TComboBox* FCombo = nullptr;
    std::unique_ptr<TStringList> FItemTexts;
    int FActiveComboItem = 0;
    bool FClosed = true;
};

PUBLISHED(TQvCtrlSrcCliCombo, TQvSourceControlClient,
          PROPERTY("ActiveComboItem", &TQvCtrlSrcCliCombo::ActiveComboItem, &TQvCtrlSrcCliCombo::SetActiveComboItem),
          PROPERTY("ComboFont", &TQvCtrlSrcCliCombo::ComboFont, &TQvCtrlSrcCliCombo::SetComboFont));
