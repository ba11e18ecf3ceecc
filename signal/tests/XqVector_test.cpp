#include "signal/XqVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

std::unique_ptr<TXqVector> Make(const std::vector<float>& values) {
    auto v = std::make_unique<TXqVector>(static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) {
        v->Data[i] = values[i];
    }
    return v;
}

std::vector<float> Values(const TXqVector& v) { return std::vector<float>(v.Data, v.Data + v.Count); }

std::unique_ptr<TXqComplexVector> MakeC(const std::vector<float>& re, const std::vector<float>& im) {
    auto v = std::make_unique<TXqComplexVector>(static_cast<int>(re.size()));
    for (size_t i = 0; i < re.size(); ++i) {
        v->RealPart->Data[i] = re[i];
        v->ImagPart->Data[i] = im[i];
    }
    return v;
}

}  // namespace

TEST(XqVector, CreateGivesZeroFilledOrEmpty) {
    TXqVector v(5);
    EXPECT_EQ(v.Count, 5);
    EXPECT_EQ(Values(v), std::vector<float>(5, 0.0f));
    for (int count : {-1, 0, TXqVector::MaxCount + 1}) {
        TXqVector e(count);
        EXPECT_EQ(e.Count, 0) << count;
        EXPECT_EQ(e.Data, nullptr) << count;
    }
}

TEST(XqVector, ElementOperations) {
    auto a = Make({1, -2, 3, 10});
    auto b = Make({4, 5, -6, 4});
    struct Case {
        const char* name;
        void (*op)(TXqVector&, const TXqVector*, const TXqVector*);
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"Mul", [](TXqVector& d, const TXqVector* x, const TXqVector* y) { d.Mul(x, y); }, {4, -10, -18, 40}},
        {"Add", [](TXqVector& d, const TXqVector* x, const TXqVector* y) { d.Add(x, y); }, {5, 3, -3, 14}},
        {"Sub", [](TXqVector& d, const TXqVector* x, const TXqVector* y) { d.Sub(x, y); }, {-3, -7, 9, 6}},
        {"VDiv", [](TXqVector& d, const TXqVector* x, const TXqVector* y) { d.VDiv(x, y); }, {0.25f, -0.4f, -0.5f, 2.5f}},
        {"SMul", [](TXqVector& d, const TXqVector* x, const TXqVector*) { d.SMul(x, 2.0f); }, {2, -4, 6, 20}},
        {"SDiv", [](TXqVector& d, const TXqVector* x, const TXqVector*) { d.SDiv(x, 4.0f); }, {0.25f, -0.5f, 0.75f, 2.5f}},
    };
    for (const Case& c : cases) {
        TXqVector d(4);
        c.op(d, a.get(), b.get());
        EXPECT_EQ(Values(d), c.expected) << c.name;
    }
}

TEST(XqVector, OperationsWithUnfitSourcesDoNothing) {
    auto shortSource = Make({1, 2});
    auto a = Make({1, 2, 3});
    TXqVector d(3);
    d.Data[0] = 7;
    d.Add(a.get(), shortSource.get());
    d.Mul(nullptr, a.get());
    d.SMul(shortSource.get(), 2);
    EXPECT_EQ(Values(d), (std::vector<float>{7, 0, 0}));
    TXqVector empty(0);
    empty.Add(a.get(), a.get());
    EXPECT_EQ(empty.Count, 0);
}

TEST(XqVector, CopyTakesOnlyTheDestinationCount) {
    auto longer = Make({1, 2, 3, 4});
    TXqVector d(3);
    d.Copy(longer.get());
    EXPECT_EQ(Values(d), (std::vector<float>{1, 2, 3}));
    auto shorter = Make({9, 9});
    d.Copy(shorter.get());
    EXPECT_EQ(Values(d), (std::vector<float>{1, 2, 3}));
}

TEST(XqVector, Duplicate) {
    auto a = Make({1.5f, -2.5f});
    std::unique_ptr<TXqVector> copy(a->Duplicate());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Values(*copy), Values(*a));
    EXPECT_NE(copy->Data, a->Data);
    TXqVector empty(-1);
    EXPECT_EQ(empty.Duplicate(), nullptr);
}

