#include <gtest/gtest.h>

#include <memory>

#include "platform/core/exception.h"
#include "platform/core/sysutils.h"
#include "platform/stream/tests/test_classes.h"

namespace {
class Filer : public ::testing::Test {
protected:
    void SetUp() override { RegisterTestClasses(); }
};

// The worksheet of the text-form description: two pages deep, a panel with a defined list of
// strings and a nested font, an oscilloscope with a reference and a defined list of integers.
std::unique_ptr<TQvPageControl> MakeWorksheet() {
    auto sheet = std::make_unique<TQvPageControl>(nullptr);
    sheet->SetName("Worksheet");
    sheet->SetWidth(800);
    sheet->SetHeight(600);
    sheet->SetProjectName("It's a rig");
    sheet->SetProjectDescription("Test rig 2\r\nLine two");
    sheet->SetAuthor(
        "A very long value is cut into pieces of at most 64 characters, each on a line of its own, joined "
        "with a plus at the end of every line but the last");
    auto* page = new TQvPanelTabPage(sheet.get());
    page->SetName("Page1");
    page->SetCaption("Measure");
    page->SetShowGrid(false);
    auto* ad = new TQvRkADPanel(page);
    ad->SetName("AD1");
    ad->SetLeft(8);
    ad->SetTop(8);
    ad->SetObjectDescription("Analog input 1");
    ad->Font()->SetStyle({fsBold});
    ad->Settings = {"[QVDEVICESECTION]", "QvDeviceName=SampleSource", ""};
    auto* scope = new TQvOscilloscope(page);
    scope->SetName("Scope1");
    scope->SetLeft(120);
    scope->SetTop(8);
    scope->SetMeasureSource(ad);
    scope->Channels = {2, 0, 1};
    return sheet;
}

const char* const kWorksheetText =
    "object Worksheet: TQvPageControl\r\n"
    "  Left = 0\r\n"
    "  Top = 0\r\n"
    "  Width = 800\r\n"
    "  Height = 600\r\n"
    "  ProjectName = 'It'#39's a rig'\r\n"
    "  ProjectDescription = 'Test rig 2'#13#10'Line two'\r\n"
    "  Author = \r\n"
    "    'A very long value is cut into pieces of at most 64 characters, e' +\r\n"
    "    'ach on a line of its own, joined with a plus at the end of every' +\r\n"
    "    ' line but the last'\r\n"
    "  object Page1: TQvPanelTabPage\r\n"
    "    Caption = 'Measure'\r\n"
    "    ShowGrid = False\r\n"
    "    object AD1: TQvRkADPanel\r\n"
    "      Left = 8\r\n"
    "      Top = 8\r\n"
    "      ObjectDescription = 'Analog input 1'\r\n"
    "      Font.Color = clWindowText\r\n"
    "      Font.Style = [fsBold]\r\n"
    "      QvDataSourcePropertiesEx = (\r\n"
    "        '[QVDEVICESECTION]'\r\n"
    "        'QvDeviceName=SampleSource'\r\n"
    "        '')\r\n"
    "    end\r\n"
    "    object Scope1: TQvOscilloscope\r\n"
    "      Left = 120\r\n"
    "      Top = 8\r\n"
    "      MeasureSource = AD1\r\n"
    "      FakeQvOscilloscopeProperties = (\r\n"
    "        2\r\n"
    "        0\r\n"
    "        1)\r\n"
    "    end\r\n"
    "  end\r\n"
    "end\r\n";
}  // namespace

TEST_F(Filer, WorksheetIsWrittenInTheExactLayout) {
    auto sheet = MakeWorksheet();
    EXPECT_EQ(ComponentToText(sheet.get()), kWorksheetText);
}

TEST_F(Filer, WorksheetReadsBackWithAnyLineEnd) {
    std::string lf = kWorksheetText;
    for (size_t i; (i = lf.find("\r\n")) != std::string::npos;) lf.erase(i, 1);
    std::string cr = lf;
    for (char& c : cr) c = c == '\n' ? '\r' : c;
    for (const std::string& text : {std::string(kWorksheetText), lf, cr}) {
        std::unique_ptr<TComponent> read(ReadComponentFromText(text, nullptr));
        auto* sheet = dynamic_cast<TQvPageControl*>(read.get());
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->ProjectDescription(), "Test rig 2\r\nLine two");
        auto* page = dynamic_cast<TQvPanelTabPage*>(sheet->FindComponent("Page1"));
        ASSERT_NE(page, nullptr);
        EXPECT_FALSE(page->ShowGrid());
        auto* ad = dynamic_cast<TQvRkADPanel*>(page->FindComponent("AD1"));
        auto* scope = dynamic_cast<TQvOscilloscope*>(page->FindComponent("Scope1"));
        ASSERT_TRUE(ad && scope);
        EXPECT_EQ(scope->MeasureSource(), ad);
        EXPECT_EQ(ad->Settings, (std::vector<std::string>{"[QVDEVICESECTION]", "QvDeviceName=SampleSource", ""}));
        EXPECT_EQ(scope->Channels, (std::vector<int>{2, 0, 1}));
        EXPECT_EQ(ComponentToText(sheet), kWorksheetText);
    }
}

