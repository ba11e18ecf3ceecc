/*
 * Drives forms through modal runs, closing, placement and naming with no user present. A modal run
 * is answered by a responder callback, in force while its TModalResponderScope lives; it sets the
 * form's result or simulates the input that does. Application and Screen are shared by the tests,
 * so a test that changes the desktop size, the main form or the terminated flag puts it back
 * before it ends.
 */
#include "platform/ui/forms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/exception.h"
#include "platform/ui/application.h"
#include "platform/ui/input.h"
#include "platform/ui/stdctrls.h"

// OnCreate is assigned after the constructor has run and is still raised, so it comes with the
// first show; the second run logs only show and close.
TEST(Forms, ShowModalWithoutResponderEndsAtOnceWithCancel) {
    TForm form(nullptr);
    std::vector<std::string> log;
    form.OnCreate = [&](TObject*) { log.push_back("create"); };
    form.OnShow = [&](TObject*) { log.push_back("show"); };
    form.OnClose = [&](TObject*, TCloseAction&) { log.push_back("close"); };
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_FALSE(form.Visible());
    EXPECT_FALSE(form.Modal());
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_EQ(log, (std::vector<std::string>{"create", "show", "close", "show", "close"}));
}

TEST(Forms, AResponderScopeGivesTheRunsBackToTheResponderBeforeIt) {
    TForm form(nullptr);
    std::vector<int> answeredBy;
    // Scopes nest like a stack: inner answers in place of outer while it lives, and its destructor
    // at the closing brace puts outer back, so the second run gives mrOk.
    TModalResponderScope outer([&](TCustomForm& f) {
        answeredBy.push_back(1);
        f.SetModalResult(mrOk);
    });
    {
        TModalResponderScope inner([&](TCustomForm& f) {
            answeredBy.push_back(2);
            f.SetModalResult(mrYes);
        });
        EXPECT_EQ(form.ShowModal(), mrYes);
    }
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(answeredBy, (std::vector<int>{2, 1}));
}

