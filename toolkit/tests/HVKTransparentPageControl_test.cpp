/*
 * Exercises a page control that shows its tabs as separate buttons, covering page order, button
 * layout, activation, deletion, streaming and input. The fixture keeps the sheets in creation
 * order, while their page indices can change, have gaps or be set by hand. Tests therefore name a
 * sheet by its creation number and compare page index, active index and button position. A page's
 * index and its place in the visible order are different things, and several tests depend on that
 * difference.
 */
#include "toolkit/HVKTransparentPageControl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <memory>

#include "platform/stream/filer.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/input.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/HVKDialogBackGroundPanel.h"

namespace {

// The form is freed through the unique_ptr and is the owner given to the page control; the other
// pointers only observe. FSheets is not updated when a sheet is deleted, so a test must not touch
// that entry afterwards.
class PageControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        FForm = std::make_unique<TForm>(nullptr);
        FForm->SetBorderStyle(bsNone);
        FForm->SetBounds(0, 0, 420, 260);
        FPages = new THVKTransparentPageControl(FForm.get());
        FPages->SetParent(FForm.get());
        FPages->SetBounds(0, 0, 400, 240);
    }
    void AddPages(int n) {
        for (int i = 0; i < n; ++i) FSheets.push_back(FPages->AddPage("Page " + std::to_string(i)));
    }
    // The top of each sheet's button, -1 for a hidden one.
    std::vector<int> ButtonTops() const {
        std::vector<int> tops;
        // A sheet without a button counts as hidden too.
        for (auto* s : FSheets) tops.push_back(s->Button() && s->Button()->Visible() ? s->Button()->Top() : -1);
        return tops;
    }

    std::unique_ptr<TForm> FForm;
    THVKTransparentPageControl* FPages = nullptr;
    std::vector<THVKTransparentTabSheet*> FSheets;
};

}  // namespace

TEST_F(PageControlTest, AddedPagesGetIndicesNamesAndButtonsInOrder) {
    AddPages(3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(FSheets[i]->PageIndex(), i);
        EXPECT_EQ(FSheets[i]->Name(), "HVKTransparentTabSheet" + std::to_string(i));
        // The owner is the form, not the page control, although the page control created the
        // sheet.
        EXPECT_EQ(FSheets[i]->Owner(), FForm.get());
        EXPECT_EQ(FSheets[i]->Button()->Caption(), "Page " + std::to_string(i));
        EXPECT_EQ(FSheets[i]->Button()->Tag(), i);
    }
    // Each added page becomes the active one, so the last of the three is shown.
    EXPECT_EQ(FPages->ActivePageIndex(), 2);
    EXPECT_TRUE(FSheets[2]->Visible());
    EXPECT_FALSE(FSheets[0]->Visible());
    // Tabs at the left: one button below the other from the top.
    EXPECT_EQ(ButtonTops(), (std::vector<int>{4, 28, 52}));
    // The sheets fill what the frame and the tab column leave.
    EXPECT_EQ(FSheets[0]->BoundsRect(), (TRect{4 + 4 + 100, 8, 400 - 8, 240 - 8}));

    // Moving a tab swaps page indices with its neighbour, and the active page stays the same
    // sheet: FSheets[0] goes from index 0 to 1 and the active index follows it.
    FPages->SetActivePageIndex(0);
    FPages->MoveTabDown();
    EXPECT_EQ(FSheets[0]->PageIndex(), 1);
    EXPECT_EQ(FSheets[1]->PageIndex(), 0);
    EXPECT_EQ(FPages->ActivePageIndex(), 1);
    EXPECT_TRUE(FSheets[0]->Visible());
    EXPECT_EQ(ButtonTops(), (std::vector<int>{28, 4, 52}));  // the former page 1 shows first
    FPages->MoveTabUp();
    EXPECT_EQ(ButtonTops(), (std::vector<int>{4, 28, 52}));
}

