/*
 * Runs the open and save dialogs that carry a description pane, with a responder acting as the
 * user. The save test types into the memo and reads the text back through the class-wide default
 * text; the open test supplies text through the pane's provider and checks where the pane stands.
 * The pane belongs to the dialog object, not to the window, so it is put into the window for the
 * run and is without a parent afterwards.
 */
#include "toolkit/UDescriptionDialogs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/core/classes.h"
#include "platform/core/tests/scratchfile.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/input.h"

namespace fs = std::filesystem;

namespace {

class DescriptionDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        FDir = ScratchFile("qv_description");
        fs::create_directories(FDir);
        std::ofstream(FDir / "run.rvx") << "HVKH";
        SetModalResponder([this](TCustomForm& form) { FUser(dynamic_cast<TFileDialogWindow&>(form)); });
    }
    void TearDown() override {
        SetModalResponder(nullptr);
        fs::remove_all(FDir);
    }
    fs::path FDir;
    std::function<void(TFileDialogWindow&)> FUser;
};

}  // namespace

TEST_F(DescriptionDialogTest, TheSaveDialogsMemoStartsWithTheTextAndGivesBackWhatWasTyped) {
    for (bool confirm : {true, false}) {
        TSaveDescriptionDialog dialog(nullptr);
        dialog.InitialDir = FDir.string();
        // The default text is shared by all dialogs of the class, and the first round replaces it
        // with the typed text, so it is set anew in each round, before Execute fills the memo.
        TSaveDescriptionDialog::SetDefaultDescriptionText("Rig 2");
        FUser = [&](TFileDialogWindow& w) {
            TMemo* memo = dialog.Pane.DescriptionMemo;
            EXPECT_TRUE(memo->Enabled());
            EXPECT_EQ(memo->Lines()->Strings(0), "Rig 2");
            EXPECT_EQ(dialog.Pane.DescriptionPanel->Parent(), &w);
            memo->SetFocus();
            // With everything selected, typing replaces "Rig 2" instead of adding to it.
            memo->SelectAll();
            // The typed return comes back from the memo as \r\n.
            SimulateTyping(memo, "Pump test\rsecond line");
            if (confirm) {
                w.FileNameEdit->SetText("new.rvx");
                w.OkButton->Click();
            } else {
                w.CancelButton->Click();
            }
        };
        EXPECT_EQ(dialog.Execute(), confirm);
        EXPECT_EQ(TSaveDescriptionDialog::DefaultDescriptionText(), "Pump test\r\nsecond line");
        EXPECT_EQ(dialog.Pane.DescriptionPanel->Parent(), nullptr);
    }
}

TEST_F(DescriptionDialogTest, TheOpenDialogShowsTheProvidedDescriptionReadOnly) {
    TOpenDescriptionDialog dialog(nullptr);
    dialog.InitialDir = FDir.string();
    std::vector<std::string> asked;
    // Asked with the full path once an entry is selected; the text it fills in goes to the memo.
    dialog.Pane.SelectionProvider = [&](const std::string& file, std::string& description) {
        asked.push_back(file);
        description = "About " + fs::path(file).filename().string();
    };
    FUser = [&](TFileDialogWindow& w) {
        TMemo* memo = dialog.Pane.DescriptionMemo;
        EXPECT_FALSE(memo->Enabled());
        // The pane stands in the template's room right of the standard controls.
        const TRect standard = w.StandardArea();
        // Both vertical edges are shifted left by 3, so the pane is exactly as wide as the room to
        // the right of the standard controls.
        EXPECT_EQ(dialog.Pane.DescriptionPanel->BoundsRect(),
                  (TRect{standard.Right - 3, 31, w.ClientWidth() - 3, 346}));
        EXPECT_EQ(w.ClientWidth() - standard.Right, PictureTemplateWidth);
        const int item = w.IndexOfEntry("run.rvx");
        SimulateClick(w.FileList, mbLeft, {}, 10, 4 + item * w.FileList->ItemHeight());
        EXPECT_EQ(memo->Lines()->Strings(0), "About run.rvx");
        w.CancelButton->Click();
    };
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(asked, (std::vector<std::string>{(FDir / "run.rvx").string()}));
    // The open dialog too leaves the last description shown in its default text, even though it
    // was cancelled.
    EXPECT_EQ(TOpenDescriptionDialog::DefaultDescriptionText(), "About run.rvx");

    // The old style has no room for a template: the standard controls take the full client width.
    dialog.Options = {ofOldStyleDialog};
    FUser = [&](TFileDialogWindow& w) {
        EXPECT_EQ(w.StandardArea().Right, w.ClientWidth());
        w.CancelButton->Click();
    };
    dialog.Execute();
}