TEST(XqComplexVector, CreateGivesBothPartsOrNone) {
    TXqComplexVector v(3);
    EXPECT_EQ(v.Count, 3);
    EXPECT_EQ(v.RealPart->Count, 3);
    EXPECT_EQ(v.ImagPart->Count, 3);
    for (int count : {-1, TXqVector::MaxCount + 1}) {
        TXqComplexVector e(count);
        EXPECT_EQ(e.Count, 0);
        EXPECT_EQ(e.RealPart->Count, 0);
        EXPECT_EQ(e.ImagPart->Count, 0);
    }
}

TEST(XqComplexVector, Arithmetic) {
    auto a = MakeC({1, 3}, {2, -1});
    auto b = MakeC({3, 0}, {-4, 2});
    TXqComplexVector d(2);
    EXPECT_EQ(d.Mul(a.get(), b.get()), &d);
    // (1+2i)(3-4i) = 11+2i; (3-i)(2i) = 2+6i
    EXPECT_EQ(Values(*d.RealPart), (std::vector<float>{11, 2}));
    EXPECT_EQ(Values(*d.ImagPart), (std::vector<float>{2, 6}));
    d.VDiv(a.get(), b.get());
    // (1+2i)/(3-4i) = (-5+10i)/25; (3-i)/(2i) = -0.5-1.5i
    EXPECT_FLOAT_EQ(d.RealPart->Data[0], -0.2f);
    EXPECT_FLOAT_EQ(d.ImagPart->Data[0], 0.4f);
    EXPECT_FLOAT_EQ(d.RealPart->Data[1], -0.5f);
    EXPECT_FLOAT_EQ(d.ImagPart->Data[1], -1.5f);
    d.Add(a.get(), b.get());
    EXPECT_EQ(Values(*d.RealPart), (std::vector<float>{4, 3}));
    EXPECT_EQ(Values(*d.ImagPart), (std::vector<float>{-2, 1}));
    d.Sub(a.get(), b.get());
    EXPECT_EQ(Values(*d.RealPart), (std::vector<float>{-2, 3}));
    EXPECT_EQ(Values(*d.ImagPart), (std::vector<float>{6, -3}));
    d.SMul(a.get(), 2);
    EXPECT_EQ(Values(*d.ImagPart), (std::vector<float>{4, -2}));
    d.SDiv(a.get(), 2);
    EXPECT_EQ(Values(*d.RealPart), (std::vector<float>{0.5f, 1.5f}));
    d.Square(b.get());
    EXPECT_EQ(Values(*d.RealPart), (std::vector<float>{25, 4}));
    EXPECT_EQ(Values(*d.ImagPart), (std::vector<float>{0, 0}));
    d.Abs(b.get());
    EXPECT_EQ(Values(*d.RealPart), (std::vector<float>{5, 2}));
    EXPECT_EQ(Values(*d.ImagPart), (std::vector<float>{0, 0}));
}

TEST(XqComplexVector, ConjIntoAnotherVectorAndInPlace) {
    auto a = MakeC({1}, {2});
    TXqComplexVector d(1);
    EXPECT_EQ(d.Conj(a.get()), &d);
    EXPECT_EQ(d.RealPart->Data[0], 1.0f);
    EXPECT_EQ(d.ImagPart->Data[0], -2.0f);
    a->Conj(a.get());
    EXPECT_EQ(a->RealPart->Data[0], 1.0f);
    EXPECT_EQ(a->ImagPart->Data[0], -2.0f);
}

TEST(XqComplexVector, CopyAndDuplicate) {
    auto a = MakeC({1, 2, 3}, {4, 5, 6});
    TXqComplexVector d(2);
    d.Copy(a.get());
    EXPECT_EQ(Values(*d.RealPart), (std::vector<float>{1, 2}));
    EXPECT_EQ(Values(*d.ImagPart), (std::vector<float>{4, 5}));
    TXqComplexVector big(4);
    big.Copy(a.get());
    EXPECT_EQ(Values(*big.RealPart), (std::vector<float>(4, 0)));
    std::unique_ptr<TXqComplexVector> dup(a->Duplicate());
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(dup->Count, 3);
    EXPECT_EQ(Values(*dup->ImagPart), (std::vector<float>{4, 5, 6}));
    TXqComplexVector empty(0);
    EXPECT_EQ(empty.Duplicate(), nullptr);
}
