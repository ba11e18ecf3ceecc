#include "toolkit/HVKSmartComboBox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/core/classes.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/input.h"

namespace {

class SmartComboTest : public ::testing::Test {
protected:
    void SetUp() override {
        FForm = std::make_unique<TForm>(nullptr);
        FForm->SetBorderStyle(bsNone);
        FForm->SetBounds(0, 0, 260, 60);
        FCombo = new THVKSmarComboBox(FForm.get());
        FCombo->SetParent(FForm.get());
        FCombo->SetBounds(10, 10, 80, 21);
        for (const char* item : {"Volt", "Channel 12 (Volt)", "Channel 3 (Amp)"}) FCombo->Items()->Add(item);
        FForm->Show();
    }
    void DropDown() { SimulateClick(FCombo, mbLeft, {}, FCombo->Width() - 4, 5); }
    int Width(const std::string& text) const { return ScreenTextExtent(FCombo->Font(), text).cx; }

    std::unique_ptr<TForm> FForm;
    THVKSmarComboBox* FCombo = nullptr;
};

}  // namespace

TEST_F(SmartComboTest, TheListWidensToTheLongestItemBeforeTheUsersEvent) {
    int droppedWidthSeen = -1;
    FCombo->OnDropDown = [&](TObject*) { droppedWidthSeen = FCombo->DroppedWidth(); };
    DropDown();
    const int expected = Width("Channel 12 (Volt)") + Width("0");
    EXPECT_EQ(droppedWidthSeen, expected);
    EXPECT_EQ(FCombo->ListWindow()->Width(), expected);
    std::filesystem::create_directories(QV_TEST_PICTURES);
    EXPECT_TRUE(TakeScreenshot(FCombo->ListWindow(), std::string(QV_TEST_PICTURES) + "/HVKSmartComboBox_list.png"));
    FCombo->SetItemIndex(0);
    EXPECT_TRUE(TakeScreenshot(FForm.get(), std::string(QV_TEST_PICTURES) + "/HVKSmartComboBox.png"));
    FCombo->SetDroppedDown(false);

    // With more items than the list shows, room for its scroll bar.
    FCombo->DropDownCount = 2;
    DropDown();
    TWinControl* list = FCombo->ListWindow();
    EXPECT_EQ(FCombo->DroppedWidth(), expected + (list->Width() - list->ClientWidth()));
}

TEST_F(SmartComboTest, TiesGoToTheFirstAndAutoItemWidthOffLeavesTheList) {
    FCombo->Items()->Clear();
    FCombo->Items()->Add("abc");
    FCombo->Items()->Add("WWW");
    FCombo->SetMaxLenToCombo();
    EXPECT_EQ(FCombo->DroppedWidth(), Width("abc") + Width("0"));
    FCombo->SetAutoItemWidth(false);
    FCombo->Perform(CB_SETDROPPEDWIDTH, 0, 0);
    DropDown();
    EXPECT_EQ(FCombo->DroppedWidth(), 0);
    EXPECT_EQ(FCombo->ListWindow()->Width(), FCombo->Width());
    FCombo->Items()->Clear();
    FCombo->SetMaxLenToCombo();  // nothing to measure
    EXPECT_EQ(FCombo->DroppedWidth(), 0);
}
