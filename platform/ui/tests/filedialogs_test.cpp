#include "platform/ui/filedialogs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/classes.h"
#include "platform/core/tests/scratchfile.h"
#include "platform/core/tests/unprivileged.h"
#include "platform/gfx/graphics.h"
#include "platform/gfx/printer.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/input.h"
#include "platform/ui/stdctrls.h"

namespace fs = std::filesystem;

namespace {

// A folder with a.rvx, b.txt, .hidden and sub/c.rvx; the responder plays the user of the file
// window and answers every warning with the button named, recording the warnings' texts.
class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        FDir = ScratchFile("qv_filedialog");
        fs::remove_all(FDir);
        fs::create_directories(FDir / "sub");
        for (const char* name : {"a.rvx", "b.txt", ".hidden", "sub/c.rvx"}) std::ofstream(FDir / name) << "x";
        SetModalResponder([this](TCustomForm& form) {
            if (auto* message = dynamic_cast<TMessageForm*>(&form)) {
                FWarnings.push_back(message->Message()->Caption());
                if (TButton* b = message->ButtonOf(FAnswer)) b->Click();
                return;
            }
            if (auto* window = dynamic_cast<TFileDialogWindow*>(&form)) FUser(*window);
        });
    }
    void TearDown() override {
        SetModalResponder(nullptr);
        fs::remove_all(FDir);
    }
    static void Type(TFileDialogWindow& w, const std::string& name) {
        w.FileNameEdit->SetText(name);
        w.OkButton->Click();
    }
    std::vector<std::string> Entries(TFileDialogWindow& w) const {
        std::vector<std::string> e;
        for (int i = 0; i < w.FileList->Items()->Count(); ++i) e.push_back(w.FileList->Items()->Strings(i));
        return e;
    }
    std::string Path(const std::string& name) const { return (FDir / name).string(); }

    fs::path FDir;
    std::function<void(TFileDialogWindow&)> FUser;
    std::vector<std::string> FWarnings;
    TMsgDlgBtn FAnswer = mbOK;
};

}  // namespace

TEST_F(FileDialogTest, ListsTheFolderByTheChosenFilter) {
    TOpenDialog dialog(nullptr);
    dialog.InitialDir = FDir.string();
    dialog.Filter = "Data files (*.rvx)|*.rvx|All files|*.*";
    std::vector<std::string> rvx, all;
    FUser = [&](TFileDialogWindow& w) {
        EXPECT_EQ(w.Folder(), FDir.string());
        EXPECT_EQ(w.Caption(), "Open");
        rvx = Entries(w);
        w.FileTypeCombo->SelectByUser(1);
        all = Entries(w);
        w.CancelButton->Click();
    };
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(rvx, (std::vector<std::string>{"..", "sub/", "a.rvx"}));
    EXPECT_EQ(all, (std::vector<std::string>{"..", "sub/", "a.rvx", "b.txt"}));
    EXPECT_EQ(dialog.FilterIndex, 2);
}

TEST_F(FileDialogTest, PickingAFileReportsTheSelectionAndOpenAcceptsIt) {
    TOpenDialog dialog(nullptr);
    dialog.InitialDir = FDir.string();
    dialog.Filter = "Data files|*.rvx";
    std::vector<std::string> selected;
    dialog.OnSelectionChange = [&](TObject*) { selected.push_back(dialog.FileName); };
    int shown = 0, closed = 0;
    dialog.OnShow = [&](TObject*) { ++shown; };
    dialog.OnClose = [&](TObject*) { ++closed; };
    FUser = [&](TFileDialogWindow& w) {
        EXPECT_EQ(dialog.DialogWindow(), &w);
        w.FileList->SetItemIndex(w.IndexOfEntry("sub/"));
        SimulateDoubleClick(w.FileList, mbLeft, {}, 20, 4 + w.FileList->ItemHeight() * w.IndexOfEntry("sub/"));
        EXPECT_EQ(w.Folder(), Path("sub"));
        const int item = w.IndexOfEntry("c.rvx");
        ASSERT_GE(item, 0);
        SimulateClick(w.FileList, mbLeft, {}, 20, 4 + w.FileList->ItemHeight() * item);
        EXPECT_EQ(w.FileNameEdit->Text(), "c.rvx");
        w.OkButton->Click();
    };
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, Path("sub/c.rvx"));
    EXPECT_EQ(dialog.Files()->Count(), 1);
    EXPECT_EQ(selected, (std::vector<std::string>{Path("sub/c.rvx")}));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(dialog.DialogWindow(), nullptr);
}