TEST(Forms, TheResponderSeesTheFormChangesItAndClicksAButton) {
    TForm form(nullptr);
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    auto* ok = new TButton(&form);
    ok->SetParent(&form);
    ok->SetName("OkButton");
    ok->SetModalResult(mrOk);
    bool wasShowing = false;
    // Showing and Modal are read inside the run because the form is hidden again once ShowModal
    // returns. The click hands the button's ModalResult to the form, which ends the run.
    TModalResponderScope scope([&](TCustomForm& f) {
        wasShowing = f.Showing() && f.Modal();
        edit->SetText("typed");
        SimulateClick(static_cast<TButton*>(f.FindComponent("OkButton")), mbLeft, TShiftState{}, 3, 3);
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_TRUE(wasShowing);
    EXPECT_EQ(edit->Text(), "typed");
}

TEST(Forms, EnterAndEscapeClickTheDefaultAndCancelButtons) {
    TForm form(nullptr);
    auto* ok = new TButton(&form);
    ok->SetParent(&form);
    ok->SetModalResult(mrOk);
    ok->SetDefault(true);
    auto* cancel = new TButton(&form);
    cancel->SetParent(&form);
    cancel->SetModalResult(mrCancel);
    cancel->SetCancel(true);
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    form.SetActiveControl(edit);
    // The responder holds key by reference, so setting it to Escape later serves the second run
    // without a new scope.
    uint16_t key = VK_RETURN;
    TModalResponderScope scope([&](TCustomForm&) { SimulateKeyDown(edit, key, TShiftState{}); });
    EXPECT_EQ(form.ShowModal(), mrOk);
    key = VK_ESCAPE;
    form.SetModalResult(mrNone);
    EXPECT_EQ(form.ShowModal(), mrCancel);
}

TEST(Forms, ARefusingCloseQueryAsksTheResponderAgain) {
    TForm form(nullptr);
    int asked = 0;
    // After the first answer asked is 1 and the close is refused; the form asks again, asked
    // becomes 2 and the close goes through.
    form.OnCloseQuery = [&](TObject*, bool& canClose) { canClose = asked >= 2; };
    TModalResponderScope scope([&](TCustomForm& f) {
        ++asked;
        f.SetModalResult(mrYes);
    });
    EXPECT_EQ(form.ShowModal(), mrYes);
    EXPECT_EQ(asked, 2);
}

TEST(Forms, ARefusingCloseQueryWithoutResponderStillEnds) {
    TForm form(nullptr);
    // With nobody to ask again, a refusal must not keep the run going, or it would never end.
    form.OnCloseQuery = [](TObject*, bool& canClose) { canClose = false; };
    EXPECT_EQ(form.ShowModal(), mrCancel);
}

TEST(Forms, ShowModalOfAVisibleFormIsRefused) {
    TForm form(nullptr);
    form.Show();
    EXPECT_THROW(form.ShowModal(), EInvalidOperation);
}

TEST(Forms, CloseHidesFreesOrKeepsByTheAction) {
    TForm kept(nullptr);
    kept.Show();
    // caNone leaves the form on screen; with no handler the close hides it. Neither deletes it,
    // which matters for a form on the stack.
    kept.OnClose = [](TObject*, TCloseAction& a) { a = caNone; };
    kept.Close();
    EXPECT_TRUE(kept.Visible());
    kept.OnClose = nullptr;
    kept.Close();
    EXPECT_FALSE(kept.Visible());

    // On the heap because caFree makes the form delete itself. That waits for the message queue,
    // so the form outlives Close; after ProcessMessages the pointer must not be used, and the flag
    // tells what happened.
    auto* freed = new TForm(nullptr);
    bool destroyed = false;
    freed->OnDestroy = [&](TObject*) { destroyed = true; };
    freed->OnClose = [](TObject*, TCloseAction& a) { a = caFree; };
    freed->Show();
    freed->Close();
    EXPECT_FALSE(destroyed);  // freed once the queue comes to it
    Application->ProcessMessages();
    EXPECT_TRUE(destroyed);
}

TEST(Forms, ClosingTheMainFormEndsTheApplication) {
    TForm main(nullptr);
    Application->SetMainForm(&main);
    main.Show();
    main.Close();
    EXPECT_TRUE(Application->Terminated());
    // Both settings would outlast this test, and Application would be left with a pointer to a
    // form on the stack.
    Application->ResetTerminated();
    Application->SetMainForm(nullptr);
}

TEST(Forms, PositionScreenAndHandles) {
    Screen->SetDesktopSize(1000, 800);
    const int before = Screen->FormCount();
    {
        TForm form(nullptr);
        EXPECT_EQ(Screen->FormCount(), before + 1);
        EXPECT_EQ(Screen->Forms(before), &form);
        form.SetBounds(0, 0, 200, 100);
        form.SetPosition(poScreenCenter);
        form.SetCaption("Centred");
        form.Show();
        // The left edge is (1000 - 200) / 2 = 400 and the top (800 - 100) / 2 = 350.
        EXPECT_EQ(form.BoundsRect(), Bounds(400, 350, 200, 100));
        EXPECT_EQ(FindWindow("TForm", "Centred"), form.Handle());
        form.SetAlphaBlend(true);
        form.SetAlphaBlendValue(128);
        TLayeredAttributes attrs;
        ASSERT_TRUE(GetLayeredWindowAttributes(form.Handle(), attrs));
        EXPECT_EQ(attrs.Alpha, 128);
        EXPECT_EQ(attrs.Flags, LWA_ALPHA);
    }
    EXPECT_EQ(Screen->FormCount(), before);
    Screen->SetDesktopSize(1920, 1080);
}

// A form centred on a smaller form near the screen's edge stays on the desktop: it would reach past the
// top and the left edge; one that fits is centred as it is.
TEST(Forms, ACentredFormStaysOnTheDesktop) {
    Screen->SetDesktopSize(1000, 800);
    TForm main(nullptr);
    main.SetBounds(0, 0, 300, 200);
    TForm page(&main);
    page.SetBounds(0, 0, 400, 500);
    page.SetPosition(poOwnerFormCenter);
    page.Show();
    // Centred on main, page would start at (300 - 400) / 2 = -50 and (200 - 500) / 2 = -150, so
    // both are raised to 0. The small form fits, at (300 - 100) / 2 = 100 and (200 - 50) / 2 = 75.
    EXPECT_EQ(page.BoundsRect(), Bounds(0, 0, 400, 500));
    TForm small(&main);
    small.SetBounds(0, 0, 100, 50);
    small.SetPosition(poOwnerFormCenter);
    small.Show();
    EXPECT_EQ(small.BoundsRect(), Bounds(100, 75, 100, 50));
    Screen->SetDesktopSize(1920, 1080);
}

// A form shown inside another (a page in its window) keeps its bounds there whatever its Position; on
// its own again it is placed as its Position says.
TEST(Forms, AFormShownInsideAnotherKeepsItsBoundsThere) {
    Screen->SetDesktopSize(1000, 800);
    for (const TPosition position : {poScreenCenter, poDesktopCenter, poMainFormCenter, poOwnerFormCenter}) {
        TForm holder(nullptr);
        holder.SetBounds(10, 10, 500, 400);
        TForm page(&holder);
        page.SetPosition(position);
        page.SetParent(&holder);
        page.SetBounds(0, 0, 200, 100);
        page.Show();
        EXPECT_EQ(page.BoundsRect(), Bounds(0, 0, 200, 100)) << position;
        page.Hide();
        page.SetParent(nullptr);
        page.Show();
        // The place differs with the position, so the check is only that the form left (0, 0);
        // poScreenCenter, for one, puts it at (400, 350).
        EXPECT_NE(page.BoundsRect(), Bounds(0, 0, 200, 100)) << position;
    }
    Screen->SetDesktopSize(1920, 1080);
}

TEST(Forms, MaximizedFillsTheWorkAreaAndNormalGivesTheBoundsBack) {
    TForm form(nullptr);
    form.SetBounds(30, 40, 300, 200);
    form.SetWindowState(wsMaximized);
    EXPECT_EQ(form.BoundsRect(), Screen->WorkAreaRect());
    // Minimizing a maximized form must not replace the bounds remembered from before it was
    // maximized.
    form.SetWindowState(wsMinimized);
    EXPECT_EQ(form.WindowState(), wsMinimized);
    form.SetWindowState(wsNormal);
    EXPECT_EQ(form.BoundsRect(), Bounds(30, 40, 300, 200));
}

// A second form of a class, made while the first lives with the same owner, takes the next free name of
// its designed one instead of failing.
TEST(Forms, ASecondFormOfOneOwnerTakesTheNextFreeDesignedName) {
    TComponent owner(nullptr);
    auto* first = new TForm(&owner);
    first->SetDesignedName("PageForm");
    auto* second = new TForm(&owner);
    second->SetDesignedName("PageForm");
    auto* third = new TForm(&owner);
    third->SetDesignedName("PageForm");
    EXPECT_EQ(first->Name(), "PageForm");
    EXPECT_EQ(second->Name(), "PageForm_1");
    EXPECT_EQ(third->Name(), "PageForm_2");
    // Frees the plain name while PageForm_1 and PageForm_2 are still taken, so the next form gets
    // the plain name and not PageForm_3.
    delete first;
    auto* again = new TForm(&owner);
    again->SetDesignedName("PageForm");
    EXPECT_EQ(again->Name(), "PageForm");
    TForm alone(nullptr);
    alone.SetDesignedName("PageForm");
    EXPECT_EQ(alone.Name(), "PageForm");
}
