#include <gtest/gtest.h>

#include "platform/core/exception.h"
#include "platform/stream/tests/test_classes.h"

namespace {
class TCountingCollection : public TCollection {
public:
    TCountingCollection() : TCollection(CollectionItemFactory<TTestItem>()) {}
    int Updates = 0;

protected:
    void Update(TCollectionItem*) override { ++Updates; }
};
}  // namespace

TEST(Collection, ItemsKeepOrderIdsAndLeaveOnDelete) {
    TCountingCollection c;
    auto* a = c.AddItem<TTestItem>();
    auto* b = c.AddItem<TTestItem>();
    auto* x = static_cast<TTestItem*>(c.Insert(0));
    EXPECT_EQ(c.Count(), 3);
    EXPECT_EQ(c.Items(0), x);
    EXPECT_EQ(a->Index(), 1);
    EXPECT_EQ(x->ID(), 2);
    EXPECT_EQ(c.FindItemID(1), b);
    b->SetIndex(0);
    EXPECT_EQ(c.Items(0), b);
    delete a;
    EXPECT_EQ(c.Count(), 2);
    c.Delete(0);
    EXPECT_EQ(c.Items(0), x);
    EXPECT_THROW(c.Items(1), EListError);
    EXPECT_EQ(x->Collection(), &c);
    EXPECT_EQ(x->GetOwner(), &c);
}

TEST(Collection, UpdatesAreHeldInsideBeginEndUpdate) {
    TCountingCollection c;
    c.Add();
    EXPECT_EQ(c.Updates, 1);
    c.BeginUpdate();
    c.Add();
    c.Add();
    c.Clear();
    EXPECT_EQ(c.Updates, 1);
    c.EndUpdate();
    EXPECT_EQ(c.Updates, 2);
}

TEST(Collection, AssignCopiesTheItems) {
    TCountingCollection a, b;
    a.AddItem<TTestItem>()->SetCaption("one");
    a.AddItem<TTestItem>()->SetValue(2);
    b.Add();
    b.Assign(&a);
    ASSERT_EQ(b.Count(), 2);
    EXPECT_EQ(static_cast<TTestItem*>(b.Items(0))->Caption(), "one");
    EXPECT_EQ(static_cast<TTestItem*>(b.Items(1))->Value(), 2);
    TTestFont font;
    EXPECT_THROW(b.Assign(&font), EConvertError);
}