TEST_F(Filer, LoadedRunsOnceForEveryComponentAfterTheReferencesAreSet) {
    std::unique_ptr<TComponent> read(ReadComponentFromText(kWorksheetText, nullptr));
    std::vector<TTestControl*> all{static_cast<TTestControl*>(read.get())};
    for (size_t i = 0; i < all.size(); ++i) {
        for (int k = 0; k < all[i]->ComponentCount(); ++k) {
            all.push_back(static_cast<TTestControl*>(all[i]->Components(k)));
        }
    }
    ASSERT_EQ(all.size(), 4u);
    for (TTestControl* c : all) {
        EXPECT_EQ(c->LoadedCalls, 1) << c->Name();
        EXPECT_TRUE(c->LoadedWhileLoading);
        EXPECT_FALSE(c->ReadingAtLoaded);
        EXPECT_FALSE(c->ComponentState().Contains(csLoading));
    }
    EXPECT_TRUE(static_cast<TQvOscilloscope*>(all[3])->SourceSetAtLoaded);
}

TEST_F(Filer, EveryKindRoundTripsIntoAnEqualTree) {
    TTestKinds root(nullptr);
    root.SetName("Root");
    auto* first = new TTestKinds(&root);
    first->SetName("First");
    auto* second = new TTestControl(&root);
    second->SetName("Second");
    first->SetBuddy(second);  // forward: Second is read after First
    root.SetBuddy(first);     // into a child
    first->SetBig(int64_t{1} << 40);
    first->SetRatio(0.1);
    first->SetGain(0.3f);
    first->SetText("Caf\xC3\xA9 \xE2\x82\xAC 'q' \t end");
    first->SetActive(true);
    first->SetMode(tmHold);
    first->SetModes({tmIdle, tmHold});
    first->SetColor(clTestRed);
    first->Font()->SetSize(12);
    first->Font()->SetColor(0x123456);
    first->Lines()->Add("one");
    first->Lines()->Add("");
    first->Lines()->Add("three 'x'");
    auto* item = first->Items()->AddItem<TTestItem>();
    item->SetCaption("a");
    item->SetValue(5);
    first->Items()->AddItem<TTestItem>()->SetCaption("b");
    first->Names = {"x", "it's", "\xC3\xA9"};
    first->Numbers = {0, -1, INT64_MIN, INT64_MAX, 2147483648LL};
    first->Values = {0.1, 1e-300, 1.5e20, -2.5, 3.0, 123456789.125};
    first->Singles = {0.1f, 3.4e38f, 1e-45f};
    first->Flag = true;
    first->Ident = "tmRun";
    for (int i = 0; i < 70; ++i) first->Blob.push_back(static_cast<uint8_t>(i * 37));

    const std::string text = ComponentToText(&root);
    std::unique_ptr<TComponent> read(ReadComponentFromText(text, nullptr));
    auto* root2 = dynamic_cast<TTestKinds*>(read.get());
    ASSERT_NE(root2, nullptr);
    auto* first2 = dynamic_cast<TTestKinds*>(root2->FindComponent("First"));
    ASSERT_NE(first2, nullptr);
    EXPECT_EQ(root2->Buddy(), first2);
    EXPECT_EQ(first2->Buddy(), root2->FindComponent("Second"));
    EXPECT_EQ(first2->Big(), int64_t{1} << 40);
    EXPECT_EQ(first2->Ratio(), 0.1);
    EXPECT_EQ(first2->Gain(), 0.3f);
    EXPECT_EQ(first2->Text(), first->Text());
    EXPECT_TRUE(first2->Active());
    EXPECT_EQ(first2->Mode(), tmHold);
    EXPECT_EQ(first2->Modes(), (TTestModes{tmIdle, tmHold}));
    EXPECT_EQ(first2->Color(), clTestRed);
    EXPECT_EQ(first2->Font()->Size(), 12);
    EXPECT_EQ(first2->Font()->Color(), 0x123456);
    EXPECT_EQ(first2->Lines()->Text(), first->Lines()->Text());
    ASSERT_EQ(first2->Items()->Count(), 2);
    EXPECT_EQ(static_cast<TTestItem*>(first2->Items()->Items(0))->Value(), 5);
    EXPECT_EQ(static_cast<TTestItem*>(first2->Items()->Items(1))->Caption(), "b");
    EXPECT_EQ(first2->Names, first->Names);
    EXPECT_EQ(first2->Numbers, first->Numbers);
    EXPECT_EQ(first2->Values, first->Values);
    EXPECT_EQ(first2->Singles, first->Singles);
    EXPECT_TRUE(first2->Flag);
    EXPECT_EQ(first2->Ident, "tmRun");
    EXPECT_EQ(first2->Blob, first->Blob);
    EXPECT_EQ(ComponentToText(root2), text);
}

