#include "platform/ui/buttons.h"

#include <gtest/gtest.h>

#include "platform/ui/forms.h"

TEST(SpeedButton, GroupsKeepOneDownUnlessAllMayBeUp) {
    TForm form(nullptr);
    TSpeedButton* b[3];
    for (auto*& x : b) {
        x = new TSpeedButton(&form);
        x->SetParent(&form);
        x->SetGroupIndex(1);
    }
    auto* lone = new TSpeedButton(&form);
    lone->SetParent(&form);
    lone->SetDown(true);
    EXPECT_FALSE(lone->Down());  // ungrouped buttons do not stay down
    int clicks = 0;
    b[1]->OnClick = [&](TObject*) { ++clicks; };
    b[0]->Click();
    b[1]->Click();
    EXPECT_FALSE(b[0]->Down());
    EXPECT_TRUE(b[1]->Down());
    EXPECT_EQ(clicks, 1);
    b[1]->Click();
    EXPECT_TRUE(b[1]->Down());
    b[1]->SetAllowAllUp(true);
    b[1]->Click();
    EXPECT_FALSE(b[1]->Down());
    EXPECT_TRUE(b[2]->AllowAllUp());
}