TEST_F(PageControlTest, AnUnavailableSheetLeavesTheOrderAndHandsOnTheActivePage) {
    AddPages(3);
    FPages->SetActivePageIndex(1);
    FSheets[1]->SetTabAvaible(false);
    EXPECT_FALSE(FSheets[1]->TabVisible());
    EXPECT_FALSE(FSheets[1]->Button()->Visible());
    EXPECT_EQ(FPages->ActivePageIndex(), 2);
    // The sheet keeps its page index but leaves the order. Page 2 therefore moves from order
    // position 2 to 1, and its button closes the gap, from 52 to 28.
    EXPECT_EQ(FPages->OrderPosFromPageIndex(2), 1);
    EXPECT_EQ(ButtonTops(), (std::vector<int>{4, -1, 28}));
    FPages->SetActivePageIndex(0);
    EXPECT_EQ(FPages->GetNextPageIndex(), 2);
    FSheets[1]->SetTabAvaible(true);
    // Once available again, the sheet is back at its old place between pages 0 and 2.
    EXPECT_EQ(FPages->GetNextPageIndex(), 1);
}

TEST_F(PageControlTest, ButtonPlacesOnEachSide) {
    AddPages(2);
    // Bounds takes left, top, width and height. Buttons are 100 by 24 and sit 4 inside the control
    // of 400 by 240, so the second one at the top starts at 4 + 100 = 104, and the second one at
    // the left at 4 + 24 = 28.
    const struct {
        TTabPosition side;
        TRect second;
    } cases[] = {{tpTop, Bounds(104, 4, 100, 24)},
                 {tpBottom, Bounds(164, 240 - 24 - 4, 100, 24)},
                 {tpLeft, Bounds(4, 28, 100, 24)},
                 {tpRight, Bounds(400 - 100 - 4, 28, 100, 24)}};
    for (const auto& c : cases) {
        FPages->SetTabPosition(c.side);
        // The bottom row starts at 64 instead of 4, and the right column at 400 - 100 - 4 = 296.
        EXPECT_EQ(FSheets[0]->Button()->Left(), c.side == tpBottom ? 64 : c.side == tpRight ? 296 : 4) << c.side;
        EXPECT_EQ(FSheets[1]->Button()->BoundsRect(), c.second) << c.side;
    }
    // The tabs are still at the right after the loop. The vertical orientation swaps the button's
    // width and height, so the second button starts at 4 + 100 = 104 from the top.
    FPages->SetTabButtonOrientation(boVertical);
    EXPECT_EQ(FPages->ButtonWidth(), 24);
    EXPECT_EQ(FPages->ButtonHeight(), 100);
    EXPECT_EQ(FSheets[1]->Button()->BoundsRect(), Bounds(400 - 24 - 4, 104, 24, 100));
}

// Positions add up the sizes of the buttons before them, so unlimited sizes would overflow int.
// The third button is checked because two others come before it.
TEST_F(PageControlTest, ButtonSizesNearTheIntegerLimitsAreLimited) {
    AddPages(3);
    FPages->SetButtonWidth(std::numeric_limits<int>::max());
    FPages->SetButtonHeight(std::numeric_limits<int>::max());
    EXPECT_EQ(FPages->ButtonHeight(), MaxControlCoord);
    for (TTabPosition side : {tpTop, tpBottom, tpLeft, tpRight}) {
        FPages->SetTabPosition(side);
        FPages->Realign();
        EXPECT_EQ(FSheets[2]->Button()->Width(), MaxControlCoord) << side;
    }
}

TEST_F(PageControlTest, AToolTabHasNoButtonButCanBeActivated) {
    AddPages(1);
    auto* tool = New<THVKTransparentTabSheet>(FForm.get());
    // The flag and the index are set before the sheet joins the page control, so it joins as a
    // tool tab with index 5.
    tool->SetIsToolTab(true);
    tool->SetPageIndex(5);
    tool->SetPageControl(FPages);
    EXPECT_EQ(tool->Button(), nullptr);
    FPages->SetActivePageIndex(0);
    // With no other page in the order, the next page is the current one.
    EXPECT_EQ(FPages->GetNextPageIndex(), 0);  // not in the order
    FPages->SetActivePageIndex(5);
    EXPECT_TRUE(tool->Visible());
    EXPECT_FALSE(FSheets[0]->Visible());
}

