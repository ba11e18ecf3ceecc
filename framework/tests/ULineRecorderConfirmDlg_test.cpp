/*
 * Runs the confirmation dialog modally twice and checks that a click on Yes makes ShowModal return
 * 1 and a click on No makes it return 2. ShowModal blocks, so a responder scope created beforehand
 * does the checks and the click on the open form. Both runs share one dialog object.
 */
#include "framework/ULineRecorderConfirmDlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/gfx/graphics.h"
#include "platform/ui/application.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/HVKDialogBackGroundPanel.h"
#include "toolkit/HVKTransparentControl.h"

TEST(LineRecorderConfirmDlg, AsksTheTwoLinesAndAnswersYesOrNo) {
    std::unique_ptr<TLineRecorderConfirmDlg> dlg(New<TLineRecorderConfirmDlg>(nullptr));
    EXPECT_EQ(dlg->FormStyle(), fsStayOnTop);
    EXPECT_EQ(dlg->Position(), poScreenCenter);
    // Red on the dialog's own font must not spread to the background panel, which is expected to
    // show clWindowText once open.
    dlg->Font()->SetColor(clRed);
    dlg->Label1->SetCaption("File 'run.rvx ' already exists!");
    dlg->Label2->SetCaption("Overwrite it?");
    {
        TModalResponderScope scope([](TCustomForm& f) {
            auto& d = dynamic_cast<TLineRecorderConfirmDlg&>(f);
            EXPECT_EQ(d.Caption(), "   Confirm");
            EXPECT_EQ(d.HVKDialogBackGroundPanel1->Caption(), "   Confirm");
            EXPECT_EQ(d.HVKDialogBackGroundPanel1->Font()->Color(), clWindowText);
            EXPECT_EQ(d.Label1->Alignment(), taCenter);
            Application->ProcessMessages();
            std::filesystem::create_directories(QV_TEST_PICTURES);
            EXPECT_TRUE(TakeScreenshot(&f, std::string(QV_TEST_PICTURES) + "/ULineRecorderConfirmDlg.png"));
            d.YesButton->Click();
        });
        EXPECT_EQ(dlg->ShowModal(), 1);
    }
    TModalResponderScope scope([](TCustomForm& f) { dynamic_cast<TLineRecorderConfirmDlg&>(f).NoButton->Click(); });
    EXPECT_EQ(dlg->ShowModal(), 2);
}
