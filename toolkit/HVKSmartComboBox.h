#pragma once
// A combo box whose drop-down list widens to its longest item.
#include "platform/ui/stdctrls.h"

class TStrings;

// The item with the most characters (the first of equal ones), or -1 for no items.
int LongestItemIndex(const TStrings* Items);

class THVKSmarComboBox : public TComboBox {
    QV_CLASS(THVKSmarComboBox, TComboBox)
public:
    explicit THVKSmarComboBox(TComponent* AOwner) : TComboBox(AOwner) {}
    bool AutoItemWidth() const { return FAutoItemWidth; }
    void SetAutoItemWidth(bool Value) { FAutoItemWidth = Value; }
    // Gives the list the width of the longest item plus one digit, and room for its scroll bar.
    void SetMaxLenToCombo();

protected:
    // Widens the list (with AutoItemWidth), then fires OnDropDown.
    void DropDown() override;

private:
    bool FAutoItemWidth = true;
};
