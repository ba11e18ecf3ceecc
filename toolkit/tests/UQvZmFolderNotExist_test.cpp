#include "toolkit/UQvZmFolderNotExist.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/ui/application.h"
#include "platform/ui/input.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/HVKTransparentControl.h"

TEST(NotAValidPathForm, OffersTheTwoWaysAndTellsWhichWasChosen) {
    NotAValidPathForm = New<TNotAValidPathForm>(nullptr);
    NotAValidPathForm->PanelName = "Scope 1";
    NotAValidPathForm->PanelType = "Oscilloscope";
    TModalResponderScope scope([](TCustomForm& form) {
        auto& f = dynamic_cast<TNotAValidPathForm&>(form);
        EXPECT_TRUE(f.UseDefaultProjectPathRadioButton->Checked());
        EXPECT_TRUE(f.UseDefaultProjectPathRadioButton->Focused());
        EXPECT_EQ(f.PanelNameEdit->Text(), "Scope 1");
        EXPECT_EQ(f.PanelTypeEdit->Text(), "Oscilloscope");
        EXPECT_TRUE(f.PanelNameEdit->ReadOnly());
        Application->ProcessMessages();
        std::filesystem::create_directories(QV_TEST_PICTURES);
        EXPECT_TRUE(TakeScreenshot(&form, std::string(QV_TEST_PICTURES) + "/UQvZmFolderNotExist.png"));
        SimulateClick(f.SetPathInPropertyPageRadioButton, mbLeft, {}, 5, 8);
        f.OkButton->Click();
    });
    EXPECT_EQ(NotAValidPathForm->ShowModal(), mrOk);
    EXPECT_TRUE(NotAValidPathForm->SetPathInPropertyPageRadioButton->Checked());
    EXPECT_FALSE(NotAValidPathForm->UseDefaultProjectPathRadioButton->Checked());
    // Shown again, the first choice is preset once more.
    TModalResponderScope again([](TCustomForm& form) {
        EXPECT_TRUE(dynamic_cast<TNotAValidPathForm&>(form).UseDefaultProjectPathRadioButton->Checked());
    });
    NotAValidPathForm->ShowModal();
    delete NotAValidPathForm;
    EXPECT_EQ(NotAValidPathForm, nullptr);
}
