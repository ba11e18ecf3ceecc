/*
 * Runs the message dialogs with nobody at the screen and checks the modal result each returns.
 * With no responder a dialog ends by its default button; with a TModalResponderScope in place, the
 * callback gets the form and answers it through simulated input.
 */
#include "platform/ui/dialogs.h"

#include <gtest/gtest.h>

#include "platform/ui/input.h"
#include "platform/ui/stdctrls.h"

TEST(Dialogs, WithoutResponderEachEndsWithItsDefaultButton) {
    struct Case {
        TMsgDlgButtons Buttons;
        int Expected;
    };
    // The default need not be the first button named: abort, retry, ignore gives mrRetry, and
    // without OK or Yes, No comes before Cancel.
    const Case cases[] = {
        {TMsgDlgButtons{mbOK}, mrOk},           {mbOKCancel, mrOk},
        {mbYesNo, mrYes},                       {mbYesNoCancel, mrYes},
        {mbAbortRetryIgnore, mrRetry},          {TMsgDlgButtons{mbNo, mbCancel}, mrNo},
        {TMsgDlgButtons{mbRetry, mbCancel}, mrRetry},
    };
    for (const Case& c : cases) {
        for (TMsgDlgType type : {mtWarning, mtError, mtInformation, mtConfirmation, mtCustom}) {
            EXPECT_EQ(MessageDlg("Question?", type, c.Buttons, 0), c.Expected);
        }
    }
    ShowMessage("Done");
    EXPECT_EQ(MessageDlgPos("Here", mtInformation, mbOKCancel, 0, 10, 20), mrOk);
}

TEST(Dialogs, TheResponderSeesTheMessageAndItsAnswerIsReturned) {
    std::string seenCaption, seenText;
    TPoint seenAt;
    TModalResponderScope scope([&](TCustomForm& f) {
        auto& dlg = dynamic_cast<TMessageForm&>(f);
        seenCaption = f.Caption();
        seenText = dlg.Message()->Caption();
        seenAt = TPoint{f.Left(), f.Top()};
        TButton* no = static_cast<TButton*>(f.FindComponent("No"));
        // A failed assertion leaves only the lambda, so the click is skipped and the checks below
        // still run.
        ASSERT_NE(no, nullptr);
        SimulateClick(no, mbLeft, TShiftState{}, 2, 2);
    });
    EXPECT_EQ(MessageDlgPos("Save changes?", mtConfirmation, mbYesNoCancel, 0, 30, 40), mrNo);
    EXPECT_EQ(seenCaption, "Confirm");
    EXPECT_EQ(seenText, "Save changes?");
    EXPECT_EQ(seenAt, (TPoint{30, 40}));
}

TEST(Dialogs, EscapeAnswersWithTheCancelButton) {
    TModalResponderScope scope([](TCustomForm& f) { SimulateKeyDown(f.ActiveControl(), VK_ESCAPE, TShiftState{}); });
    EXPECT_EQ(MessageDlg("Go on?", mtWarning, mbYesNoCancel, 0), mrCancel);
    // With no Cancel button in the set, Escape answers No.
    EXPECT_EQ(MessageDlg("Go on?", mtWarning, mbYesNo, 0), mrNo);
}
