/*
 * These tests build a label panel on a test host next to a two-channel source, act on it the way a
 * host would, and check its getters. Each test makes its own TLabelSheet, so no state passes from
 * one to the next. Control comes in through named properties, through the measure link, through
 * the component streaming functions or through the property page. Where a test needs samples, it
 * connects the source first and then calls Send, which pushes one block through the link to the
 * panel.
 */
#include "plugins/operator/textpane/UQvPureLabel.h"

#include <gtest/gtest.h>

#include "framework/XqHostConnection.h"
#include "framework/XqMeasureSourceEx.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/graphics.h"
#include "platform/stream/filer.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/forms.h"
#include "plugins/operator/tests/OperatorTestHost.h"
#include "plugins/operator/textpane/UZmWizPropPageLabel.h"
#include "toolkit/HVKSmartEdit.h"
#include "toolkit/UTools.h"

using namespace optest;

namespace {

// A source with two channels that outlives the sheet's panels.
struct TLabelSheet {
    // Members are destroyed in reverse order of declaration, so Source has to stay above Sheet;
    // the other way round, the panel would still be linked to a source that is already gone.
    std::unique_ptr<TXqMeasureSourceEx> Source{New<TXqMeasureSourceEx>(nullptr)};
    TOperatorHost Sheet;
    TQvPureLabel* Label = Sheet.Add<TQvPureLabel>("Label1", "Label", 8);
    TLabelSheet() {
        for (const char* n : {"AI0", "AI1"}) Source->ChannelListAdd(n, n, "V", -10, 10, {}, 0, 0u, true);
    }
    // One block of three samples per channel.
    void Send() {
        // Headers and data run in step: entry c of both describes channel c. Channel 0 gets 0, 1,
        // 2 and channel 1 gets 1, 2, 3, over the times 0, 1, 2.
        TRkShortdefs headers;
        TRkDataDoubleArray data, time;
        for (int c = 0; c < 2; ++c) {
            TRkShortdef h;
            h.Channel = c;
            headers.push_back(h);
            data.push_back(AllocDataDouble(3));
            for (int i = 0; i < 3; ++i) data.back().Data[i] = c + i;
        }
        time.push_back(AllocDataDouble(3));
        for (int i = 0; i < 3; ++i) time.back().Data[i] = i;
        Source->SendData(headers, data, time, 0.0);
    }
};

}  // namespace

TEST(LabelPanel, ClassQueriesConstructionAndRegistry) {
    EXPECT_EQ(TQvPureLabel::GetDescription(TQvPureLabel::StaticClass()), "Label");
    EXPECT_EQ(TQvPureLabel::GetDependencies(TQvPureLabel::StaticClass()),
              "Textpane.bpl," + TQvMSSink::GetDependencies(TQvMSSink::StaticClass()));
    // GetClassIcon hands over a new bitmap that belongs to the caller, hence the delete below.
    TBitmap* icon = nullptr;
    ASSERT_TRUE(TQvPureLabel::GetClassIcon(TQvPureLabel::StaticClass(), icon));
    EXPECT_EQ(icon->Width(), 32);
    delete icon;

    TLabelSheet w;
    TQvPureLabel* l = w.Label;
    EXPECT_EQ(l->Version(), "2001.1");
    EXPECT_EQ(l->ChannelNeeds, qvmsnSingleChannel);
    EXPECT_EQ(l->WindowMinSize(), (TPoint{8, 26}));
    EXPECT_EQ(l->Width(), 60);
    EXPECT_EQ(l->Height(), 40);
    EXPECT_EQ(l->Text(), "Label");
    EXPECT_EQ(l->BkgColor(), clBtnFace);
    EXPECT_EQ(l->DisplayFont()->Name(), "Arial");
    EXPECT_EQ(l->DisplayFont()->Size(), 8);
    EXPECT_EQ(l->DisplayFont()->Color(), clWindowText);
    const struct {
        const char* Name;
        const char* Description;
        uint16_t Type;
        const char* Unit;
    } props[] = {{"Text", "Text", xqvtString, ""}, {"BkColor", "Background color", xqvtInteger, "TColor"}};
    for (const auto& p : props) {
        TXqPropertyItem* item = l->FindProperty(HandleOf(l, p.Name));
        ASSERT_NE(item, nullptr) << p.Name;
        EXPECT_EQ(item->VarType, p.Type);
        EXPECT_EQ(item->Description, p.Description);
        EXPECT_EQ(item->UnitText, p.Unit);
    }
}

