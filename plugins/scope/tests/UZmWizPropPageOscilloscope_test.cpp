// The oscilloscope's property page as a user drives it through the host: what it shows, OK and
// Apply writing it into the panel, Cancel changing nothing, refused numbers, and the page opened from
// the missing-data-folder question.
#include "plugins/scope/UZmWizPropPageOscilloscope.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/XqHostConnection.h"
#include "host/QvHost.h"
#include "platform/core/classes.h"
#include "platform/core/sysutils.h"
#include "platform/gfx/graphics.h"
#include "platform/stream/filer.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/stdctrls.h"
#include "plugins/scope/tests/scopetest.h"
#include "toolkit/HVKSmartEdit.h"
#include "toolkit/HVKTransparentControl.h"
#include "toolkit/HVKWizardSwitcher.h"
#include "toolkit/UQvZmFolderNotExist.h"
#include "toolkit/UTDColorDialog.h"

namespace fs = std::filesystem;

namespace {

// The host that takes the pages, and a panel showing channels 2 and 3 of the four-channel source.
struct TPageHost {
    // Declared before S, so it is destroyed after it: the panel goes first, while the host that
    // takes its page still exists.
    TFormMain Host{nullptr};
    // Item 0 of the trigger combo is therefore source channel 2 and item 1 is channel 3, which
    // lets a test tell a position in the panel from a channel number of the source.
    TScope S{{2, 3}};

