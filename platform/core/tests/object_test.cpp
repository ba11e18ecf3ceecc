#include <gtest/gtest.h>

#include "platform/core/exception.h"

namespace {
class TAnimal : public TObject {
    QV_CLASS(TAnimal, TObject)
};
class TDog : public TAnimal {
    QV_CLASS(TDog, TAnimal)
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
    UnRegisterClass(TDog::StaticClass());
    EXPECT_EQ(GetClass("TDog"), nullptr);
    EXPECT_THROW(FindClass("TDog"), EClassNotFound);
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
