/*
 * Ticks the channels of a visibilities dialog through its buttons and its list while it runs
 * modally, then reads the same list after it has closed. The responder scope plays the user during
 * ShowModal, and one form is shown twice, so the second run starts from the ticks the first one
 * left.
 */
#include "framework/UFChannelVisibilities.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/core/classes.h"
#include "platform/ui/stdctrls.h"

namespace {

std::vector<bool> Ticks(const TFChannelVisibilities& f) {
    std::vector<bool> ticks;
    for (int i = 0; i < f.CLBVisibilities->Items()->Count(); ++i) ticks.push_back(f.CLBVisibilities->Checked(i));
    return ticks;
}

}  // namespace

TEST(FChannelVisibilities, AllNoneAndTheTicksReadBackHoweverItCloses) {
    std::unique_ptr<TFChannelVisibilities> form(New<TFChannelVisibilities>(nullptr));
    EXPECT_EQ(form->Caption(), "Visibilities");
    EXPECT_EQ(form->CLBVisibilities->Anchors(), (TAnchors{akLeft, akTop, akRight, akBottom}));
    for (const char* name : {"Sine", "Square", "Noise"}) form->CLBVisibilities->Items()->Add(name);
    form->CLBVisibilities->SetChecked(1, true);
    {
        TModalResponderScope scope([](TCustomForm& f) {
            auto& v = dynamic_cast<TFChannelVisibilities&>(f);
            v.BAll->Click();
            EXPECT_EQ(Ticks(v), (std::vector<bool>{true, true, true}));
            v.BNone->Click();
            v.CLBVisibilities->SetChecked(2, true);
            v.BOK->Click();
        });
        EXPECT_EQ(form->ShowModal(), mrOk);
    }
    // BAll was clicked first, but BNone cleared the list and index 2 was ticked afterwards, so the
    // tick preset at index 1 is gone too.
    EXPECT_EQ(Ticks(*form), (std::vector<bool>{false, false, true}));
    {
        TModalResponderScope scope([](TCustomForm& f) { dynamic_cast<TFChannelVisibilities&>(f).BAll->Click(); });
        form->ShowModal();  // closed without OK
    }
    EXPECT_EQ(Ticks(*form), (std::vector<bool>{true, true, true}));
}
