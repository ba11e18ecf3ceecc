/*
 * Checks which controls TEditChannelDlgNew offers for each kind of channel, and what OK and Cancel
 * leave in the description. Run stores the given flags in Info, opens the dialog modally on it and
 * returns the modal result. Info lives as long as the fixture, so a second Run in one test starts
 * from what the first one stored. The last test opens both edit dialogs with no description at
 * all.
 */
#include "framework/UEditChannelNewDlg.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "framework/XqMeasData.h"
#include "framework/tests/ChannelDialogFixture.h"
#include "toolkit/HVKSmartEdit.h"
#include "toolkit/HVKTransparentControl.h"

namespace {

struct NewEditDialogTest : ::testing::Test {
    TChannelSource Channels;
    TXqMSExChannelInformation Info;

    NewEditDialogTest() {
        Info.Name = "AD.Board.In0";
        Info.Min = -10;
        Info.Max = 10;
        Info.ScaleX2 = 10;
        Info.ScaleY2 = 100;
        // Scale and Offset disagree with the points on purpose: these describe a line with slope
        // 10 and offset 0. A test can so tell which of the two the dialog shows, and whether OK
        // has written these fields.
        Info.Scale = 7;
        Info.Offset = 8;
    }
    TModalResult Run(TXqMSChannelFlags Flags, const std::function<void(TEditChannelDlgNew&)>& Act) {
        Info.Flags = Flags;
        EditChannelDlgNew = New<TEditChannelDlgNew>(nullptr);
        EditChannelDlgNew->ChannelInformation = &Info;
        EditChannelDlgNew->MeasureSource = &Channels.Source;
        EditChannelDlgNew->GainComboBox->Items()->Add("1");
        EditChannelDlgNew->GainComboBox->SetItemIndex(0);
        TModalResponderScope scope([&](TCustomForm&) { Act(*EditChannelDlgNew); });
        const TModalResult result = EditChannelDlgNew->ShowModal();
        delete EditChannelDlgNew;
        EXPECT_EQ(EditChannelDlgNew, nullptr);
        return result;
    }
};

TEST_F(NewEditDialogTest, TheKindOfChannelDecidesScalingGainAndRange) {
    struct Case {
        TXqMSChannelFlags Flags;
        bool Scaling, Gain, AutoRange;
    };
    // Control data is the one case here that hides the scaling edits. Gain and automatic range go
    // together and are offered for the A/D and TANDRIX flags; the virtual and digital input cases
    // get scaling alone.
    for (const Case& c : {Case{{msexArrayData, msexADChannel}, true, true, true},
                          Case{{msexVirtualChannel}, true, false, false},
                          Case{{msexControlData}, false, false, false},
                          Case{{msexTANDRIXChannel}, true, true, true},
                          Case{{msexDIGINData}, true, false, false}}) {
        Run(c.Flags, [&](TEditChannelDlgNew& d) {
            EXPECT_EQ(d.ScaleLabel->Caption(), "Scale (m):");
            EXPECT_EQ(d.LineLabel->Caption(), "Y = m * X + b");
            EXPECT_EQ(d.ScaleEdit->Visible(), c.Scaling);
            EXPECT_EQ(d.OffsetEdit->Visible(), c.Scaling);
            EXPECT_EQ(d.GainComboBox->Enabled(), c.Gain);
            EXPECT_EQ(d.AutoRangeCheckBox->Enabled(), c.AutoRange);
            EXPECT_EQ(d.MaxEdit->Text(), "10");
        });
    }
}

TEST_F(NewEditDialogTest, OkStoresTheLineAsTwoPoints) {
    EXPECT_EQ(Run({msexADChannel},
                  [](TEditChannelDlgNew& d) {
                      // Computed from the points, 100 / 10, and not taken from the stored Scale of
                      // 7.
                      EXPECT_EQ(d.ScaleEdit->Text(), "10");
                      d.ScaleEdit->SetText("2");
                      d.OffsetEdit->SetText("1");
                      d.UnitEdit->SetText("bar");
                      d.OkButton->Click();
                  }),
              mrOk);
    EXPECT_EQ(Info.Unit, "bar");
    // Y = 2 * X + 1 gives 1 at X = 0 and 3 at X = 1.
    ExpectPoints(Info, 0, 1, 1, 3);
    EXPECT_EQ(Info.Scale, 2);
    EXPECT_EQ(Info.Offset, 1);
}

TEST_F(NewEditDialogTest, HiddenEditsKeepTheLineAndAnInvalidOneKeepsThePoints) {
    // Control data hides both edits: the line they showed stays, Scale and Offset are not touched.
    Run({msexControlData}, [](TEditChannelDlgNew& d) { d.OkButton->Click(); });
    // The line is the same but its second point has moved: slope 10 and offset 0 give 10 at X = 1,
    // in place of 100 at X = 10.
    ExpectPoints(Info, 0, 1, 0, 10);
    EXPECT_EQ(Info.Scale, 7);
    EXPECT_EQ(Info.Offset, 8);
    // Moves the second point back to X = 10. Left at X = 1, it would look the same whether or not
    // OK had rewritten the points.
    Info.ScaleX2 = 10;
    Info.ScaleY2 = 100;
    EXPECT_EQ(Run({msexADChannel},
                  [](TEditChannelDlgNew& d) {
                      d.OffsetEdit->SetText("abc");
                      d.OkButton->Click();
                  }),
              mrOk);
    ExpectPoints(Info, 0, 10, 0, 100);
    EXPECT_EQ(Info.Offset, 8);
}

TEST_F(NewEditDialogTest, CancelWritesNothing) {
    EXPECT_EQ(Run({msexADChannel},
                  [](TEditChannelDlgNew& d) {
                      d.NameEdit->SetText("other");
                      d.CancelButton->Click();
                  }),
              mrCancel);
    EXPECT_EQ(Info.Name, "AD.Board.In0");
}

TEST(EditChannelDialogs, WithoutADescriptionOkFillsNothing) {
    TModalResponderScope scope([](TCustomForm& form) {
        if (auto* d = dynamic_cast<TChannelPropertiesDlg*>(&form)) d->OkButton->Click();
    });
    // Both dialogs are created before the first one is shown, as the whole list is built first.
    // They are handled through their common base class, which is also how they are deleted.
    for (TChannelPropertiesDlg* d : {static_cast<TChannelPropertiesDlg*>(New<TEditChannelDlgNew>(nullptr)),
                                     static_cast<TChannelPropertiesDlg*>(New<TEditChannelDlg>(nullptr))}) {
        // With nothing to fill, a click on OK ends as mrCancel, so a caller that tests for mrOk
        // does not take the channel as edited.
        EXPECT_EQ(d->ShowModal(), mrCancel);
        delete d;
    }
}

}  // namespace
