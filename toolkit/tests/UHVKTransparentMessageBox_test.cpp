#include "toolkit/UHVKTransparentMessageBox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/ui/application.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/HVKDialogBackGroundPanel.h"
#include "toolkit/HVKTransparentControl.h"

namespace {

THVKTransparentMessageBox& Box(TCustomForm& form) { return dynamic_cast<THVKTransparentMessageBox&>(form); }

}  // namespace

TEST(TransparentMessageBox, ShowsTheButtonsWithTextAndAnswersThePressedOne) {
    TForm owner(nullptr);
    owner.SetBounds(200, 100, 600, 400);
    TModalResponderScope scope([&](TCustomForm& form) {
        THVKTransparentMessageBox& box = Box(form);
        EXPECT_EQ(box.HVKDialogBackGroundPanel1->Caption(), "run.rvx");
        EXPECT_EQ(box.MessageLine1->Caption(), "The file already exists.Overwrite?");
        EXPECT_TRUE(box.FirstButton->Visible());
        EXPECT_FALSE(box.SecondButton->Visible());
        EXPECT_TRUE(box.ThirdButton->Visible());
        EXPECT_EQ(box.FirstButton->Caption(), "Yes");
        EXPECT_TRUE(box.ThirdButton->Default());
        EXPECT_EQ(box.BoundsRect(), Bounds(200 + (600 - 378) / 2, 100 + (400 - 154) / 2, 378, 154));
        Application->ProcessMessages();
        std::filesystem::create_directories(QV_TEST_PICTURES);
        EXPECT_TRUE(TakeScreenshot(&form, std::string(QV_TEST_PICTURES) + "/UHVKTransparentMessageBox.png"));
        box.ThirdButton->Click();
    });
    EXPECT_EQ(TransparentMessageBox(&owner, "run.rvx", "The file already exists.", "Overwrite?", rsMsgButtonYES, "",
                                    rsMsgButtonNO, 3),
              3);
}

TEST(TransparentMessageBox, AnswersForEveryWayTheBoxEnds) {
    const struct {
        const char* what;
        std::function<void(THVKTransparentMessageBox&)> act;
        int answer;
    } cases[] = {
        {"first button", [](THVKTransparentMessageBox& b) { b.FirstButton->Click(); }, 1},
        {"second button", [](THVKTransparentMessageBox& b) { b.SecondButton->Click(); }, 2},
        {"system close", [](THVKTransparentMessageBox& b) { b.Perform(WM_CLOSE, 0, 0); }, 0},
        {"DoOnClose", [](THVKTransparentMessageBox& b) { b.DoOnClose(&b); }, 3},
        {"nobody answers", [](THVKTransparentMessageBox&) {}, 0},
    };
    for (const auto& c : cases) {
        TModalResponderScope scope([&](TCustomForm& form) {
            THVKTransparentMessageBox& box = Box(form);
            // centred on the screen without a control
            EXPECT_EQ(box.Left(), (Screen->Width() - 378) / 2);
            c.act(box);
        });
        EXPECT_EQ(TransparentMessageBox(nullptr, "Question", "Go on?", "", rsMsgButtonOK, rsMsgButtonCANCEL,
                                        rsMsgButtonRETRY, 2),
                  c.answer)
            << c.what;
    }
    // Without a responder (headless) the box is closed unanswered, whichever button is the default.
    for (int defaultButton : {1, 2, 3}) {
        EXPECT_EQ(TransparentMessageBox(nullptr, "Question", "Go on?", "", rsMsgButtonOK, rsMsgButtonCANCEL,
                                        rsMsgButtonRETRY, defaultButton),
                  0)
            << defaultButton;
    }
}
