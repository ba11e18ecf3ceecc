/*
 * Drives the framed file, description, picture and colour dialogs from start to end against a
 * scratch folder and checks what the caller gets back. Each fixture test puts its user script into
 * FUser before it starts the modal call; the call hands its form to the responder, which runs the
 * script on it. Expectations inside a script are therefore checked while the dialog is up, and
 * those after the call once it has ended. Scripts reach the frame around the window through the
 * global QvFileDialogs, so they may use it only while a dialog runs. The last test needs no modal
 * call and asks the resize handler directly.
 */
#include "toolkit/OpenDlgForm.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/core/classes.h"
#include "platform/core/tests/scratchfile.h"
#include "platform/core/tests/unprivileged.h"
#include "platform/ui/application.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/input.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/HVKDialogBackGroundPanel.h"
#include "toolkit/HVKTransparentControl.h"
#include "toolkit/UDescriptionDialogs.h"
#include "toolkit/UHVKTransparentMessageBox.h"

namespace fs = std::filesystem;

namespace {

// A folder with a data file and its side-car, a project, a broken project and a text file. The
// responder plays the user of the framed window and answers the framed question with the button
// number given.
class FramedDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is emptied first, since anything left there under the same name would show up
        // in the list the tests pick from.
        FDir = ScratchFile("qv_framed");
        fs::remove_all(FDir);
        fs::create_directories(FDir);
        std::ofstream(FDir / "run.rvx") << "HVKH";
        std::ofstream(FDir / "run.rvx.Description") << "[Description]\nText=Pump test, second rig\n";
        // The inner page has a ProjectDescription of its own, so a reader that takes any match
        // instead of the outermost object's would give "inner" where "Test rig 2" is expected.
        std::ofstream(FDir / "rig.qvx") << "object Worksheet: TQvPageControl\n  ProjectDescription = 'Test rig 2'\n"
                                            "  object Page1: TTabSheet\n    ProjectDescription = 'inner'\n  end\nend\n";
        // A # in form text must be followed by a character code, so 'a'#x cannot be parsed and no
        // description can come from this project.
        std::ofstream(FDir / "broken.qvx") << "object Worksheet: TQvPageControl\n  ProjectDescription = 'a'#x\nend\n";
        std::ofstream(FDir / "notes.txt") << "x";
        // The overwrite question is itself modal and opens while a file dialog is still running,
        // so this lambda is entered again from inside FUser. The type of the form tells the two
        // cases apart.
        SetModalResponder([this](TCustomForm& form) {
            if (auto* box = dynamic_cast<THVKTransparentMessageBox*>(&form)) {
                FQuestions.push_back(box->HVKDialogBackGroundPanel1->Caption() + ": " + box->MessageLine1->Caption());
                if (FShotQuestion) {
                    // Pending messages are handled first, so that outstanding paints are done
                    // before the picture is taken.
                    Application->ProcessMessages();
                    TakeScreenshot(QvFileDialogs, std::string(QV_TEST_PICTURES) + "/OpenDlgForm_question.png");
                    TakeScreenshot(&form, std::string(QV_TEST_PICTURES) + "/OpenDlgForm_question_box.png");
                }
                (FAnswer == 1 ? box->FirstButton : box->ThirdButton)->Click();
                // The box must not reach FUser: the scripts cast their form to a file window, and
                // that cast would throw.
                return;
            }
            FUser(form);
        });
        fs::create_directories(QV_TEST_PICTURES);
    }
    void TearDown() override {
        // The responder holds this, so it has to go before the fixture does.
        SetModalResponder(nullptr);
        fs::remove_all(FDir);
    }
    // The reference cast throws std::bad_cast for another kind of form, so a script never works on
    // the wrong window.
    static TFileDialogWindow& Window(TCustomForm& form) { return dynamic_cast<TFileDialogWindow&>(form); }
    // Clicks four pixels below the top edge of the entry's row: with rows 16 high, item 2 is
    // clicked at y = 36. This counts on a list that is not scrolled. A missing entry ends only
    // Pick itself; the calling script goes on after the recorded failure.
    static void Pick(TFileDialogWindow& w, const std::string& entry) {
        const int item = w.IndexOfEntry(entry);
        ASSERT_GE(item, 0) << entry;
        SimulateClick(w.FileList, mbLeft, {}, 10, 4 + item * w.FileList->ItemHeight());
    }
    // First line of the open dialog's description, or an empty string when the memo has no lines.
    // Valid only while the dialog is up.
    static std::string Memo() {
        TMemo* memo = QvFileDialogs->OpenDescriptionDialog1->Pane.DescriptionMemo;
        return memo->Lines()->Count() ? memo->Lines()->Strings(0) : "";
    }
    // Passes file and description by reference, so a test sees both what it proposed and what the
    // dialog left in them. The first filter lists only *.rvx; scripts that pick other files switch
    // to the second one, index 1, beforehand.
    bool Run(TCTFileDialogTypes kind, TOpenOptions options, std::string& file, std::string& description) {
        return TQvFileDialogs::Execute(nullptr, kind, "Data file", "rvx", "Data (*.rvx)|*.rvx|All files|*.*",
                                       FDir.string(), options, file, description, nullptr);
    }

    fs::path FDir;
    // Must be set before a dialog is run, as calling an empty std::function throws.
    std::function<void(TCustomForm&)> FUser;
    std::vector<std::string> FQuestions;
    // 1 presses the first button of the question; any other value, such as this 3, presses the
    // third.
    int FAnswer = 3;
    bool FShotQuestion = false;
};

}  // namespace

