/*
 * Drives the dialog that creates a virtual channel and checks what reaches the channel description
 * when it closes. The fixture owns the source, the table and the description, and the dialog gets
 * their addresses. Run creates the dialog, lets a callback act while ShowModal blocks, and deletes
 * it afterwards, so controls are checked inside the callback and Info after Run has returned.
 * Combo boxes are driven by position, and several checks turn on the difference between a position
 * in a filtered list and one in the source.
 */
#include "framework/UNewChannelDlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "framework/XqVirtualChannelTable.h"
#include "framework/tests/ChannelDialogFixture.h"
#include "platform/gfx/canvas.h"
#include "platform/ui/application.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/input.h"
#include "toolkit/HVKSmartEdit.h"
#include "toolkit/WizardTopicDot.h"

namespace {

constexpr std::array<double, 7> ZeroCoefficients{};

struct CreateDialogTest : ::testing::Test {
    // Declared before Table, so the table, which is given this source's address, is destroyed
    // first.
    TChannelSource Channels;
    TXqVirtualChannelTable Table;
    TXqMSExChannelInformation Info;

    CreateDialogTest() {
        Table.SetXqMeasureSource(&Channels.Source);
        // The three channels M0 to M2 are why the dialog proposes the name "new channel 4" in the
        // first test.
        for (int i = 0; i < 3; ++i)
            Table.AddChannel("M", "Math", std::string("M").append(std::to_string(i)), "", -1, 1, 0, 1, 0, xqvtSum, 0,
                             1, 0, 1, ZeroCoefficients, 0);
    }
    // Shows the dialog as the host does; Act runs while it is open.
    TModalResult Run(const std::function<void(TCreateVirtChannelDlg&)>& Act) {
        // The dialog lives in a global pointer, and its three inputs must be set before ShowModal.
        CreateVirtChannelDlg = New<TCreateVirtChannelDlg>(nullptr);
        CreateVirtChannelDlg->ChannelInformation = &Info;
        CreateVirtChannelDlg->MeasureSource = &Channels.Source;
        CreateVirtChannelDlg->VirtualChannelTable = &Table;
        TModalResponderScope scope([&](TCustomForm& form) { Act(dynamic_cast<TCreateVirtChannelDlg&>(form)); });
        const TModalResult result = CreateVirtChannelDlg->ShowModal();
        delete CreateVirtChannelDlg;
        // delete does not change the pointer variable by itself, so null here shows that
        // destroying the dialog resets the global.
        EXPECT_EQ(CreateVirtChannelDlg, nullptr);
        return result;
    }
};

// In source order: the positions here are what Input1 and Input2 hold, for example 3 for
// AD.Board.DIN and 4 for AD.Board.Count.
const std::vector<std::string> AllChannels{"AD.Board.In0", "AD.Board.In1", "AD.Board.Level", "AD.Board.DIN",
                                           "AD.Board.Count"};

TEST_F(CreateDialogTest, ProposesANewChannelAndStoresWhatTheUserChose) {
    const TModalResult result = Run([&](TCreateVirtChannelDlg& d) {
        EXPECT_EQ(d.Caption(), "   Create a new mathematical channel");
        EXPECT_EQ(d.HeadingLabel->Caption(), "Create a new mathematical channel:");
        EXPECT_EQ(d.NameEdit->Text(), "new channel 4");
        EXPECT_EQ(d.MinEdit->Text(), "-10");
        EXPECT_EQ(d.MaxEdit->Text(), "10");
        EXPECT_EQ(d.UnitEdit->Text(), "Unit");
        EXPECT_EQ(d.OperationComboBox->Items()->Count(), 18);
        EXPECT_EQ(d.OperationComboBox->ItemIndex(), 0);
        EXPECT_FALSE(d.Channel1ComboBox->Enabled());  // "None" takes no input
        EXPECT_FALSE(d.WindowComboBox->Visible());
        EXPECT_EQ(ItemTexts(d.Channel1ComboBox), AllChannels);
        // The drop-down is as wide as the longest name (the first of equal ones) plus 25.
        EXPECT_EQ(d.Channel1ComboBox->DroppedWidth(), d.Canvas()->TextWidth("AD.Board.Level") + 25);

        // The operation's enum value doubles as the item index, so the entries of the box must
        // stay in enum order.
        d.OperationComboBox->SelectByUser(xqvtDivision);
        EXPECT_TRUE(d.Channel1ComboBox->Enabled());
        EXPECT_TRUE(d.Channel2ComboBox->Enabled());
        d.Channel2ComboBox->SelectByUser(4);
        d.NameEdit->SetText("ratio");
        d.UnitEdit->SetText("V/V");
        d.MinEdit->SetText("-2");
        d.MaxEdit->SetText("abc");  // not a number: Max stays
        Application->ProcessMessages();
        std::filesystem::create_directories(QV_TEST_PICTURES);
        EXPECT_TRUE(TakeScreenshot(&d, std::string(QV_TEST_PICTURES) + "/UNewChannelDlg.png"));
        d.OkButton->Click();
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(Info.Name, "ratio");
    EXPECT_EQ(Info.Unit, "V/V");
    EXPECT_EQ(Info.Min, -2);
    // The proposed 10 is not stored either: Info keeps the 0 it had before the dialog opened.
    EXPECT_EQ(Info.Max, 0);
    EXPECT_EQ(Info.Operation, xqvtDivision);
    EXPECT_EQ(Info.Input1, 0);
    EXPECT_EQ(Info.Input2, 4);
    EXPECT_EQ(Info.OperationParam, 0);
}

TEST_F(CreateDialogTest, ASourceWithoutChannelsFillsNothing) {
    Channels.Source.ChannelListClear();
    Info.Name = "kept";
    // Without channels even the OK button ends in mrCancel, and the description is left as it was.
    EXPECT_EQ(Run([](TCreateVirtChannelDlg& d) { d.OkButton->Click(); }), mrCancel);
    EXPECT_EQ(Info.Name, "kept");
    EXPECT_EQ(Run([](TCreateVirtChannelDlg& d) { d.CancelButton->Click(); }), mrCancel);
}

TEST_F(CreateDialogTest, FFTOffersTheWindowsAndExtendOffersSingleValuesOnly) {
    Run([&](TCreateVirtChannelDlg& d) {
        d.OperationComboBox->SelectByUser(xqvtFFT);
        EXPECT_TRUE(d.WindowComboBox->Visible());
        EXPECT_TRUE(d.WindowComboBox->Enabled());
        EXPECT_EQ(ItemTexts(d.WindowComboBox), (std::vector<std::string>{"Rectangle", "Hanning", "Hamming", "Blackman"}));
        EXPECT_FALSE(d.Channel2ComboBox->Enabled());
        // Chosen while the window box is visible; the switch to another operation below hides the
        // box but must not lose the choice.
        d.WindowComboBox->SelectByUser(wnBlackman);
        d.Channel1ComboBox->SelectByUser(1);
        d.OperationComboBox->SelectByUser(xqvtExtended);
        EXPECT_FALSE(d.WindowComboBox->Visible());
        EXPECT_EQ(ItemTexts(d.Channel1ComboBox), (std::vector<std::string>{"AD.Board.Level", "AD.Board.Count"}));
        // Entry 1 of the filtered list is AD.Board.Count, which is entry 4 of AllChannels.
        d.Channel1ComboBox->SelectByUser(1);
        d.OkButton->Click();
    });
    EXPECT_EQ(Info.Operation, xqvtExtended);
    EXPECT_EQ(Info.Input1, 4);  // the position in the source, not in the filtered list
    // The window picked under FFT is stored although its box was hidden when OK was clicked.
    EXPECT_EQ(Info.OperationParam, wnBlackman);
}

TEST_F(CreateDialogTest, TwoPointAndPolynomialGroupsComeAndGoWithTheirOperation) {
    // Four distinct values set before the dialog opens, so the edits can be seen to start from the
    // description.
    Info.ScaleX1 = 1;
    Info.ScaleX2 = 2;
    Info.ScaleY1 = 10;
    Info.ScaleY2 = 20;
    Run([&](TCreateVirtChannelDlg& d) {
        // Passing through the extended operation first switches its single-value filter on, so
        // that a filter left behind would show in the two-point list.
        d.OperationComboBox->SelectByUser(xqvtExtended);
        d.OperationComboBox->SelectByUser(xqvtTwoPoint);
        ASSERT_NE(d.TwoPointMask(), nullptr);
        EXPECT_EQ(d.TwoPointMask()->Parent(), static_cast<TWinControl*>(d.InnerPanel));
        EXPECT_TRUE(d.TwoPointMask()->Visible());
        EXPECT_FALSE(d.InnerPanel->Channel1Label->Visible());
        EXPECT_FALSE(d.WindowComboBox->Visible());
        // The single-value filter of "Extend single value" is off again.
        EXPECT_EQ(ItemTexts(d.TwoPointMask()->ChannelComboBox), AllChannels);
        EXPECT_EQ(d.TwoPointMask()->ScaleY2Edit->Text(), "20");

        d.OperationComboBox->SelectByUser(xqvtPolyLin);
        // A group exists only while its operation is selected, so its pointer must be fetched
        // again after each change of operation.
        EXPECT_EQ(d.TwoPointMask(), nullptr);
        ASSERT_NE(d.PolylinMask(), nullptr);
        for (THVKSmartEdit* e : d.PolylinMask()->CoefficientEdits) EXPECT_EQ(e->Text(), "0");
        // p4 sits at the height of p1, two pixels right of the p2 edit.
        const auto& edits = d.PolylinMask()->CoefficientEdits;
        EXPECT_EQ(edits[4]->Top(), edits[1]->Top());
        EXPECT_EQ(d.PolylinMask()->CoefficientLabels[4]->Left(), edits[2]->Left() + edits[2]->Width() + 2);
        EXPECT_EQ(edits[1]->Top(), edits[0]->Top() + edits[0]->Height() + 1);

        d.OperationComboBox->SelectByUser(xqvtTwoPoint);
        EXPECT_EQ(d.PolylinMask(), nullptr);
        ASSERT_NE(d.TwoPointMask(), nullptr);
        d.TwoPointMask()->ChannelComboBox->SelectByUser(3);
        d.TwoPointMask()->ScaleX2Edit->SetText("4");
        d.TwoPointMask()->ScaleY1Edit->SetText("abc");
        d.OkButton->Click();
    });
    EXPECT_EQ(Info.Operation, xqvtTwoPoint);
    EXPECT_EQ(Info.Input1, 3);
    // An operation with one input stores -1 for the second.
    EXPECT_EQ(Info.Input2, -1);
    EXPECT_EQ(Info.ScaleX1, 1);
    EXPECT_EQ(Info.ScaleX2, 4);
    // Text that is not a number is stored as 0 here, replacing the earlier 10, unlike the Min and
    // Max edits, which leave the old value.
    EXPECT_EQ(Info.ScaleY1, 0);
    EXPECT_EQ(Info.ScaleY2, 20);
}

TEST_F(CreateDialogTest, PolynomialStoresTheSevenCoefficients) {
    Run([&](TCreateVirtChannelDlg& d) {
        d.OperationComboBox->SelectByUser(xqvtPolyLin);
        for (int i = 0; i < 7; ++i) d.PolylinMask()->CoefficientEdits[static_cast<size_t>(i)]->SetText(std::to_string(i + 1));
        // Overwrites the 7 written by the loop, so the last coefficient comes back as 0 while the
        // other six keep 1 to 6.
        d.PolylinMask()->CoefficientEdits[6]->SetText("x");
        d.PolylinMask()->ChannelComboBox->SelectByUser(1);
        d.OkButton->Click();
    });
    EXPECT_EQ(Info.Coefficients, (std::array<double, 7>{1, 2, 3, 4, 5, 6, 0}));
    EXPECT_EQ(Info.Input1, 1);
    EXPECT_EQ(Info.Input2, -1);
}

TEST_F(CreateDialogTest, DigitalSplitTakesRangeResolutionAndEncodingFromTheSource) {
    struct Case {
        std::string Range;
        double P0, P1;
    };
    // The two ends fall back separately: "-5 / 5" is read despite its blanks, neither end of
    // "-2.5/2.5" is taken, which gives -10 and 10, and "0/x" keeps its 0 but gets 10 for the upper
    // end.
    for (const Case& c : {Case{"-5 / 5", -5, 5}, Case{"-2.5/2.5", -10, 10}, Case{"0/x", 0, 10}}) {
        TChannelSource channels;
        Table.SetXqMeasureSource(&channels.Source);
        channels.AddValue("NrOfDigitalInputAD", 4);
        channels.AddValue("Encoding", 1);
        // The last argument picks the active entry, so index 1 selects the case's range here and
        // "16 Bit" below, which is stored as 16.
        channels.AddEnum("ChannelRange", {"-10/10", c.Range}, 1);
        channels.AddEnum("Resolution", {"12 Bit", "16 Bit"}, 1);
        // Set again in each pass, because OK has stored 3 here in the pass before.
        Info.Input2 = 2;
        // Run is not used, since it would hand over the fixture's source instead of this pass's
        // own.
        CreateVirtChannelDlg = New<TCreateVirtChannelDlg>(nullptr);
        CreateVirtChannelDlg->ChannelInformation = &Info;
        CreateVirtChannelDlg->MeasureSource = &channels.Source;
        CreateVirtChannelDlg->VirtualChannelTable = &Table;
        TModalResponderScope scope([&](TCustomForm& form) {
            auto& d = dynamic_cast<TCreateVirtChannelDlg&>(form);
            d.OperationComboBox->SelectByUser(xqvtDigitalSplit);
            EXPECT_EQ(ItemTexts(d.Channel1ComboBox), std::vector<std::string>{"AD.Board.DIN"});
            EXPECT_EQ(ItemTexts(d.Channel2ComboBox),
                      (std::vector<std::string>{"Digital Input bit 0", "Digital Input bit 1", "Digital Input bit 2",
                                                "Digital Input bit 3"}));
            EXPECT_EQ(d.Channel2ComboBox->ItemIndex(), 2);  // the description's Input2
            d.Channel2ComboBox->SelectByUser(3);
            d.OkButton->Click();
        });
        EXPECT_EQ(CreateVirtChannelDlg->ShowModal(), mrOk);
        delete CreateVirtChannelDlg;
        // Names the range in the failure messages of the checks that follow in this pass.
        SCOPED_TRACE(c.Range);
        EXPECT_EQ(Info.Operation, xqvtDigitalSplit);
        EXPECT_EQ(Info.OperationParam, 1);
        EXPECT_EQ(Info.Coefficients[0], c.P0);
        EXPECT_EQ(Info.Coefficients[1], c.P1);
        EXPECT_EQ(Info.Coefficients[2], 16);
        EXPECT_EQ(Info.Input1, 3);
        EXPECT_EQ(Info.Input2, 3);
        // The source dies at the end of this pass while the table lives on in the fixture, so the
        // table must let go of it first.
        Table.SetXqMeasureSource(nullptr);
    }
}

TEST(DigitalInputBits, TheCountIsLimitedToTheBitsASplitCanName) {
    struct Case {
        Variant Count;
        int Entries;
    };
    // A million is cut to 32 entries, a negative count gives none, and Null stands for a source
    // that has no such value at all.
    for (const Case& c : {Case{1000000, 32}, Case{-5, 0}, Case{3, 3}, Case{Null(), 0}}) {
        TChannelSource channels;
        if (!VarIsNull(c.Count)) channels.AddValue("NrOfDigitalInputAD", c.Count);
        TForm form(nullptr);
        auto* list = New<TComboBox>(&form);
        FillDigitalInputBits(list, &channels.Source, 0);
        EXPECT_EQ(list->Items()->Count(), c.Entries);
        if (c.Entries > 0) {
            // Bits count from 0, so the full list of 32 ends with "Digital Input bit 31".
            EXPECT_EQ(list->Items()->Strings(c.Entries - 1), "Digital Input bit " + std::to_string(c.Entries - 1));
        }
    }
}

TEST_F(CreateDialogTest, ASplitWithoutDigitalInputsStoresTheChannelItCanRead) {
    Info.Input2 = 7;
    Run([&](TCreateVirtChannelDlg& d) {
        d.OperationComboBox->SelectByUser(xqvtDigitalSplit);
        EXPECT_EQ(d.Channel2ComboBox->Items()->Count(), 0);
        d.OkButton->Click();
    });
    EXPECT_EQ(Info.Input1, 3);
    // With an empty bit list there is no selection to store, so the 7 from before the dialog
    // stays, while Input1 still becomes the position of AD.Board.DIN.
    EXPECT_EQ(Info.Input2, 7);
}

}  // namespace