    // Runs the panel's setup and then asks the host which page it now holds. The result is null
    // when the host took no page or holds one of another type, so callers assert on it before
    // using it.
    TFormZmWizPropPageOscilloscope* Open() {
        S.Scope->CallSetup();
        return dynamic_cast<TFormZmWizPropPageOscilloscope*>(Host.CurrentPage());
    }
    // Looks without opening anything. The tests read null as closed and an unchanged pointer as
    // still open.
    TFormZmWizPropPageOscilloscope* Page() const {
        return dynamic_cast<TFormZmWizPropPageOscilloscope*>(Host.CurrentPage());
    }
};

// Copies the combo's lines in order, so that one comparison checks texts, order and count
// together.
std::vector<std::string> Items(TComboBox* Combo) {
    std::vector<std::string> items;
    for (int i = 0; i < Combo->Items()->Count(); ++i) items.push_back(Combo->Items()->Strings(i));
    return items;
}

// A user's changes to every sheet of the page.
void ChangeEverything(TFormZmWizPropPageOscilloscope* p) {
    // The values here and the text in Changed belong together: a new or altered line needs the
    // matching entry in Settings and Changed.
    p->EDTPanelDescriptionText->SetText("Outlet scope");
    p->RBBandsMultiple->SetChecked(true);
    p->RBXAxisLogarithmic->SetChecked(true);
    p->RBAxisdB->SetChecked(true);
    p->CHBUseTimeChannel->SetChecked(true);
    p->RBTriggerNegative->SetChecked(true);
    // Index 1 is the second channel the panel shows, Channel3 with the channels of TPageHost, and
    // is expected back as channel=1.
    p->CBTriggerChannel->SetItemIndex(1);
    p->EDTTriggerBufferSize->SetText("1024");
    p->EDTTriggerLevel->SetText("0.5");
    p->EDTPreTriggerAmount->SetText("25");
    p->CHBShowTriggerState->SetChecked(true);
    p->CHBSingleShot->SetChecked(true);
    p->CHBDirectDisplay->SetChecked(true);
    p->CHBChannelTimeSkewCorrection->SetChecked(true);
    // The slash does not survive the trip into the panel: Changed expects the name back as
    // data-outlet.
    p->EDTFileName->SetText("data/outlet");
    // This choice comes back as method=3, while the RVX and ASCII button below it sets the
    // separate ascii flag.
    p->RBOverwriteWarning->SetChecked(true);
    p->RBSaveDataRVXAndASCII->SetChecked(true);
    p->MEMRVXDescription->SetText("outlet pressure");
    p->CBLegendPosition->SetItemIndex(1);
    p->CBPanelPosition->SetItemIndex(2);
    p->EDTCursorDecimal->SetText("5");
    p->CBDisplayFullChannelPath->SetChecked(true);
    p->CHBUseDateTimeXAxis->SetChecked(true);
    p->EDTDateTimeString->SetText("hh:nn");
    p->CHBAutoscale->SetChecked(true);
    p->CHBFixedYminForAutoscale->SetChecked(true);
    p->CHBShowCursor->SetChecked(true);
    // These last two are cleared where the other check boxes are ticked, and Changed expects False
    // for both.
    p->CHBUseEngineeringUnits->SetChecked(false);
    p->CHBShowToolbar->SetChecked(false);
}

// The panel's settings that the page edits, as text.
std::string Settings(TQvOscilloscope* o) {
    // Builds one name=value line per setting. The order is part of the contract, because Changed
    // is compared with the beginning of this text.
    std::string s;
    const auto add = [&s](const char* name, const std::string& value) { s += std::string(name) + "=" + value + "\n"; };
    add("description", o->ObjectDescription());
    add("style", IntToStr(o->DisplayStyle()));
    add("x", IntToStr(o->XAxisScale()));
    add("y", IntToStr(o->YAxisScale()));
    add("time", BoolToStr(o->UseTimeChannel(), true));
    add("type", IntToStr(o->TriggerType()));
    add("channel", IntToStr(o->TriggerChannel()));
    add("buffer", IntToStr(o->TriggerBufferSize()));
    add("level", FloatToStr(o->TriggerLevel()));
    add("pre", FloatToStr(o->PreTrigger()));
    add("state", BoolToStr(o->DisplayTriggerState(), true));
    add("single", BoolToStr(o->TriggerSingleShot(), true));
    add("bypass", BoolToStr(o->BypassTrigger(), true));
    add("skew", BoolToStr(o->TimeSkewEnabled(), true));
    add("file", o->FileName());
    add("method", IntToStr(o->SaveMethod()));
    add("ascii", BoolToStr(o->SaveAsAscii(), true));
    add("rvx", o->RVXFileDescription());
    add("legend", IntToStr(o->LegendPosition()));
    add("cursorpanel", IntToStr(o->CursorPanelPosition()));
    add("decimals", IntToStr(o->CursorDecimals()));
    add("fullpath", BoolToStr(o->FullChannelPath(), true));
    add("datetime", BoolToStr(o->UseDateTimeXAxis(), true));
    add("format", o->DateTimeFormatString());
    add("autoscale", BoolToStr(o->Autoscale(), true));
    add("ymin", BoolToStr(o->YMinFixed(), true));
    add("cursor", BoolToStr(o->ShowCursor(), true));
    add("eng", BoolToStr(o->UseEngUnits(), true));
    add("toolbar", BoolToStr(o->ShowToolbar(), true));
    // Colours and font come after everything Changed lists. They count when two full texts are
    // compared, as after Cancel, but fall outside the comparison with Changed, so a test may alter
    // them through the dialogs.
    add("band", IntToStr(o->BandColor()));
    add("background", IntToStr(o->BackgroundColor()));
    add("font", o->GetFont()->Name() + "/" + IntToStr(o->GetFont()->Size()));
    return s;
}

// What Settings must begin with once ChangeEverything has been applied. Radio buttons appear as
// the number of the chosen option, for example y=3 for the dB axis and type=1 for the negative
// trigger.
const char* const Changed =
    "description=Outlet scope\nstyle=1\nx=1\ny=3\ntime=True\ntype=1\nchannel=1\nbuffer=1024\nlevel=0.5\npre=25\n"
    "state=True\nsingle=True\nbypass=True\nskew=True\nfile=data-outlet\nmethod=3\nascii=True\nrvx=outlet pressure\n"
    "legend=1\ncursorpanel=2\ndecimals=5\nfullpath=True\ndatetime=True\nformat=hh:nn\nautoscale=True\nymin=True\n"
    "cursor=True\neng=False\ntoolbar=False\n";

}  // namespace