// One script presses OK twice: the first question is answered with the third button and leaves the
// dialog open, the second with the first button and ends it. That is why the same question is
// expected twice.
TEST_F(FramedDialogTest, SavingOverAnExistingFileAsksTheFramedQuestion) {
    FShotQuestion = true;
    FUser = [&](TCustomForm& form) {
        TFileDialogWindow& w = Window(form);
        w.FileNameEdit->SetText("run.rvx");
        w.OkButton->Click();
        EXPECT_EQ(w.ModalResult(), mrNone);  // "No" keeps the dialog open
        // Only the first question is photographed; the second would overwrite the pictures.
        FShotQuestion = false;
        FAnswer = 1;
        w.OkButton->Click();
    };
    std::string file, description;
    ASSERT_TRUE(Run(FDTSave, {ofOverwritePrompt}, file, description));
    EXPECT_EQ(file, (FDir / "run.rvx").string());
    // The responder joins caption and message with ": ", and the caption is the full path of the
    // file.
    const std::string question = file + ": The file already exists.\r\nDo you really want to overwrite this file?";
    EXPECT_EQ(FQuestions, (std::vector<std::string>{question, question}));
    EXPECT_EQ(QvFileDialogs, nullptr);

    // Without the option the file is taken without a question.
    FQuestions.clear();
    FUser = [&](TCustomForm& form) {
        Window(form).FileNameEdit->SetText("run.rvx");
        Window(form).OkButton->Click();
    };
    ASSERT_TRUE(Run(FDTSave, {}, file, description));
    EXPECT_TRUE(FQuestions.empty());
}

// run.rvx is picked first and last. The empty strings in between show that an entry without a
// description clears the text of the one before, and the last pick that the pane recovers after
// the broken project.
TEST_F(FramedDialogTest, TheOpenDialogShowsTheDescriptionOfWhatIsSelected) {
    std::vector<std::string> memo;
    FUser = [&](TCustomForm& form) {
        TFileDialogWindow& w = Window(form);
        w.FileTypeCombo->SelectByUser(1);
        for (const char* entry : {"run.rvx", "rig.qvx", "notes.txt", "broken.qvx", "run.rvx"}) {
            Pick(w, entry);
            memo.push_back(Memo());
        }
        EXPECT_FALSE(QvFileDialogs->OpenDescriptionDialog1->Pane.DescriptionMemo->Enabled());
        Application->ProcessMessages();
        EXPECT_TRUE(TakeScreenshot(QvFileDialogs, std::string(QV_TEST_PICTURES) + "/OpenDlgForm_description.png"));
        w.OkButton->Click();  // after the broken project the dialog still works
    };
    // Opening only displays descriptions, so the caller's own string has to come back as it went
    // in.
    std::string file, description = "unchanged";
    ASSERT_TRUE(Run(FDTOpenDescription, {}, file, description));
    EXPECT_EQ(memo, (std::vector<std::string>{"Pump test, second rig", "Test rig 2", "", "", "Pump test, second rig"}));
    EXPECT_EQ(file, (FDir / "run.rvx").string());
    EXPECT_EQ(description, "unchanged");
}

