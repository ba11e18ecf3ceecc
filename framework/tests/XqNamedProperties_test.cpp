#include "framework/XqNamedProperties.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>

#include "framework/XqMeasIntfEx.h"

namespace {

// A panel with one property of each kind over plain fields.
class TNamedSink : public TQvMSSink {
    QV_CLASS(TNamedSink, TQvMSSink)
public:
    explicit TNamedSink(TComponent* AOwner) : TQvMSSink(AOwner) {
        RegisterNamedProperties(
            *this,
            {XqValue("Level", "Level", xqvtDouble, [this] { return Variant(Level); },
                     [this](const Variant& v) { Level = v.AsDouble(); }),
             XqValue("Positive", "Positive", xqvtDouble, [this] { return Variant(Positive); },
                     [this](const Variant& v) {
                         if (!(v.AsDouble() > 0.0)) return false;
                         Positive = v.AsDouble();
                         return true;
                     }),
             XqValue("Always", "Always", xqvtInteger, [this] { return Variant(Always); },
                     [this](const Variant& v) { Always = v.AsInteger(); }, TXqWrite::Always),
             XqValue("Count", "Count", xqvtInteger, [] { return Variant(7); }, nullptr),
             XqColor("Colour", "Colour", [this] { return Colour; }, [this](TColor c) { Colour = c; }),
             XqChoice("Side", "Side", {"Left", "Right", "Top"}, [this] { return Side; }, [this](int i) { Side = i; }),
             XqSwitch("Shown", "Shown", {"False", "True"}, [this] { return Shown; }, [this](bool on) { Shown = on; }),
             XqEnum("Raw", "Raw", {"A", "B"}, [] { return 1; }, [this](const Variant& v) { Raw = VarToStr(v); })});
    }

    TXqPropertyItem& Item(const std::string& Name) {
        TXqPropertyHandle h = 0;
        EXPECT_TRUE(GetPropertyHandle(Name, h)) << Name;
        return *FindProperty(h);
    }
    bool Write(const std::string& Name, const Variant& Value) {
        return SetPropertyValue(nullptr, Item(Name).Handle, Value);
    }
    Variant Read(const std::string& Name) {
        Variant v;
        EXPECT_TRUE(GetPropertyValue(Item(Name).Handle, v)) << Name;
        return v;
    }

    double Level = 1.5;
    double Positive = 2.0;
    int Always = 0;
    TColor Colour = clRed;
    int Side = 2;
    bool Shown = false;
    std::string Raw;
};

TEST(NamedProperties, RegisteredInOrderWithTypesItemsAndUnits) {
    const std::unique_ptr<TNamedSink> p(New<TNamedSink>(nullptr));
    const struct {
        const char* Name;
        uint16_t VarType;
        const char* UnitText;
        int Items;
        bool ReadOnly;
    } expected[] = {{"Level", xqvtDouble, "", 0, false},       {"Positive", xqvtDouble, "", 0, false},
                    {"Always", xqvtInteger, "", 0, false},     {"Count", xqvtInteger, "", 0, true},
                    {"Colour", xqvtInteger, "TColor", 0, false}, {"Side", xqvtEnumeration, "", 3, false},
                    {"Shown", xqvtEnumeration, "", 2, false},  {"Raw", xqvtEnumeration, "", 2, false}};
    const int builtIn = 2;  // the panel's own ShowPropertypage and PanelEnable come first
    ASSERT_EQ(p->PropertyCount(), builtIn + static_cast<int>(std::size(expected)));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const TXqPropertyItem* item = p->PropertyAt(builtIn + static_cast<int>(i));
        EXPECT_EQ(item->Name, expected[i].Name);
        EXPECT_EQ(item->Description, expected[i].Name);
        EXPECT_EQ(item->VarType, expected[i].VarType) << expected[i].Name;
        EXPECT_EQ(item->UnitText, expected[i].UnitText) << expected[i].Name;
        EXPECT_EQ(item->ReadOnly, expected[i].ReadOnly) << expected[i].Name;
        EXPECT_EQ(VarIsArray(item->Items) ? VarArrayHighBound(item->Items, 1) + 1 : 0, expected[i].Items)
            << expected[i].Name;
    }
    EXPECT_EQ(VarToStr(VarArrayGet(p->Item("Side").Items, {2})), "Top");
    Variant list;
    p->Item("Side").GetSet(&p->Item("Side"), true, true, list);
    EXPECT_EQ(VarToStr(VarArrayGet(list, {1})), "Right");
}

TEST(NamedProperties, ReadsAnswerTheValueAndWritesReachTheSetter) {
    const std::unique_ptr<TNamedSink> p(New<TNamedSink>(nullptr));
    EXPECT_EQ(p->Read("Level").AsDouble(), 1.5);
    EXPECT_EQ(p->Read("Count").AsInteger(), 7);
    EXPECT_EQ(p->Read("Colour").AsInteger(), static_cast<int>(clRed));
    EXPECT_EQ(p->Read("Side").AsInteger(), 2);
    EXPECT_EQ(p->Read("Shown").AsInteger(), 0);

    EXPECT_TRUE(p->Write("Level", 3.25));
    EXPECT_TRUE(p->Write("Colour", static_cast<int>(clBlue)));
    EXPECT_TRUE(p->Write("Raw", "B"));
    EXPECT_EQ(p->Level, 3.25);
    EXPECT_EQ(p->Colour, clBlue);
    EXPECT_EQ(p->Raw, "B");
    EXPECT_FALSE(p->Write("Count", 8));  // read-only
}

TEST(NamedProperties, AChoiceTakesOnlyAnItemsIndexAndASwitchAnyNumber) {
    const struct {
        const char* Name;
        int Written;
        int Read;
    } cases[] = {{"Side", 0, 0}, {"Side", 3, 0}, {"Side", -1, 0}, {"Side", 1, 1},
                 {"Shown", 5, 1}, {"Shown", 0, 0}, {"Shown", -2, 1}};
    const std::unique_ptr<TNamedSink> p(New<TNamedSink>(nullptr));
    for (const auto& c : cases) {
        EXPECT_TRUE(p->Write(c.Name, c.Written)) << c.Name << " " << c.Written;
        EXPECT_EQ(p->Read(c.Name).AsInteger(), c.Read) << c.Name << " " << c.Written;
    }
}

TEST(NamedProperties, ARefusedWriteAnswersFailureAndKeepsTheValue) {
    const std::unique_ptr<TNamedSink> p(New<TNamedSink>(nullptr));
    EXPECT_FALSE(p->Write("Positive", 0.0));
    EXPECT_FALSE(p->Write("Positive", -1.0));
    EXPECT_EQ(p->Positive, 2.0);
    EXPECT_TRUE(p->Write("Positive", 4.0));
    EXPECT_EQ(p->Positive, 4.0);
}

TEST(NamedProperties, WritesWaitForTheEnabledPanelUnlessTakenAlways) {
    const std::unique_ptr<TNamedSink> p(New<TNamedSink>(nullptr));
    p->SetPanelEnable(false);
    EXPECT_TRUE(p->Write("Level", 9.0));  // answered, not taken
    EXPECT_TRUE(p->Write("Side", 0));
    EXPECT_TRUE(p->Write("Always", 4));
    EXPECT_EQ(p->Level, 1.5);
    EXPECT_EQ(p->Side, 2);
    EXPECT_EQ(p->Always, 4);
    p->SetPanelEnable(true);
    EXPECT_TRUE(p->Write("Level", 9.0));
    EXPECT_EQ(p->Level, 9.0);
}

}  // namespace