TEST_F(FileDialogTest, NamesThatCannotBeUsedAreWarnedAboutAndTheDialogStays) {
    const struct {
        bool save;
        TOpenOptions options;
        const char* typed;
        const char* warning;
    } cases[] = {
        {false, {ofFileMustExist}, "missing.rvx", "File not found."},
        {false, {}, "a|b.rvx", "The file name is not valid."},
        {true, {}, "run?.rvx", "The file name is not valid."},
        {true, {}, "nofolder/run.rvx", "The path does not exist."},
        {true, {}, "a.rvx/run.rvx", "The path does not exist."},  // a file is no folder
        {false, {ofPathMustExist}, "nofolder/x.rvx", "The path does not exist."},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TOpenDialog> dialog(c.save ? new TSaveDialog(nullptr) : new TOpenDialog(nullptr));
        dialog->InitialDir = FDir.string();
        dialog->Options = c.options;
        FWarnings.clear();
        bool stayed = false;
        FUser = [&](TFileDialogWindow& w) {
            Type(w, c.typed);
            stayed = w.ModalResult() == mrNone && w.Visible();
            w.CancelButton->Click();
        };
        EXPECT_FALSE(dialog->Execute()) << c.typed;
        EXPECT_TRUE(stayed) << c.typed;
        ASSERT_EQ(FWarnings.size(), 1u) << c.typed;
        EXPECT_NE(FWarnings[0].find(c.warning), std::string::npos) << FWarnings[0];
    }
    EXPECT_FALSE(fs::exists(FDir / "nofolder"));
}

TEST_F(FileDialogTest, SavingOverAnExistingFileAsksFirst) {
    TSaveDialog dialog(nullptr);
    dialog.InitialDir = FDir.string();
    dialog.Options = {ofOverwritePrompt};
    dialog.DefaultExt = "rvx";
    FAnswer = mbNo;
    FUser = [&](TFileDialogWindow& w) {
        EXPECT_EQ(w.OkButton->Caption(), "Save");
        Type(w, "a");  // the default extension makes it a.rvx
        EXPECT_EQ(w.ModalResult(), mrNone);
        FAnswer = mbYes;
        Type(w, "a");
    };
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, Path("a.rvx"));
    ASSERT_EQ(FWarnings.size(), 2u);
    EXPECT_NE(FWarnings[0].find("already exists"), std::string::npos);
    // Without the option, and for a new name, no question.
    dialog.Options = {};
    FWarnings.clear();
    FUser = [&](TFileDialogWindow& w) { Type(w, "sub/new.rvx"); };
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, Path("sub/new.rvx"));
    EXPECT_TRUE(FWarnings.empty());
    EXPECT_FALSE(fs::exists(FDir / "sub/new.rvx"));  // the dialog writes nothing
}

TEST_F(FileDialogTest, CanCloseMayRefuseAndAFolderNameGoesIntoTheFolder) {
    TOpenDialog dialog(nullptr);
    dialog.InitialDir = FDir.string();
    int asked = 0;
    dialog.OnCanClose = [&](TObject*, bool& can) { can = ++asked > 1; };
    FUser = [&](TFileDialogWindow& w) {
        Type(w, "sub");
        EXPECT_EQ(w.Folder(), Path("sub"));
        EXPECT_EQ(w.FileNameEdit->Text(), "");
        Type(w, "../b.txt");
        EXPECT_EQ(w.ModalResult(), mrNone);
        Type(w, FDir.string() + "/b.txt");
    };
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, Path("b.txt"));
    EXPECT_EQ(asked, 2);
}

