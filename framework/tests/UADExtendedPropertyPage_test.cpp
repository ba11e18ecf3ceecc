/*
 * Checks that user changes on the A/D extended property page set numbered bits in the TBits it
 * gets through ChangeMarks, and that Cancel clears the bits set by the page and no others. Run
 * builds the page, fills its lists, links Marks and performs the test's actions inside ShowModal.
 * Marks belongs to the fixture and outlives the page, so a test can fill it before Run and read it
 * afterwards.
 */
#include "framework/UADExtendedPropertyPage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/classes.h"
#include "platform/ui/application.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/input.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/HVKDialogBackGroundPanel.h"
#include "toolkit/HVKSmartComboBox.h"
#include "toolkit/HVKSmartEdit.h"
#include "toolkit/HVKTransparentControl.h"

namespace {

struct ExtendedPageTest : ::testing::Test {
    TBits Marks;
    // Returns the set bits in ascending order, so one comparison catches surplus marks as well as
    // missing ones.
    std::vector<int> SetMarks() const {
        std::vector<int> set;
        for (int i = 0; i < Marks.Size(); ++i)
            if (Marks[i]) set.push_back(i);
        return set;
    }
    void Run(const std::function<void(TADExtendedPropertyPage&)>& Act) {
        ADExtendedPropertyPage = New<TADExtendedPropertyPage>(nullptr);
        for (TComboBox* c : {ADExtendedPropertyPage->ClockSourceComboBox, ADExtendedPropertyPage->ResolutionComboBox,
                             ADExtendedPropertyPage->EncodingComboBox, ADExtendedPropertyPage->CutOffFilterComboBox,
                             ADExtendedPropertyPage->TriggerModeCombo, ADExtendedPropertyPage->TriggerScanCombo,
                             ADExtendedPropertyPage->ReTriggerCombo}) {
            c->Items()->Add("first");
            c->Items()->Add("second");
            // Starts each list at "first", which makes a later SelectByUser(1) a real change.
            // ChangeMarks is linked only after this loop, so the setup cannot reach Marks.
            c->SetItemIndex(0);
        }
        ADExtendedPropertyPage->ChangeMarks = &Marks;
        TModalResponderScope scope([&](TCustomForm&) { Act(*ADExtendedPropertyPage); });
        ADExtendedPropertyPage->ShowModal();
        delete ADExtendedPropertyPage;
        EXPECT_EQ(ADExtendedPropertyPage, nullptr);
    }
};

TEST_F(ExtendedPageTest, EachChangeMarksItsControl) {
    Run([&](TADExtendedPropertyPage& p) {
        EXPECT_EQ(p.HVKDialogBackGroundPanel1->Caption(), "   A/D extended properties");
        EXPECT_EQ(p.EMultiscancount->Text(), "0");
        Application->ProcessMessages();
        std::filesystem::create_directories(QV_TEST_PICTURES);
        EXPECT_TRUE(TakeScreenshot(&p, std::string(QV_TEST_PICTURES) + "/UADExtendedPropertyPage.png"));
        // The number beside each control is the bit its change must set.
        const std::vector<std::pair<TComboBox*, int>> lists{
            {p.ClockSourceComboBox, 6}, {p.ResolutionComboBox, 13}, {p.EncodingComboBox, 14},
            {p.CutOffFilterComboBox, 10}, {p.TriggerModeCombo, 19}, {p.TriggerScanCombo, 8}, {p.ReTriggerCombo, 11}};
        for (const auto& [list, mark] : lists) {
            list->SelectByUser(1);
            EXPECT_TRUE(Marks[mark]) << list->Name();
        }
        const std::vector<std::pair<THVKSmartEdit*, int>> edits{{p.BufferCountEdit, 2},
                                                                {p.DMAUsageEdit, 15},
                                                                {p.ExternalClockDivEdit, 9},
                                                                {p.ReTriggerFreqEdit, 20}};
        for (const auto& [edit, mark] : edits) {
            SimulateTyping(edit, "4");
            EXPECT_TRUE(Marks[mark]) << edit->Name();
        }
        // Seven lists and four edits give exactly these eleven marks. Mark 21 is absent because
        // the multiscan count was not touched.
        EXPECT_EQ(SetMarks(), (std::vector<int>{2, 6, 8, 9, 10, 11, 13, 14, 15, 19, 20}));
        p.OkButton->Click();
    });
    // OK must leave the marks standing for the caller, in contrast to Cancel.
    EXPECT_EQ(SetMarks(), (std::vector<int>{2, 6, 8, 9, 10, 11, 13, 14, 15, 19, 20}));
}

TEST_F(ExtendedPageTest, OnlyTheUpDownMarksTheMultiscanCount) {
    Run([&](TADExtendedPropertyPage& p) {
        SimulateTyping(p.EMultiscancount, "7");
        EXPECT_TRUE(SetMarks().empty());
        // The click counts up to 1, not 8: the 7 typed before has not become the position.
        SimulateClick(p.UDMultiscancount, mbLeft, {}, 8, 3);
        EXPECT_EQ(p.UDMultiscancount->Position(), 1);
        EXPECT_EQ(SetMarks(), std::vector<int>{21});
    });
}

TEST_F(ExtendedPageTest, ControlsOfDerivedClassesMarkNothing) {
    Run([&](TADExtendedPropertyPage& p) {
        auto* smart = New<THVKSmarComboBox>(&p);
        // Gives the new combo tag 6 and the handler of the clock source list, whose own change
        // sets mark 6. The handler must still set nothing, so the tag alone does not decide; the
        // sender's class counts too.
        smart->SetTag(6);
        smart->OnChange = p.ClockSourceComboBox->OnChange;
        smart->OnChange(smart);
        EXPECT_TRUE(SetMarks().empty());
    });
}

TEST_F(ExtendedPageTest, CancelTakesBackTheMarksOfThePageOnly) {
    // These marks stand for changes made before the page opened. The page then adds 14, 21 and 20,
    // and Cancel must remove just those three.
    Marks.SetBits(0, true);
    Marks.SetBits(3, true);
    Marks.SetBits(30, true);
    Run([&](TADExtendedPropertyPage& p) {
        p.EncodingComboBox->SelectByUser(1);
        SimulateClick(p.UDMultiscancount, mbLeft, {}, 8, 3);
        SimulateTyping(p.ReTriggerFreqEdit, "1");
        p.CancelButton->Click();
    });
    EXPECT_EQ(SetMarks(), (std::vector<int>{0, 3, 30}));
}

}  // namespace