TEST_F(Filer, CollectionsBinaryAndListsHaveTheirLayout) {
    TTestKinds root(nullptr);
    root.SetName("K");
    root.Items()->AddItem<TTestItem>()->SetValue(1);
    root.Items()->AddItem<TTestItem>();
    root.Blob.assign(33, 0xAB);
    root.Lines()->Add("l");
    const std::string text = ComponentToText(&root);
    const std::string expected =
        "object K: TTestKinds\r\n"
        "  Left = 0\r\n"
        "  Top = 0\r\n"
        "  Modes = []\r\n"
        "  Font.Color = clWindowText\r\n"
        "  Font.Style = []\r\n"
        "  Items = <\r\n"
        "    item\r\n"
        "      Value = 1\r\n"
        "      Font.Color = clWindowText\r\n"
        "      Font.Style = []\r\n"
        "    end\r\n"
        "    item\r\n"
        "      Font.Color = clWindowText\r\n"
        "      Font.Style = []\r\n"
        "    end>\r\n"
        "  Lines.Strings = (\r\n"
        "    'l')\r\n"
        "  Blob = {\r\n"
        "    ABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABAB\r\n"
        "    AB}\r\n"
        "end\r\n";
    EXPECT_EQ(text, expected);
}

TEST_F(Filer, ReadingIntoAnExistingRootKeepsIt) {
    auto sheet = MakeWorksheet();
    const std::string text = ComponentToText(sheet.get());
    TQvPageControl target(nullptr);
    ReadComponentTextInto(text, &target);
    EXPECT_EQ(target.Name(), "Worksheet");
    EXPECT_EQ(target.Width(), 800);
    ASSERT_EQ(target.ComponentCount(), 1);
    EXPECT_EQ(target.LoadedCalls, 1);
    EXPECT_EQ(ComponentToText(&target), text);
    TQvPanelTabPage wrong(nullptr);
    EXPECT_THROW(ReadComponentTextInto(text, &wrong), EReadError);
}

TEST_F(Filer, StreamsCarryTheTextForm) {
    auto sheet = MakeWorksheet();
    TMemoryStream stream;
    stream.WriteComponent(sheet.get());
    stream.SetPosition(0);
    std::unique_ptr<TComponent> read(stream.ReadComponent(nullptr));
    EXPECT_EQ(ComponentToText(read.get()), kWorksheetText);
}

TEST_F(Filer, MalformedTextIsRefusedNamingTheLineAndNothingIsLeft) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"object W: TNope\nend\n", "Line 1: Class TNope not found"},
        {"object W: TQvPageControl\n  Left = 1\n  Nope = 2\nend\n",
         "Line 3: Error reading W.Nope: Property Nope does not exist"},
        {"object W: TQvPageControl\n  ProjectName = 'abc\nend\n", "Line 2: Unterminated string"},
        {"object W: TQvPageControl\n  object P: TQvPanelTabPage\n    Caption = 'x'\n  end\n",
         "Line 1: Missing end of object W"},
        {"object W: TQvPageControl\n  object P: TQvPanelTabPage\n    Caption = 'x'\n",
         "Line 2: Missing end of object P"},
        {"object W: TQvPageControl\n  Left = 12x\nend\n", "Line 2: Invalid number 12x"},
        {"object W: TQvPageControl\n  Left = 'x'\nend\n", "Line 2: Error reading W.Left: Invalid property value"},
        {"object W: TQvPageControl\n  Left = 3000000000\nend\n", "Line 2: Error reading W.Left: Integer out of range"},
        {"object W: TQvPageControl\n  Left = 1.5\nend\n", "Line 2: Error reading W.Left: Invalid property value"},
        {"object W: TQvPageControl\n  object P: TQvPanelTabPage\n    object A: TQvRkADPanel\n"
         "      QvDataSourcePropertiesEx = (\n        'a'\n    end\n  end\nend\n",
         "Line 4: Unterminated list"},
        {"object W: TQvPageControl\n  object A: TQvRkADPanel\n      QvDataSourcePropertiesEx = (\n 1)\n  end\nend\n",
         "Line 3: Error reading A.QvDataSourcePropertiesEx: Invalid property value"},
        {"object W: TQvPageControl\n  object S: TQvOscilloscope\n    FakeQvOscilloscopeProperties = 1\n  end\nend\n",
         "Line 3: Error reading S.FakeQvOscilloscopeProperties: Invalid property value"},
        {"object W: TQvPageControl\n  object S: TQvOscilloscope\n    MeasureSource = AD9\n  end\nend\n",
         "Line 3: Error reading S.MeasureSource: Component AD9 not found"},
        {"object W: TQvPageControl\n  object S: TQvOscilloscope\n  end\n  object T: TQvOscilloscope\n"
         "    MeasureSource = S\n  end\nend\n",
         "Line 5: Error reading T.MeasureSource: S is not a TQvRkADPanel"},
        {"object W: TQvPageControl\n  object A: TQvRkADPanel\n  end\n  object A: TQvRkADPanel\n  end\nend\n",
         "Line 4: A component named A already exists"},
        {"object W: TQvPageControl\n  object A: TQvRkADPanel\n    Font.Style = [fsBold, fsNope]\n  end\nend\n",
         "Line 3: Error reading A.Font.Style: Invalid property value"},
        {"object W: TQvPageControl\n  object A: TQvRkADPanel\n    Font.Color = clNope\n  end\nend\n",
         "Line 3: Error reading A.Font.Color: Invalid property value"},
        {"object W: TQvPageControl\n  object A: TQvRkADPanel\n    Font.Style = [fsBold\n  end\nend\n",
         "Line 4: ',' or ']' expected in set"},
        {"object W: TTestKinds\n  Blob = {\n    ABC}\nend\n", "Line 3: Invalid binary value"},
        {"object W: TTestKinds\n  Blob = {\n    ABXY}\nend\n", "Line 3: Invalid binary value"},
        {"object W: TTestKinds\n  Blob = 'AB'\nend\n", "Line 2: Error reading W.Blob: Invalid property value"},
        {"object W: TTestKinds\n  Items = <\n    item\n      Nope = 1\n    end>\nend\n",
         "Line 4: Error reading W.Items[0].Nope: Property Nope does not exist"},
        {"object W: TTestKinds\n  Items = <\n    item\n      Value = 1\nend\n", "Line 2: Unterminated collection"},
        {"object W: TTestKinds\n  Items = <\n    item\n      Value = 1\n", "Line 3: Missing end of collection item"},
        {"object W: TQvPageControl\n  ProjectName = 'a'#\nend\n", "Line 2: Invalid character code"},
        {"object W: TQvPageControl\n  ProjectName = #55296\nend\n", "Line 2: Invalid character code"},
        {"object W: TQvPageControl\n  ProjectName = 'a' +\n  Left = 1\nend\n", "Line 3: String expected after '+'"},
        {"object W: TQvPageControl\n  Left 1\nend\n", "Line 2: '=' expected after Left"},
        {"object W: TQvPageControl\nend\nobject X: TQvPageControl\nend\n",
         "Line 3: Text after the end of the root object"},
        {"\n\nthing W: TQvPageControl\nend\n", "Line 3: 'object' expected"},
        {"object W: TQvPageControl\n  Left =\n", "Line 3: Property value expected"},
        {"object W: TComponent\nend\n", "Line 1: Class TComponent not found"},
    };
    const int alive = TTestControl::Alive;
    for (const Case& c : cases) {
        try {
            std::unique_ptr<TComponent> read(ReadComponentFromText(c.text, nullptr));
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), c.message) << c.text;
        }
        EXPECT_EQ(TTestControl::Alive, alive) << c.text;
    }
}

