/*
 * Checks the run-time property information that the PUBLISHED tables give: the order of
 * properties, their kinds, their defaults and whether they are stored. It then reads and writes
 * properties by name, as text and as Variant, with dotted paths into nested objects. Two classes
 * declared here add what the shared test classes are not used for: a republished property with a
 * new default, and properties bound directly to fields. The fixture registers the test classes
 * before each test.
 */
#include <gtest/gtest.h>

#include "platform/core/variant.h"
#include "platform/stream/tests/test_classes.h"

namespace {
// The gap between 0 and 5 makes a value differ from its position, so a mix-up of the two would
// show.
enum class TScoped { First, Second = 5 };
}  // namespace
QV_ENUM_IDENTS(TScoped, TScoped::First, TScoped::Second)

namespace {
// Republishes Width with another default.
class TWide : public TTestControl {
    QV_CLASS(TWide, TTestControl)
public:
    // Brings a new instance in line with the Default(300) published below; the two numbers have to
    // be changed together.
    explicit TWide(TComponent* owner) : TTestControl(owner) { SetWidth(300); }
    TScoped Scoped() const { return FScoped; }
    void SetScoped(TScoped v) { FScoped = v; }

private:
    TScoped FScoped = TScoped::First;
};
}  // namespace

// Width is published by the ancestor as well, and this entry replaces its default for TWide.
// Scoped has no Default.
PUBLISHED(TWide, TTestControl,
    PROPERTY("Width", &TWide::Width, &TWide::SetWidth, Default(300)),
    PROPERTY("Scoped", &TWide::Scoped, &TWide::SetScoped));

namespace {
// Reads and writes Depth as a field; reads Label as a field and writes it through its setter.
class TFielded : public TComponent {
    QV_CLASS(TFielded, TComponent)
public:
    using TComponent::TComponent;
    int Depth = 3;
    std::string Label;
    // Counts calls of the setter, which shows whether a write went through it or straight to the
    // field.
    int LabelSets = 0;
    void SetLabel(const std::string& v) {
        Label = v;
        ++LabelSets;
    }
};
}  // namespace

// Depth names the same field for reading and writing. Label is read from the field but written
// through SetLabel.
PUBLISHED(TFielded, TComponent,
    PROPERTY("Depth", &TFielded::Depth, &TFielded::Depth, Default(3)),
    PROPERTY("Label", &TFielded::Label, &TFielded::SetLabel));

namespace {
// Keeps the order in which GetPropList returns the properties, as that order is what the tests
// compare.
std::vector<std::string> Names(TClass cls) {
    std::vector<std::string> names;
    for (const TPropInfo* p : GetPropList(cls)) names.push_back(p->Name);
    return names;
}

class TypInfo : public ::testing::Test {
protected:
    // Runs before every test of the fixture, so RegisterTestClasses has to bear being called more
    // than once in a process.
    void SetUp() override { RegisterTestClasses(); }
};
}  // namespace

TEST_F(TypInfo, BaseClassFirstInDeclarationOrderAndRepublishedInPlace) {
    EXPECT_EQ(Names(TQvOscilloscope::StaticClass()),
              (std::vector<std::string>{"Name", "Tag", "Left", "Top", "Width", "Height", "MeasureSource"}));
    // Width stays in the place its ancestor gave it, though TWide publishes it again; the new
    // property comes last.
    EXPECT_EQ(Names(TWide::StaticClass()),
              (std::vector<std::string>{"Name", "Tag", "Left", "Top", "Width", "Height", "Scoped"}));
    // The name is found without regard to case, and the nearest class supplies the default. The
    // next check shows that the ancestor still has its own default of 100.
    EXPECT_EQ(GetPropInfo(TWide::StaticClass(), "width")->DefaultOrd, 300);
    EXPECT_EQ(GetPropInfo(TTestControl::StaticClass(), "Width")->DefaultOrd, 100);
    EXPECT_EQ(GetPropInfo(TWide::StaticClass(), "Nope"), nullptr);
    EXPECT_EQ(Names(TComponent::StaticClass()), (std::vector<std::string>{"Name", "Tag"}));
    EXPECT_TRUE(GetPropList(TPersistent::StaticClass()).empty());
}

