/*
 * Shows the axis setup dialog with made-up ranges and edits them through its fields, list and
 * buttons. Names, MinValues and MaxValues are parallel arrays in the order of the list, and
 * CurrentIndex tells which entry the two edits belong to. Edits go back into the arrays when
 * another entry is chosen or a button ends the dialog, so the checks after ShowModal read the form
 * itself.
 */
#include "framework/UFormAxisSetup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/core/classes.h"
#include "platform/ui/application.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/HVKDialogBackGroundPanel.h"
#include "toolkit/HVKSmartEdit.h"
#include "toolkit/HVKTransparentControl.h"

namespace {

// Gives each entry a range of its own: entry i runs from -1 - i to 1 + i, so entry 1 has -2 to 2
// and entry 2 has -3 to 3. Names is moved last because the loop still needs its size.
std::unique_ptr<TFormAxisSetup> AxisForm(std::vector<std::string> Names) {
    std::unique_ptr<TFormAxisSetup> f(New<TFormAxisSetup>(nullptr));
    for (size_t i = 0; i < Names.size(); ++i) {
        f->MinValues.push_back(-1.0 - static_cast<double>(i));
        f->MaxValues.push_back(1.0 + static_cast<double>(i));
    }
    f->Names = std::move(Names);
    return f;
}

TModalResult ShowAs(TFormAxisSetup& Form, const std::function<void(TFormAxisSetup&)>& User) {
    TModalResponderScope scope([&](TCustomForm& f) { User(dynamic_cast<TFormAxisSetup&>(f)); });
    return Form.ShowModal();
}

}  // namespace

TEST(FormAxisSetup, ShowsTheFirstChannelAndStoresTheEditedRangeOnOK) {
    auto form = AxisForm({"X-Axis", "Sine", "Square"});
    const TModalResult result = ShowAs(*form, [](TFormAxisSetup& f) {
        EXPECT_EQ(f.HVKDialogBackGroundPanel1->Caption(), "Axis setup");
        ASSERT_EQ(f.CBNames->Items()->Count(), 3);
        EXPECT_EQ(f.CBNames->Items()->Strings(2), "2: Square");
        // With several entries the dialog starts at 1, past the X axis at 0; a single entry leaves
        // only 0.
        EXPECT_EQ(f.CBNames->ItemIndex(), 1);
        EXPECT_EQ(f.CurrentIndex, 1);
        EXPECT_EQ(f.EMin->Text(), "-2");
        EXPECT_EQ(f.EMax->Text(), "2");
        EXPECT_EQ(f.EMin->InputType(), SmartEditFloat);
        Application->ProcessMessages();
        std::filesystem::create_directories(QV_TEST_PICTURES);
        EXPECT_TRUE(TakeScreenshot(&f, std::string(QV_TEST_PICTURES) + "/UFormAxisSetup.png"));
        f.EMin->SetText("-0.5");
        // Leaving entry 1 stores its -0.5 first; then the edits load entry 0, whose minimum is -1.
        f.CBNames->SelectByUser(0);
        EXPECT_EQ(f.EMin->Text(), "-1");
        f.EMax->SetText("0.2");
        f.BOK->Click();
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(form->MinValues, (std::vector<double>{-1.0, -0.5, -3.0}));
    EXPECT_EQ(form->MaxValues, (std::vector<double>{0.2, 2.0, 3.0}));
    EXPECT_EQ(form->CurrentIndex, 0);
}

TEST(FormAxisSetup, ASingleEntryIsSelectedAndTextsThatAreNoNumbersKeepTheValue) {
    auto single = AxisForm({"X-Axis"});
    ShowAs(*single, [](TFormAxisSetup& f) { EXPECT_EQ(f.CBNames->ItemIndex(), 0); });

    auto form = AxisForm({"X-Axis", "Sine"});
    ShowAs(*form, [](TFormAxisSetup& f) {
        f.EMin->SetText("abc");
        f.EMax->SetText("7");
        // Entry 1 is left and chosen again: "abc" was dropped and the old -2 comes back, while 7
        // was stored.
        f.CBNames->SelectByUser(0);
        f.CBNames->SelectByUser(1);
        EXPECT_EQ(f.EMin->Text(), "-2");
        EXPECT_EQ(f.EMax->Text(), "7");
    });
    EXPECT_EQ(form->MinValues[1], -2.0);
    EXPECT_EQ(form->MaxValues[1], 7.0);
}

TEST(FormAxisSetup, EveryButtonStoresTheEditsAndGivesItsResult) {
    const std::pair<std::function<THVKTransparentButton*(TFormAxisSetup&)>, TModalResult> buttons[] = {
        {[](TFormAxisSetup& f) { return f.BOK; }, 1},
        {[](TFormAxisSetup& f) { return f.BCancel; }, 2},
        {[](TFormAxisSetup& f) { return f.BDefaults; }, 5},
    };
    // Pairs, not bindings: clang's lambdas cannot capture a structured binding.
    for (const auto& pair : buttons) {
        auto form = AxisForm({"X-Axis", "Sine"});
        EXPECT_EQ(ShowAs(*form,
                      [&](TFormAxisSetup& f) {
                          f.EMax->SetText("9");
                          pair.first(f)->Click();
                      }),
                  pair.second);
        EXPECT_EQ(form->MaxValues[1], 9.0);
    }
    // arrays shorter than the names: nothing is shown or stored beyond them
    auto form = AxisForm({"X-Axis", "Sine"});
    // Entry 1 now has a minimum but no maximum. That is enough for its minimum not to be shown and
    // for the typed 4 not to be stored.
    form->MaxValues.pop_back();
    ShowAs(*form, [](TFormAxisSetup& f) {
        EXPECT_EQ(f.EMin->Text(), "");
        f.EMin->SetText("4");
    });
    EXPECT_EQ(form->MinValues[1], -2.0);
}
