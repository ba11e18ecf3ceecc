/*
 * Checks a wizard bar whose Back and Next buttons move an attached page control between its
 * enabled sheets while a panel shows the active sheet's hint. The fixture builds a form with five
 * sheets and a switcher that is not yet attached, so tests can cover both states. Attaching,
 * clicking a button and clicking a tab must each refresh the buttons and the description. Further
 * tests cover the fixed layout, border limits, destruction in either order and painting.
 */
#include "toolkit/HVKWizardSwitcher.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/rasterdevice.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/input.h"

namespace {

// The form is the owner passed to the page control, sheets and switcher; FPages and FSwitcher only
// observe, and one test deletes both objects early.
class WizardSwitcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        FForm = std::make_unique<TForm>(nullptr);
        FForm->SetBounds(0, 0, 500, 400);
        FPages = new TPageControl(FForm.get());
        FPages->SetParent(FForm.get());
        FPages->SetBounds(0, 0, 500, 300);
        for (int i = 0; i < 5; ++i) {
            auto* sheet = new TTabSheet(FForm.get());
            sheet->SetPageControl(FPages);
            sheet->SetCaption("Sheet " + std::to_string(i + 1));
            // Captions and hints count from 1 while page indices count from 0, so "Hint of sheet
            // 4" belongs to index 3.
            sheet->SetHint("Hint of sheet " + std::to_string(i + 1));
        }
        FPages->SetActivePageIndex(0);
        FSwitcher = new THVKWizardSwitcher(FForm.get());
        FSwitcher->SetParent(FForm.get());
        // The height of 10 is not relied on; tests read the actual height back from the control.
        FSwitcher->SetBounds(0, 320, 400, 10);
    }

    std::unique_ptr<TForm> FForm;
    TPageControl* FPages = nullptr;
    THVKWizardSwitcher* FSwitcher = nullptr;
};

// Line height depends on the fonts installed, so the expected value is measured with the
// switcher's own font on a small bitmap. A line of 13 pixels, for example, would make the control
// 4 * 13 + 4 = 56 high.
int DescriptionLineHeight(const THVKWizardSwitcher& switcher) {
    TBitmap measure;
    measure.SetSize(1, 1);
    measure.Canvas()->Font()->Assign(switcher.Font());
    return measure.Canvas()->TextHeight("098,.Q");
}

}  // namespace

TEST_F(WizardSwitcherTest, Construction) {
    THVKWizardSwitcher switcher(nullptr);
    EXPECT_EQ(switcher.Width(), 140);
    EXPECT_EQ(switcher.Height(), 4 * DescriptionLineHeight(switcher) + 4);
    // The rectangles are left, top, width and height. Back ends at 59, Next runs from 61 to 118,
    // and after another gap of 2 the description starts at 120, which leaves 20 of the width of
    // 140.
    EXPECT_EQ(switcher.SBBack->BoundsRect(), Bounds(2, 2, 57, 33));
    EXPECT_EQ(switcher.SBNext->BoundsRect(), Bounds(61, 2, 57, 33));
    EXPECT_EQ(switcher.BackwardCaption(), "Back");
    EXPECT_EQ(switcher.ForwardCaption(), "Next");
    EXPECT_FALSE(switcher.BackwardGlyph()->Empty());
    EXPECT_FALSE(switcher.ForwardGlyph()->Empty());
    EXPECT_FALSE(switcher.SBBack->Flat());
    EXPECT_EQ(switcher.STDescriptionText->Color(), clInfoBk);
    EXPECT_TRUE(switcher.STDescriptionText->ShowHint());
    EXPECT_EQ(switcher.DescriptionPanelText(), "");
    // The description fills the client area right of the Next button.
    EXPECT_EQ(switcher.STDescriptionText->Left(), 61 + 57 + 2);
    EXPECT_EQ(switcher.STDescriptionText->Width(), 140 - 120);
    EXPECT_EQ(switcher.STDescriptionText->Height(), switcher.Height());
}