TEST_F(Filer, AFailedReadIntoAnExistingRootFreesOnlyWhatItBuilt) {
    TQvPageControl root(nullptr);
    auto* own = new TQvPanelTabPage(&root);
    own->SetName("Own");
    const int alive = TTestControl::Alive;
    EXPECT_THROW(ReadComponentTextInto("object W: TQvPageControl\n  object P: TQvPanelTabPage\n"
                                       "    object A: TQvRkADPanel\n      Bad = 1\n    end\n  end\nend\n",
                                       &root),
                 EReadError);
    EXPECT_EQ(TTestControl::Alive, alive);
    ASSERT_EQ(root.ComponentCount(), 1);
    EXPECT_EQ(root.Components(0), own);
    EXPECT_FALSE(root.ComponentState().Contains(csLoading));
    EXPECT_FALSE(root.ComponentState().Contains(csReading));
}

TEST_F(Filer, ReferencesAcrossLevelsUseDottedNames) {
    TQvPageControl sheet(nullptr);
    sheet.SetName("Sheet");
    auto* page1 = new TQvPanelTabPage(&sheet);
    page1->SetName("Page1");
    auto* page2 = new TQvPanelTabPage(&sheet);
    page2->SetName("Page2");
    auto* ad = new TQvRkADPanel(page1);
    ad->SetName("AD1");
    auto* scope = new TQvOscilloscope(page2);
    scope->SetName("Scope1");
    scope->SetMeasureSource(ad);
    auto* other = new TQvRkADPanel(page2);
    other->SetName("Other");
    other->SetPartner(&sheet);
    const std::string text = ComponentToText(&sheet);
    EXPECT_NE(text.find("MeasureSource = Page1.AD1\r\n"), std::string::npos);
    EXPECT_NE(text.find("Partner = Sheet\r\n"), std::string::npos);
    std::unique_ptr<TComponent> read(ReadComponentFromText(text, nullptr));
    auto* scope2 = static_cast<TQvOscilloscope*>(read->FindComponent("Page2")->FindComponent("Scope1"));
    EXPECT_EQ(scope2->MeasureSource(), read->FindComponent("Page1")->FindComponent("AD1"));
    EXPECT_EQ(static_cast<TQvRkADPanel*>(read->FindComponent("Page2")->FindComponent("Other"))->Partner(), read.get());
}

