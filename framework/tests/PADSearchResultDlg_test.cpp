/*
 * Takes the search result dialog through one life: built, shown while disabled, enabled, closed by
 * a mouse click and deleted. It is opened with Show, not modally, so the test keeps control
 * between the steps.
 */
#include "framework/PADSearchResultDlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/core/classes.h"
#include "platform/ui/application.h"
#include "platform/ui/input.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/HVKDialogBackGroundPanel.h"
#include "toolkit/HVKTransparentControl.h"

TEST(FormPadSearchResult, TheButtonClosesOnlyWhileEnabled) {
    FormPadSearchResult = New<TFormPadSearchResult>(nullptr);
    TFormPadSearchResult& f = *FormPadSearchResult;
    EXPECT_EQ(f.HVKDialogBackGroundPanel1->Caption(), "PAD module search result");
    EXPECT_EQ(f.ResultMemo->Lines()->Count(), 3);
    EXPECT_EQ(f.ResultMemo->Lines()->Strings(0), "Scanning for PAD modules.");
    EXPECT_EQ(f.ResultMemo->Lines()->Strings(2), "Please wait, this will take approximately 20 seconds.");
    EXPECT_TRUE(f.ResultMemo->ReadOnly());
    f.Disable();
    f.Show();
    f.ResultMemo->Lines()->Add("Module found at address 03: PAD-V8");
    Application->ProcessMessages();
    std::filesystem::create_directories(QV_TEST_PICTURES);
    EXPECT_TRUE(TakeScreenshot(&f, std::string(QV_TEST_PICTURES) + "/PADSearchResultDlg.png"));
    EXPECT_FALSE(f.OkButton->Enabled());
    // A click on the disabled button must do nothing, so the form is still visible after it.
    f.OkButton->Click();
    EXPECT_TRUE(f.Visible());
    f.Enable();
    EXPECT_TRUE(f.OkButton->Enabled());
    SimulateClick(f.OkButton, mbLeft, {}, 10, 10);
    EXPECT_FALSE(f.Visible());
    // Deletes through the global to check that the form's destruction also resets that pointer.
    // The reference f is dangling from here on.
    delete FormPadSearchResult;
    EXPECT_EQ(FormPadSearchResult, nullptr);
}