TEST_F(WizardSwitcherTest, AHugeBorderWidthLeavesNoClientAreaWithoutOverflow) {
    const int height = FSwitcher->Height();
    // Adding this border to any coordinate unchecked would overflow int, so it has to be limited
    // before the client area is computed.
    FSwitcher->SetBorderWidth(std::numeric_limits<int>::max());
    TRect client = FSwitcher->ClientRect();
    FSwitcher->AdjustClientRect(client);
    EXPECT_TRUE(client.IsEmpty());
    EXPECT_EQ(client.Top, 400 + height);  // the border counts as wide as the control
    FSwitcher->SetBorderWidth(3);
    client = FSwitcher->ClientRect();
    FSwitcher->AdjustClientRect(client);
    // The border counts twice in the left edge, once on each side of the buttons: 61 + 57 + 2 * 3
    // + 2 = 126. The other edges move in by 3.
    EXPECT_EQ(client, (TRect{61 + 57 + 6 + 2, 3, 400 - 3, FSwitcher->Height() - 3}));
}

TEST_F(WizardSwitcherTest, HeightCannotChange) {
    const int height = FSwitcher->Height();
    FSwitcher->SetHeight(height + 50);
    EXPECT_EQ(FSwitcher->Height(), height);
    FSwitcher->SetHeight(1);
    EXPECT_EQ(FSwitcher->Height(), height);
    EXPECT_EQ(FSwitcher->Width(), 400);
}

TEST_F(WizardSwitcherTest, SkipsDisabledSheets) {
    // Both sheets are disabled before the page control is attached, so attaching must already look
    // past them: from index 0 the next usable sheet is 3.
    FPages->Pages(1)->SetEnabled(false);
    FPages->Pages(2)->SetEnabled(false);
    FSwitcher->SetPageControl(FPages);
    EXPECT_TRUE(FSwitcher->ForwardEnabled());
    EXPECT_FALSE(FSwitcher->BackwardEnabled());
    EXPECT_EQ(FSwitcher->DescriptionPanelText(), "Hint of sheet 1");
    // Only asks for the index; the active page doesn't change until Next is clicked.
    EXPECT_EQ(FSwitcher->NextAvailablySheet(), 3);

    std::vector<TObject*> nextSenders;
    FSwitcher->OnNextButtonClick = [&](TObject* Sender) { nextSenders.push_back(Sender); };
    FSwitcher->SBNext->Click();
    EXPECT_EQ(FPages->ActivePageIndex(), 3);
    EXPECT_EQ(FSwitcher->DescriptionPanelText(), "Hint of sheet 4");
    EXPECT_EQ(FSwitcher->STDescriptionText->Hint(), "Hint of sheet 4");
    EXPECT_TRUE(FSwitcher->BackwardEnabled());
    FSwitcher->SBNext->Click();
    EXPECT_EQ(FPages->ActivePageIndex(), 4);
    // Index 4 is the last sheet, so there is nothing further to go to.
    EXPECT_FALSE(FSwitcher->ForwardEnabled());
    // The handler receives the button as sender, not the switcher.
    EXPECT_EQ(nextSenders, (std::vector<TObject*>{FSwitcher->SBNext, FSwitcher->SBNext}));

    int backClicks = 0;
    FSwitcher->OnBackButtonClick = [&](TObject* Sender) {
        EXPECT_EQ(Sender, FSwitcher->SBBack);
        ++backClicks;
    };
    FSwitcher->SBBack->Click();
    EXPECT_EQ(FPages->ActivePageIndex(), 3);
    // Back skips the disabled sheets as well, from 3 straight to 0, where Back itself becomes
    // disabled.
    FSwitcher->SBBack->Click();
    EXPECT_EQ(FPages->ActivePageIndex(), 0);
    EXPECT_FALSE(FSwitcher->BackwardEnabled());
    EXPECT_EQ(backClicks, 2);
}

