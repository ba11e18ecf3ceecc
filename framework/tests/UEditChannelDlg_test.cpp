/*
 * Opens the channel edit dialog on a channel description, acts as the user would and checks what
 * the description holds afterwards. The fixture owns the description, the measure source and the
 * virtual channel table; the dialog gets pointers to them, so they must outlive it. Run performs
 * the usual sequence, while tests that need their own source or expect an exception build the
 * dialog by hand. Some choices reach the description while the dialog is still open, so Cancel has
 * to restore it and not merely skip the writing.
 */
#include "framework/UEditChannelDlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "framework/UNewChannelDlg.h"
#include "framework/XqVirtualChannelTable.h"
#include "framework/tests/ChannelDialogFixture.h"
#include "platform/core/sysutils.h"
#include "platform/ui/application.h"
#include "platform/ui/extctrls.h"
#include "toolkit/HVKSmartEdit.h"
#include "toolkit/HVKTransparentControl.h"
#include "toolkit/UTDColorDialog.h"

namespace {

// Every field the dialog may write.
void ExpectSameChannel(const TXqMSExChannelInformation& a, const TXqMSExChannelInformation& b) {
    EXPECT_EQ(a.Name, b.Name);
    EXPECT_EQ(a.Unit, b.Unit);
    EXPECT_EQ(a.Min, b.Min);
    EXPECT_EQ(a.Max, b.Max);
    EXPECT_EQ(a.Color, b.Color);
    EXPECT_EQ(a.Operation, b.Operation);
    EXPECT_EQ(a.OperationParam, b.OperationParam);
    EXPECT_EQ(a.Input1, b.Input1);
    EXPECT_EQ(a.Input1Name, b.Input1Name);
    EXPECT_EQ(a.Input2, b.Input2);
    EXPECT_EQ(a.Input2Name, b.Input2Name);
    EXPECT_EQ(a.ScaleX1, b.ScaleX1);
    EXPECT_EQ(a.ScaleX2, b.ScaleX2);
    EXPECT_EQ(a.ScaleY1, b.ScaleY1);
    EXPECT_EQ(a.ScaleY2, b.ScaleY2);
    EXPECT_EQ(a.Scale, b.Scale);
    EXPECT_EQ(a.Offset, b.Offset);
    EXPECT_EQ(a.Coefficients, b.Coefficients);
}

struct EditDialogTest : ::testing::Test {
    TChannelSource Channels;
    TXqVirtualChannelTable Table;
    TXqMSExChannelInformation Info;
    // What the user does in the colour dialog, when it opens.
    std::function<void(TColorDialogForm&)> ColourAct;