// Sets a few values on the panel before opening the page and checks that the controls show them,
// beside defaults that were left alone, such as the buffer size of 512.
TEST(OscilloscopePage, ShowsThePanelAndNamesTheTriggerItemsAfterTheSelectedChannels) {
    TPageHost w;
    w.S.Scope->SetObjectDescription("Inlet scope");
    w.S.Scope->SetTriggerType(trtPos);
    w.S.Scope->SetTriggerChannel(1);
    // The fraction shows how the page presents the amount: 12.6 must appear as the whole number
    // 13.
    w.S.Scope->SetPreTrigger(12.6f);
    w.S.Scope->SetBandColor(clNavy);
    TFormZmWizPropPageOscilloscope* p = w.Open();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Oscilloscope, w.S.Scope);
    EXPECT_EQ(p->ClientWidth(), 465);
    EXPECT_EQ(p->ClientHeight(), 512);
    EXPECT_EQ(p->PGCMain->ActivePage(), p->TSGeneral);
    EXPECT_EQ(p->EDTPanelDescriptionText->Text(), "Inlet scope");
    EXPECT_TRUE(p->RBTriggerPositive->Checked());
    EXPECT_EQ(p->EDTTriggerBufferSize->Text(), "512");
    // The combo's items are the channels the panel shows, not the source's first two.
    EXPECT_EQ(Items(p->CBTriggerChannel),
              (std::vector<std::string>{"SampleSource.AI.Channel2", "SampleSource.AI.Channel3"}));
    // The trigger channel is a position in the panel's own list, so 1 selects Channel3 here.
    EXPECT_EQ(p->CBTriggerChannel->ItemIndex(), 1);
    EXPECT_EQ(p->EDTPreTriggerAmount->Text(), "13");
    EXPECT_EQ(p->EDTCursorDecimal->Text(), "3");
    EXPECT_TRUE(p->RBShowDialog->Checked());
    EXPECT_TRUE(p->RBSaveDataOnlyRVX->Checked());
    EXPECT_EQ(p->PNLBandColor->Color(), clNavy);
    // The caption colour follows the background: white on navy here, black on yellow in the colour
    // dialog test.
    EXPECT_EQ(p->PNLBandColor->Font()->Color(), clWhite);
    EXPECT_EQ(p->PNLFont->Caption(), w.S.Scope->GetFont()->Name());
    EXPECT_FALSE(p->EDTDateTimeString->Enabled());
    // Enabled because a positive trigger was set above; with the trigger off the combo is
    // disabled, as a later test checks.
    EXPECT_TRUE(p->CBTriggerChannel->Enabled());

    // A picture of each sheet, stepping through them with Next.
    std::filesystem::create_directories(QV_TEST_PICTURES);
    // Listed in the order in which Next visits them, so inserting or moving a sheet on the page
    // means changing this array too.
    TTabSheet* const sheets[] = {p->TSGeneral,        p->TSDataSource,        p->TSTrigger,        p->TSTrigger2,
                                 p->TSFileSave,       p->TSColorsAndFonts,    p->TSCursorInformation,
                                 p->TSAdditionalProps};
    // Each pass checks the sheet before clicking, so the click of one pass is verified by the
    // next. The click on the last sheet has no check after it.
    for (TTabSheet* sheet : sheets) {
        EXPECT_EQ(p->PGCMain->ActivePage(), sheet);
        EXPECT_EQ(p->WizardSwitcher->DescriptionPanelText(), sheet->Hint());
        // Handles pending messages first, so that the picture shows the sheet just switched to.
        Application->ProcessMessages();
        EXPECT_TRUE(TakeScreenshot(p, std::string(QV_TEST_PICTURES) + "/OscilloscopePage_" + sheet->Name() + ".png"));
        p->WizardSwitcher->SBNext->Click();
    }
    // Closes the page through the host's connection, as the user's Cancel would, and then handles
    // what that queued while the host and panel still exist.
    AspectFactoryConnection->Cancel();
    Application->ProcessMessages();
}

