#include "toolkit/HVKPropertyGrid.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/classes.h"
#include "platform/ui/application.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/input.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/HVKSmartEdit.h"

namespace {

// A grid of names and values, one editor kind per row.
class PropertyGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        FForm = std::make_unique<TForm>(nullptr);
        FForm->SetBorderStyle(bsNone);
        FForm->SetBounds(0, 0, 320, 260);
        FGrid = New<THVKPropertyGrid>(FForm.get());
        FGrid->SetParent(FForm.get());
        FGrid->SetBounds(0, 0, 260, 230);
        FGrid->SetColWidths(0, 90);
        FGrid->SetColWidths(1, 160);
        FGrid->SetDefaultRowHeight(20);
        FGrid->SetColWidths(0, 90);
        FGrid->SetColWidths(1, 160);
        const std::vector<std::pair<std::string, THVKPropertyGridEmbededControlType>> rows = {
            {"Name", PCTEdit},  {"Unit", PCTComboBox}, {"Password", PCTEditPass}, {"File", PCTEditFileName},
            {"Notes", PCTMemo}, {"Colour", PCTPanel},  {"Level", PCTScrollBar}};
        FGrid->SetRowCount(static_cast<int>(rows.size()) + 1);
        FGrid->SetCells(0, 0, "Property");
        FGrid->SetCells(1, 0, "Value");
        for (size_t i = 0; i < rows.size(); ++i) {
            FGrid->SetCells(0, static_cast<int>(i) + 1, rows[i].first);
            FKinds[static_cast<int>(i) + 1] = rows[i].second;
        }
        FGrid->SetCells(1, 1, "Pump");
        FGrid->SetCells(1, 2, "Volt");
        FGrid->OnGetEmbededControlType = [this](int c, int r, THVKPropertyGridEmbededControlType& t) {
            if (c == 1 && FKinds.count(r)) t = FKinds[r];
        };
        FGrid->OnInitEmbededControl = [this](int c, int r, TWinControl* ctrl) {
            FLog.push_back("init " + std::to_string(c) + "," + std::to_string(r));
            if (auto* edit = dynamic_cast<TCustomEdit*>(ctrl)) edit->SetText(FGrid->Cells(c, r));
            if (auto* combo = dynamic_cast<TComboBox*>(ctrl)) {
                combo->Items()->SetCommaText("Volt,Ampere,Ohm");
                combo->SetItemIndex(combo->Items()->IndexOf(FGrid->Cells(c, r)));
            }
            if (auto* button = dynamic_cast<TEditSetButton*>(ctrl)) button->SetText(FGrid->Cells(c, r));
        };
        FGrid->OnExitEmbededControl = [this](int c, int r, TWinControl*) {
            FLog.push_back("exit " + std::to_string(c) + "," + std::to_string(r));
        };
        FOutside = new TEdit(FForm.get());
        FOutside->SetParent(FForm.get());
        FOutside->SetBounds(0, 235, 100, 21);
        FForm->Show();
    }
    void ClickCell(int c, int r) {
        const TRect cell = FGrid->CellRect(c, r);
        SimulateClick(FGrid, mbLeft, {}, cell.Left + 3, cell.Top + 3);
    }

    std::unique_ptr<TForm> FForm;
    THVKPropertyGrid* FGrid = nullptr;
    TEdit* FOutside = nullptr;
    std::map<int, THVKPropertyGridEmbededControlType> FKinds;
    std::vector<std::string> FLog;
};

}  // namespace

TEST_F(PropertyGridTest, AnEditedValueGoesBackIntoTheCellItWasShownFor) {
    ClickCell(1, 1);
    ASSERT_EQ(FGrid->EmbededControl(), FGrid->EditorEdit);
    EXPECT_TRUE(FGrid->EditorEdit->Visible());
    EXPECT_EQ(FGrid->EditorEdit->BoundsRect(), FGrid->CellRect(1, 1));
    EXPECT_EQ(FGrid->EditorEdit->Text(), "Pump");
    FGrid->EditorEdit->SetFocus();
    FGrid->EditorEdit->SelectAll();
    SimulateTyping(FGrid->EditorEdit, "Valve");
    ClickCell(1, 3);
    EXPECT_EQ(FGrid->Cells(1, 1), "Valve");
    EXPECT_EQ(FGrid->Cells(1, 3), "");
    EXPECT_FALSE(FGrid->EditorEdit->Visible());
    EXPECT_EQ(FGrid->EmbededControl(), FGrid->EditorPassword);
    EXPECT_EQ(FGrid->EditorPassword->PasswordChar(), '*');
    EXPECT_EQ(FLog, (std::vector<std::string>{"init 1,1", "exit 1,1", "init 1,3"}));

    FGrid->EditorPassword->SetFocus();
    SimulateTyping(FGrid->EditorPassword, "s3cret");
    FOutside->SetFocus();  // leaving the editor closes it
    EXPECT_EQ(FGrid->Cells(1, 3), "s3cret");
    EXPECT_EQ(FGrid->EmbededControl(), nullptr);
    EXPECT_EQ(FLog.back(), "exit 1,3");
}