TEST_F(Filer, DefinedPropertiesCarryCollections) {
    class TWithItems : public TTestControl {
    public:
        using TTestControl::TTestControl;
        TCollection Items{CollectionItemFactory<TTestItem>()};
        void DefineProperties(TFiler* filer) override {
            filer->DefineProperty(
                "Extra", [this](TReader& r) { r.ReadCollection(&Items); },
                [this](TWriter& w) { w.WriteCollection(&Items); }, Items.Count() > 0);
        }
    };
    TWithItems a(nullptr);
    a.Items.AddItem<TTestItem>()->SetCaption("x");
    const std::string text = ComponentToText(&a);
    EXPECT_NE(text.find("  Extra = <\r\n    item\r\n      Caption = 'x'\r\n"), std::string::npos);
    TWithItems b(nullptr);
    ReadComponentTextInto(text, &b);
    ASSERT_EQ(b.Items.Count(), 1);
    EXPECT_EQ(static_cast<TTestItem*>(b.Items.Items(0))->Caption(), "x");
    EXPECT_THROW(ComponentToText(nullptr), EWriteError);
}

TEST_F(Filer, DefinedPropertiesMustWriteOneValue) {
    class TBad : public TComponent {
    public:
        using TComponent::TComponent;
        int Values = 0;
        bool OpenList = false;
        void DefineProperties(TFiler* filer) override {
            filer->DefineProperty(
                "Bad", nullptr,
                [this](TWriter& w) {
                    if (OpenList) w.WriteListBegin();
                    for (int i = 0; i < Values; ++i) w.WriteInteger(i);
                },
                true);
        }
    };
    TBad bad(nullptr);
    EXPECT_THROW(ComponentToText(&bad), EWriteError);
    bad.Values = 2;
    EXPECT_THROW(ComponentToText(&bad), EWriteError);
    bad.OpenList = true;
    EXPECT_THROW(ComponentToText(&bad), EWriteError);
    EXPECT_FALSE(bad.ComponentState().Contains(csWriting));
}

namespace {
// A panel that embeds a subcomponent (as panels embed their chart) and publishes it.
class TTestHost : public TTestControl {
    QV_CLASS(TTestHost, TTestControl)
public:
    explicit TTestHost(TComponent* owner) : TTestControl(owner), FInner(new TQvRkADPanel(this)) {
        FInner->SetName("Inner");
        FInner->SetSubComponent(true);
    }
    TQvRkADPanel* Inner() const { return FInner; }

private:
    TQvRkADPanel* FInner;
};
}  // namespace

PUBLISHED(TTestHost, TTestControl, PROPERTY("Inner", &TTestHost::Inner, nullptr));

TEST_F(Filer, SubcomponentsAreWrittenAsNestedProperties) {
    RegisterClass(TTestHost::StaticClass());
    TTestHost host(nullptr);
    host.SetName("Host");
    host.SetTag(7);
    host.Inner()->SetLeft(3);
    host.Inner()->Font()->SetColor(clTestRed);
    host.Inner()->Settings = {"a"};
    const std::string text = ComponentToText(&host);
    EXPECT_EQ(text,
              "object Host: TTestHost\r\n"
              "  Tag = 7\r\n"
              "  Left = 0\r\n"
              "  Top = 0\r\n"
              "  Inner.Left = 3\r\n"
              "  Inner.Top = 0\r\n"
              "  Inner.Font.Color = clRed\r\n"
              "  Inner.Font.Style = []\r\n"
              "  Inner.QvDataSourcePropertiesEx = (\r\n"
              "    'a')\r\n"
              "end\r\n");
    std::unique_ptr<TComponent> read(ReadComponentFromText(text, nullptr));
    auto* host2 = static_cast<TTestHost*>(read.get());
    EXPECT_EQ(host2->ComponentCount(), 1);
    EXPECT_EQ(host2->Tag(), 7);
    EXPECT_EQ(host2->Inner()->Left(), 3);
    EXPECT_EQ(host2->Inner()->Font()->Color(), clTestRed);
    EXPECT_EQ(host2->Inner()->Settings, std::vector<std::string>{"a"});
    EXPECT_EQ(host2->Inner()->LoadedCalls, 1);
    EXPECT_FALSE(host2->Inner()->ComponentState().Contains(csLoading));
    EXPECT_EQ(GetPropText(host2, "Inner.Font.Color"), "clRed");
    EXPECT_EQ(GetPropText(host2, "Name"), "Host");
    EXPECT_THROW(ReadComponentTextInto("object Host: TTestHost\n  Inner.Left = 1\n  Nope = 2\nend\n", host2),
                 EReadError);
    EXPECT_FALSE(host2->Inner()->ComponentState().Contains(csLoading));
}