// There is no active page and index 3 doesn't exist, so each of these calls has to cope with
// finding nothing.
TEST(PageControlEmpty, HasNoPageAndDeletesNothing) {
    THVKTransparentPageControl pages(nullptr);
    EXPECT_EQ(pages.GetPage(0), nullptr);
    pages.DeletePage();
    pages.SetActivePageIndex(3);
    pages.NextPage();
    EXPECT_EQ(pages.GetPageCount(), 0);
}

TEST_F(PageControlTest, DeletingAPageShowsTheNextInPageOrderElseThePrevious) {
    AddPages(3);
    FPages->SetActivePageIndex(1);
    FPages->DeletePage();
    EXPECT_EQ(FPages->GetPageCount(), 2);
    // Remaining pages keep their indices: the active index is 2 although only two pages are left.
    // The buttons do close up, so page 2 moves from 52 to 28.
    EXPECT_EQ(FPages->ActivePageIndex(), 2);
    EXPECT_TRUE(FSheets[2]->Visible());
    EXPECT_EQ(FSheets[2]->Button()->Top(), 28);
    FPages->DeletePage();  // the last in order: the one before it
    EXPECT_EQ(FPages->ActivePageIndex(), 0);
    EXPECT_TRUE(FSheets[0]->Visible());
    FPages->DeletePage();
    EXPECT_EQ(FPages->GetPageCount(), 0);
    // -1 stands for no active page.
    EXPECT_EQ(FPages->ActivePageIndex(), -1);
}

TEST_F(PageControlTest, AFreedSheetTakesItsButtonAlong) {
    AddPages(3);
    const int buttons = FPages->ControlCount();
    // Deletes the sheet directly instead of through the page control, which has to notice and lay
    // out the remaining buttons again. The button is a child of the page control, not of the
    // sheet, so it would otherwise stay behind.
    delete FSheets[1];
    EXPECT_EQ(FPages->GetPageCount(), 2);
    EXPECT_EQ(FPages->ControlCount(), buttons - 2);  // the sheet and its button
    EXPECT_EQ(FSheets[2]->Button()->Top(), 28);
}

TEST_F(PageControlTest, TabClicksTempPagesAndTheWheel) {
    AddPages(3);
    FForm->Show();
    SimulateClick(FSheets[0]->Button(), mbLeft, {}, 5, 5);
    EXPECT_EQ(FPages->ActivePageIndex(), 0);
    // A temporary page remembers the page shown before it, here page 0, and ResetTempPage goes
    // back to that one.
    FPages->SetTempPage(FSheets[2]);
    EXPECT_EQ(FPages->ActivePageIndex(), 2);
    FPages->ResetTempPage();
    EXPECT_EQ(FPages->ActivePageIndex(), 0);
    FPages->SetTempPage(FSheets[2]);
    SimulateClick(FSheets[1]->Button(), mbLeft, {}, 5, 5);  // the click leaves the temporary page first
    EXPECT_EQ(FPages->ActivePageIndex(), 1);
    // The click has already ended the temporary page, so there is nothing to return to and page 1
    // stays active.
    FPages->ResetTempPage();
    EXPECT_EQ(FPages->ActivePageIndex(), 1);
    // A delta of 120 is one wheel notch; one notch moves one page, so two notches back lead from
    // page 2 to page 0.
    SimulateMouseWheel(FPages, {}, -120, 200, 100);  // toward the user: next
    EXPECT_EQ(FPages->ActivePageIndex(), 2);
    SimulateMouseWheel(FPages, {}, 120, 200, 100);
    SimulateMouseWheel(FPages, {}, 120, 200, 100);
    EXPECT_EQ(FPages->ActivePageIndex(), 0);
}

