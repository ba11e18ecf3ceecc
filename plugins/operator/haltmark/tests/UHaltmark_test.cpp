/*
 * Drives a quit panel on a test host and checks what reaches the host, which message boxes appear
 * and what the panel keeps. The fixture puts one panel on a sheet and answers message boxes by
 * itself, so no test waits for a user. Quit requests are made by writing the named property
 * "Actions". The setup page is driven through the shared AspectFactoryConnection, so a handler
 * replaced there has to be put back.
 */
#include "plugins/operator/haltmark/UHaltmark.h"

#include <gtest/gtest.h>

#include "framework/XqHostConnection.h"
#include "platform/gfx/bitmap.h"
#include "platform/stream/filer.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/stdctrls.h"
#include "plugins/operator/haltmark/UFormHaltmarkProperty.h"
#include "plugins/operator/tests/OperatorTestHost.h"
#include "toolkit/HVKSmartEdit.h"
#include "toolkit/HVKWizardSwitcher.h"

using namespace optest;

namespace {

struct TQuitSheet : TOperatorHost {
    THaltmark* Quit = Add<THaltmark>("Quit1", "Stop all", 8);
    // The message boxes shown, answered with Answer.
    std::vector<std::string> Boxes;
    TModalResult Answer = mrNo;
    // Answers each message box: forms of other types are left alone, confirmations get Answer and
    // other boxes get mrOk. The lambda holds this, so a sheet must stay where it was built and not
    // be copied or moved.
    conntest::ResponderScope Responder{[this](TCustomForm& Form) {
        auto* box = dynamic_cast<TMessageForm*>(&Form);
        if (!box) return;
        Boxes.push_back(box->Message()->Caption());
        Form.SetModalResult(box->DlgType() == mtConfirmation ? Answer : mrOk);
    }};
};

const char* const Question =
    "Would you really like to quit the application? \r\nNote that all unsaved data gets lost and the measurement "
    "\r\nstops.";

}  // namespace

TEST(QuitPanel, ClassQueriesSizesAndRegistry) {
    EXPECT_EQ(THaltmark::GetDescription(THaltmark::StaticClass()), "Quit");
    EXPECT_EQ(THaltmark::GetDependencies(THaltmark::StaticClass()),
              TQvMSSink::GetDependencies(TQvMSSink::StaticClass()) + ",Haltmark.bpl");
    TBitmap* icon = nullptr;
    ASSERT_TRUE(THaltmark::GetClassIcon(THaltmark::StaticClass(), icon));
    EXPECT_EQ(icon->Width(), 32);
    // GetClassIcon hands out a bitmap that the caller has to free.
    delete icon;
    std::vector<uint8_t> group;
    ASSERT_TRUE(FindResource(HaltmarkResources(), RT_RCDATA, "DESCRIPTION", group));
    // The text "Quit" as little-endian 16-bit characters with a closing zero: five characters, ten
    // bytes.
    EXPECT_EQ(group, (std::vector<uint8_t>{'Q', 0, 'u', 0, 'i', 0, 't', 0, 0, 0}));

    TQuitSheet w;
    EXPECT_EQ(w.Quit->Width(), 82);
    EXPECT_EQ(w.Quit->Height(), 70);
    EXPECT_EQ(w.Quit->WindowMinSize(), (TPoint{82, 68}));
    EXPECT_FALSE(w.Quit->VisibleAtRunTime);
    EXPECT_FALSE(w.Quit->Resizable);
    EXPECT_EQ(w.Quit->QuitMethod(), qumAsk);
    TXqPropertyItem* actions = w.Quit->FindProperty(HandleOf(w.Quit, "Actions"));
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->VarType, xqvtEnumeration);
    EXPECT_EQ(VarArrayTexts(actions->Items), (std::vector<std::string>{"None", "Quit"}));
}

TEST(QuitPanel, QuitRequestsByModeMethodAndAnswer) {
    // One write per row with its outcome. Design mode blocks even qumAlways; the number 1 works
    // like the text "Quit"; "quit" in lower case is no match and counts as None. Read is the value
    // read back, which is 1 even where the quit was refused.
    const struct {
        Variant Value;
        bool Design;
        TQuitMethod Method;
        TModalResult Answer;
        const char* Box;
        bool Quits;
        int Read;
    } cases[] = {
        {"Quit", true, qumAlways, mrYes, "The Quit panel is disabled in design mode.", false, 1},
        {"Quit", false, qumAlways, mrNo, "", true, 1},
        {1, false, qumAsk, mrNo, Question, false, 1},
        {"Quit", false, qumAsk, mrYes, Question, true, 1},
        {"None", false, qumAlways, mrYes, "", false, 0},
        {"quit", false, qumAlways, mrYes, "", false, 0},
    };
    for (const auto& c : cases) {
        TQuitSheet w;
        w.Quit->SetDesignMode(c.Design);
        w.Quit->SetQuitMethod(c.Method);
        w.Answer = c.Answer;
        EXPECT_TRUE(Write(w.Quit, "Actions", c.Value));
        // An empty Box stands for no message at all. Comparing the whole list also catches a box
        // shown twice.
        EXPECT_EQ(w.Boxes, *c.Box ? std::vector<std::string>{c.Box} : std::vector<std::string>{}) << VarToStr(c.Value);
        EXPECT_EQ(w.Host.QuitRequested(), c.Quits) << VarToStr(c.Value) << " " << c.Method;
        EXPECT_EQ(ValueOf(w.Quit, "Actions"), Variant(c.Read));
        Application->ProcessMessages();
    }
}