    // Describes an A/D input channel by default. The name carries the branch "AD.Board." in front,
    // so the tests can see it split off and put back.
    EditDialogTest() {
        Info.OrigName = "In0";
        Info.Name = "AD.Board.In0";
        Info.Unit = "V";
        Info.Min = -10;
        Info.Max = 10;
        Info.Flags = {msexArrayData, msexADChannel};
        Info.Color = clBlue;
    }
    // Turns the description into a virtual channel. Call it before Run, because the dialog fills
    // its controls from the description when it opens.
    void MakeVirtual(_TXqVTOperation Operation, int Input1, int Input2) {
        Info.Flags = {msexArrayData, msexVirtualChannel};
        Info.Operation = Operation;
        Info.Input1 = Input1;
        Info.Input1Name = "named";
        Info.Input2 = Input2;
        Info.OperationParam = 2;
    }
    // Builds the dialog, runs Act while it is modal and returns the modal result. The pointers,
    // the gain list and the check box must be set before ShowModal, since opening the dialog
    // already reads them.
    TModalResult Run(const std::function<void(TEditChannelDlg&)>& Act, bool AutoRange = false) {
        EditChannelDlg = New<TEditChannelDlg>(nullptr);
        EditChannelDlg->ChannelInformation = &Info;
        EditChannelDlg->MeasureSource = &Channels.Source;
        EditChannelDlg->VirtualChannelTable = &Table;
        for (const char* gain : {"1", "2", "4"}) EditChannelDlg->GainComboBox->Items()->Add(gain);
        EditChannelDlg->GainComboBox->SetItemIndex(1);
        EditChannelDlg->AutoRangeCheckBox->SetChecked(AutoRange);
        TModalResponderScope scope([&](TCustomForm& form) {
            // The colour dialog opens while Act is still running in the edit dialog, so this
            // responder can be entered a second time, nested in the first. The casts tell which
            // form is asking.
            if (auto* d = dynamic_cast<TEditChannelDlg*>(&form)) Act(*d);
            if (auto* c = dynamic_cast<TColorDialogForm*>(&form); c && ColourAct) ColourAct(*c);
        });
        const TModalResult result = EditChannelDlg->ShowModal();
        delete EditChannelDlg;
        EXPECT_EQ(EditChannelDlg, nullptr);
        return result;
    }
};

TEST(SplitName, BranchIsUpToTheSecondDot) {
    struct Case {
        std::string Name, NamePart, Branch;
    };
    // In "AD.Board.In.0" the branch ends at the second dot and the rest, "In.0", keeps its own
    // dot. With a single dot the branch ends there, and with none it is empty.
    for (const Case& c : {Case{"AD.Board.In0", "In0", "AD.Board."}, Case{"In0", "In0", ""},
                          Case{"AD.In0", "In0", "AD."}, Case{"AD.Board.In.0", "In.0", "AD.Board."}}) {
        std::string name;
        std::string branch;
        TChannelPropertiesDlg::SplitName(c.Name, name, branch);
        EXPECT_EQ(name, c.NamePart) << c.Name;
        EXPECT_EQ(branch, c.Branch) << c.Name;
    }
}

TEST_F(EditDialogTest, AnInputChannelStoresScaleAndOffsetAsTwoPoints) {
    Info.ScaleX2 = 10;
    Info.ScaleY2 = 100;
    EXPECT_EQ(Run([](TEditChannelDlg& d) {
                  EXPECT_EQ(d.Caption(), "   Edit channel properties");
                  EXPECT_EQ(d.OriginLabel->Caption(), "In0");
                  EXPECT_EQ(d.BranchEdit->Text(), "AD.Board.");
                  EXPECT_FALSE(d.BranchEdit->Enabled());
                  EXPECT_EQ(d.NameEdit->Text(), "In0");
                  EXPECT_EQ(d.ColorPanel->Color(), clBlue);
                  // The points (0, 0) and (10, 100) give the slope 100 / 10 = 10 and the offset 0.
                  EXPECT_EQ(d.ScaleEdit->Text(), "10");
                  EXPECT_EQ(d.OffsetEdit->Text(), "0");
                  EXPECT_TRUE(d.ScaleEdit->Visible());
                  EXPECT_TRUE(d.GainComboBox->Enabled());
                  EXPECT_TRUE(d.AutoRangeCheckBox->Enabled());
                  EXPECT_FALSE(d.OperationComboBox->Enabled());
                  EXPECT_EQ(d.OperationComboBox->ItemIndex(), -1);
                  EXPECT_FALSE(d.WindowComboBox->Visible());
                  EXPECT_EQ(d.MinEdit->Text(), "-10");
                  Application->ProcessMessages();
                  std::filesystem::create_directories(QV_TEST_PICTURES);
                  EXPECT_TRUE(TakeScreenshot(&d, std::string(QV_TEST_PICTURES) + "/UEditChannelDlg.png"));
                  d.NameEdit->SetText("Volts");
                  d.ScaleEdit->SetText("2");
                  d.OffsetEdit->SetText("1");
                  d.OkButton->Click();
              }),
              mrOk);
    // The user edits just the last part of the name; OK puts the branch in front again.
    EXPECT_EQ(Info.Name, "AD.Board.Volts");
    // The arguments are X1, X2, Y1, Y2. The line Y = 2 * X + 1 is stored by its values at X = 0
    // and X = 1, which are 1 and 3, so the old second point at X = 10 is gone.
    ExpectPoints(Info, 0, 1, 1, 3);
    EXPECT_EQ(Info.Scale, 2);
    EXPECT_EQ(Info.Offset, 1);
    // Opens the stored description again to check the way back: (3 - 1) / (1 - 0) = 2, with offset
    // 1.
    Run([](TEditChannelDlg& d) {
        EXPECT_EQ(d.ScaleEdit->Text(), "2");
        EXPECT_EQ(d.OffsetEdit->Text(), "1");
    });
}

TEST_F(EditDialogTest, AScaleThatIsNoNumberChangesNoPoint) {
    Info.ScaleX2 = 10;
    Info.ScaleY2 = 100;
    Info.Scale = 7;
    EXPECT_EQ(Run([](TEditChannelDlg& d) {
                  d.ScaleEdit->SetText("abc");
                  // This offset is valid, yet it must not be stored either: one edit that is no
                  // number keeps the whole line as it was. The dialog still closes with mrOk.
                  d.OffsetEdit->SetText("5");
                  d.OkButton->Click();
              }),
              mrOk);
    ExpectPoints(Info, 0, 10, 0, 100);
    EXPECT_EQ(Info.Scale, 7);
    EXPECT_EQ(Info.Offset, 0);
}

TEST_F(EditDialogTest, EqualXPointsShowScaleOne) {
    Info.ScaleX1 = 2;
    Info.ScaleX2 = 2;
    Info.ScaleY2 = 5;
    Run([](TEditChannelDlg& d) {
        // Equal X values give no slope, as the difference to divide by is 0, so the scale shown is
        // 1. The offset then comes from the second point: 5 - 1 * 2 = 3. The first point would
        // give 0 - 2 = -2.
        EXPECT_EQ(d.ScaleEdit->Text(), "1");
        EXPECT_EQ(d.OffsetEdit->Text(), "3");
    });
}

TEST_F(EditDialogTest, AutomaticRangeIsTheSourceRangeOverTheGain) {
    struct Case {
        char Separator;
        std::string Range, Min, Max, MinGain4;
    };
    // FormatSettings is global, so the separator is put back at the end for the tests that follow.
    const char kept = FormatSettings.DecimalSeparator;
    // At gain 2 the range -10/10 becomes -5 to 5, and at gain 4 its lower end is -2.5. The second
    // case shows that the source's text is read with a point and with blanks around the slash,
    // even when the edits show a comma: -2.5 / 2 appears as -1,25.
    for (const Case& c : {Case{'.', "-10/10", "-5", "5", "-2.5"}, Case{',', "-2.5 / 2.5", "-1,25", "1,25", "-0,625"}}) {
        FormatSettings.DecimalSeparator = c.Separator;
        TChannelSource channels;
        // The last argument selects the entry in force. Index 1 is the case's range, so reading
        // the first entry, -1/1, would fail the test.
        channels.AddEnum("ChannelRange", {"-1/1", c.Range}, 1);
        EditChannelDlg = New<TEditChannelDlg>(nullptr);
        EditChannelDlg->ChannelInformation = &Info;
        EditChannelDlg->MeasureSource = &channels.Source;
        for (const char* gain : {"1", "2", "4"}) EditChannelDlg->GainComboBox->Items()->Add(gain);
        EditChannelDlg->GainComboBox->SetItemIndex(1);
        EditChannelDlg->AutoRangeCheckBox->SetChecked(true);
        TModalResponderScope scope([&](TCustomForm&) {
            TEditChannelDlg& d = *EditChannelDlg;
            EXPECT_EQ(d.MinEdit->Text(), c.Min);
            EXPECT_EQ(d.MaxEdit->Text(), c.Max);
            EXPECT_FALSE(d.MinEdit->Enabled());
            EXPECT_FALSE(d.MaxEdit->Enabled());
            EXPECT_TRUE(d.GainComboBox->Enabled());
            // Index 2 is gain 4. The limits must follow at once, without closing the dialog.
            d.GainComboBox->SelectByUser(2);
            EXPECT_EQ(d.MinEdit->Text(), c.MinGain4);
            d.AutoRangeCheckBox->Click();  // off: the description's own range
            EXPECT_EQ(d.MinEdit->Text(), "-10");
            EXPECT_TRUE(d.MinEdit->Enabled());
        });
        EditChannelDlg->ShowModal();
        delete EditChannelDlg;
    }
    FormatSettings.DecimalSeparator = kept;
}

TEST_F(EditDialogTest, AGainThatIsNoNumberRaises) {
    EditChannelDlg = New<TEditChannelDlg>(nullptr);
    Channels.AddEnum("ChannelRange", {"-10/10"}, 0);
    EditChannelDlg->ChannelInformation = &Info;
    EditChannelDlg->MeasureSource = &Channels.Source;
    EditChannelDlg->GainComboBox->Items()->Add("high");
    EditChannelDlg->GainComboBox->SetItemIndex(0);
    EditChannelDlg->AutoRangeCheckBox->SetChecked(true);
    // The gain text is converted while the dialog opens, so the exception leaves ShowModal itself
    // and no responder is needed to close the form.
    EXPECT_THROW(EditChannelDlg->ShowModal(), EConvertError);
    delete EditChannelDlg;
}

TEST_F(EditDialogTest, TheLineColourComesFromTheColourDialog) {
    ColourAct = [](TColorDialogForm& c) {
        c.ColorButton(0)->Click();
        c.OkButton->Click();
    };
    Run([](TEditChannelDlg& d) {
        d.ColorPanel->Click();
        d.OkButton->Click();
    });
    // Rules out a false pass: if the chosen colour were blue too, the next comparison would hold
    // even with nothing stored.
    EXPECT_NE(Info.Color, clBlue);
    EXPECT_EQ(Info.Color, TColorDialogForm::Instance()->PreviewColor());
}

TEST_F(EditDialogTest, AVirtualChannelShowsItsOperationAndInputs) {
    MakeVirtual(xqvtDivision, 1, 4);
    Run([](TEditChannelDlg& d) {
        EXPECT_EQ(d.OperationComboBox->ItemIndex(), xqvtDivision);
        EXPECT_EQ(d.Channel1ComboBox->ItemIndex(), 1);
        EXPECT_EQ(d.Channel2ComboBox->ItemIndex(), 4);
        EXPECT_TRUE(d.Channel2ComboBox->Enabled());
        EXPECT_FALSE(d.ScaleEdit->Visible());
        EXPECT_FALSE(d.GainComboBox->Enabled());
        EXPECT_FALSE(d.AutoRangeCheckBox->Enabled());
        // Matches the OperationParam that MakeVirtual stored.
        EXPECT_EQ(d.WindowComboBox->ItemIndex(), 2);
        // The position in the list is the number stored as Input2, so picking the first entry
        // turns the 4 into 0.
        d.Channel2ComboBox->SelectByUser(0);
        d.OkButton->Click();
    });
    EXPECT_EQ(Info.Input2, 0);
    EXPECT_EQ(Info.Input1, 1);
    EXPECT_EQ(Info.Name, "AD.Board.In0");
}

TEST_F(EditDialogTest, ADigitalSplitStoresThePositionInTheSource) {
    Channels.AddValue("NrOfDigitalInputAD", 8);
    MakeVirtual(xqvtDigitalSplit, 3, 5);
    Run([](TEditChannelDlg& d) {
        // For a digital split the first list offers just the digital input, and the second one the
        // 8 positions within it, taken from the value set above.
        EXPECT_EQ(ItemTexts(d.Channel1ComboBox), std::vector<std::string>{"AD.Board.DIN"});
        EXPECT_EQ(d.Channel2ComboBox->Items()->Count(), 8);
        EXPECT_EQ(d.Channel2ComboBox->ItemIndex(), 5);
        d.Channel1ComboBox->SelectByUser(0);
        d.OkButton->Click();
    });
    // The entry picked has index 0, but Input1 must be 3: here the list index is not the channel
    // number.
    EXPECT_EQ(Info.Input1, 3);
    EXPECT_EQ(Info.Input1Name, "");
    EXPECT_EQ(Info.Input2, 5);
}

TEST_F(EditDialogTest, OperationGroupsShowTheStoredValuesAndOkStoresThem) {
    MakeVirtual(xqvtSum, 0, 1);
    // Seven different values, so that an edit showing the wrong coefficient is noticed. The edit
    // with index 6 must show the last one, 7.
    Info.Coefficients = {1, 2, 3, 4, 5, 6, 7};
    Info.ScaleY2 = 9;
    Run([&](TEditChannelDlg& d) {
        d.OperationComboBox->SelectByUser(xqvtPolyLin);
        EXPECT_EQ(Info.Operation, xqvtPolyLin);  // written at once
        // A failed ASSERT leaves just this lambda. That avoids the null pointer in the next line,
        // and Run still goes on to delete the dialog.
        ASSERT_NE(d.PolylinMask(), nullptr);
        EXPECT_EQ(d.PolylinMask()->CoefficientEdits[6]->Text(), "7");
        d.OperationComboBox->SelectByUser(xqvtTwoPoint);
        // Each operation has its own group of controls. Changing the operation removes the old
        // group, so pointers into it must not be kept.
        EXPECT_EQ(d.PolylinMask(), nullptr);
        ASSERT_NE(d.TwoPointMask(), nullptr);
        EXPECT_EQ(d.TwoPointMask()->ScaleY2Edit->Text(), "9");
        EXPECT_EQ(d.TwoPointMask()->ChannelComboBox->Style(), csDropDownList);
        d.TwoPointMask()->ChannelComboBox->SelectByUser(2);
        EXPECT_EQ(Info.Input1, 2);  // the list's choice is written at once
        d.TwoPointMask()->ScaleX1Edit->SetText("-1");
        // OK stores the group's edits and removes the group, so its controls must not be used
        // after this click.
        d.OkButton->Click();
        EXPECT_EQ(d.TwoPointMask(), nullptr);
    });
    EXPECT_EQ(Info.Operation, xqvtTwoPoint);
    EXPECT_EQ(Info.Input1, 2);
    EXPECT_EQ(Info.ScaleX1, -1);
    EXPECT_EQ(Info.ScaleY2, 9);
}

TEST_F(EditDialogTest, CancelLeavesTheDescriptionAsItWas) {
    MakeVirtual(xqvtSum, 0, 1);
    // A full copy made before the dialog opens, as the actions below write to Info directly.
    const TXqMSExChannelInformation before(Info);
    for (bool closeIcon : {false, true}) {
        Run([&](TEditChannelDlg& d) {
            d.Channel1ComboBox->SelectByUser(3);
            d.OperationComboBox->SelectByUser(xqvtTwoPoint);
            d.TwoPointMask()->ChannelComboBox->SelectByUser(4);
            // Proves that the choice has already reached the description, so the comparison after
            // Run really tests the restoring.
            EXPECT_EQ(Info.Input1, 4);
            // Both ways out must restore: the modal result set directly, as for the close icon,
            // and the Cancel button.
            if (closeIcon) d.SetModalResult(mrCancel);
            else d.CancelButton->Click();
        });
        // Checked in each round, so the second round is known to start from the same description
        // as the first.
        ExpectSameChannel(Info, before);
    }
}

}  // namespace