TEST_F(PropertyGridTest, TheComboBoxWritesItsPickOrCustom) {
    ClickCell(1, 2);
    ASSERT_EQ(FGrid->EmbededControl(), FGrid->EditorComboBox);
    const TRect cell = FGrid->CellRect(1, 2);
    EXPECT_EQ(FGrid->EditorComboBox->Left(), cell.Left);
    EXPECT_EQ(FGrid->EditorComboBox->Width(), cell.Width());
    FGrid->EditorComboBox->SelectByUser(1);  // a pick closes the editor
    EXPECT_EQ(FGrid->Cells(1, 2), "Ampere");
    EXPECT_EQ(FGrid->EmbededControl(), nullptr);

    ClickCell(1, 2);
    FGrid->EditorComboBox->SetItemIndex(-1);
    FGrid->Finish();
    EXPECT_EQ(FGrid->Cells(1, 2), "Custom");
}

TEST_F(PropertyGridTest, TheEditWithButtonReportsItsClickAndCloses) {
    std::vector<TObject*> clicks;
    FGrid->OnClickEmbededControl = [&](TObject* Sender) { clicks.push_back(Sender); };
    FGrid->SetCells(1, 4, "/data/run.rvx");
    ClickCell(1, 4);
    ASSERT_EQ(FGrid->EmbededControl(), FGrid->EditorFileName);
    EXPECT_EQ(FGrid->EditorFileName->Edit->Hint(), "/data/run.rvx");
    // The focus moving between its own edit and button keeps it open.
    FGrid->EditorFileName->Edit->SetFocus();
    FGrid->EditorFileName->Edit->SetText("/data/other.rvx");
    FGrid->EditorFileName->Button->SetFocus();
    EXPECT_EQ(FGrid->EmbededControl(), FGrid->EditorFileName);
    FGrid->EditorFileName->Button->Click();
    EXPECT_EQ(clicks, (std::vector<TObject*>{FGrid->EditorFileName}));
    EXPECT_EQ(FGrid->EmbededControl(), nullptr);
    EXPECT_EQ(FGrid->Cells(1, 4), "/data/other.rvx");
}

TEST_F(PropertyGridTest, MemoPanelAndScrollBarPlacesAndValues) {
    ClickCell(1, 5);
    ASSERT_EQ(FGrid->EmbededControl(), FGrid->EditorMemo);
    const TRect cell = FGrid->CellRect(1, 5);
    EXPECT_EQ(FGrid->EditorMemo->BoundsRect(), Bounds(10, cell.Top, cell.Right, 5 * cell.Height()));
    Application->ProcessMessages();  // painting keeps it in its place
    EXPECT_EQ(FGrid->EditorMemo->Left(), 10);
    FGrid->EditorMemo->SetFocus();
    FGrid->EditorMemo->SetText("two\r\nlines");
    FOutside->SetFocus();
    EXPECT_EQ(FGrid->Cells(1, 5), FGrid->EditorMemo->Text());
    EXPECT_EQ(FGrid->Cells(1, 5).substr(0, 10), "two\r\nlines");
    std::vector<TObject*> clicks;
    FGrid->OnClickEmbededControl = [&](TObject* Sender) { clicks.push_back(Sender); };
    ClickCell(1, 6);
    ASSERT_EQ(FGrid->EmbededControl(), FGrid->EditorPanel);
    SimulateClick(FGrid->EditorPanel, mbLeft, {}, 5, 5);
    EXPECT_EQ(clicks, (std::vector<TObject*>{FGrid->EditorPanel}));
    FGrid->SetCells(1, 6, "keep");
    FGrid->SetCells(1, 7, "keep");
    ClickCell(1, 7);
    ASSERT_EQ(FGrid->EmbededControl(), FGrid->EditorScrollBar);
    ClickCell(1, 1);
    EXPECT_EQ(FGrid->Cells(1, 6), "keep");
    EXPECT_EQ(FGrid->Cells(1, 7), "keep");
}

TEST_F(PropertyGridTest, WithoutInitNoEditorShows) {
    FGrid->OnInitEmbededControl = nullptr;
    ClickCell(1, 1);
    EXPECT_EQ(FGrid->EmbededControl(), nullptr);
    EXPECT_FALSE(FGrid->EditorEdit->Visible());
    EXPECT_EQ(FGrid->Row(), 1);
    EXPECT_EQ(FGrid->EditRow(), 1);
}

TEST_F(PropertyGridTest, RendersToPng) {
    ClickCell(1, 2);
    Application->ProcessMessages();
    std::filesystem::create_directories(QV_TEST_PICTURES);
    EXPECT_TRUE(TakeScreenshot(FForm.get(), std::string(QV_TEST_PICTURES) + "/HVKPropertyGrid.png"));
    ClickCell(1, 4);
    EXPECT_TRUE(TakeScreenshot(FForm.get(), std::string(QV_TEST_PICTURES) + "/HVKPropertyGrid_button.png"));
}
