/*
 * Checks that a TNotifyMethod calls its method on the bound object, and that two are equal only
 * when object and method both match or both are empty.
 */
#include "platform/core/method.h"

#include <gtest/gtest.h>

namespace {
struct TListener {
    int Calls = 0;
    TObject* Sender = nullptr;
    void OnChange(TObject* S) {
        ++Calls;
        Sender = S;
    }
    void OnOther(TObject*) {}
};
struct TOtherListener {
    void OnChange(TObject*) {}
};
}  // namespace

TEST(NotifyMethod, CallsTheMethodAndComparesByObjectAndMethod) {
    TListener a, b;
    TOtherListener c;
    const TNotifyMethod handler(&a, &TListener::OnChange);
    // The pointer is only stored and compared, never followed, so any distinct address will do as
    // the sender.
    auto* sender = reinterpret_cast<TObject*>(&b);
    handler(sender);
    EXPECT_EQ(a.Calls, 1);
    EXPECT_EQ(a.Sender, sender);

    EXPECT_EQ(handler, TNotifyMethod(&a, &TListener::OnChange));
    EXPECT_NE(handler, TNotifyMethod(&b, &TListener::OnChange));
    EXPECT_NE(handler, TNotifyMethod(&a, &TListener::OnOther));
    EXPECT_NE(handler, TNotifyMethod(&c, &TOtherListener::OnChange));
    EXPECT_NE(handler, TNotifyMethod());
    EXPECT_EQ(TNotifyMethod(), TNotifyMethod());
}
