#include "platform/ui/comctrls.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/stream/filer.h"
#include "platform/ui/forms.h"
#include "platform/ui/input.h"

TEST(PageControl, UserChangesAskOnChangingAndCodeChangesDoNot) {
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    auto* pc = new TPageControl(&form);
    pc->SetParent(&form);
    TTabSheet* sheets[3];
    for (int i = 0; i < 3; ++i) {
        sheets[i] = new TTabSheet(&form);
        sheets[i]->SetCaption("Page " + std::to_string(i));
        sheets[i]->SetPageControl(pc);
    }
    form.Show();
    EXPECT_EQ(pc->PageCount(), 3);
    EXPECT_EQ(pc->ActivePage(), sheets[0]);
    EXPECT_TRUE(sheets[0]->Visible());
    EXPECT_FALSE(sheets[1]->Visible());
    int changes = 0;
    bool allow = false;
    pc->OnChanging = [&](TObject*, bool& a) { a = allow; };
    pc->OnChange = [&](TObject*) { ++changes; };
    const TRect tab = pc->TabRect(2);
    SimulateClick(pc, mbLeft, TShiftState{}, tab.Left + 2, tab.Top + 2);
    EXPECT_EQ(pc->ActivePageIndex(), 0);  // refused
    allow = true;
    SimulateClick(pc, mbLeft, TShiftState{}, tab.Left + 2, tab.Top + 2);
    EXPECT_EQ(pc->ActivePageIndex(), 2);
    EXPECT_EQ(changes, 1);
    pc->SetActivePageIndex(1);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(sheets[1]->Visible());
    EXPECT_FALSE(sheets[2]->Visible());
    pc->SelectNextPage(true);
    EXPECT_EQ(pc->ActivePageIndex(), 2);
    // Removing the active page activates the one that takes its place, else the one before.
    delete sheets[2];
    EXPECT_EQ(pc->ActivePage(), sheets[1]);
    sheets[1]->SetPageControl(nullptr);
    EXPECT_EQ(pc->ActivePage(), sheets[0]);
    delete sheets[1];
    pc->SetActivePageIndex(7);
    EXPECT_EQ(pc->ActivePage(), nullptr);
}

TEST(PageControl, TabsRunAlongTheChosenSideAndThePagesFillTheRest) {
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    auto* pc = new TPageControl(&form);
    pc->SetParent(&form);
    pc->SetBounds(0, 0, 300, 200);
    auto* sheet = new TTabSheet(&form);
    sheet->SetCaption("Measure");
    sheet->SetPageControl(pc);
    EXPECT_EQ(pc->TabPosition(), tpTop);
    struct Case {
        TTabPosition Position;
        bool TabBeforePage;  // left of or above the page
        bool Row;
    };
    for (const Case& c : {Case{tpTop, true, true}, Case{tpBottom, false, true}, Case{tpLeft, true, false},
                          Case{tpRight, false, false}}) {
        pc->SetTabPosition(c.Position);
        const TRect tab = pc->TabRect(0);
        const TRect page = sheet->BoundsRect();
        EXPECT_FALSE(tab.IsEmpty()) << c.Position;
        if (c.Row) {
            EXPECT_EQ(c.TabBeforePage, tab.Bottom <= page.Top) << c.Position;
            EXPECT_EQ(!c.TabBeforePage, tab.Top >= page.Bottom) << c.Position;
        } else {
            EXPECT_EQ(c.TabBeforePage, tab.Right <= page.Left) << c.Position;
            EXPECT_EQ(!c.TabBeforePage, tab.Left >= page.Right) << c.Position;
        }
        EXPECT_EQ(pc->IndexOfTabAt(tab.Left + 2, tab.Top + 2), 0) << c.Position;
    }
}

TEST(PageControl, SheetsReadInsideAPageControlAreItsPages) {
    TPageControl pc(nullptr);
    pc.SetName("Pages");
    for (const char* name : {"First", "Second"}) {
        auto* sheet = new TTabSheet(&pc);
        sheet->SetName(name);
        sheet->SetPageControl(&pc);
    }
    TComponent* read = ReadComponentFromText(ComponentToText(&pc), nullptr);
    auto* copy = dynamic_cast<TPageControl*>(read);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->PageCount(), 2);
    EXPECT_EQ(copy->Pages(1)->Name(), "Second");
    EXPECT_EQ(copy->ActivePage(), copy->Pages(0));
    delete read;
}

TEST(TrackBar, PressDragAndKeysMoveTheThumbWithinItsRange) {
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    auto* bar = new TTrackBar(&form);
    bar->SetParent(&form);
    bar->SetOrientation(trVertical);
    bar->SetBounds(10, 10, 25, 265);
    bar->SetMax(255);
    form.Show();
    int changes = 0;
    bar->OnChange = [&](TObject*) { ++changes; };
    SimulateMouseDown(bar, mbLeft, {}, 12, 0);
    EXPECT_EQ(bar->Position(), 0);
    SimulateMouseMove(bar, TShiftState{ssLeft}, 12, 400);  // past the end: the thumb stops at Max
    EXPECT_EQ(bar->Position(), 255);
    SimulateMouseUp(bar, mbLeft, {}, 12, 400);
    const TRect thumb = bar->ThumbRect();
    EXPECT_EQ(bar->PositionAt(12, (thumb.Top + thumb.Bottom) / 2), 255);
    SimulateKeyDown(bar, VK_UP, {});
    EXPECT_EQ(bar->Position(), 254);
    SimulateKeyDown(bar, VK_HOME, {});
    EXPECT_EQ(bar->Position(), 0);
    EXPECT_EQ(changes, 3);
    bar->SetPosition(-5);
    EXPECT_EQ(bar->Position(), 0);
    EXPECT_EQ(changes, 3);
}

TEST(ToolBar, IsAStripAlongTheTop) {
    TForm form(nullptr);
    auto* bar = new TToolBar(&form);
    bar->SetParent(&form);
    EXPECT_EQ(bar->Align(), alTop);
    EXPECT_EQ(bar->BoundsRect(), Bounds(0, 0, form.ClientWidth(), 29));
}

TEST(UpDown, AsksBeforeEachStepAndWrapsPastTheEnds) {
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    auto* ud = new TUpDown(&form);
    ud->SetParent(&form);
    ud->SetMax(2);
    form.Show();
    std::vector<std::pair<int, TUpDownDirection>> asked;
    std::vector<TUDBtnType> clicked;
    bool allow = true;
    ud->OnChangingEx = [&](TObject*, bool& a, int next, TUpDownDirection d) {
        asked.emplace_back(next, d);
        a = allow;
    };
    ud->OnClick = [&](TObject*, TUDBtnType b) { clicked.push_back(b); };
    SimulateClick(ud, mbLeft, TShiftState{}, 5, ud->Height() - 3);  // lower button at Min: held there
    EXPECT_EQ(ud->Position(), 0);
    ud->Wrap = true;
    SimulateClick(ud, mbLeft, TShiftState{}, 5, ud->Height() - 3);
    EXPECT_EQ(ud->Position(), 2);
    SimulateClick(ud, mbLeft, TShiftState{}, 5, 2);
    EXPECT_EQ(ud->Position(), 0);
    allow = false;
    ud->Press(btNext);
    EXPECT_EQ(ud->Position(), 0);
    const std::vector<std::pair<int, TUpDownDirection>> expected = {
        {0, updDown}, {2, updDown}, {0, updUp}, {1, updUp}};
    EXPECT_EQ(asked, expected);
    EXPECT_EQ(clicked, (std::vector<TUDBtnType>{btPrev, btPrev, btNext}));
}