TEST(QuitPanel, ADisabledPanelIgnoresWritesAndAPanelWithoutHostChangesNothing) {
    TQuitSheet w;
    w.Quit->SetQuitMethod(qumAlways);
    Write(w.Quit, "PanelEnable", 0);
    Write(w.Quit, "Actions", "Quit");
    EXPECT_FALSE(w.Host.QuitRequested());
    // The ignored write does not get as far as SetAction, so the value stays 0, unlike a refused
    // quit, which reads back as 1.
    EXPECT_EQ(ValueOf(w.Quit, "Actions"), Variant(0));
    // No host window answers: nothing happens.
    const std::unique_ptr<THaltmark> loose(New<THaltmark>(nullptr));
    loose->SetQuitMethod(qumAlways);
    Write(loose.get(), "Actions", 1);
    // RequestQuit returns without an answer and SetAction then stores the value all the same.
    EXPECT_EQ(ValueOf(loose.get(), "Actions"), Variant(1));
}

TEST(QuitPanel, StreamsItsQuitMethod) {
    TQuitSheet w;
    w.Quit->SetQuitMethod(qumAlways);
    std::string text;
    WriteComponentToText(w.Quit, text);
    EXPECT_NE(text.find("QuitMethod = qumAlways"), std::string::npos) << text;
    std::unique_ptr<TComponent> back(ReadComponentFromText(text, nullptr));
    auto* copy = dynamic_cast<THaltmark*>(back.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->QuitMethod(), qumAlways);
    EXPECT_EQ(copy->ObjectDescription(), "Stop all");
    w.Quit->SetQuitMethod(qumAsk);
    // The text must be replaced here, not extended: the search below would otherwise find the
    // entry from the first write. qumAsk is the declared default, and a property at its default is
    // left out of the stream.
    WriteComponentToText(w.Quit, text);
    EXPECT_EQ(text.find("QuitMethod"), std::string::npos);
}

TEST(QuitPanel, PageShowsAndWritesNameAndMethod) {
    TQuitSheet w;
    w.Quit->SetQuitMethod(qumAlways);
    w.Quit->CallSetup();
    auto* page = dynamic_cast<TFormHaltmarkProperty*>(w.Host.CurrentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->EDTPanelName->Text(), "Stop all");
    EXPECT_TRUE(page->RBAlways->Checked());
    EXPECT_FALSE(page->RBAsk->Checked());
    EXPECT_FALSE(page->Switcher->ForwardEnabled());
    EXPECT_FALSE(page->Switcher->BackwardEnabled());
    page->SetBounds(0, 0, 440, 360);
    Application->ProcessMessages();
    std::filesystem::create_directories(QV_TEST_PICTURES);
    EXPECT_TRUE(TakeScreenshot(page, std::string(QV_TEST_PICTURES) + "/QuitPage.png"));

    // Edits stay on the page until Apply or OK; Cancel drops them, and the panel keeps qumAlways
    // and its name.
    page->RBAsk->SetChecked(true);
    page->EDTPanelName->SetText("Leave");
    AspectFactoryConnection->Cancel();
    EXPECT_EQ(w.Quit->QuitMethod(), qumAlways);
    EXPECT_EQ(w.Quit->ObjectDescription(), "Stop all");
    Application->ProcessMessages();

    w.Quit->CallSetup();
    // CallSetup creates a new page, so the pointer has to be fetched again.
    page = dynamic_cast<TFormHaltmarkProperty*>(w.Host.CurrentPage());
    ASSERT_NE(page, nullptr);
    page->RBAsk->SetChecked(true);
    page->EDTPanelName->SetText("Leave");
    AspectFactoryConnection->Apply();
    EXPECT_EQ(w.Quit->QuitMethod(), qumAsk);
    EXPECT_EQ(w.Quit->ObjectDescription(), "Leave");
    // Apply writes to the panel and keeps the page open; OK below writes and closes it.
    EXPECT_EQ(w.Host.CurrentPage(), page);
    page->RBAlways->SetChecked(true);
    AspectFactoryConnection->OK();
    EXPECT_EQ(w.Quit->QuitMethod(), qumAlways);
    EXPECT_EQ(w.Host.CurrentPage(), nullptr);
    Application->ProcessMessages();
}

TEST(QuitPanel, APageTheHostFailsOnIsFreedAndThePanelKeepsItsState) {
    TQuitSheet w;
    // The page is created with the panel as its owner, so a page left behind would raise this
    // count.
    const int owned = w.Quit->ComponentCount();
    auto connect = AspectFactoryConnection->OnConnectPropertyPage;
    AspectFactoryConnection->OnConnectPropertyPage = [](TQvMSSink*, TObject*, bool&, TNotifyEvent, TNotifyEvent,
                                                        TNotifyEvent, TVentrelloGetGroup, TVentrelloGetGroups,
                                                        TXqProjectChanged) { throw Exception("no room for a page"); };
    w.Quit->CallSetup();
    // Put back before the checks, because the connection is shared. An exception escaping
    // CallSetup would skip this line and leave the failing handler in place for later tests.
    AspectFactoryConnection->OnConnectPropertyPage = connect;
    EXPECT_EQ(w.Quit->ComponentCount(), owned);
    EXPECT_EQ(w.Quit->ObjectDescription(), "Stop all");
    EXPECT_EQ(w.Host.CurrentPage(), nullptr);
}

TEST(QuitPanel, PicturesInDesignAndRunMode) {
    TQuitSheet w;
    w.Quit->SetDesignMode(true);
    EXPECT_TRUE(w.Picture("QuitPanelDesign"));
    w.Quit->SetDesignMode(false);
    EXPECT_TRUE(w.Picture("QuitPanelRun"));
}
