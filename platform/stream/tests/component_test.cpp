#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/core/exception.h"
#include "platform/stream/component.h"
#include "platform/stream/componentref.h"

namespace {
// Records every notification it receives and keeps one reference that free notification clears.
class TWatcher : public TComponent {
    QV_CLASS(TWatcher, TComponent)
public:
    using TComponent::TComponent;
    ~TWatcher() override { DestroyComponents(); }

    void SetPartner(TComponent* value) {
        if (FPartner == value) return;
        if (FPartner) FPartner->RemoveFreeNotification(this);
        FPartner = value;
        if (FPartner) FPartner->FreeNotification(this);
    }
    TComponent* Partner() const { return FPartner; }
    std::vector<std::pair<TComponent*, TOperation>> Seen;
    int LoadedCalls = 0;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        Seen.emplace_back(AComponent, Operation);
        if (Operation == opRemove && AComponent == FPartner) FPartner = nullptr;
    }

private:
    TComponent* FPartner = nullptr;
};

class TCounted : public TComponent {
public:
    explicit TCounted(TComponent* owner, int* alive) : TComponent(owner), FAlive(alive) { ++*FAlive; }
    ~TCounted() override { --*FAlive; }

private:
    int* FAlive;
};
}  // namespace

TEST(Component, OwnerFreesOwnedComponentsAndKeepsOrder) {
    int alive = 0;
    auto* root = new TComponent(nullptr);
    auto* a = new TCounted(root, &alive);
    auto* b = new TCounted(root, &alive);
    new TCounted(a, &alive);
    EXPECT_EQ(root->ComponentCount(), 2);
    EXPECT_EQ(root->Components(0), a);
    EXPECT_EQ(b->ComponentIndex(), 1);
    b->SetComponentIndex(0);
    EXPECT_EQ(root->Components(0), b);
    EXPECT_THROW(root->Components(2), EListError);
    EXPECT_EQ(alive, 3);
    delete b;
    EXPECT_EQ(root->ComponentCount(), 1);
    delete root;
    EXPECT_EQ(alive, 0);
}

TEST(Component, NamesAreIdentifiersUniquePerOwnerIgnoringCase) {
    TComponent root(nullptr);
    auto* a = new TComponent(&root);
    auto* b = new TComponent(&root);
    a->SetName("Button1");
    EXPECT_EQ(root.FindComponent("BUTTON1"), a);
    EXPECT_EQ(root.FindComponent(""), nullptr);
    EXPECT_THROW(b->SetName("button1"), EComponentError);
    EXPECT_EQ(b->Name(), "");
    a->SetName("BUTTON1");  // same name in another case is no conflict with itself
    EXPECT_EQ(a->Name(), "BUTTON1");
    for (const char* bad : {"1abc", "a b", "a.b", "\xE9"}) {
        EXPECT_THROW(b->SetName(bad), EComponentError) << bad;
    }
    b->SetName("Größe");  // letters outside ASCII
    EXPECT_EQ(b->Name(), "Größe");
    b->SetName("");
    try {
        b->SetName("Button1");
        FAIL();
    } catch (const EComponentError& e) {
        EXPECT_EQ(e.Message(), "A component named Button1 already exists");
    }
    TComponent other(nullptr);
    auto* c = new TComponent(&other);
    c->SetName("Button1");  // unique per owner only
    EXPECT_THROW(root.InsertComponent(c), EComponentError);
    EXPECT_EQ(c->Owner(), &other);
    c->SetName("Button2");
    root.InsertComponent(c);
    EXPECT_EQ(c->Owner(), &root);
    EXPECT_EQ(other.ComponentCount(), 0);
}

TEST(Component, OwnerIsNotifiedOfInsertAndRemove) {
    TWatcher owner(nullptr);
    auto* child = new TComponent(&owner);
    ASSERT_EQ(owner.Seen.size(), 1u);
    EXPECT_EQ(owner.Seen[0], std::make_pair(child, opInsert));
    delete child;
    ASSERT_EQ(owner.Seen.size(), 2u);
    EXPECT_EQ(owner.Seen[1], std::make_pair(child, opRemove));
}

TEST(Component, FreeNotificationClearsReferencesEitherWay) {
    auto* watcher = new TWatcher(nullptr);
    auto* target = new TComponent(nullptr);
    watcher->SetPartner(target);
    EXPECT_TRUE(target->ComponentState().Contains(csFreeNotification));
    delete target;
    EXPECT_EQ(watcher->Partner(), nullptr);
    // The watcher goes first: the target must not notify a freed watcher later.
    target = new TComponent(nullptr);
    watcher->SetPartner(target);
    delete watcher;
    EXPECT_FALSE(target->ComponentState().Contains(csFreeNotification));
    delete target;
}

TEST(Component, SiblingReferenceIsClearedWhenOwnerFreesTheTree) {
    TComponent root(nullptr);
    auto* watcher = new TWatcher(&root);
    auto* target = new TComponent(&root);
    watcher->SetPartner(target);
    root.DestroyComponents();
    EXPECT_EQ(root.ComponentCount(), 0);
}

TEST(Component, DestroyingAndDesigningReachOwnedComponents) {
    TComponent root(nullptr);
    auto* child = new TComponent(&root);
    auto* grandchild = new TComponent(child);
    root.SetDesigning(true);
    EXPECT_TRUE(grandchild->ComponentState().Contains(csDesigning));
    auto* late = new TComponent(&root);
    EXPECT_TRUE(late->ComponentState().Contains(csDesigning));
    root.SetDesigning(false, false);
    EXPECT_FALSE(root.ComponentState().Contains(csDesigning));
    EXPECT_TRUE(child->ComponentState().Contains(csDesigning));
    root.Destroying();
    EXPECT_TRUE(grandchild->ComponentState().Contains(csDestroying));
}

TEST(Persistent, AssignWithoutSupportRaises) {
    TPersistent a;
    TComponent c(nullptr);
    try {
        a.Assign(&c);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Cannot assign a TComponent to a TPersistent");
    }
    EXPECT_THROW(a.Assign(nullptr), EConvertError);
}

namespace {
class TPaletteItem : public TComponent {
    QV_CLASS(TPaletteItem, TComponent)
public:
    using TComponent::TComponent;
};
}  // namespace

TEST(Palette, PagesKeepTheirOrderAndTheClassesCanBeCreatedByName) {
    RegisterComponents("Test page", {TWatcher::StaticClass(), TPaletteItem::StaticClass()});
    RegisterComponents("Test page", {TWatcher::StaticClass()});
    const std::vector<TClass> page = PaletteClasses("Test page");
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0], TWatcher::StaticClass());
    EXPECT_EQ(page[1], TPaletteItem::StaticClass());
    EXPECT_EQ(GetClass("TWatcher"), TWatcher::StaticClass());
    EXPECT_TRUE(PaletteClasses("No such page").empty());
}

TEST(ComponentReference, ReadsNullOnceTheComponentIsFreed) {
    auto first = std::make_unique<TComponent>(nullptr);
    auto second = std::make_unique<TComponent>(nullptr);
    TComponentReference ref(first.get());
    EXPECT_EQ(ref.Get(), first.get());
    ref.Set(second.get());
    first.reset();  // no longer referenced: nothing changes
    EXPECT_EQ(ref.Get(), second.get());
    second.reset();
    EXPECT_EQ(ref.Get(), nullptr);
    {
        auto third = std::make_unique<TComponent>(nullptr);
        TComponentReference shortLived(third.get());
    }  // the reference goes first: the component is freed later without touching it
}