TEST_F(TypInfo, KindsFollowTheAccessorTypes) {
    struct Case {
        const char* name;
        TTypeKind kind;
    };
    const Case cases[] = {
        {"Left", tkInteger},    {"Big", tkInt64},         {"Ratio", tkFloat},        {"Text", tkString},
        {"Active", tkBoolean},  {"Mode", tkEnumeration},  {"Modes", tkSet},          {"Color", tkInteger},
        {"Buddy", tkComponent}, {"Font", tkPersistent},   {"Items", tkCollection},   {"Lines", tkStrings},
    };
    for (const Case& c : cases) {
        const TPropInfo* p = GetPropInfo(TTestKinds::StaticClass(), c.name);
        // Stops the test when a name is missing, because the pointer is used on the next line.
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(p->Kind, c.kind) << c.name;
    }
    const TPropInfo* mode = GetPropInfo(TTestKinds::StaticClass(), "Mode");
    EXPECT_EQ(mode->Enum->Names, (std::vector<std::string>{"tmIdle", "tmRun", "tmHold"}));
    const TPropInfo* scoped = GetPropInfo(TWide::StaticClass(), "Scoped");
    EXPECT_EQ(scoped->Enum->Names, (std::vector<std::string>{"First", "Second"}));
    // The values are those of the enumeration, not the positions 0 and 1.
    EXPECT_EQ(scoped->Enum->Values, (std::vector<int64_t>{0, 5}));
    // Marks a property whose accessors use float rather than double. The kind alone does not tell
    // the two apart.
    EXPECT_TRUE(GetPropInfo(TTestKinds::StaticClass(), "Gain")->Single);
    EXPECT_EQ(GetPropInfo(TTestKinds::StaticClass(), "Buddy")->ObjectClass, TTestControl::StaticClass());
}

TEST_F(TypInfo, DefaultsAndStoredDecideWhatIsWritten) {
    TTestKinds k(nullptr);
    // Looks at k as it is at the time of the call, so the same question can be asked again after
    // the colour has changed.
    auto isDefault = [&](const char* name) { return GetPropInfo(k.ClassType(), name)->IsDefaultValue(&k); };
    EXPECT_TRUE(isDefault("Width"));
    EXPECT_FALSE(isDefault("Left"));   // no default: always written
    EXPECT_FALSE(isDefault("Modes"));  // no default: always written, even when empty
    EXPECT_TRUE(isDefault("Big"));     // 64-bit integers, floats and strings: when not empty
    EXPECT_TRUE(isDefault("Ratio"));
    EXPECT_TRUE(isDefault("Gain"));
    EXPECT_TRUE(isDefault("Text"));
    EXPECT_TRUE(isDefault("Color"));
    k.SetColor(clTestRed);
    EXPECT_FALSE(isDefault("Color"));
    TQvPanelTabPage page(nullptr);
    // The page class does not store Left, while the plain control class below does.
    EXPECT_FALSE(GetPropInfo(page.ClassType(), "Left")->IsStored(&page));
    EXPECT_TRUE(GetPropInfo(k.ClassType(), "Left")->IsStored(&k));
}

TEST_F(TypInfo, HostReadsAndWritesByNameAsText) {
    TTestControl owner(nullptr);
    auto* k = new TTestKinds(&owner);
    // Has the same owner as k, so the text "Buddy1" can be resolved to this component through its
    // name.
    auto* buddy = new TTestControl(&owner);
    buddy->SetName("Buddy1");
    struct Case {
        const char* path;
        const char* text;
        const char* back;
    };
    // The rows run in order on one object. The third column differs where reading gives a fixed
    // form: "2" becomes "2.0" for a float, TMRUN and the number 2 become the declared names, and
    // set elements come back in declaration order. The empty Buddy row follows the one that set
    // it, so it shows that the reference is cleared.
    const Case cases[] = {
        {"Left", "-12", "-12"},          {"Big", "8589934592", "8589934592"}, {"Ratio", "0.1", "0.1"},
        {"Ratio", "2", "2.0"},           {"Gain", "1.5E20", "1.5E20"},        {"Text", "It's 'raw'", "It's 'raw'"},
        {"Active", "true", "True"},      {"Mode", "TMRUN", "tmRun"},          {"Mode", "2", "tmHold"},
        {"Modes", "[tmRun,tmIdle]", "[tmIdle, tmRun]"}, {"Color", "clRed", "clRed"}, {"Color", "16", "16"},
        {"Font.Size", "14", "14"},       {"font.color", "clBtnFace", "clBtnFace"}, {"Buddy", "Buddy1", "Buddy1"},
        {"Buddy", "", ""},               {"Lines", "a\r\nb\r\n", "a\r\nb\r\n"},
    };
    for (const Case& c : cases) {
        SetPropText(k, c.path, c.text);
        EXPECT_EQ(GetPropText(k, c.path), c.back) << c.path << " = " << c.text;
    }
    EXPECT_THROW(SetPropText(k, "Nope", "1"), EPropertyError);
    EXPECT_THROW(SetPropText(k, "Font.Nope", "1"), EPropertyError);
    EXPECT_THROW(SetPropText(k, "Mode", "tmNope"), EPropertyError);
    EXPECT_THROW(SetPropText(k, "Left", "abc"), EPropertyError);
    // An unclosed quote is a conversion error, unlike the readable but unsuitable values around
    // it.
    EXPECT_THROW(SetPropText(k, "Left", "'1"), EConvertError);
    // Too large for a 32-bit integer property; it must be refused and not cut down.
    EXPECT_THROW(SetPropText(k, "Left", "99999999999"), EPropertyError);
    EXPECT_THROW(SetPropText(k, "Buddy", "Nobody"), EPropertyError);
    // A nested object has no text of its own; its properties are reached through a path such as
    // Font.Size.
    EXPECT_THROW(GetPropText(k, "Font"), EPropertyError);
    EXPECT_THROW(SetPropText(k, "Gain", "1E300"), EPropertyError);  // beyond a float
    // Infinity is accepted for a float property although the finite 1E300 above is out of its
    // range.
    SetPropText(k, "Gain", "-INF");
    EXPECT_EQ(GetPropText(k, "Gain"), "-INF");
}

