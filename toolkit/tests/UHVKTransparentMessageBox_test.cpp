/*
 * Checks the buttons, the answer and the position of the transparent message box.
 * TransparentMessageBox is modal, so each test first installs a responder, which inspects the box
 * and ends it or leaves it alone; the value returned is the number of the pressed button, or 0
 * when nobody answered. A responder lasts as long as its scope object, and the cases without one
 * rely on that.
 */
#include "toolkit/UHVKTransparentMessageBox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/ui/application.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/HVKDialogBackGroundPanel.h"
#include "toolkit/HVKTransparentControl.h"

namespace {

// Throws std::bad_cast when the modal form is not the message box.
THVKTransparentMessageBox& Box(TCustomForm& form) { return dynamic_cast<THVKTransparentMessageBox&>(form); }

}  // namespace

TEST(TransparentMessageBox, ShowsTheButtonsWithTextAndAnswersThePressedOne) {
    TForm owner(nullptr);
    owner.SetBounds(200, 100, 600, 400);
    owner.Show();
    TModalResponderScope scope([&](TCustomForm& form) {
        THVKTransparentMessageBox& box = Box(form);
        EXPECT_EQ(box.HVKDialogBackGroundPanel1->Caption(), "run.rvx");
        // The two message parts are joined as they are, so a caller has to bring its own space or
        // line break.
        EXPECT_EQ(box.MessageLine1->Caption(), "The file already exists.Overwrite?");
        EXPECT_TRUE(box.FirstButton->Visible());
        // An empty caption hides its button, while the others keep their numbers: the third still
        // answers 3.
        EXPECT_FALSE(box.SecondButton->Visible());
        EXPECT_TRUE(box.ThirdButton->Visible());
        EXPECT_EQ(box.FirstButton->Caption(), "Yes");
        EXPECT_TRUE(box.ThirdButton->Default());
        // Centred over the owner: left is 200 + 111 = 311 and top is 100 + 123 = 223.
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

// The default button is 2 throughout, so no answer of 0 or 3 can come from it. WM_CLOSE gives 0,
// whereas DoOnClose gives 3 like the third button.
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
        // Lives for one round only, so that no responder is left when the loop further down runs.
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

// Over a control only while it shows, and on the screen wherever the control is: a panel whose window
// has not shown yet stands nowhere, and one at the screen's corner would put half the box off it.
TEST(TransparentMessageBox, StandsOnTheScreenOverAControlThatShows) {
    TForm form(nullptr);
    // Without a border the panel's corner is the screen's corner, which the last case needs.
    form.SetBorderStyle(bsNone);
    form.SetBounds(0, 0, 300, 200);
    auto* panel = new TLabel(&form);
    panel->SetParent(&form);
    panel->SetBounds(0, 0, 100, 130);
    const TRect screen = Screen->DesktopRect();
    TPanel loose(nullptr);  // a panel on no form: where a panel is while its project loads
    loose.SetBounds(0, 0, 100, 130);
    const TRect middle = Bounds((screen.Width() - 378) / 2, (screen.Height() - 154) / 2, 378, 154);
    // Centring over the 100 by 130 panel would put the box at left (100 - 378) / 2 = -139 and top
    // (130 - 154) / 2 = -12; it is moved to 0, 0 to stay on the screen. The controls that do not
    // show give the middle of the screen instead.
    const struct {
        const char* What;
        TControl* Control;
        bool Shown;
        TRect Expected;
    } cases[] = {
        {"its window not shown", panel, false, middle},
        {"on no form", &loose, false, middle},
        {"at the screen's corner", panel, true, Bounds(0, 0, 378, 154)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        form.SetVisible(c.Shown);
        TRect at;
        // Only notes where the box stands; without a click it ends unanswered, and the answer is
        // of no interest here.
        TModalResponderScope scope([&](TCustomForm& box) { at = box.BoundsRect(); });
        TransparentMessageBox(c.Control, "Caption", "Text", "", rsMsgButtonOK, "", "", 1);
        EXPECT_EQ(at, c.Expected);
    }
}
