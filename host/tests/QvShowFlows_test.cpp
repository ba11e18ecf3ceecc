// A person's work on the shown host, one workflow a test, on an X server of the test's own under a real
// window manager, with real input only. The same project loaded here, headless, tells where everything
// stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/tests/ShownHost.h"
#include "platform/ui/stdctrls.h"

namespace {

struct ShowFlows : ::testing::Test {
    static void SetUpTestSuite() { ASSERT_GT(LoadPlugins(QV_PLUGIN_DIR), 0); }
};

// Where row Row of a combo box's dropped-down list stands, from the list's left top; the twin drops it
// to measure it.
TPoint ListRow(TComboBox* Combo, int Row) {
    Combo->SetDroppedDown(true);
    TWinControl* list = Combo->ListWindow();
    const int rows = std::clamp(Combo->Items()->Count(), 1, Combo->DropDownCount);
    const int height = (list->Height() - 2) / rows;
    Combo->SetDroppedDown(false);
    return TPoint{list->Width() / 3, 1 + Row * height + height / 2};
}

// A combo box's arrow, from the left top of its window.
TPoint Arrow(TComboBox* Combo) { return PointInWindow(Combo, TPoint{Combo->Width() - 8, Combo->Height() / 2}); }

// Drops the list down by a click on the combo box's arrow at Arrow (in Window), turns the wheel up so the
// first item shows first, and clicks the list at Row (from the list's left top).
void PickWithTheMouse(TShownProgram& Shown, unsigned long Window, TPoint Arrow, TPoint Row) {
    Shown.Click(Window, Arrow);
    const std::optional<TXClient::TShown> list = Shown.WaitForPopup();
    ASSERT_TRUE(list) << "no drop-down list showed";
    Shown.Client().Wheel(list->Area.X + list->Area.Width / 3, list->Area.Y + list->Area.Height / 2, 10);
    Shown.Client().Click(list->Area.X + Row.X, list->Area.Y + Row.Y);
    EXPECT_TRUE(Shown.Client().WaitForWindowGone(list->Window, ShownPatience)) << "the pick left the list open";
}

}  // namespace

// The operator example's sample rate is picked from its combo box's list with the mouse, scrolled by the
// wheel; the saved project holds the pick.
TEST_F(ShowFlows, APersonPicksASampleRateInTheComboBoxWithTheMouse) {
    TShowFolder dir("operator.qvx");
    const std::string file = dir.File("project.qvx");
    TTwin twin(file, false);
    TComboBox* combo = FirstOf<TComboBox>(twin.Panel("Rate"));
    ASSERT_NE(combo, nullptr);
    ASSERT_GT(combo->Items()->Count(), 2);
    ASSERT_NE(combo->ItemIndex(), 1);

    TShownProgram shown(dir, {"show", file});
    ASSERT_TRUE(Has(SavedProject(shown, twin, file), "ActiveComboItem = " + std::to_string(combo->ItemIndex())));
    PickWithTheMouse(shown, shown.Main(), Arrow(combo), ListRow(combo, 1));
    EXPECT_TRUE(Has(SavedProject(shown, twin, file), "ActiveComboItem = 1"));
    EXPECT_EQ(shown.CloseAndWait(), 0) << shown.Host().Errors();
}
