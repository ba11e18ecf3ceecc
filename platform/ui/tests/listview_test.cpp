/*
 * Clicks and edits a three-row list view with check boxes and checks its selection, ticks,
 * captions and change events. The fixture builds the view afresh for each test and logs each
 * OnChange as the row's caption and the kind of change. ClickRow turns a row number into a click
 * point from the row's current rectangles.
 */
#include "platform/ui/listview.h"

#include <gtest/gtest.h>

#include "platform/core/classes.h"
#include "platform/ui/forms.h"
#include "platform/ui/input.h"

namespace {
struct ListViewFixture : ::testing::Test {
    TForm form{nullptr};
    TListView* view = nullptr;
    std::vector<std::string> changes;
    void SetUp() override {
        form.SetBorderStyle(bsNone);
        form.SetBounds(0, 0, 240, 160);
        view = New<TListView>(&form);
        view->SetParent(&form);
        view->SetBounds(0, 0, 240, 160);
        view->SetCheckboxes(true);
        view->Columns() = {{"Caption", 120}, {"Value", 120}};
        for (const char* t : {"Off", "On", "Auto"}) {
            TListItem* item = view->Items()->Add();
            item->SetCaption(t);
            item->SubItems()->Add(std::string(t) + "!");
        }
        // Connected after the rows are filled, so the log holds only what a test does.
        view->OnChange = [this](TObject*, TListItem* Item, TItemChange Change) {
            changes.push_back(Item->Caption() + (Change == ctState ? ":state" : ":text"));
        };
        form.Show();
    }
    void ClickRow(int Index, bool OnBox) {
        TListItem* item = view->Items()->Item(Index);
        const TRect r = OnBox ? item->CheckBoxRect() : item->DisplayRect();
        // An x of 150 lies in the second column, which starts at 120, away from the check box.
        SimulateClick(view, mbLeft, {}, OnBox ? r.Left + 3 : 150, (r.Top + r.Bottom) / 2);
    }
};
}  // namespace

TEST_F(ListViewFixture, RowsBelowTheHeaderSelectAndTheirBoxesToggle) {
    const int h = view->RowHeight();
    // The header takes the first RowHeight, so the row with index 1 starts at 2 * h.
    EXPECT_EQ(view->Items()->Item(1)->DisplayRect(), (TRect{0, 2 * h, 240, 3 * h}));
    EXPECT_EQ(view->GetItemAt(5, h / 2), nullptr);  // the header
    EXPECT_EQ(view->GetItemAt(5, h + 1), view->Items()->Item(0));
    ClickRow(1, false);
    EXPECT_EQ(view->Selected(), view->Items()->Item(1));
    EXPECT_FALSE(view->Items()->Item(1)->Checked());
    ClickRow(2, true);
    EXPECT_TRUE(view->Items()->Item(2)->Checked());
    EXPECT_TRUE(view->Items()->Item(2)->Selected());
    // The first click selects On. The second takes the selection from On, selects Auto and ticks
    // its box, with one event for each.
    EXPECT_EQ(changes, (std::vector<std::string>{"On:state", "On:state", "Auto:state", "Auto:state"}));
    view->Items()->Delete(2);
    EXPECT_EQ(view->Selected(), nullptr);
    EXPECT_EQ(view->Items()->Count(), 2);
    EXPECT_EQ(view->Items()->Item(1)->Index(), 1);
}

TEST_F(ListViewFixture, CaptionEditsAskFirstAndMayBeChanged) {
    TListItem* item = view->Items()->Item(0);
    bool allow = false;
    view->OnEditing = [&allow](TObject*, TListItem*, bool& Allow) { Allow = allow; };
    EXPECT_FALSE(view->EditCaption(item, "Stop"));
    EXPECT_EQ(item->Caption(), "Off");
    allow = true;
    // The handler gets the new text by reference and may alter it before it is stored: Stop
    // becomes Stopped.
    view->OnEdited = [](TObject*, TListItem*, std::string& S) { S += "ped"; };
    EXPECT_TRUE(view->EditCaption(item, "Stop"));
    EXPECT_EQ(item->Caption(), "Stopped");
    view->SetReadOnly(true);
    // Read-only refuses the edit although OnEditing would allow it.
    EXPECT_FALSE(view->EditCaption(item, "Halt"));
    view->Items()->Clear();
    EXPECT_EQ(view->Items()->Count(), 0);
}