// Runs the same edits twice, first cancelled and then applied, so the unchanged text after Cancel
// cannot be explained by edits that have no effect.
TEST(OscilloscopePage, CancelChangesNothingApplyAndOkWriteEverySheet) {
    TPageHost w;
    // Taken before the page opens, so it would also reveal a change made by merely opening it.
    const std::string before = Settings(w.S.Scope);
    TFormZmWizPropPageOscilloscope* p = w.Open();
    ASSERT_NE(p, nullptr);
    ChangeEverything(p);
    AspectFactoryConnection->Cancel();
    EXPECT_EQ(w.Page(), nullptr);
    EXPECT_EQ(Settings(w.S.Scope), before);
    Application->ProcessMessages();

    // The cancelled page is gone from the host, so p has to be fetched again and all the edits
    // repeated.
    p = w.Open();
    ASSERT_NE(p, nullptr);
    ChangeEverything(p);
    // The colour and font panels edit through their dialogs.
    {
        // The dialogs are modal, so the code that answers them must be in place before the clicks
        // below. The inner block ends its reign before Apply.
        TModalResponderScope answers([](TCustomForm& form) {
            // One responder serves both dialogs and tells them apart by form type.
            if (auto* colours = dynamic_cast<TColorDialogForm*>(&form)) {
                colours->ColorPreviewPanel->SetColor(clYellow);
                colours->OkButton->Click();
            } else if (auto* font = dynamic_cast<TFontDialogWindow*>(&form)) {
                font->SizeEdit->SetText("12");
                font->OkButton->Click();
            }
        });
        p->PNLBackGroundColor->Click();
        p->PNLFont->Click();
    }
    // The page's own font panel already shows the new size here, before anything has been applied.
    EXPECT_EQ(p->PNLFont->Font()->Size(), 12);
    AspectFactoryConnection->Apply();
    EXPECT_EQ(w.Page(), p);
    // Only the leading part is compared, because the background and font were changed through the
    // dialogs and stand behind it in the text.
    EXPECT_EQ(Settings(w.S.Scope).substr(0, std::string(Changed).size()), Changed);
    EXPECT_EQ(w.S.Scope->GetFont()->Size(), 12);
    // The band colour was not touched, so applying must leave the panel and the page in agreement
    // about it.
    EXPECT_EQ(w.S.Scope->BandColor(), p->PNLBandColor->Color());
    EXPECT_FALSE(w.S.Scope->Toolbar()->Visible());

    // Apply again, then OK closes the page.
    p->EDTTriggerLevel->SetText("-0.25");
    AspectFactoryConnection->Apply();
    // The value -0.25 has an exact binary form, so comparing floats for equality is sound here.
    EXPECT_EQ(w.S.Scope->TriggerLevel(), -0.25f);
    EXPECT_EQ(w.Page(), p);
    // Edited after the last Apply, so finding it in the panel proves that OK writes as well as
    // closes.
    p->EDTPanelDescriptionText->SetText("Final");
    AspectFactoryConnection->OK();
    EXPECT_EQ(w.Page(), nullptr);
    EXPECT_EQ(w.S.Scope->ObjectDescription(), "Final");
    Application->ProcessMessages();
}

// A panel named by its caption alone (no description, as a loaded project has it): the name field shows
// the caption, and OK or Apply on an unchanged name keeps the caption and hint; a changed name sets them.
TEST(OscilloscopePage, AnUnchangedNameKeepsThePanelsCaptionAndHint) {
    TPageHost w;
    w.S.Scope->SetObjectDescription("");
    w.S.Scope->SetCaption("SampleSource");
    // A precondition of the test: setting the caption has also set the hint, so the later checks
    // can detect either one being lost.
    ASSERT_EQ(w.S.Scope->Hint(), "SampleSource");
    TFormZmWizPropPageOscilloscope* p = w.Open();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->EDTPanelDescriptionText->Text(), "SampleSource");
    // Apply and OK both run on the untouched field, so neither way of writing may turn the
    // displayed caption into a description.
    AspectFactoryConnection->Apply();
    AspectFactoryConnection->OK();
    EXPECT_EQ(w.Page(), nullptr);
    EXPECT_EQ(w.S.Scope->Caption(), "SampleSource");
    EXPECT_EQ(w.S.Scope->Hint(), "SampleSource");
    // Still empty: the name that the field borrowed from the caption has not been stored as a
    // description.
    EXPECT_EQ(w.S.Scope->ObjectDescription(), "");
    Application->ProcessMessages();

    p = w.Open();
    ASSERT_NE(p, nullptr);
    // A real change must reach description, caption and hint alike.
    p->EDTPanelDescriptionText->SetText("Outlet");
    AspectFactoryConnection->OK();
    EXPECT_EQ(w.S.Scope->ObjectDescription(), "Outlet");
    EXPECT_EQ(w.S.Scope->Caption(), "Outlet");
    EXPECT_EQ(w.S.Scope->Hint(), "Outlet");
    Application->ProcessMessages();
}

