#include "platform/ui/valedit.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/classes.h"
#include "platform/ui/forms.h"
#include "platform/ui/input.h"

namespace {

struct ValueListEditor : ::testing::Test {
    std::unique_ptr<TForm> form{New<TForm>(nullptr)};
    TValueListEditor* editor = New<TValueListEditor>(form.get());
    void SetUp() override {
        editor->SetParent(form.get());
        form->Show();
    }
    void DoubleClickValue(int Row) {
        const TRect r = editor->CellRect(1, Row);
        SimulateDoubleClick(editor, mbLeft, {}, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }
};

}  // namespace

TEST_F(ValueListEditor, RowsGoAtTheEndOrBeforeTheCurrentRowUnderTheTitles) {
    editor->SetTitleCaptions("Name", "Board");
    EXPECT_EQ(editor->InsertRow("b", "2", true), 1);
    EXPECT_EQ(editor->InsertRow("c", "3", true), 2);
    editor->SetRow(2);
    EXPECT_EQ(editor->InsertRow("a", "1", false), 2);
    ASSERT_EQ(editor->RowCount(), 4);
    const char* keys[] = {"Name", "b", "a", "c"};
    const char* values[] = {"Board", "2", "1", "3"};
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(editor->Keys(row), keys[row]);
        EXPECT_EQ(editor->Cells(1, row), values[row]);
    }
    EXPECT_EQ(editor->FixedRows(), 1);
    EXPECT_EQ(editor->ItemProps(0), nullptr);
    EXPECT_EQ(editor->ItemProps(4), nullptr);
    ASSERT_NE(editor->ItemProps(3), nullptr);
}

TEST_F(ValueListEditor, ADoubleClickShowsTheNextItemOfAPickList) {
    editor->InsertRow("plain", "x", true);
    editor->InsertRow("picked", "B", true);
    editor->InsertRow("empty", "y", true);
    for (int row = 2; row <= 3; ++row) editor->ItemProps(row)->EditStyle = esPickList;
    for (const char* item : {"A", "B", "C"}) editor->ItemProps(2)->PickList()->Add(item);
    editor->ItemProps(1)->PickList()->Add("z");  // no pick list style: the list is not offered

    for (const char* expected : {"C", "A", "B"}) {
        DoubleClickValue(2);
        EXPECT_EQ(editor->Cells(1, 2), expected);
    }
    EXPECT_EQ(editor->Row(), 2);
    DoubleClickValue(1);
    DoubleClickValue(3);
    EXPECT_EQ(editor->Cells(1, 1), "x");
    EXPECT_EQ(editor->Cells(1, 3), "y");
    // A key is no value: a double click on it changes nothing.
    const TRect key = editor->CellRect(0, 2);
    SimulateDoubleClick(editor, mbLeft, {}, key.Left + 2, key.Top + 2);
    EXPECT_EQ(editor->Cells(1, 2), "B");
}