TEST_F(FramedDialogTest, AnUnreadableProjectShowsNoDescription) {
    std::ofstream(FDir / "locked.qvx") << "object W: TQvPageControl\n  ProjectDescription = 'secret'\nend\n";
    // Write permission alone makes the file unreadable even to its owner. Root ignores file modes,
    // which is why the check below runs as an unprivileged user; the folder is opened to others so
    // that this user can still list and enter it.
    fs::permissions(FDir / "locked.qvx", fs::perms::owner_write);
    fs::permissions(FDir, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    EXPECT_TRUE(AsUnprivilegedUser([&] {
        std::vector<std::string> memo;
        FUser = [&](TCustomForm& form) {
            TFileDialogWindow& w = Window(form);
            w.FileTypeCombo->SelectByUser(1);
            for (const char* entry : {"run.rvx", "locked.qvx", "run.rvx"}) {
                Pick(w, entry);
                memo.push_back(Memo());
            }
            w.OkButton->Click();
        };
        std::string file, description;
        const bool ok = Run(FDTOpenDescription, {}, file, description);
        // The whole outcome is folded into one bool, which the EXPECT_TRUE around the call judges.
        return ok && memo == std::vector<std::string>{"Pump test, second rig", "", "Pump test, second rig"};
    }));
}

// run.rvx has a side-car with a text of its own, so seeing "From the caller" proves that the
// provider is asked before the side-car counts.
TEST_F(FramedDialogTest, ACallersProviderComesFirst) {
    std::vector<std::string> asked;
    FUser = [&](TCustomForm& form) {
        Pick(Window(form), "run.rvx");
        EXPECT_EQ(Memo(), "From the caller");
        Window(form).CancelButton->Click();
    };
    std::string file, description;
    const bool ok = TQvFileDialogs::Execute(
        nullptr, FDTOpenDescription, "", "", "Data|*.rvx", FDir.string(), {}, file, description,
        [&](TObject* Sender, const std::string& theFile, std::string& text, bool& handled) {
            EXPECT_EQ(Sender, QvFileDialogs->OpenDescriptionDialog1->Pane.DescriptionPanel);
            asked.push_back(theFile);
            text = "From the caller";
            // Setting handled marks the provider's text as the answer.
            handled = true;
        });
    EXPECT_FALSE(ok);
    // One selection leads to exactly one question to the provider.
    EXPECT_EQ(asked.size(), 1u);
}

// The edited text replaces the caller's description on OK and on Cancel alike, while the file name
// is filled in only on OK. "next" gets the default extension and becomes next.rvx; no such file
// exists, so the overwrite option raises no question in either round.
TEST_F(FramedDialogTest, TheSaveDescriptionComesBackAlsoOnCancel) {
    for (bool confirm : {true, false}) {
        FUser = [&](TCustomForm& form) {
            TFileDialogWindow& w = Window(form);
            TMemo* memo = QvFileDialogs->SaveDescriptionDialog1->Pane.DescriptionMemo;
            EXPECT_EQ(memo->Lines()->Strings(0), "Rig 2");
            memo->SetText("Rig 3");
            w.FileNameEdit->SetText("next");
            (confirm ? w.OkButton : w.CancelButton)->Click();
        };
        std::string file, description = "Rig 2";
        EXPECT_EQ(Run(FDTSaveDescription, {ofOverwritePrompt}, file, description), confirm);
        EXPECT_EQ(description, "Rig 3");
        EXPECT_EQ(file, confirm ? (FDir / "next.rvx").string() : "");
    }
}

TEST_F(FramedDialogTest, TheWindowSitsInTheFrameAndTheFormKeepsItsMinimum) {
    const struct {
        TCTFileDialogTypes kind;
        int width;
    } cases[] = {{FDTOpen, 610}, {FDTSave, 610}, {FDTOpenPicture, 700}, {FDTSaveDescription, 700}};
    for (const auto& c : cases) {
        FUser = [&](TCustomForm& form) {
            TQvFileDialogs* host = QvFileDialogs;
            EXPECT_EQ(host->Width(), c.width);
            EXPECT_EQ(host->Height(), 460);
            EXPECT_EQ(form.Parent(), host->HVKDialogBackGroundPanel1);
            // The window keeps fixed margins inside the frame: a host of 610 by 460 gives it left
            // 1, top 30, width 607 and height 428.
            EXPECT_EQ(form.BoundsRect(), Bounds(1, 24 + 6, c.width - 3, 460 - 24 - 8));
            EXPECT_EQ(host->HVKDialogBackGroundPanel1->Caption(), "Data file");
            host->SetBounds(host->Left(), host->Top(), 800, 500);
            // The margin of 3 holds after resizing too: 800 - 3 = 797.
            EXPECT_EQ(form.Width(), 797);
            host->SetBounds(host->Left(), host->Top(), 100, 100);
            EXPECT_EQ(host->BoundsRect().Width(), 520);  // the form's minimum size
            EXPECT_EQ(host->Height(), 400);
            Window(form).CancelButton->Click();
        };
        std::string file, description;
        Run(c.kind, {}, file, description);
    }
}

// The click takes the window out of the frame at once, whereas the close it posts arrives only
// with the later ProcessMessages. Cancelling leaves the proposed file name as it was.
TEST_F(FramedDialogTest, TheFramesCloseIconCancelsTheDialog) {
    FUser = [&](TCustomForm& form) {
        THVKDialogBackGroundPanel* frame = QvFileDialogs->HVKDialogBackGroundPanel1;
        Application->ProcessMessages();
        const TRect close = frame->CloseIconRect();
        SimulateClick(frame, mbLeft, {}, (close.Left + close.Right) / 2, (close.Top + close.Bottom) / 2);
        EXPECT_EQ(form.Parent(), nullptr);
    };
    std::string file = "proposed.rvx", description;
    EXPECT_FALSE(Run(FDTOpen, {}, file, description));
    EXPECT_EQ(file, "proposed.rvx");
    Application->ProcessMessages();  // the posted close finds its window gone
}

// Confirming a colour still empties the caller's file name. On this kind the title and filter
// index setters have no effect, and the getters answer with empty values: an index set to 3 reads
// back as 0.
TEST_F(FramedDialogTest, TheColourKindHasNoFileName) {
    FUser = [](TCustomForm& form) {
        auto& w = dynamic_cast<TColorDialogWindow&>(form);
        EXPECT_EQ(w.Parent(), QvFileDialogs->HVKDialogBackGroundPanel1);
        w.OkButton->Click();
    };
    std::string file = "x.rvx", description;
    EXPECT_TRUE(Run(FDTColorDialog, {}, file, description));
    EXPECT_EQ(file, "");
    TQvFileDialogs form(nullptr);
    form.DialogKind = FDTColorDialog;
    form.SetTitle("ignored");
    form.SetFilterIndex(3);
    EXPECT_EQ(form.Title(), "");
    EXPECT_EQ(form.FilterIndex(), 0);
    EXPECT_EQ(form.Options(), TOpenOptions{});
}

TEST_F(FramedDialogTest, ACallerMayShowTheFormAndRunThePictureDialogItself) {
    FUser = [&](TCustomForm& form) {
        EXPECT_EQ(form.Parent(), QvFileDialogs->HVKDialogBackGroundPanel1);
        Window(form).FileNameEdit->SetText("\"run.rvx\" \"notes.txt\"");
        Window(form).OkButton->Click();
    };
    QvFileDialogs = New<TQvFileDialogs>(nullptr);
    // The kind is chosen before the other properties, because what a setter does can depend on it;
    // under the colour kind a title is dropped.
    QvFileDialogs->DialogKind = FDTOpenPicture;
    QvFileDialogs->SetTitle("Picture");
    QvFileDialogs->SetFilter("All|*.*");
    QvFileDialogs->SetInitialDir(FDir.string());
    // Index 3 lies beyond the single filter entry, and the dialog must open and accept names all
    // the same.
    QvFileDialogs->SetFilterIndex(3);
    QvFileDialogs->SetOptions({ofAllowMultiSelect, ofFileMustExist});
    QvFileDialogs->Show();
    ASSERT_TRUE(QvFileDialogs->OpenPictureDialog1->Execute());
    EXPECT_EQ(QvFileDialogs->OpenPictureDialog1->Files()->Count(), 2);
    delete QvFileDialogs;
    // A delete expression does not reset the pointer it is given, so the null has to come from the
    // form's own destruction.
    EXPECT_EQ(QvFileDialogs, nullptr);
}

// A side below the minimum is raised to it, and the resize is refused only when both sides were
// below. For FDTOpen the minimum is 300 by 200: 250x250 becomes 300x250 and is allowed, 250x150
// becomes 300x200 and is refused. The handler is called directly, so the 520 by 400 minimum of a
// shown form plays no part.
TEST(QvFileDialogsResize, RaisesTheSizeToTheKindsMinimumAndRefusesWhenBothAreBelow) {
    const struct {
        TCTFileDialogTypes kind;
        int width, height;
        bool allowed;
        int newWidth, newHeight;
    } cases[] = {{FDTOpen, 250, 250, true, 300, 250},       {FDTOpen, 250, 150, false, 300, 200},
                 {FDTSave, 400, 100, true, 400, 200},       {FDTOpenDescription, 340, 260, true, 350, 260},
                 {FDTColorDialog, 340, 240, false, 350, 250}};
    for (const auto& c : cases) {
        TQvFileDialogs form(nullptr);
        form.DialogKind = c.kind;
        // The handler changes these in place, so each case starts with fresh copies.
        int w = c.width, h = c.height;
        bool resize = true;
        form.FormCanResize(&form, w, h, resize);
        EXPECT_EQ(resize, c.allowed) << c.kind << " " << c.width << "x" << c.height;
        EXPECT_EQ(w, c.newWidth);
        EXPECT_EQ(h, c.newHeight);
    }
}