TEST_F(TypInfo, HostReadsAndWritesByNameAsVariant) {
    TTestKinds k(nullptr);
    SetPropValue(&k, "Left", Variant(42));
    EXPECT_EQ(GetPropValue(&k, "Left").VarType(), varInteger);
    EXPECT_EQ(GetPropValue(&k, "Left").AsInteger(), 42);
    // The cast comes before the shift, because shifting a 32-bit integer by 40 would be undefined.
    SetPropValue(&k, "Big", Variant(static_cast<long long>(1) << 40));
    EXPECT_EQ(GetPropValue(&k, "Big").VarType(), varInt64);
    SetPropValue(&k, "Ratio", Variant(0.25));
    EXPECT_EQ(GetPropValue(&k, "Ratio").AsDouble(), 0.25);
    EXPECT_EQ(GetPropValue(&k, "Gain").VarType(), varSingle);
    SetPropValue(&k, "Active", Variant(true));
    EXPECT_TRUE(GetPropValue(&k, "Active").AsBoolean());
    SetPropValue(&k, "Mode", Variant(1));
    // An enumeration takes a number or a name but reads back as the name.
    EXPECT_EQ(GetPropValue(&k, "Mode").AsString(), "tmRun");
    SetPropValue(&k, "Mode", Variant("tmHold"));
    EXPECT_EQ(k.Mode(), tmHold);
    SetPropValue(&k, "Color", Variant("clRed"));
    EXPECT_EQ(k.Color(), clTestRed);
    // The integer is converted to text because the property is a string.
    SetPropValue(&k, "Text", Variant(12));
    EXPECT_EQ(k.Text(), "12");
}

TEST_F(TypInfo, VariantTextFormsReachNestedProperties) {
    TTestKinds k(nullptr);
    SetPropValue(&k, "Font.Color", Variant("clRed"));
    EXPECT_EQ(k.Font()->Color(), clTestRed);
    SetPropValue(&k, "font.style", Variant("[fsItalic, fsBold]"));
    // The elements come back in a fixed order, not the order in which they were given.
    EXPECT_EQ(GetPropValue(&k, "Font.Style").AsString(), "[fsBold, fsItalic]");
    EXPECT_THROW(SetPropValue(&k, "Font.Size", Variant("'1")), EConvertError);
    EXPECT_THROW(GetPropValue(&k, "Font.Nope"), EPropertyError);
}

// A field in the table behaves like an accessor, and its type decides the kind of the property.
TEST_F(TypInfo, FieldsStandForGettersAndSetters) {
    TFielded f(nullptr);
    EXPECT_EQ(GetPropInfo(TFielded::StaticClass(), "Depth")->Kind, tkInteger);
    EXPECT_EQ(GetPropText(&f, "Depth"), "3");
    SetPropText(&f, "Depth", "7");
    EXPECT_EQ(f.Depth, 7);
    SetPropText(&f, "Label", "volts");
    EXPECT_EQ(f.Label, "volts");
    // One write made one call of the setter, so the text did not reach Label by way of the field.
    EXPECT_EQ(f.LabelSets, 1);
    EXPECT_EQ(GetPropText(&f, "Label"), "volts");
}