TEST(LabelPanel, PropertiesAreWrittenOnlyWhileEnabled) {
    TLabelSheet w;
    EXPECT_TRUE(Write(w.Label, "Text", "Pressure"));
    EXPECT_TRUE(Write(w.Label, "BkColor", static_cast<int32_t>(clYellow)));
    EXPECT_EQ(ValueOf(w.Label, "Text"), Variant("Pressure"));
    EXPECT_EQ(ValueOf(w.Label, "BkColor"), Variant(static_cast<int32_t>(clYellow)));
    // From here on the host's writes must leave the values alone, so the checks below expect the
    // text and colour written before the panel was disabled.
    Write(w.Label, "PanelEnable", 0);
    Write(w.Label, "Text", "Flow");
    Write(w.Label, "BkColor", static_cast<int32_t>(clRed));
    EXPECT_EQ(w.Label->LabelText(), "Pressure");
    EXPECT_EQ(w.Label->BkgColor(), clYellow);
}

TEST(LabelPanel, ChannelFollowsTheLinkAndAValueSetsTheCaption) {
    TLabelSheet w;
    w.Label->SetMeasureSource(w.Source.get());
    EXPECT_EQ(w.Label->GetMeasureSource(), w.Source.get());
    w.Label->SetChannel(1);
    EXPECT_EQ(w.Label->GetChannelArray(0), 1);
    EXPECT_EQ(w.Label->Link()->Channel(), 1);
    w.Label->SetLabelText("Tank level");
    // Setting the text alone leaves the caption as it was; the block sent next brings the text
    // into it.
    EXPECT_NE(w.Label->Caption(), "Tank level");
    w.Send();
    EXPECT_EQ(w.Label->Caption(), "Tank level");
    EXPECT_EQ(w.Label->LabelText(), "Tank level");
}

TEST(LabelPanel, StreamsTextColourFontChannelAndReduction) {
    TLabelSheet w;
    w.Label->SetMeasureSource(w.Source.get());
    w.Label->SetChannel(1);
    w.Label->SetDataReduction(rkcompAverage);
    w.Label->SetLabelText("Heater");
    w.Label->SetBkgColor(clAqua);
    w.Label->DisplayFont()->SetSize(12);
    const std::string text = ComponentToText(w.Label);
    std::string lines = text;
    // Carriage returns go first, so that the search text with its bare line feeds matches
    // whichever line ending the writer uses.
    std::erase(lines, '\r');
    EXPECT_NE(lines.find("FakePureLabelProperties = (\n    1\n    2)"), std::string::npos) << text;
    std::unique_ptr<TComponent> back(ReadComponentFromText(text, nullptr));
    auto* copy = dynamic_cast<TQvPureLabel*>(back.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->LabelText(), "Heater");
    EXPECT_EQ(copy->BkgColor(), clAqua);
    EXPECT_EQ(copy->DisplayFont()->Size(), 12);
    EXPECT_EQ(copy->GetChannelArray(0), 1);
    EXPECT_EQ(copy->DataReduction(), rkcompAverage);
    // Writing the copy again must give the same text, which also covers streamed properties that
    // have no check of their own here.
    EXPECT_EQ(ComponentToText(copy), text);
}

TEST(LabelPanel, DrawsItsTextFromThreeElevenAndNothingBelowTheBottomMargin) {
    TLabelSheet w;
    w.Label->SetLabelText("WWWWWWWW");
    w.Label->SetBkgColor(clYellow);
    w.Label->DisplayFont()->SetSize(20);
    w.Label->DisplayFont()->SetColor(clBlue);
    ASSERT_TRUE(w.Sheet.Picture("LabelRun"));
    TCanvas* c = w.Label->Canvas();
    // firstX and firstY start at the panel's size, so with no blue pixel at all their checks would
    // pass; the check for more than 20 blue pixels rules that out.
    int blue = 0, firstX = w.Label->Width(), firstY = w.Label->Height(), below = 0;
    for (int y = 0; y < w.Label->Height(); ++y)
        for (int x = 0; x < w.Label->Width(); ++x) {
            if (c->Pixels(x, y) != clBlue) continue;
            ++blue;
            firstX = std::min(firstX, x);
            firstY = std::min(firstY, y);
            // With the height of 40 this counts blue pixels in rows 30 to 39, the margin that
            // clipped text must not reach.
            below += y >= w.Label->Height() - 10;
        }
    EXPECT_GT(blue, 20);
    EXPECT_GE(firstX, 3);
    EXPECT_GE(firstY, 11);
    EXPECT_EQ(below, 0);
    EXPECT_EQ(c->Pixels(2, 20), clYellow);
    w.Label->SetDesignMode(true);
    EXPECT_TRUE(w.Sheet.Picture("LabelDesign"));
}