TEST(OscilloscopePage, TheColourDialogSetsTheBackgroundColour) {
    TPageHost w;
    TFormZmWizPropPageOscilloscope* p = w.Open();
    ASSERT_NE(p, nullptr);
    TModalResponderScope answers([](TCustomForm& form) {
        // The cast is to a reference, so any other form appearing here throws instead of being
        // passed over.
        auto& colours = dynamic_cast<TColorDialogForm&>(form);
        colours.ColorPreviewPanel->SetColor(clYellow);
        colours.OkButton->Click();
    });
    p->PNLBackGroundColor->Click();
    // The page shows the chosen colour at once; the panel's background is checked only after OK.
    EXPECT_EQ(p->PNLBackGroundColor->Color(), clYellow);
    EXPECT_EQ(p->PNLBackGroundColor->Font()->Color(), clBlack);
    AspectFactoryConnection->OK();
    EXPECT_EQ(w.S.Scope->BackgroundColor(), clYellow);
    Application->ProcessMessages();
}

TEST(OscilloscopePage, ANumberThatDoesNotConvertKeepsThePageOpenOnItsEdit) {
    struct Case {
        const char* Edit;
        const char* Shown;  // the panel's value, shown again
        bool BufferApplied;
    };
    // The two edits sit at different points of the order in which the page writes. A bad buffer
    // size stops the writing with the buffer still 512, while a bad pre-trigger amount stops it
    // after the buffer has become 1024.
    for (const Case& c : {Case{"buffer", "512", false}, Case{"pre", "0", true}}) {
        // Built anew for each case, because a refused OK leaves some settings written and these
        // must not reach the next case.
        TPageHost w;
        TFormZmWizPropPageOscilloscope* p = w.Open();
        ASSERT_NE(p, nullptr);
        ChangeEverything(p);
        THVKSmartEdit* edit = std::string(c.Edit) == "buffer" ? p->EDTTriggerBufferSize : p->EDTPreTriggerAmount;
        // Replaces the valid number that ChangeEverything entered, leaving this the one edit that
        // cannot be converted.
        edit->SetText("12x");
        AspectFactoryConnection->OK();
        EXPECT_EQ(w.Page(), p) << c.Edit;
        // The refused text is replaced by the value the panel holds: 512 for the buffer and 0 for
        // the pre-trigger amount.
        EXPECT_EQ(edit->Text(), c.Shown) << c.Edit;
        EXPECT_EQ(p->WizardSwitcher->DescriptionPanelText(), "Error: Invalid argument.");
        // What comes before the refused edit is in the panel, what comes after is not.
        EXPECT_EQ(w.S.Scope->ObjectDescription(), "Outlet scope");
        EXPECT_TRUE(w.S.Scope->TimeSkewEnabled());
        EXPECT_TRUE(w.S.Scope->UseTimeChannel());
        EXPECT_FALSE(w.S.Scope->ShowToolbar());
        EXPECT_EQ(w.S.Scope->TriggerType(), trtNeg);
        EXPECT_EQ(w.S.Scope->TriggerBufferSize(), c.BufferApplied ? 1024 : 512) << c.Edit;
        // Searching backwards from position 0 makes this a test of how the name starts. The prefix
        // shows that data/outlet was not written.
        EXPECT_EQ(w.S.Scope->FileName().rfind("ZmOscilloscope_", 0), 0u) << c.Edit;
        EXPECT_EQ(w.S.Scope->SaveMethod(), hvkSaveShowDialog);
        // The page can still be left by Cancel after a refusal.
        AspectFactoryConnection->Cancel();
        EXPECT_EQ(w.Page(), nullptr);
        Application->ProcessMessages();
    }
}

