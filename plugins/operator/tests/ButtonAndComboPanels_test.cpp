// The button and combo box panels on one worksheet, driving the same heater, as a person sees them.
#include <gtest/gtest.h>

#include "platform/gfx/rasterdevice.h"
#include "platform/ui/input.h"
#include "platform/ui/stdctrls.h"
#include "plugins/operator/pickctl/UQvCtrlSrcCliCombo.h"
#include "plugins/operator/pushctl/UQvCtrlSrcCliButton.h"
#include "plugins/operator/tests/OperatorTestHost.h"

using namespace optest;
using conntest::NewConnection;
using conntest::TEdTarget;

TEST(ButtonAndComboPanels, DriveOneTargetAndShowWhatItHolds) {
    TOperatorHost w;
    auto* heater = w.Add<TEdTarget>("Heater1", "Heater", 8);
    auto* start = w.Add<TQvCtrlSrcCliButton>("Start1", "Start", 100);
    auto* armed = w.Add<TQvCtrlSrcCliButton>("Armed1", "Armed", 100, 60);
    auto* action = w.Add<TQvCtrlSrcCliCombo>("Action1", "Action", 230);
    start->SetButtonCaption("Start heater");
    start->AddConnection(NewConnection("Heater1", "Action", 1, 0));
    armed->SetIsSwitchButton(true);
    armed->SetButtonCaption("Armed");
    armed->AddConnection(NewConnection("Heater1", "Armed", true, false));
    action->AddConnection(NewConnection("Heater1", "Action"));
    for (TQvSourceControlClient* c : std::initializer_list<TQvSourceControlClient*>{start, armed, action}) c->LoadFinished();
    w.Host.Show();
    Application->ProcessMessages();

    // The push button starts the heater; the combo box shows it.
    SimulateClick(start->Button(), mbLeft, {}, 20, 8);
    EXPECT_EQ(heater->Action, Variant(1));
    EXPECT_EQ(action->ComboBox()->Text(), "Start");
    // The operator stops it again through the combo box.
    action->ComboBox()->SelectByUser(0);
    EXPECT_EQ(heater->Action, Variant(0));
    action->ComboBox()->SelectByUser(1);
    // The switch goes down and shows it.
    SimulateClick(armed->Button(), mbLeft, {}, 60, 8);
    EXPECT_EQ(heater->Armed, Variant(true));
    EXPECT_EQ(armed->Marker()->Color(), clLime);
    ASSERT_TRUE(w.Picture("ButtonAndComboPanels"));

    // The lit marker of the switch, at its place on the inner button.
    const TPoint marker = armed->Marker()->ClientToScreen(TPoint{6, 4});
    EXPECT_EQ(ColorToRGB(w.Host.WindowImage()->GetPixel(marker.X - w.Host.Left(), marker.Y - w.Host.Top())), clLime);

    for (TQvMSSink* p : std::initializer_list<TQvMSSink*>{heater, start, armed, action}) p->SetDesignMode(true);
    EXPECT_TRUE(w.Picture("ButtonAndComboPanelsDesign"));
}