namespace {
// Root string properties found line by line, as the project text reader of the toolkit finds them:
// object depth by "object "/"item" and "end"/"end>" lines, values decoded from quoted runs and #nn.
std::string RootValueByLines(const std::string& text, const std::string& name) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    auto trim = [](const std::string& s) {
        const size_t a = s.find_first_not_of(' ');
        return a == std::string::npos ? std::string() : s.substr(a, s.find_last_not_of(' ') - a + 1);
    };
    auto decode = [](const std::string& piece, std::string& out) {
        bool quoted = false;
        for (size_t i = 0; i < piece.size(); ++i) {
            if (piece[i] == '\'') {
                if (quoted && i + 1 < piece.size() && piece[i + 1] == '\'') {
                    out += '\'';
                    ++i;
                } else {
                    quoted = !quoted;
                }
            } else if (quoted) {
                out += piece[i];
            } else if (piece[i] == '#') {
                uint32_t code = 0;
                while (i + 1 < piece.size() && piece[i + 1] >= '0' && piece[i + 1] <= '9') {
                    code = code * 10 + static_cast<uint32_t>(piece[++i] - '0');
                }
                AppendUtf8(out, code);
            }
        }
    };
    std::string value;
    int depth = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string line = trim(lines[i]);
        if (line.rfind("object ", 0) == 0 || line == "item") {
            ++depth;
        } else if (line == "end" || line == "end>") {
            --depth;
        } else if (depth == 1 && line.rfind(name + " =", 0) == 0) {
            value.clear();
            if (line == name + " =") {
                for (size_t k = i + 1; k < lines.size(); ++k) {
                    decode(trim(lines[k]), value);
                    if (lines[k].empty() || lines[k].back() != '+') break;
                }
            } else {
                decode(line.substr(name.size() + 2), value);
            }
        }
    }
    return value;
}
}  // namespace