TEST_F(FileDialogTest, SeveralQuotedNamesWithMultiSelect) {
    TOpenDialog dialog(nullptr);
    dialog.InitialDir = FDir.string();
    dialog.Options = {ofAllowMultiSelect, ofFileMustExist};
    FUser = [&](TFileDialogWindow& w) { Type(w, "\"a.rvx\" \"b.txt\""); };
    ASSERT_TRUE(dialog.Execute());
    ASSERT_EQ(dialog.Files()->Count(), 2);
    EXPECT_EQ(dialog.Files()->Strings(1), Path("b.txt"));
    EXPECT_EQ(dialog.FileName, Path("a.rvx"));
}

TEST_F(FileDialogTest, AFolderWithoutAccessIsRefused) {
    fs::permissions(FDir / "sub", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
    fs::permissions(FDir, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    const bool refused = AsUnprivilegedUser([&] {
        TSaveDialog dialog(nullptr);
        dialog.InitialDir = FDir.string();
        FUser = [&](TFileDialogWindow& w) {
            Type(w, "sub/x.rvx");
            w.CancelButton->Click();
        };
        return !dialog.Execute() && FWarnings.size() == 1 &&
               FWarnings[0].find("Access is denied.") != std::string::npos && !fs::exists(FDir / "sub/x.rvx");
    });
    fs::permissions(FDir / "sub", fs::perms::owner_all);
    EXPECT_TRUE(refused);
}

TEST_F(FileDialogTest, WithoutAResponderTheDialogIsCancelled) {
    SetModalResponder(nullptr);
    TOpenPictureDialog dialog(nullptr);
    dialog.FileName = Path("a.rvx");
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, Path("a.rvx"));
}

TEST_F(FileDialogTest, RendersToPng) {
    TOpenPictureDialog dialog(nullptr);
    dialog.InitialDir = FDir.string();
    dialog.Filter = "All files|*.*";
    dialog.Title = "Open a picture";
    FUser = [&](TFileDialogWindow& w) {
        w.FileList->SetItemIndex(w.IndexOfEntry("b.txt"));
        w.FileNameEdit->SetText("b.txt");
        Application->ProcessMessages();
        fs::create_directories(QV_TEST_PICTURES);
        EXPECT_TRUE(TakeScreenshot(&w, std::string(QV_TEST_PICTURES) + "/filedialog.png"));
        w.CancelButton->Click();
    };
    dialog.Execute();
}

TEST(ColorDialog, ASwatchAndOkGiveTheColour) {
    TColorDialog dialog(nullptr);
    dialog.Color = clGreen;
    SetModalResponder([](TCustomForm& form) {
        auto& w = dynamic_cast<TColorDialogWindow&>(form);
        EXPECT_EQ(w.Chosen->Color(), clGreen);
        SimulateClick(w.Swatch(9), mbLeft, {}, 5, 5);
        w.OkButton->Click();
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.Color, clRed);
    SetModalResponder([](TCustomForm& form) {
        auto& w = dynamic_cast<TColorDialogWindow&>(form);
        SimulateClick(w.Swatch(0), mbLeft, {}, 5, 5);
        w.CancelButton->Click();
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.Color, clRed);
    SetModalResponder(nullptr);
}

TEST(FontDialog, OkGivesTheChosenFontAndCancelKeepsIt) {
    TFontDialog dialog(nullptr);
    TFont start;
    start.SetName("Arial");
    start.SetSize(8);
    start.SetColor(clBlack);
    dialog.SetFont(&start);
    {
        TModalResponderScope ok([](TCustomForm& form) {
            auto& w = dynamic_cast<TFontDialogWindow&>(form);
            EXPECT_EQ(w.NameCombo->Text(), "Arial");
            EXPECT_EQ(w.SizeEdit->Text(), "8");
            EXPECT_FALSE(w.BoldCheck->Checked());
            w.NameCombo->SelectByUser(w.NameCombo->Items()->IndexOf("Times New Roman"));
            w.SizeEdit->SetText("12");
            w.BoldCheck->SetChecked(true);
            SimulateClick(w.Swatch(9), mbLeft, {}, 5, 5);
            w.OkButton->Click();
        });
        EXPECT_TRUE(dialog.Execute());
    }
    EXPECT_EQ(dialog.Font()->Name(), "Times New Roman");
    EXPECT_EQ(dialog.Font()->Size(), 12);
    EXPECT_TRUE(dialog.Font()->Style().Contains(fsBold));
    EXPECT_EQ(dialog.Font()->Color(), clRed);
    // A size that is no number keeps the size; Cancel keeps everything.
    {
        TModalResponderScope ok([](TCustomForm& form) {
            auto& w = dynamic_cast<TFontDialogWindow&>(form);
            w.SizeEdit->SetText("big");
            w.NameCombo->SetText("Courier New");
            w.OkButton->Click();
        });
        EXPECT_TRUE(dialog.Execute());
    }
    EXPECT_EQ(dialog.Font()->Size(), 12);
    EXPECT_EQ(dialog.Font()->Name(), "Courier New");
    {
        TModalResponderScope cancel([](TCustomForm& form) {
            auto& w = dynamic_cast<TFontDialogWindow&>(form);
            w.SizeEdit->SetText("30");
            w.CancelButton->Click();
        });
        EXPECT_FALSE(dialog.Execute());
    }
    EXPECT_EQ(dialog.Font()->Size(), 12);
}

TEST(PrintDialog, OkSendsThePrintoutToTheChosenFileAndCancelLeavesIt) {
    Printer()->SetOutputFile("before.pdf");
    TPrintDialog dialog(nullptr);
    TModalResponderScope ok([](TCustomForm& form) {
        auto& w = dynamic_cast<TPrintDialogWindow&>(form);
        EXPECT_EQ(w.FileEdit->Text(), "before.pdf");
        w.FileEdit->SetText("chosen.pdf");
        w.OkButton->Click();
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(Printer()->OutputFile(), "chosen.pdf");
    TModalResponderScope cancel([](TCustomForm& form) {
        auto& w = dynamic_cast<TPrintDialogWindow&>(form);
        w.FileEdit->SetText("other.pdf");
        w.CancelButton->Click();
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(Printer()->OutputFile(), "chosen.pdf");
    Printer()->SetOutputFile("");
}

// A printout needs a file: OK with no name (or only blanks) says so and the dialog stays, here until the
// responder gives up and the dialog ends with Cancel.
TEST(PrintDialog, OkWithoutAFileNameAsksForOneAndPrintsNothing) {
    Printer()->SetOutputFile("");
    TPrintDialog dialog(nullptr);
    for (const char* name : {"", "   "}) {
        std::vector<std::string> warnings;
        int rounds = 0;
        TModalResponderScope ok([&](TCustomForm& form) {
            if (auto* box = dynamic_cast<TMessageForm*>(&form)) {
                warnings.push_back(box->Message()->Caption());
                return;
            }
            auto& w = dynamic_cast<TPrintDialogWindow&>(form);
            ++rounds;
            w.FileEdit->SetText(name);
            w.OkButton->Click();
            EXPECT_EQ(w.ModalResult(), mrNone);
        });
        EXPECT_FALSE(dialog.Execute());
        EXPECT_EQ(rounds, 1);
        EXPECT_EQ(warnings, std::vector<std::string>{"Enter the name of the PDF file to print to."});
        EXPECT_EQ(Printer()->OutputFile(), "");
    }
}