TEST_F(PageControlTest, UserPagesGoFirstOrLast) {
    AddPages(2);
    auto* head = New<THVKTransparentTabSheet>(FForm.get());
    // A page at the head takes index 0 and pushes the existing pages up by one. The tail page then
    // gets the next index after the last, 3, and its button starts at 4 + 3 * 24 = 76.
    FPages->AddUserPage("Head", head, uppHead);
    auto* tail = New<THVKTransparentTabSheet>(FForm.get());
    FPages->AddUserPage("Tail", tail, uppTail);
    EXPECT_EQ(head->PageIndex(), 0);
    EXPECT_EQ(FSheets[0]->PageIndex(), 1);
    EXPECT_EQ(FSheets[1]->PageIndex(), 2);
    EXPECT_EQ(tail->PageIndex(), 3);
    EXPECT_EQ(head->Button()->Top(), 4);
    EXPECT_EQ(tail->Button()->Top(), 4 + 3 * 24);
    EXPECT_EQ(head->Caption(), "Head");
    EXPECT_EQ(head->BoundsRect(), FSheets[0]->BoundsRect());
}

TEST_F(PageControlTest, UniqueNamesSkipTakenOnesAndNewTabAddsAPage) {
    // Any component of the form can occupy a name, not just a sheet. The search returns the first
    // free name and passes its number back through n.
    auto* taken = new TEdit(FForm.get());
    taken->SetName("HVKTransparentTabSheet0");
    int n = 0;
    EXPECT_EQ(FPages->FindUniqueName("HVKTransparentTabSheet", n), "HVKTransparentTabSheet1");
    EXPECT_EQ(n, 1);
    // The property acts as a command: setting it adds a page, and it reads false afterwards. The
    // free number 1 goes into the name, the caption and the page index, although this is the only
    // page.
    FPages->SetNewTab(true);
    ASSERT_EQ(FPages->GetPageCount(), 1);
    EXPECT_EQ(FPages->GetPage(1)->Caption(), "Page1");
    EXPECT_EQ(FPages->GetPage(1)->Name(), "HVKTransparentTabSheet1");
    EXPECT_FALSE(FPages->NewTab());
}

TEST_F(PageControlTest, SheetsReadFromAStreamBecomePagesAgain) {
    AddPages(2);
    // The copy is searched by name, so the page control needs one before it is written.
    FPages->SetName("Pages");
    // An index of 7 puts the first sheet behind page 1 and leaves a gap. Both the index and the
    // order it implies have to survive the round trip through text.
    FSheets[0]->SetPageIndex(7);
    FPages->LayoutButtons();
    std::string text;
    WriteComponentToText(FForm.get(), text);
    TForm copy(nullptr);
    ReadComponentTextInto(text, &copy);
    auto* pages = dynamic_cast<THVKTransparentPageControl*>(copy.FindComponent("Pages"));
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->GetPageCount(), 2);
    EXPECT_EQ(pages->GetPage(7)->Caption(), "Page 0");
    EXPECT_EQ(pages->GetPage(1)->Button()->Caption(), "Page 1");
    EXPECT_EQ(pages->GetPage(7)->Button()->Top(), 28);  // after page 1 in page order
}

TEST_F(PageControlTest, RendersToPng) {
    FForm->SetBounds(0, 0, 420, 290);
    auto* frame = new THVKDialogBackGroundPanel(FForm.get());
    frame->SetParent(FForm.get());
    frame->SetAlign(alClient);
    frame->SetHasCaption(true);
    frame->SetCaption("Channel settings");
    // Moves the page control from the form onto the framed panel before any pages are added.
    FPages->SetParent(frame);
    FPages->SetBounds(8, 36, 404, 246);
    AddPages(3);
    FSheets[0]->SetCaption("General");
    FSheets[1]->SetCaption("Scaling");
    FSheets[2]->SetCaption("Filter");
    auto* label = new TLabel(FForm.get());
    label->SetParent(FSheets[1]);
    label->SetBounds(12, 12, 200, 17);
    label->SetCaption("Settings of the second page");
    FPages->SetActivePageIndex(1);
    FForm->Show();
    std::filesystem::create_directories(QV_TEST_PICTURES);
    // Passes when the picture could be written; its content is not compared.
    EXPECT_TRUE(TakeScreenshot(FForm.get(), std::string(QV_TEST_PICTURES) + "/HVKTransparentPageControl.png"));
}