// Covers a lower bound on the decimals and the way the trigger choice enables or disables
// controls, including one on another sheet.
TEST(OscilloscopePage, CursorDecimalsStartAtOneAndNoTriggerDisablesItsControls) {
    TPageHost w;
    w.S.Scope->SetCursorDecimals(0);
    TFormZmWizPropPageOscilloscope* p = w.Open();
    ASSERT_NE(p, nullptr);
    // The panel holds 0, but the page shows 1; the check after OK finds that 1 in the panel
    // although the user typed nothing.
    EXPECT_EQ(p->EDTCursorDecimal->Text(), "1");
    EXPECT_FALSE(p->CBTriggerChannel->Enabled());  // the trigger starts off
    // Switches a trigger on first, so that the disabled controls below result from the change back
    // and not just from the initial state.
    p->RBTriggerPositive->SetChecked(true);
    EXPECT_TRUE(p->EDTTriggerLevel->Enabled());
    p->RBTriggerNoTrigger->SetChecked(true);
    // The element type is spelled out because the pointers have different classes and no common
    // type could be deduced.
    for (TControl* c : std::initializer_list<TControl*>{p->CBTriggerChannel, p->EDTTriggerLevel,
                                                         p->SPBTNPreTriggerAmount, p->EDTPreTriggerAmount})
        EXPECT_FALSE(c->Enabled()) << c->Name();
    // Three steps from the first sheet: data source, trigger, then the second trigger sheet.
    for (int i = 0; i < 3; ++i) p->WizardSwitcher->SBNext->Click();
    EXPECT_EQ(p->PGCMain->ActivePage(), p->TSTrigger2);
    EXPECT_FALSE(p->CHBShowTriggerState->Enabled());
    AspectFactoryConnection->OK();
    EXPECT_EQ(w.S.Scope->CursorDecimals(), 1);
    Application->ProcessMessages();
}

TEST(OscilloscopePage, ARefusingHostGetsNoPage) {
    TPageHost w;
    w.Host.RefusePropertyPages = true;
    EXPECT_EQ(w.Open(), nullptr);
    // A null current page would not reveal a page left behind, so the panel's own components are
    // searched too.
    for (int i = 0; i < w.S.Scope->ComponentCount(); ++i)
        EXPECT_EQ(dynamic_cast<TFormZmWizPropPageOscilloscope*>(w.S.Scope->Components(i)), nullptr);
}

TEST(OscilloscopePage, TheMissingFolderQuestionOpensThePage) {
    // Created before the panel is read, since the page that the question opens needs a host to
    // take it.
    TFormMain host(nullptr);
    std::string text;
    {
        // This panel serves only to produce the text. It is destroyed at the end of the block,
        // before the copy is read.
        TScope s({0});
        // The process number makes it very unlikely that a folder of this name exists, and the
        // question depends on its absence.
        s.Scope->SetFileName("missing_" + std::to_string(getpid()) + "\\sub\\run");
        text = ComponentToText(&s.Form);
    }
    // Must be in place before the text is read, because the question comes up during the reading.
    TModalResponderScope answer([](TCustomForm& form) {
        auto& f = dynamic_cast<TNotAValidPathForm&>(form);
        f.SetPathInPropertyPageRadioButton->SetChecked(true);
        f.OkButton->Click();
    });
    TForm copy(nullptr);
    ReadComponentTextInto(text, &copy);
    // Scope1 is the name TScope gives its panel, and it travels in the text.
    auto* scope = dynamic_cast<TQvOscilloscope*>(copy.FindComponent("Scope1"));
    ASSERT_NE(scope, nullptr);
    // No setup call was made here: the page is there because of the answer given above, and it
    // stays open after the reading has finished.
    auto* page = dynamic_cast<TFormZmWizPropPageOscilloscope*>(host.CurrentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Oscilloscope, scope);
    EXPECT_EQ(page->EDTFileName->Text(), scope->FileName());
    // A bare file name has no folder part that could be missing.
    page->EDTFileName->SetText("run");
    AspectFactoryConnection->OK();
    EXPECT_EQ(scope->FileName(), "run");
    EXPECT_EQ(host.CurrentPage(), nullptr);
    Application->ProcessMessages();
}