TEST(LabelPanel, PageShowsAndWritesTheLabel) {
    TLabelSheet w;
    w.Label->SetChannel(1);
    w.Label->SetBkgColor(clBlack);
    w.Label->CallSetup();
    auto* page = dynamic_cast<TZmWizPropPageLabel*>(w.Sheet.Host.CurrentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->EDTPanelDescriptionText->Text(), "Label");
    EXPECT_EQ(page->EDTLabelText->Text(), "Label");
    EXPECT_EQ(page->PNLBackGroundColor->Color(), clBlack);
    EXPECT_EQ(page->PNLBackGroundColor->Font()->Color(), clWhite);
    EXPECT_EQ(page->PNLFont->Caption(), "Arial");
    EXPECT_EQ(page->PNLFont->Color(), clBtnFace);
    page->SetBounds(0, 0, 440, 360);
    Application->ProcessMessages();
    std::filesystem::create_directories(QV_TEST_PICTURES);
    EXPECT_TRUE(TakeScreenshot(page, std::string(QV_TEST_PICTURES) + "/LabelPage.png"));

    page->EDTLabelText->SetText("Outlet");
    page->PNLFont->Font()->SetSize(14);
    AspectFactoryConnection->Cancel();
    // Cancel has to drop both edits made on the page: the label keeps its text, and the page is
    // opened again below to make the changes for good.
    EXPECT_EQ(w.Label->LabelText(), "Label");
    Application->ProcessMessages();

    w.Label->CallSetup();
    page = dynamic_cast<TZmWizPropPageLabel*>(w.Sheet.Host.CurrentPage());
    ASSERT_NE(page, nullptr);
    page->EDTPanelDescriptionText->SetText("Outlet label");
    page->EDTLabelText->SetText("Outlet");
    page->PNLBackGroundColor->SetColor(clLime);
    {
        // the font panel opens the font dialog; white text gets a dark panel to stay readable
        TModalResponderScope font([](TCustomForm& form) {
            auto& f = dynamic_cast<TFontDialogWindow&>(form);
            f.NameCombo->SetText("Times New Roman");
            f.SizeEdit->SetText("14");
            f.Swatch(15)->Click();
            f.OkButton->Click();
        });
        // The font dialog is modal, so Click returns only once the dialog has closed; the
        // responder that fills it in and presses OK has to be in place before.
        page->PNLFont->Click();
    }
    EXPECT_EQ(page->PNLFont->Caption(), "Times New Roman");
    EXPECT_EQ(page->PNLFont->Color(), GetBkgColorForTextColor(clWhite));
    AspectFactoryConnection->Apply();
    EXPECT_EQ(w.Label->ObjectDescription(), "Outlet label");
    EXPECT_EQ(w.Label->LabelText(), "Outlet");
    EXPECT_EQ(w.Label->BkgColor(), clLime);
    EXPECT_EQ(w.Label->DisplayFont()->Size(), 14);
    EXPECT_EQ(w.Label->DisplayFont()->Name(), "Times New Roman");
    EXPECT_EQ(w.Label->DisplayFont()->Color(), clWhite);
    // The page does not show the channel, so applying it must leave the channel chosen at the
    // start of the test.
    EXPECT_EQ(w.Label->Link()->Channel(), 1);
    // Apply writes the values and leaves the page open, while OK further down closes it.
    EXPECT_EQ(w.Sheet.Host.CurrentPage(), page);
    AspectFactoryConnection->OK();
    EXPECT_EQ(w.Sheet.Host.CurrentPage(), nullptr);
    Application->ProcessMessages();
}