TEST_F(WizardSwitcherTest, NilPageControlKeepsThePreviousOne) {
    FSwitcher->SetPageControl(FPages);
    // Null is ignored, so this call can't be used to detach a page control.
    FSwitcher->SetPageControl(nullptr);
    EXPECT_EQ(FSwitcher->PageControl(), FPages);
}

TEST_F(WizardSwitcherTest, ClickingATabUpdatesButtonsAndDescription) {
    FSwitcher->SetPageControl(FPages);
    FForm->Show();
    const TRect tab = FPages->TabRect(4);
    // Changes the page without using the switcher's buttons, so the switcher has to learn of it
    // from the page control. The click goes to the centre of the last tab.
    SimulateClick(FPages, mbLeft, {}, (tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2);
    ASSERT_EQ(FPages->ActivePageIndex(), 4);
    EXPECT_FALSE(FSwitcher->ForwardEnabled());
    EXPECT_TRUE(FSwitcher->BackwardEnabled());
    EXPECT_EQ(FSwitcher->DescriptionPanelText(), "Hint of sheet 5");
}

TEST_F(WizardSwitcherTest, WithoutPageControlTheEventsStillFire) {
    int clicks = 0;
    FSwitcher->OnNextButtonClick = [&](TObject*) { ++clicks; };
    FSwitcher->SBNext->Click();
    EXPECT_EQ(clicks, 1);
    FSwitcher->SetDescriptionPanelText("Typed by a page");
    // Without a page control there is no hint to show, so Update keeps the text set by hand. It
    // leaves Next disabled, but the caller can enable it again.
    FSwitcher->Update();
    EXPECT_EQ(FSwitcher->DescriptionPanelText(), "Typed by a page");
    EXPECT_FALSE(FSwitcher->ForwardEnabled());
    FSwitcher->SetForwardEnabled(true);
    EXPECT_TRUE(FSwitcher->ForwardEnabled());
}

TEST_F(WizardSwitcherTest, EitherSideMayGoFirst) {
    FSwitcher->SetPageControl(FPages);
    // The switcher has to drop its pointer when the page control goes first. The click and the
    // update that follow would otherwise reach a deleted object.
    delete FPages;
    EXPECT_EQ(FSwitcher->PageControl(), nullptr);
    FSwitcher->SBNext->Click();
    FSwitcher->Update();
    EXPECT_FALSE(FSwitcher->ForwardEnabled());

    auto* pages = new TPageControl(FForm.get());
    pages->SetParent(FForm.get());
    for (int i = 0; i < 2; ++i) (new TTabSheet(FForm.get()))->SetPageControl(pages);
    pages->SetActivePageIndex(0);
    FSwitcher->SetPageControl(pages);
    // Now the switcher goes first, while still attached. The tab click below must change the page
    // without calling into the deleted switcher.
    delete FSwitcher;
    FForm->Show();
    const TRect tab = pages->TabRect(1);
    SimulateClick(pages, mbLeft, {}, (tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2);
    EXPECT_EQ(pages->ActivePageIndex(), 1);
}

TEST_F(WizardSwitcherTest, Paints) {
    FSwitcher->SetPageControl(FPages);
    FForm->Show();
    // Lets pending paint messages run before the pixel is read.
    Application->ProcessMessages();
    // The point lies 150 right and 40 down inside the switcher, beyond the buttons, which end at
    // 118 and 35, and therefore on the description. clInfoBk is a system colour, so it is
    // converted to RGB before the comparison.
    const TColor inside = FForm->WindowImage()->GetPixel(
        FForm->ClientOffset().X + FSwitcher->Left() + 150, FForm->ClientOffset().Y + FSwitcher->Top() + 40);
    EXPECT_EQ(inside, ColorToRGB(clInfoBk));
}
