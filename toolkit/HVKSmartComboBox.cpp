/*
 * Widens a combo box's drop-down list just before it opens. The item with the most characters is
 * picked first, and then its text alone is measured in the control's font, so one item is measured
 * however long the list is.
 */
#include "toolkit/HVKSmartComboBox.h"

#include "platform/core/classes.h"
#include "platform/core/sysutils.h"

void THVKSmarComboBox::DropDown() {
    if (FAutoItemWidth) SetMaxLenToCombo();
    TComboBox::DropDown();
}

int LongestItemIndex(const TStrings* Items) {
    int longest = -1;
    size_t most = 0;
    for (int i = 0; i < Items->Count(); ++i) {
        const size_t characters = Utf8CharCount(Items->Strings(i));
        if (longest < 0 || characters > most) {
            longest = i;
            most = characters;
        }
    }
    return longest;
}

void THVKSmarComboBox::SetMaxLenToCombo() {
    const int longest = LongestItemIndex(Items());
    if (longest < 0) return;
    int width = ScreenTextExtent(Font(), Items()->Strings(longest)).cx + ScreenTextExtent(Font(), "0").cx;
    if (Items()->Count() > DropDownCount) {
        TWinControl* list = ListWindow();
        // The difference between outer and client width stands for the scroll bar. Below 10 pixels
        // it is replaced by 20: a difference of 17 adds 17, one of 2 adds 20.
        const int scrollBar = list->Width() - list->ClientWidth();
        width += scrollBar < 10 ? 20 : scrollBar;
    }
    if (width > 0) Perform(CB_SETDROPPEDWIDTH, static_cast<WPARAM>(width), 0);
}

PUBLISHED(THVKSmarComboBox, TComboBox,
    PROPERTY("AutoItemWidth", &THVKSmarComboBox::AutoItemWidth, &THVKSmarComboBox::SetAutoItemWidth, Default(true)));

namespace {
const bool HVKSmartComboBoxRegistered = [] {
    RegisterClass(THVKSmarComboBox::StaticClass());
    return true;
}();
}  // namespace