TEST_F(Filer, ALineReaderFindsTheRootStringProperties) {
    auto sheet = MakeWorksheet();
    auto* nested = new TQvPageControl(sheet->FindComponent("Page1"));
    nested->SetProjectName("not the root's");
    const std::string text = ComponentToText(sheet.get());
    EXPECT_EQ(RootValueByLines(text, "ProjectName"), "It's a rig");
    EXPECT_EQ(RootValueByLines(text, "ProjectDescription"), "Test rig 2\r\nLine two");
    EXPECT_EQ(RootValueByLines(text, "Author"), sheet->Author());
    EXPECT_EQ(RootValueByLines(text, "Caption"), "");
    sheet->SetProjectName("Caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(RootValueByLines(ComponentToText(sheet.get()), "ProjectName"), "Caf\xC3\xA9 \xE2\x82\xAC");
}

TEST_F(Filer, InheritedObjectsAreReadIntoTheOnesTheOwnerHasAndInlineOnesStayInline) {
    TQvPageControl root(nullptr);
    root.SetName("W");
    auto* page = new TQvPanelTabPage(&root);
    page->SetName("Page1");
    ReadComponentTextInto("\xEF\xBB\xBF" "inherited W: TQvPageControl\n"
                          "  inherited Page1: TQvPanelTabPage [0]\n"
                          "    Caption = 'Kept'\n"
                          "  end\n"
                          "  inline AD1: TQvRkADPanel\n"
                          "  end\n"
                          "end\n",
                          &root);
    ASSERT_EQ(root.ComponentCount(), 2);
    EXPECT_EQ(root.Components(0), page);
    EXPECT_EQ(page->Caption(), "Kept");
    TComponent* inlined = root.FindComponent("AD1");
    ASSERT_NE(inlined, nullptr);
    EXPECT_TRUE(inlined->ComponentState().Contains(csInline));
    EXPECT_NE(ComponentToText(&root).find("  inline AD1: TQvRkADPanel\r\n"), std::string::npos);
}

namespace {
// A component whose constructor fills its published list.
class TFilledList : public TComponent {
    QV_CLASS(TFilledList, TComponent)
public:
    explicit TFilledList(TComponent* owner) : TComponent(owner) {
        FItems.Add("a");
        FItems.Add("b");
    }
    TStringList* Items() const { return const_cast<TStringList*>(&FItems); }
    void SetItems(TStringList* value) { FItems.Assign(*value); }

private:
    TStringList FItems;
};
}  // namespace

PUBLISHED(TFilledList, TComponent, PROPERTY("Items", &TFilledList::Items, &TFilledList::SetItems));

TEST_F(Filer, AnEmptyListIsWrittenWhenANewObjectsListIsNot) {
    RegisterClass(TFilledList::StaticClass());
    TFilledList filled(nullptr);
    filled.Items()->Clear();
    const std::string text = ComponentToText(&filled);
    EXPECT_NE(text.find("  Items.Strings = ()\r\n"), std::string::npos) << text;
    TFilledList copy(nullptr);
    ReadComponentTextInto(text, &copy);
    EXPECT_EQ(copy.Items()->Count(), 0);
    // A list that starts empty is left out when empty.
    TTestKinds kinds(nullptr);
    EXPECT_EQ(ComponentToText(&kinds).find("Lines.Strings"), std::string::npos);
}

namespace {
// An item whose constructor gives its value another than the declared default.
class TPresetItem : public TCollectionItem {
    QV_CLASS(TPresetItem, TCollectionItem)
public:
    using TCollectionItem::TCollectionItem;
    int Value = 3;
};

// A component whose constructor gives every value another than its declared default (or, without
// one, the kind's empty value), in a nested object and in a new item too, and fills its collection.
class TPreset : public TComponent {
    QV_CLASS(TPreset, TComponent)
public:
    explicit TPreset(TComponent* owner) : TComponent(owner) {
        FFont.SetSize(10);
        FItems.Add();
    }
    int Level = 5;
    bool Armed = true;
    TTestMode Mode = tmRun;
    TTestModes Modes{tmHold};
    std::string Label = "Preset";
    double Gain = 2.5;
    int64_t Big = 7;
    TTestFont* Font() const { return const_cast<TTestFont*>(&FFont); }
    TCollection* Items() const { return const_cast<TCollection*>(&FItems); }

private:
    TTestFont FFont;
    TCollection FItems{CollectionItemFactory<TPresetItem>(), this};
};

// A value of the moment: every new object gets another stamp.
class TStamped : public TComponent {
    QV_CLASS(TStamped, TComponent)
public:
    explicit TStamped(TComponent* owner) : TComponent(owner), Stamp("Stamp" + std::to_string(++Made)) {}
    static inline int Made = 0;
    std::string Stamp;
};

// Takes its font from its parent until it has a font of its own, which alone is stored.
class TFollower : public TComponent {
    QV_CLASS(TFollower, TComponent)
public:
    using TComponent::TComponent;
    bool OwnFont = false;
    TTestFont* Font() const { return const_cast<TTestFont*>(&FFont); }
    bool IsFontStored() const { return OwnFont; }
    void SetParentComponent(TComponent* value) override {
        if (auto* parent = dynamic_cast<TFollower*>(value); parent && !OwnFont) FFont.SetSize(parent->FFont.Size());
    }

private:
    TTestFont FFont;
};

// A caption that follows the description as it is set, as a panel's does.
class TDescribed : public TComponent {
    QV_CLASS(TDescribed, TComponent)
public:
    using TComponent::TComponent;
    const std::string& Description() const { return FDescription; }
    void SetDescription(const std::string& value) {
        FDescription = value;
        Caption = value;
    }
    std::string Caption;

private:
    std::string FDescription;
};

// Classes the writer cannot make an object of: one that needs an owner, one without a factory.
class TNeedsOwner : public TComponent {
    QV_CLASS(TNeedsOwner, TComponent)
public:
    explicit TNeedsOwner(TComponent* owner) : TComponent(owner) {
        if (!owner) throw EComponentError("An owner is needed");
    }
    int Level = 0;
};
class TNoFactory : public TComponent {
    QV_CLASS(TNoFactory, TComponent)
public:
    TNoFactory(TComponent* owner, int level) : TComponent(owner), Level(level) {}
    int Level;
};
}  // namespace

PUBLISHED(TPresetItem, TCollectionItem, PROPERTY("Value", &TPresetItem::Value, &TPresetItem::Value, Default(0)));
PUBLISHED(TPreset, TComponent,
    PROPERTY("Level", &TPreset::Level, &TPreset::Level, Default(0)),
    PROPERTY("Armed", &TPreset::Armed, &TPreset::Armed, Default(false)),
    PROPERTY("Mode", &TPreset::Mode, &TPreset::Mode, Default(tmIdle)),
    PROPERTY("Modes", &TPreset::Modes, &TPreset::Modes, Default(TTestModes{})),
    PROPERTY("Label", &TPreset::Label, &TPreset::Label),
    PROPERTY("Gain", &TPreset::Gain, &TPreset::Gain),
    PROPERTY("Big", &TPreset::Big, &TPreset::Big),
    PROPERTY("Font", &TPreset::Font, nullptr),
    PROPERTY("Items", &TPreset::Items, nullptr));
PUBLISHED(TStamped, TComponent, PROPERTY("Stamp", &TStamped::Stamp, &TStamped::Stamp));
PUBLISHED(TFollower, TComponent,
    PROPERTY("Font", &TFollower::Font, nullptr, Stored(&TFollower::IsFontStored)),
    PROPERTY("OwnFont", &TFollower::OwnFont, &TFollower::OwnFont, Default(false)));
PUBLISHED(TDescribed, TComponent,
    PROPERTY("Description", &TDescribed::Description, &TDescribed::SetDescription),
    PROPERTY("Caption", &TDescribed::Caption, &TDescribed::Caption));
PUBLISHED(TNeedsOwner, TComponent, PROPERTY("Level", &TNeedsOwner::Level, &TNeedsOwner::Level, Default(0)));
PUBLISHED(TNoFactory, TComponent, PROPERTY("Level", &TNoFactory::Level, &TNoFactory::Level, Default(0)));

TEST_F(Filer, AValueIsLeftOutOnlyWhereANewObjectHoldsIt) {
    RegisterClass(TPreset::StaticClass());
    // Each value at its declared default, which a new object does not hold.
    TPreset preset(nullptr);
    preset.Level = 0;
    preset.Armed = false;
    preset.Mode = tmIdle;
    preset.Modes = {};
    preset.Label = "";
    preset.Gain = 0;
    preset.Big = 0;
    preset.Font()->SetSize(8);
    static_cast<TPresetItem*>(preset.Items()->Items(0))->Value = 0;
    const std::string text = ComponentToText(&preset);
    for (const char* line : {"  Level = 0\r\n", "  Armed = False\r\n", "  Mode = tmIdle\r\n", "  Modes = []\r\n",
                             "  Label = ''\r\n", "  Gain = 0.0\r\n", "  Big = 0\r\n", "  Font.Size = 8\r\n",
                             "      Value = 0\r\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    }
    // Tag is 0 in a new object as by its default.
    EXPECT_EQ(text.find("Tag"), std::string::npos) << text;
    const std::unique_ptr<TComponent> copy(ReadComponentFromText(text, nullptr));
    for (const char* path : {"Level", "Armed", "Mode", "Modes", "Label", "Gain", "Big", "Font.Size"}) {
        EXPECT_EQ(GetPropText(copy.get(), path), GetPropText(&preset, path)) << path;
    }
    auto* items = static_cast<TPreset*>(copy.get())->Items();
    ASSERT_EQ(items->Count(), 1);
    EXPECT_EQ(static_cast<TPresetItem*>(items->Items(0))->Value, 0);

    // A value a text leaves out is the new object's, not the declared default: a file written by the
    // earlier writer reads as it did.
    const std::unique_ptr<TComponent> bare(ReadComponentFromText("object TPreset\nend\n", nullptr));
    EXPECT_EQ(static_cast<TPreset*>(bare.get())->Level, 5);
    EXPECT_EQ(static_cast<TPreset*>(bare.get())->Label, "Preset");

    // A collection a new object fills is written when empty.
    TPreset emptied(nullptr);
    emptied.Items()->Clear();
    const std::string none = ComponentToText(&emptied);
    EXPECT_NE(none.find("  Items = <>\r\n"), std::string::npos) << none;
    const std::unique_ptr<TComponent> read(ReadComponentFromText(none, nullptr));
    EXPECT_EQ(static_cast<TPreset*>(read.get())->Items()->Count(), 0);
}

TEST_F(Filer, AValueOfTheMomentIsWrittenWhateverANewObjectHeld) {
    RegisterClass(TStamped::StaticClass());
    TStamped stamped(nullptr);
    ComponentToText(&stamped);
    // Every stamp a new object has had by now, the one the writer looked at among them, and the empty one.
    const int made = TStamped::Made;
    for (int n = 0; n <= made; ++n) {
        stamped.Stamp = n == 0 ? "" : "Stamp" + std::to_string(n);
        const std::string text = ComponentToText(&stamped);
        EXPECT_NE(text.find("  Stamp = '" + stamped.Stamp + "'\r\n"), std::string::npos) << text;
        const std::unique_ptr<TComponent> copy(ReadComponentFromText(text, nullptr));
        EXPECT_EQ(static_cast<TStamped*>(copy.get())->Stamp, stamped.Stamp);
    }
}

TEST_F(Filer, AValueANewObjectTakesFromItsParentIsWritten) {
    RegisterClass(TFollower::StaticClass());
    TFollower outer(nullptr);
    outer.SetName("Outer");
    outer.OwnFont = true;
    outer.Font()->SetSize(12);
    auto* inner = new TFollower(&outer);
    inner->SetName("Inner");
    inner->OwnFont = true;
    inner->Font()->SetSize(8);
    // A new Inner read inside Outer starts with Outer's font: its own size must be written, though
    // it is the default and what a new object without parent holds.
    const std::string text = ComponentToText(&outer);
    EXPECT_NE(text.find("    Font.Size = 8\r\n"), std::string::npos) << text;
    const std::unique_ptr<TComponent> copy(ReadComponentFromText(text, nullptr));
    auto* read = static_cast<TFollower*>(copy->FindComponent("Inner"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Font()->Size(), 8);
    EXPECT_TRUE(read->OwnFont);
}

TEST_F(Filer, AValueThatAnEarlierOneMovesIsWrittenWithIt) {
    RegisterClass(TDescribed::StaticClass());
    TDescribed described(nullptr);
    described.SetDescription("Left");
    described.Caption = "";
    const std::string text = ComponentToText(&described);
    EXPECT_NE(text.find("  Description = 'Left'\r\n  Caption = ''\r\n"), std::string::npos) << text;
    const std::unique_ptr<TComponent> copy(ReadComponentFromText(text, nullptr));
    EXPECT_EQ(static_cast<TDescribed*>(copy.get())->Caption, "");
    // Without a description to move it, the empty caption a new object has is left out.
    described.SetDescription("");
    EXPECT_EQ(ComponentToText(&described).find("Caption"), std::string::npos);
}

TEST_F(Filer, EveryValueOfAClassTheWriterCannotMakeIsWritten) {
    RegisterClass(TNeedsOwner::StaticClass());
    TComponent owner(nullptr);
    auto* needsOwner = new TNeedsOwner(&owner);
    TNoFactory noFactory(nullptr, 0);
    for (TComponent* c : {static_cast<TComponent*>(needsOwner), static_cast<TComponent*>(&noFactory)}) {
        const std::string text = ComponentToText(c);
        EXPECT_NE(text.find("  Level = 0\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find("  Tag = 0\r\n"), std::string::npos) << text;
    }
    // Read into an object that holds another value, the written one comes back.
    TNoFactory copy(nullptr, 4);
    ReadComponentTextInto(ComponentToText(&noFactory), &copy);
    EXPECT_EQ(copy.Level, 0);
}
