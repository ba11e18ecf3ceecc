/*
 * Registers rows on a panel, a control source and a module and checks that they become properties
 * working through the callbacks, methods or fields they name. The tests turn a name into a handle
 * and read or write through it, or call an item's GetSet directly. They then look at the field
 * behind the row as well as the answer, because a write can be answered with success and still
 * change nothing. Each test builds its own owner, so values carry over between the steps of one
 * test but not between tests.
 */
#include "framework/XqNamedProperties.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>

#include "framework/UQvRkModule.h"
#include "framework/XqMeasIntfEx.h"

namespace {

// A panel with one property of each kind over plain fields.
class TNamedSink : public TQvMSSink {
    QV_CLASS(TNamedSink, TQvMSSink)
public:
    // The callbacks capture this and work on the fields below, so the rows are good for this one
    // object. Setters come in two forms here: one returning nothing takes the value, one returning
    // bool can refuse it.
    explicit TNamedSink(TComponent* AOwner) : TQvMSSink(AOwner) {
        RegisterNamedProperties(
            *this,
            {XqValue("Level", "Level", xqvtDouble, [this] { return Variant(Level); },
                     [this](const Variant& v) { Level = v.AsDouble(); }),
             XqValue("Positive", "Positive", xqvtDouble, [this] { return Variant(Positive); },
                     [this](const Variant& v) {
                         // Written as a negated comparison so that NaN is refused too: NaN > 0.0
                         // is false. Returning before the assignment keeps the old value.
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

    // Name must be registered: a failed lookup is recorded but does not stop the function, and the
    // result of FindProperty is dereferenced either way.
    TXqPropertyItem& Item(const std::string& Name) {
        TXqPropertyHandle h = 0;
        EXPECT_TRUE(GetPropertyHandle(Name, h)) << Name;
        return *FindProperty(h);
    }
    // The answer is that of SetPropertyValue. True does not prove that the setter ran, so callers
    // check the field too.
    bool Write(const std::string& Name, const Variant& Value) {
        return SetPropertyValue(nullptr, Item(Name).Handle, Value);
    }
    Variant Read(const std::string& Name) {
        Variant v;
        EXPECT_TRUE(GetPropertyValue(Item(Name).Handle, v)) << Name;
        return v;
    }

    // The tests rely on these starting values to recognise a write that was not taken, for example
    // Level still 1.5 or Side still 2.
    double Level = 1.5;
    double Positive = 2.0;
    int Always = 0;
    TColor Colour = clRed;
    int Side = 2;
    bool Shown = false;
    // Holds the text of the last write to Raw. The getter of that row answers a constant 1, so a
    // write can be seen here but not by reading the property.
    std::string Raw;
};

TEST(NamedProperties, RegisteredInOrderWithTypesItemsAndUnits) {
    const std::unique_ptr<TNamedSink> p(New<TNamedSink>(nullptr));
    // One entry per row, in the order of registration. Count is read-only because its row has no
    // setter, and a colour is an integer told apart by its unit text.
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
        // The high bound is the last index, so Side with bound 2 counts 3 items. A row without
        // items holds no array and counts 0.
        EXPECT_EQ(VarIsArray(item->Items) ? VarArrayHighBound(item->Items, 1) + 1 : 0, expected[i].Items)
            << expected[i].Name;
    }
    EXPECT_EQ(VarToStr(VarArrayGet(p->Item("Side").Items, {2})), "Top");
    Variant list;
    // The first flag asks for a read, the second for the list of items in place of the current
    // value.
    p->Item("Side").GetSet(&p->Item("Side"), true, true, list);
    EXPECT_EQ(VarToStr(VarArrayGet(list, {1})), "Right");
}

TEST(NamedProperties, ReadsAnswerTheValueAndWritesReachTheSetter) {
    const std::unique_ptr<TNamedSink> p(New<TNamedSink>(nullptr));
    EXPECT_EQ(p->Read("Level").AsDouble(), 1.5);
    EXPECT_EQ(p->Read("Count").AsInteger(), 7);
    EXPECT_EQ(p->Read("Colour").AsInteger(), static_cast<int>(clRed));
    EXPECT_EQ(p->Read("Side").AsInteger(), 2);
    // A switch is read as the index of its text: false gives 0, the index of "False".
    EXPECT_EQ(p->Read("Shown").AsInteger(), 0);

    EXPECT_TRUE(p->Write("Level", 3.25));
    EXPECT_TRUE(p->Write("Colour", static_cast<int>(clBlue)));
    // An enumeration row hands the written Variant to its setter as it is, so the text "B" arrives
    // without being turned into an index.
    EXPECT_TRUE(p->Write("Raw", "B"));
    EXPECT_EQ(p->Level, 3.25);
    EXPECT_EQ(p->Colour, clBlue);
    EXPECT_EQ(p->Raw, "B");
    EXPECT_FALSE(p->Write("Count", 8));  // read-only
}

TEST(NamedProperties, AChoiceTakesOnlyAnItemsIndexAndASwitchAnyNumber) {
    // The cases run in order on one panel, so Read depends on the writes before it. Side goes from
    // 2 to 0, then 3 (one past the last index) and -1 are ignored and leave 0, then 1 is taken.
    // For Shown, a number other than 0 switches on and reads back as 1.
    const struct {
        const char* Name;
        int Written;
        int Read;
    } cases[] = {{"Side", 0, 0}, {"Side", 3, 0}, {"Side", -1, 0}, {"Side", 1, 1},
                 {"Shown", 5, 1}, {"Shown", 0, 0}, {"Shown", -2, 1}};
    const std::unique_ptr<TNamedSink> p(New<TNamedSink>(nullptr));
    for (const auto& c : cases) {
        // A write with an index outside the items is still answered with true; the read below
        // shows that it was ignored.
        EXPECT_TRUE(p->Write(c.Name, c.Written)) << c.Name << " " << c.Written;
        EXPECT_EQ(p->Read(c.Name).AsInteger(), c.Read) << c.Name << " " << c.Written;
    }
}

TEST(NamedProperties, ARefusedWriteAnswersFailureAndKeepsTheValue) {
    const std::unique_ptr<TNamedSink> p(New<TNamedSink>(nullptr));
    // Zero is the edge of the allowed range and has to be refused like a negative value.
    EXPECT_FALSE(p->Write("Positive", 0.0));
    EXPECT_FALSE(p->Write("Positive", -1.0));
    EXPECT_EQ(p->Positive, 2.0);
    EXPECT_TRUE(p->Write("Positive", 4.0));
    EXPECT_EQ(p->Positive, 4.0);
}

TEST(NamedProperties, WritesWaitForTheEnabledPanelUnlessTakenAlways) {
    const std::unique_ptr<TNamedSink> p(New<TNamedSink>(nullptr));
    // While the panel is disabled, ordinary rows answer true without calling their setter. A row
    // registered with TXqWrite::Always is written all the same.
    p->SetPanelEnable(false);
    EXPECT_TRUE(p->Write("Level", 9.0));  // answered, not taken
    EXPECT_TRUE(p->Write("Side", 0));
    EXPECT_TRUE(p->Write("Always", 4));
    EXPECT_EQ(p->Level, 1.5);
    // Index 0 is valid for Side, so the kept 2 comes from the disabled panel and not from the
    // range check.
    EXPECT_EQ(p->Side, 2);
    EXPECT_EQ(p->Always, 4);
    p->SetPanelEnable(true);
    EXPECT_TRUE(p->Write("Level", 9.0));
    EXPECT_EQ(p->Level, 9.0);
}

// A host whose rows name its methods: a value, a refusal's reason, a per-channel family and a choice.
class TMethodHost {
public:
    double Gain() const { return FGain; }
    // The returned text is the reason of a refusal, and an empty one means the value was taken.
    // The check precedes the assignment, so a refused value leaves the gain as it was.
    std::string SetGain(double Value) {
        if (Value < 0.0) return "a gain is 0 or above";
        FGain = Value;
        return {};
    }
    // Channel must be a valid index of Units. The family in Rows supplies 0 to 2, which has to
    // match the three entries there.
    std::string Unit(int Channel) const { return Units[static_cast<size_t>(Channel)]; }
    void SetUnit(int Channel, const std::string& Value) { Units[static_cast<size_t>(Channel)] = Value; }
    int Side() const { return FSide; }
    void SetSide(int Value) { FSide = Value; }

    // The rows keep the address of this host, so it must stay in place while they are in use. A
    // family of 3 gives three rows and a family of 0 gives none, which makes 1 + 3 + 0 + 1 = 5
    // properties.
    std::vector<TXqNamedProperty> Rows() {
        return {XqValue("Gain", "Gain", xqvtDouble, this, &TMethodHost::Gain, &TMethodHost::SetGain),
                XqEach(3,
                       [this](int i) {
                           // The description comes first and the name second: channel 1 is
                           // described as "Ch1.Unit" and looked up as "1.Unit". Its index is
                           // passed to Unit and SetUnit as the channel.
                           return XqValue("Ch" + std::to_string(i) + ".Unit", std::to_string(i) + ".Unit", xqvtString,
                                          this, &TMethodHost::Unit, &TMethodHost::SetUnit);
                       }),
                XqEach(0, [this](int) { return XqValue("None", "None", xqvtString, this, &TMethodHost::Unit, nullptr); }),
                XqChoice("Side", "Side", {"Left", "Right"}, this, &TMethodHost::Side, &TMethodHost::SetSide)};
    }

    std::vector<std::string> Units = {"V", "A", "K"};

private:
    double FGain = 1.0;
    int FSide = 0;
};

struct TMethodSource : TXqControlSource {
    explicit TMethodSource(TComponent* AOwner) : TXqControlSource(AOwner) {
        RegisterNamedProperties(*this, Host.Rows());
        // Keeps the texts of warning events and drops other classes, so a test can compare the
        // whole list. The handler is in place before the link is attached.
        Link.OnEvent = [this](TObject*, uint32_t, TXqEventClass Class, const std::string& Text) {
            if (Class == xqecErrorWarningLevel) Warnings.push_back(Text);
        };
        Link.SetEventSource(this);
    }
    TXqPropertyHandle Handle(const std::string& Name) {
        TXqPropertyHandle h = 0;
        EXPECT_TRUE(GetPropertyHandle(Name, h)) << Name;
        return h;
    }
    TMethodHost Host;
    TXqEventLink Link{nullptr};
    std::vector<std::string> Warnings;
};

TEST(NamedProperties, RowsNameTheHostsMethodsAndAFamilyRowStandsForEveryIndex) {
    const std::unique_ptr<TMethodSource> p(New<TMethodSource>(nullptr));
    // A control source brings no properties of its own here, so positions start at the first row,
    // unlike on the panel.
    ASSERT_EQ(p->PropertyCount(), 5);
    const char* names[] = {"Gain", "0.Unit", "1.Unit", "2.Unit", "Side"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(p->PropertyAt(i)->Name, names[i]);
    EXPECT_EQ(p->PropertyAt(2)->Description, "Ch1.Unit");
    EXPECT_EQ(p->PropertyAt(3)->Index, 2u);
    Variant v;
    EXPECT_TRUE(p->GetPropertyValue(p->Handle("1.Unit"), v));
    EXPECT_EQ(VarToStr(v), "A");
    EXPECT_TRUE(p->SetPropertyValue(nullptr, p->Handle("2.Unit"), "mV"));
    EXPECT_EQ(p->Host.Units, (std::vector<std::string>{"V", "A", "mV"}));
    EXPECT_TRUE(p->SetPropertyValue(nullptr, p->Handle("Gain"), 2.5));
    EXPECT_EQ(p->Host.Gain(), 2.5);
    EXPECT_TRUE(p->SetPropertyValue(nullptr, p->Handle("Side"), 1));
    EXPECT_TRUE(p->SetPropertyValue(nullptr, p->Handle("Side"), 2));  // no item's index: ignored
    EXPECT_EQ(p->Host.Side(), 1);
}

TEST(NamedProperties, ARefusalsReasonIsToldByItsHost) {
    const std::unique_ptr<TMethodSource> p(New<TMethodSource>(nullptr));
    EXPECT_FALSE(p->SetPropertyValue(nullptr, p->Handle("Gain"), -1.0));
    EXPECT_EQ(p->Host.Gain(), 1.0);
    // Comparing the whole list also proves that the refusal was told once.
    EXPECT_EQ(p->Warnings, std::vector<std::string>{"a gain is 0 or above"});

    struct TModule : TQvRkModule {
        void CreateItemDefinitions(uint32_t&) override {}
        void InstallWnd() override {}
    } module;
    TMethodHost host;
    RegisterNamedProperties(module, host.Rows());
    ASSERT_EQ(module.GetProperties().size(), 5u);
    TXqPropertyItem& gain = *module.GetProperties()[0];
    Variant v = -2.0;
    // GetSet itself answers with an error code. On a module the reason is kept until TakeRefusal
    // fetches it, where the control source above raised an event.
    EXPECT_EQ(gain.GetSet(&gain, false, false, v), E_FAIL);
    EXPECT_EQ(module.TakeRefusal(), "a gain is 0 or above");
    v = 3.0;
    EXPECT_EQ(gain.GetSet(&gain, false, false, v), 0);
    // The earlier call took the reason away and the successful write left no new one.
    EXPECT_EQ(module.TakeRefusal(), "");
    EXPECT_EQ(host.Gain(), 3.0);
    // Gain is at 0 and the channels follow at 1 to 3, so position 3 holds channel 2.
    EXPECT_EQ(module.GetProperties()[3]->Index, 2u);
}

TEST(NamedProperties, AReadOnlyRowRefusesAWriteThatReachesItsHandlerAndAFieldStandsForBothMethods) {
    struct TModule : TQvRkModule {
        void CreateItemDefinitions(uint32_t&) override {}
        void InstallWnd() override {}
        int Level = 2;
    } module;
    // The second row names the field Level as both getter and setter, so reads and writes go
    // straight to the module's member.
    RegisterNamedProperties(module, {XqValue("Count", "Count", xqvtInteger, [] { return 4; }, nullptr),
                                     XqValue("Level", "Level", xqvtInteger, &module, &TModule::Level, &TModule::Level)});
    TXqPropertyItem& count = *module.GetProperties()[0];
    EXPECT_TRUE(count.ReadOnly);
    Variant v = 5;
    // Calling GetSet directly goes past SetPropertyValue, so the handler has to refuse a write for
    // a row without setter by itself.
    EXPECT_EQ(count.GetSet(&count, false, false, v), E_FAIL);
    EXPECT_EQ(count.GetSet(&count, true, false, v), 0);
    EXPECT_EQ(v.AsInteger(), 4);
    TXqPropertyItem& level = *module.GetProperties()[1];
    v = 5;
    EXPECT_EQ(level.GetSet(&level, false, false, v), 0);
    EXPECT_EQ(module.Level, 5);
    EXPECT_EQ(level.GetSet(&level, true, false, v), 0);
    EXPECT_EQ(v.AsInteger(), 5);
}

}  // namespace
