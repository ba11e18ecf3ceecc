/*
 * Checks what TObject and QV_CLASS give a class: its name and ancestors at run time, creation
 * through a registry, a set-up call once construction is done, and exceptions that belong to the
 * same class system. The set-up classes leave their effect where the test can read it, in the
 * string Made or in a counter of living objects.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/exception.h"

namespace {
class TAnimal : public TObject {
    QV_CLASS(TAnimal, TObject)
};
class TDog : public TAnimal {
    QV_CLASS(TDog, TAnimal)
};

// A base whose set-up calls an operation that its descendant overrides.
class TSetUpBase : public TObject {
    QV_CLASS(TSetUpBase, TObject)
public:
    std::string Made;
    void AfterConstruction() override { SetUp(); }
protected:
    virtual void SetUp() { Made = "base"; }
};
class TSetUpChild : public TSetUpBase {
    QV_CLASS(TSetUpChild, TSetUpBase)
protected:
    void SetUp() override { Made = "child"; }
};
class TRefusingChild : public TSetUpBase {
    QV_CLASS(TRefusingChild, TSetUpBase)
public:
    // Counts up here and down in the destructor, so the caller's counter, which must outlive the
    // object, shows whether a refused object was destroyed.
    explicit TRefusingChild(int* alive) : FAlive(alive) { ++*FAlive; }
    ~TRefusingChild() override { --*FAlive; }
protected:
    void SetUp() override { throw Exception("refused"); }
private:
    int* FAlive;
};
}  // namespace

TEST(Object, ClassNamesAndInheritance) {
    TDog dog;
    EXPECT_EQ(dog.ClassName(), "TDog");
    EXPECT_TRUE(dog.InheritsFrom(TAnimal::StaticClass()));
    EXPECT_TRUE(dog.InheritsFrom(TObject::StaticClass()));
    EXPECT_FALSE(TAnimal().InheritsFrom(TDog::StaticClass()));
}

TEST(Object, RegistryCreatesByNameIgnoringCase) {
    RegisterClass(TDog::StaticClass());
    TClass cls = FindClass("tdog");
    ASSERT_EQ(cls, TDog::StaticClass());
    TObject* made = cls->Create(nullptr);
    EXPECT_EQ(made->ClassName(), "TDog");
    delete made;
    // Registration outlasts the test's own objects, so it is undone here; afterwards GetClass
    // answers nullptr where FindClass throws.
    UnRegisterClass(TDog::StaticClass());
    EXPECT_EQ(GetClass("TDog"), nullptr);
    EXPECT_THROW(FindClass("TDog"), EClassNotFound);
}

TEST(Object, AfterConstructionDispatchesToTheMostDerivedClassOnEveryPath) {
    std::unique_ptr<TSetUpChild> made(New<TSetUpChild>());
    EXPECT_EQ(made->Made, "child");
    std::unique_ptr<TObject> byName(TSetUpChild::StaticClass()->Create(nullptr));
    EXPECT_EQ(static_cast<TSetUpChild*>(byName.get())->Made, "child");
    int alive = 0;
    // The constructor has already raised alive to 1 when SetUp throws, so New must destroy the
    // object to bring it back to 0.
    EXPECT_THROW(New<TRefusingChild>(&alive), Exception);
    EXPECT_EQ(alive, 0);
}

TEST(Object, ExceptionsKeepTheirClassAndMessage) {
    try {
        throw EReadError("bad line 3");
    } catch (const Exception& e) {
        EXPECT_EQ(e.ClassName(), "EReadError");
        EXPECT_EQ(e.Message(), "bad line 3");
        EXPECT_TRUE(e.InheritsFrom(EStreamError::StaticClass()));
    }
}
