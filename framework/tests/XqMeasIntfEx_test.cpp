// The panel base class, in these sections (each from a marker line of its name), after the counting
// panels and the shown form they stand in: Channel-index array; Built-in properties (and the
// registries a panel extends); Class-level queries; Design-mode look and window shape; Design-mode
// mouse handling (the shapes it shows, the panel's own colour, a sink's data input).
#include "framework/XqMeasIntfEx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "framework/XqHostConnection.h"
#include "framework/XqMeasureSourceEx.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/rasterdevice.h"
#include "platform/stream/filer.h"
#include "platform/ui/application.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/input.h"
#include "platform/ui/menus.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/timer.h"

namespace {

// A panel that counts its property-page openings.
class TTestSink : public TQvMSSink {
    QV_CLASS(TTestSink, TQvMSSink)
public:
    explicit TTestSink(TComponent* AOwner) : TQvMSSink(AOwner) {}
    // Counts instead of calling the base, so a test can open the page without a dialog. The code
    // around the call still runs, which is how OnAfterSetup can be tested.
    void CallSetup() override { ++Setups; }
    int Setups = 0;
};

// A panel class with its own class-level queries.
class TOwnQueriesSink : public TQvMSSink {
    QV_CLASS(TOwnQueriesSink, TQvMSSink)
public:
    explicit TOwnQueriesSink(TComponent* AOwner) : TQvMSSink(AOwner) {}
    // A static function, so it cannot be reached by virtual dispatch. It takes effect once the
    // class is recorded through TQvMSSinkClass::Of, as the class query test does.
    static std::string GetDescription(TClass) { return "Own panel"; }
    // Passes Self on, so the ancestor answers for the class that was asked, and then adds its own
    // entry.
    static std::string GetDependencies(TClass Self) { return TQvMSSink::GetDependencies(Self) + ",ownpanel.so"; }
};

// A shown borderless form holding one panel, the worksheet stand-in.
struct TDesignSheet {
    TForm Form{nullptr};
    TTestSink* Panel;
    // The default top of 29 and height of 61 both lie 5 above a multiple of 8, the raster on which
    // the snapping tests expect tops and heights; the default left of 16 is a multiple of 8. A
    // default panel therefore starts with its position on the grid.
    explicit TDesignSheet(TRect bounds = Bounds(16, 29, 100, 61)) {
        Form.SetBorderStyle(bsNone);
        Form.SetBounds(0, 0, 400, 300);
        Form.Show();
        Panel = New<TTestSink>(&Form);
        Panel->SetParent(&Form);
        Panel->SetBoundsRect(bounds);
        // Delivers the messages that showing and placing the panel left in the queue, so a test
        // starts from a settled window.
        Application->ProcessMessages();
    }
    // Mouse input at a point of the form's client area (the panel's parent), as the user moves it.
    void Down(int x, int y, TShiftState shift = {}, TMouseButton b = mbLeft) { SimulateMouseDown(&Form, b, shift, x, y); }
    // Points belong to the form, so a panel that moves during a drag does not shift the points
    // that follow. The left button is in the default shift state, as a drag needs.
    void Move(int x, int y, TShiftState shift = TShiftState{ssLeft}) { SimulateMouseMove(&Form, shift, x, y); }
    void Up(int x, int y, TMouseButton b = mbLeft) { SimulateMouseUp(&Form, b, {}, x, y); }
    // A point of the panel's client area in form coordinates.
    TPoint At(int x, int y) const { return TPoint{Panel->Left() + x, Panel->Top() + y}; }
    void Click(int x, int y, TShiftState shift = {}) {
        // The point is taken once, before the press, so that the release lands on the same spot of
        // the form even if the press changed the panel.
        const TPoint p = At(x, y);
        Down(p.X, p.Y, shift);
        Up(p.X, p.Y);
    }
};

TRect BoundsOf(const TControl* c) { return c->BoundsRect(); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Channel-index array

TEST(PanelBase, ChannelArrayFollowsTheChannelNeeds) {
    const std::unique_ptr<TQvMSSink> pOwned(New<TQvMSSink>(nullptr));
    TQvMSSink& p = *pOwned;
    auto contents = [&] {
        std::vector<int> v;
        for (int i = 0; i < p.GetChannelCount(); ++i) v.push_back(p.GetChannelArray(static_cast<uint32_t>(i)));
        return v;
    };

    p.ChannelNeeds = qvmsnSingleChannel;
    // With a single channel a valid index replaces the one held, and -1 is ignored: 3, 5, -1
    // leaves 5.
    p.ChannelAdd(3);
    p.ChannelAdd(5);
    p.ChannelAdd(-1);
    EXPECT_EQ(contents(), std::vector<int>{5});
    p.ChannelAddMultiple({7, 8});
    // Adding several at once keeps to the limit of one in this mode, unlike the two-channel mode
    // further down.
    EXPECT_EQ(p.GetChannelCount(), 1);
    // Reading past the end answers -1 and does not raise.
    EXPECT_EQ(p.GetChannelArray(1), -1);

    // Cleared before the mode changes, because changing ChannelNeeds does not itself drop the
    // stored entries; the last block relies on that.
    p.ChannelClear();
    p.ChannelNeeds = qvmsnDualChannel;
    for (int i : {1, 2, -1, 3}) p.ChannelAdd(i);
    EXPECT_EQ(contents(), (std::vector<int>{1, 3}));  // the third replaced the second
    p.ChannelAddMultiple({4, 4, 5});                   // no limit of two, no duplicate check
    EXPECT_EQ(contents(), (std::vector<int>{1, 3, 4, 4, 5}));
    // The list has five entries, 0 to 4: index 1 is overwritten, while the write to index 5 is
    // ignored and does not extend the list.
    p.SetChannelArray(1, 9);
    p.SetChannelArray(5, 10);
    EXPECT_EQ(contents(), (std::vector<int>{1, 9, 4, 4, 5}));
    EXPECT_EQ(p.GetChannelArray(5), -1);

    p.ChannelClear();
    p.ChannelNeeds = qvmsnChannelList;
    for (int i : {2, 2, 6, -1, 2}) p.ChannelAdd(i);
    // A channel list refuses duplicates and -1: of 2, 2, 6, -1, 2 the first 2 and the 6 remain.
    EXPECT_EQ(contents(), (std::vector<int>{2, 6}));

    // Without clearing first: the two stored entries still count, but both adds are ignored and
    // reading an entry answers -1.
    p.ChannelNeeds = qvmsnNoChannels;
    p.ChannelAdd(1);
    p.ChannelAddMultiple({1});
    EXPECT_EQ(p.GetChannelCount(), 2);
    EXPECT_EQ(p.GetChannelArray(0), -1);
}

// ---------------------------------------------------------------------------------------------
// Built-in properties

TEST(PanelBase, BuiltInPropertiesAreEnumerations) {
    const std::unique_ptr<TQvMSSink> pOwned(New<TQvMSSink>(nullptr));
    TQvMSSink& p = *pOwned;
    // An ASSERT, because the loop below dereferences the items at 0 and 1.
    ASSERT_EQ(p.PropertyCount(), 2);
    const struct {
        const char* Name;
        const char* Description;
        const char* Item0;
        const char* Item1;
    } expected[] = {{"ShowPropertypage", "Show property page", "True", "Unknown"},
                    {"PanelEnable", "Panel State", "Disabled", "Enabled"}};
    for (int i = 0; i < 2; ++i) {
        // PropertyAt follows the order of registration, so the built-in properties keep these two
        // positions.
        const TXqPropertyItem* item = p.PropertyAt(i);
        EXPECT_EQ(item->Name, expected[i].Name);
        EXPECT_EQ(item->Description, expected[i].Description);
        EXPECT_EQ(item->VarType, xqvtEnumeration);
        EXPECT_EQ(VarToStr(VarArrayGet(item->Items, {0})), expected[i].Item0);
        EXPECT_EQ(VarToStr(VarArrayGet(item->Items, {1})), expected[i].Item1);
    }
    // Rebuilding the registry brings them back.
    p.ClearProperties();
    EXPECT_EQ(p.PropertyCount(), 2);
}

namespace {
// A panel that extends both registries in overrides and registers more in its constructor.
class TExtendingSink : public TQvMSSink {
    QV_CLASS(TExtendingSink, TQvMSSink)
public:
    explicit TExtendingSink(TComponent* AOwner) : TQvMSSink(AOwner) {
        // Runs after the base constructor has done its work. The handle is kept because the test
        // checks that it still names this property once the object is complete.
        OwnHandle = RegisterProperty("Registered by the constructor", "Own", nullptr, xqvtInteger, "", false, 0, 0, 0);
        EventAdd(1, xqecUserEvent, "OwnEvent", "Added by the constructor");
    }
    // A base constructor in C++ does not reach overrides of a derived class, so the entry added
    // here appears only if the set-up runs once the object is complete. The test below requires
    // that after New and after streaming alike.
    void ClearProperties() override {
        // The base comes first, so its two properties stay ahead of the one added here and this
        // override keeps the built-in ones.
        TQvMSSink::ClearProperties();
        RegisterProperty("Registered by the override", "Extra", nullptr, xqvtInteger, "", false, 0, 0, 0);
    }
    void EventClear() override {
        TQvMSSink::EventClear();
        EventAdd(2, xqecUserEvent, "ExtraEvent", "Added by the override");
    }
    TXqPropertyHandle OwnHandle = 0;
};
// Registers the class during static initialisation, because the stream reader has to find it by
// the name in the text. The comma expression only serves to give the constant a value.
const bool ExtendingSinkRegistered = (RegisterClass(TExtendingSink::StaticClass()), true);
}  // namespace

TEST(PanelBase, OverridesOfTheRegistrySetUpTakeEffectAndConstructorEntriesStay) {
    const std::unique_ptr<TExtendingSink> made(New<TExtendingSink>(nullptr));
    // Owns the streamed panel and frees it; the one made by New belongs to the unique_ptr.
    TForm owner(nullptr);
    auto* streamed = dynamic_cast<TExtendingSink*>(ReadComponentFromText("object S: TExtendingSink\nend\n", &owner));
    ASSERT_NE(streamed, nullptr);
    for (TExtendingSink* p : {made.get(), streamed}) {
        std::vector<std::string> properties;
        for (int i = 0; i < p->PropertyCount(); ++i) properties.push_back(p->PropertyAt(i)->Name);
        // The built-in entries come first, then the override's, then the constructor's, although
        // the constructor body is written to register without regard to the override.
        EXPECT_EQ(properties, (std::vector<std::string>{"ShowPropertypage", "PanelEnable", "Extra", "Own"}));
        std::string name;
        // The handle was handed out during construction. It must still lead to "Own" afterwards,
        // so completing the set-up may not renumber the entries.
        EXPECT_TRUE(p->GetPropertyNameFromHandle(p->OwnHandle, name));
        EXPECT_EQ(name, "Own");
        TXqDynArrayString names, descriptions;
        TXqDynArrayEventClass classes;
        p->EventGetEvents(names, descriptions, classes);
        // The events follow the same rule: four system events, the override's, then the
        // constructor's.
        EXPECT_EQ(names, (TXqDynArrayString{"SysDebug", "SysPropertyUpdated", "SysControlSourceRemoved",
                                            "SysControlPropertiesChanged", "ExtraEvent", "OwnEvent"}));
    }
}

TEST(PanelBase, PanelEnableValues) {
    const std::unique_ptr<TQvMSSink> pOwned(New<TQvMSSink>(nullptr));
    TQvMSSink& p = *pOwned;
    TXqPropertyHandle h = 0;
    ASSERT_TRUE(p.GetPropertyHandle("PanelEnable", h));
    // The cases run on one panel, so each starts from the state the one before left. "Disabled"
    // stands ahead of "maybe" to show that an unknown text enables. A number or truth value
    // disables when it is zero or false, and Null enables.
    const struct {
        Variant Value;
        bool Enabled;
    } cases[] = {{Variant("Disabled"), false}, {Variant("Enabled"), true},    {Variant("Disabled"), false},
                 {Variant("maybe"), true},     {Variant(0), false},           {Variant(2), true},
                 {Variant(0.0), false},        {Variant(true), true},         {Variant(false), false},
                 {Null(), true}};
    for (const auto& c : cases) {
        p.SetPropertyValue(nullptr, h, c.Value);
        EXPECT_EQ(p.PanelEnabled(), c.Enabled) << VarToStr(c.Value);
        Variant v;
        ASSERT_TRUE(p.GetPropertyValue(h, v));
        // Whatever type was written, reading gives the item index: 1 for "Enabled", 0 for
        // "Disabled".
        EXPECT_EQ(v.AsInteger(), c.Enabled ? 1 : 0);
    }
}

TEST(PanelBase, PanelEnableDisablesTheChildControlsButNotNestedPanels) {
    const std::unique_ptr<TQvMSSink> pOwned(New<TQvMSSink>(nullptr));
    TQvMSSink& p = *pOwned;
    auto* button = new TButton(&p);
    button->SetParent(&p);
    auto* box = new TPanel(&p);  // a plain container: disabled itself, its children not visited
    box->SetParent(&p);
    auto* inBox = new TButton(box);
    inBox->SetParent(box);
    auto* nested = New<TQvMSSink>(&p);  // reached only because it has a child
    nested->SetParent(&p);
    auto* inNested = new TButton(nested);
    inNested->SetParent(nested);
    auto* bare = New<TQvMSSink>(&p);  // no children: not reached
    bare->SetParent(&p);

    TXqPropertyHandle h = 0;
    p.GetPropertyHandle("PanelEnable", h);
    // Goes through the property as a remote sender would, not through a setter of the panel.
    p.SetPropertyValue(nullptr, h, "Disabled");
    EXPECT_FALSE(p.PanelEnabled());
    EXPECT_FALSE(button->Enabled());
    EXPECT_FALSE(box->Enabled());
    EXPECT_TRUE(inBox->Enabled());
    // A nested panel is switched through its own state: it stays enabled as a control, while
    // PanelEnabled turns false and its own button is disabled in turn.
    EXPECT_FALSE(nested->PanelEnabled());
    EXPECT_TRUE(nested->Enabled());
    EXPECT_FALSE(inNested->Enabled());
    EXPECT_TRUE(bare->PanelEnabled());

    // Finishing the adding enables the panel again and takes the same way down, so the button
    // inside the nested panel comes back too.
    p.PanelAddCompleted();
    EXPECT_TRUE(p.PanelEnabled());
    EXPECT_TRUE(button->Enabled());
    EXPECT_TRUE(inNested->Enabled());
}

TEST(PanelBase, ALoadedOrPastedPanelKeepsItsStoredStateAndANewOneIsEnabled) {
    const struct {
        const char* Step;
        // A member pointer, so loading, pasting and adding run through the same checks.
        void (TQvMSSink::*Call)();
        bool Stored;
        bool Enabled;
    } cases[] = {{"load", &TQvMSSink::LoadFinished, false, false},
                 {"load", &TQvMSSink::LoadFinished, true, true},
                 {"paste", &TQvMSSink::InitializeAfterPaste, false, false},
                 {"paste", &TQvMSSink::InitializeAfterPaste, true, true},
                 {"add", &TQvMSSink::PanelAddCompleted, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Step) + (c.Stored ? " of an enabled panel" : " of a disabled panel"));
        const std::unique_ptr<TQvMSSink> p(New<TQvMSSink>(nullptr));
        p->SetName("P");
        auto* button = new TButton(p.get());
        button->SetParent(p.get());
        const std::string stored = c.Stored ? "True" : "False";
        // Reads the stored state into an existing panel. The step under test has to follow, since
        // it is what must leave panel, button and property in agreement.
        ReadComponentTextInto("object P: TQvMSSink\n  PanelEnabled = " + stored + "\nend\n", p.get());
        ((*p).*c.Call)();
        // Loading and pasting keep what was stored. Adding ends enabled even from a stored False,
        // as the last case shows.
        EXPECT_EQ(p->PanelEnabled(), c.Enabled);
        EXPECT_EQ(button->Enabled(), c.Enabled);
        TXqPropertyHandle h = 0;
        ASSERT_TRUE(p->GetPropertyHandle("PanelEnable", h));
        Variant v;
        p->GetPropertyValue(h, v);
        EXPECT_EQ(v.AsInteger(), c.Enabled ? 1 : 0);
        // The streamed text must agree with the live state, so saving again after the step writes
        // the state the user sees.
        EXPECT_NE(ComponentToText(p.get()).find(std::string("PanelEnabled = ") + (c.Enabled ? "True" : "False")),
                  std::string::npos);
    }
}

TEST(PanelBase, ShowPropertypageOpensThePageInEitherMode) {
    const std::unique_ptr<TTestSink> pOwned(New<TTestSink>(nullptr));
    TTestSink& p = *pOwned;
    int afterSetup = 0;
    p.OnAfterSetup = [&](TObject*) { ++afterSetup; };
    TXqPropertyHandle h = 0;
    ASSERT_TRUE(p.GetPropertyHandle("ShowPropertypage", h));
    Variant v;
    p.GetPropertyValue(h, v);
    // Reading gives 1, the index of "Unknown", and opens nothing.
    EXPECT_EQ(v.AsInteger(), 1);

    // The page opens for the exact text "True" and for the integer 0, the index of that item.
    // "true" differs in case, and 0.0 and false are zero but not integers, so none of them opens
    // it.
    const struct {
        Variant Value;
        int Opens;
    } cases[] = {{Variant("Unknown"), 0}, {Variant("True"), 1}, {Variant("true"), 0},
                 {Variant(0), 1},         {Variant(1), 0},      {Variant(0.0), 0},
                 {Variant(false), 0}};
    for (const auto& c : cases) {
        const int before = p.Setups;
        p.SetPropertyValue(nullptr, h, c.Value);
        EXPECT_EQ(p.Setups - before, c.Opens) << VarToStr(c.Value);
    }
    EXPECT_FALSE(p.DesignMode());
    // Equals the number of openings above, "True" and the integer 0, so the event does not fire
    // for values that open nothing.
    EXPECT_EQ(afterSetup, 2);
}

TEST(PanelBase, LoadFinishedTellsEveryListenerAboutEveryProperty) {
    const std::unique_ptr<TQvMSSink> pOwned(New<TQvMSSink>(nullptr));
    TQvMSSink& p = *pOwned;
    TXqEventLink link(nullptr);
    std::vector<uint32_t> handles;
    link.OnValueChanged = [&](TObject*, uint32_t h) { handles.push_back(h); };
    link.SetEventSource(&p);
    p.LoadFinished();
    // One call for each of the two built-in properties, none sent twice. It is an ASSERT because
    // both handles are read next.
    ASSERT_EQ(handles.size(), 2u);
    EXPECT_EQ(handles[0], p.PropertyAt(0)->Handle);
    EXPECT_EQ(handles[1], p.PropertyAt(1)->Handle);
}

TEST(PanelBase, DescriptionBecomesCaptionAndCaptionTheHint) {
    const std::unique_ptr<TQvMSSink> pOwned(New<TQvMSSink>(nullptr));
    TQvMSSink& p = *pOwned;
    p.SetObjectDescription("Scope 1");
    EXPECT_EQ(p.Caption(), "Scope 1");
    EXPECT_EQ(p.Hint(), "Scope 1");
    // The chain runs one way: the description sets the caption and the caption sets the hint, but
    // a new caption leaves the description as it was.
    p.SetCaption("Other");
    EXPECT_EQ(p.Hint(), "Other");
    EXPECT_EQ(p.ObjectDescription(), "Scope 1");
}

TEST(PanelBase, PublishedPropertiesInOrder) {
    // Names the platform's control already publishes (Color) keep their place among the base's.
    std::vector<std::string> names;
    for (const TPropInfo* prop : GetPropList(TQvMSSink::StaticClass())) names.push_back(prop->Name);
    auto position = [&](const char* name) {
        return std::find(names.begin(), names.end(), name) - names.begin();
    };
    const char* own[] = {"ObjectDescription", "Version", "Caption", "ColorCaption", "IsPinned",
                         "EnableRunTimePropPage", "MeasureSource", "PanelEnabled"};
    // Compares neighbours only, so other published names may stand between them.
    for (size_t i = 0; i + 1 < std::size(own); ++i) EXPECT_LT(position(own[i]), position(own[i + 1])) << own[i];
    // A name that is not found gets the position names.size(), so a smaller one means that Color
    // is published.
    EXPECT_LT(position("Color"), static_cast<std::ptrdiff_t>(names.size()));
    const TPropInfo* source = GetPropInfo(TQvMSSink::StaticClass(), "MeasureSource");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->Kind, tkComponent);
    // The property is declared with the source base class, which decides what kind of component
    // may be assigned.
    EXPECT_EQ(source->ObjectClass, TXqMeasureSourceEx::StaticClass());
}

TEST(PanelBase, EveryCursorIsStreamedAndReadBack) {
    // The panel starts with crHandPoint, so crDefault is a value of its own to keep.
    const TCursor cursors[] = {crDefault, crHandPoint, crCross, 5};
    for (TCursor cursor : cursors) {
        TForm owner(nullptr);
        auto* panel = New<TExtendingSink>(&owner);
        panel->SetName("S");
        panel->SetCursor(cursor);
        const std::string text = ComponentToText(panel);
        // The line end is part of the search text, so a cursor number cannot match as the
        // beginning of a longer one. It also means that the value is written even when it is the
        // panel's starting cursor.
        EXPECT_NE(text.find("Cursor = " + std::to_string(cursor) + "\r\n"), std::string::npos) << text;
        // A second owner, so that the copy can carry the name S as well.
        TForm other(nullptr);
        auto* back = dynamic_cast<TExtendingSink*>(ReadComponentFromText(text, &other));
        ASSERT_NE(back, nullptr) << text;
        EXPECT_EQ(back->Cursor(), cursor);
        // Writing the copy must give the same text, which covers the other streamed properties
        // along with the cursor.
        EXPECT_EQ(ComponentToText(back), text);
    }
}

TEST(PanelBase, MenuItemsAndDefaults) {
    const std::unique_ptr<TQvMSSink> pOwned(New<TQvMSSink>(nullptr));
    TQvMSSink& p = *pOwned;
    ASSERT_NE(p.Menu(), nullptr);
    TMenuItem* items = p.Menu()->Items();
    // The items are reached by position from here on, so the count is checked first.
    ASSERT_EQ(items->Count(), 4);
    const char* captions[] = {"Properties", "To Ventrello...", "-", "Help"};
    const char* hints[] = {"Open property page", "Copy selected panels to the selected Ventrello group", "", ""};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(items->Items(i)->Caption(), captions[i]);
        EXPECT_EQ(items->Items(i)->Hint(), hints[i]);
    }
    EXPECT_EQ(p.Cursor(), crHandPoint);
    EXPECT_EQ(p.Font()->Name(), "Small Fonts");
    EXPECT_EQ(p.Font()->Size(), 6);
    EXPECT_EQ(p.Font()->Color(), clWhite);
    EXPECT_EQ(p.ColorCaption(), clWhite);
    EXPECT_EQ(p.GridSpacingX(), 8);
    EXPECT_EQ(p.GridSpacingY(), 8);
    EXPECT_EQ(p.WindowMinSize(), (TPoint{30, 30}));
    EXPECT_FALSE(p.SelectionTimer()->Enabled());
    EXPECT_EQ(p.SelectionTimer()->Interval(), 100u);
    // Zero and negative spacings are ignored and the 8 stays. The spacing is what positions are
    // rounded to, so it has to remain positive.
    p.SetGridSpacingX(0);
    p.SetGridSpacingY(-4);
    EXPECT_EQ(p.GridSpacingX(), 8);
    EXPECT_EQ(p.GridSpacingY(), 8);

    // "To Ventrello..." reaches the host's repository handler.
    int toRepository = 0;
    // The connection object is global, and the callback refers to a local counter.
    AspectFactoryConnection->OnPanelsToRepository = [&](TObject*) { ++toRepository; };
    items->Items(1)->Click();
    // Must be cleared before the test returns, or the global connection would keep a callback to a
    // counter that is gone.
    AspectFactoryConnection->OnPanelsToRepository = nullptr;
    EXPECT_EQ(toRepository, 1);
}

// ---------------------------------------------------------------------------------------------
// Class-level queries

TEST(PanelBase, ClassQueriesByClassWithoutAnInstance) {
    // Has to come before the lookup of TOwnQueriesSink below; without it the class would be
    // answered for by its ancestor.
    RegisterQvMSSinkClass(TQvMSSinkClass::Of<TOwnQueriesSink>());
    const TQvMSSinkClass base = FindQvMSSinkClass(TQvMSSink::StaticClass());
    ASSERT_TRUE(base.Assigned());
    EXPECT_EQ(base.GetDescription(), "Unassigned description for TQvMSSink");
    EXPECT_EQ(base.GetDependencies(),
              "toolcrate.bpl,framekit.bpl,Swapsieve.bpl,rtl70.bpl,vcl70.bpl,vclx70.bpl,vclsmp70.bpl,vcljpg70.bpl,"
              "dbrtl70.bpl,Plotmill.bpl,Signalkit.bpl,Daqhub.bpl,KSVINFO.KS2");

    // A class that records no queries answers with its ancestor's, about itself.
    const TQvMSSinkClass plain = FindQvMSSinkClass(TTestSink::StaticClass());
    // The inherited text names TTestSink and not TQvMSSink, so the query works on the class asked
    // for.
    EXPECT_EQ(plain.GetDescription(), "Unassigned description for TTestSink");

    const TQvMSSinkClass own = FindQvMSSinkClass(TOwnQueriesSink::StaticClass());
    EXPECT_EQ(own.GetDescription(), "Own panel");
    // The own list is the base's plus one entry, which shows that the override's call to its
    // ancestor works through the recorded class.
    EXPECT_EQ(own.GetDependencies(), base.GetDependencies() + ",ownpanel.so");

    // A control that is no panel and a name nobody registered both give an unassigned result,
    // which callers can test before querying.
    EXPECT_FALSE(FindQvMSSinkClass(TButton::StaticClass()).Assigned());
    EXPECT_FALSE(FindQvMSSinkClass("TNoSuchPanel").Assigned());
}

TEST(PanelBase, ClassIconAndBitmapResources) {
    // Passed by reference: the query puts a new bitmap in place of this one, so the pointer must
    // not be kept in a second variable.
    TBitmap* icon = new TBitmap;  // replaced (and freed) by the query
    ASSERT_TRUE(FindQvMSSinkClass(TQvMSSink::StaticClass()).GetClassIcon(icon));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->Width(), 32);
    EXPECT_EQ(icon->Height(), 32);

    EXPECT_FALSE(TQvMSSink::GetBitmapFromResource(FramekitResources(), "TNOSUCHIMAGE", icon));
    // A failed lookup frees the icon of the call before and sets the pointer to null, so nothing
    // is left for the test to delete.
    EXPECT_EQ(icon, nullptr);

    // Unreadable bytes are no bitmap either.
    const TResourceModule module = ResourceModule("xqmeasintfex_test");
    // Four bytes are too short for the file header of a bitmap.
    RegisterResource(module, RT_BITMAP, "BROKEN", {'B', 'M', 1, 2});
    EXPECT_FALSE(TQvMSSink::GetBitmapFromResource(module, "BROKEN", icon));
    EXPECT_EQ(icon, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Design-mode look and window shape

TEST(PanelBase, ClientRectangleExcludesTheChrome) {
    const std::unique_ptr<TQvMSSink> pOwned(New<TQvMSSink>(nullptr));
    TQvMSSink& p = *pOwned;
    p.SetBounds(0, 0, 100, 60);
    TRect r;
    p.AdjustClientRect(r);
    // At 100 by 60 the chrome takes 1 pixel at each side, 12 at the top and 10 at the bottom.
    EXPECT_EQ(r, Rect(1, 12, 99, 50));
    p.SetDesignMode(true);
    p.AdjustClientRect(r);
    // Design mode takes one more pixel at the bottom: 60 - 11 = 49.
    EXPECT_EQ(r, Rect(1, 12, 99, 49));
}

TEST(PanelBase, OutlineInDesignAndRunMode) {
    const std::unique_ptr<TQvMSSink> pOwned(New<TQvMSSink>(nullptr));
    TQvMSSink& p = *pOwned;
    p.SetBounds(0, 0, 100, 60);
    p.SetDesignMode(true);
    p.SetCutOutEnabled(true);
    p.SetCutOutDownEnabled(false);
    std::vector<TPoint> pts;
    // Eleven points: the outline starts at the lower left, dips 10 pixels between x = 30 and x =
    // 70 and ends on its starting point.
    ASSERT_EQ(p.GetPolyFrame(pts, true, 0, 0, true), 11);
    const std::vector<TPoint> cutOut{{0, 60},  {0, 10},  {0, 0},   {30, 0},   {30, 10}, {70, 10},
                                     {70, 0},  {100, 0}, {100, 10}, {100, 60}, {0, 60}};
    EXPECT_EQ(pts, cutOut);
    // Drawing mode, insets and the cut-out-down bottom.
    p.SetCutOutEnabled(false);
    p.SetCutOutDownEnabled(true);
    ASSERT_EQ(p.GetPolyFrame(pts, false, 2, 3, false), 4);
    // The insets move the sides to 3 and 100 - 1 - 3 = 96 and the top to 2. The bottom is 60 - 6 -
    // 1 - 2 = 51, where 6 is the strip left out by the cut-out-down shape.
    EXPECT_EQ(pts, (std::vector<TPoint>{{3, 51}, {3, 2}, {96, 2}, {96, 51}}));

    // Run mode: the adjusted rectangle, and both cut-out flags go.
    p.SetDesignMode(false);
    p.SetCutOutEnabled(true);
    p.SetCutOutDownEnabled(true);
    ASSERT_EQ(p.GetPolyFrame(pts, true, 0, 0, false), 4);
    // These are the corners of the run-mode client rectangle (1, 12, 99, 50), starting at the
    // lower left.
    EXPECT_EQ(pts, (std::vector<TPoint>{{1, 50}, {1, 12}, {99, 12}, {99, 50}}));
    EXPECT_FALSE(p.GetCutOutEnabled());
    EXPECT_FALSE(p.GetCutOutDownEnabled());
    EXPECT_EQ(p.GetPartWidth(), 30);
    p.SetBounds(0, 0, 60, 60);
    // The part beside the cut-out depends on the width: 30 pixels for a panel 100 wide, 20 for one
    // of 60.
    EXPECT_EQ(p.GetPartWidth(), 20);
}

TEST(PanelBase, ClassicShapesOfDesignAndRunMode) {
    // CNewDesign is global. The shapes below hold for the classic look, so a test that switches it
    // on has to switch it off again.
    ASSERT_FALSE(CNewDesign);
    TDesignSheet s(Bounds(10, 10, 100, 60));
    TTestSink* p = s.Panel;
    p->SetDesignMode(true);
    ASSERT_NE(p->WindowRegion(), nullptr);
    EXPECT_TRUE(p->GetCutOutDownEnabled());
    EXPECT_FALSE(p->GetCutOutEnabled());
    // The whole window but the bottom 6 pixels.
    EXPECT_EQ(p->WindowRegion()->Bounds(), Rect(0, 0, 100, 54));
    // A point in the top middle lies inside, so the upper edge has no cut-out here.
    EXPECT_TRUE(p->WindowRegion()->Contains(50, 5));

    p->SetDesignMode(false);
    ASSERT_NE(p->WindowRegion(), nullptr);
    // The window shrinks to the part inside the chrome, so the caption bar and the frame of design
    // mode disappear.
    EXPECT_EQ(*p->WindowRegion(), TRegion(Rect(1, 12, 99, 49)));
    EXPECT_TRUE(p->Visible());

    // Takes effect when the mode changes: the panel is hidden in run mode and comes back in design
    // mode, where it has to be seen to be edited.
    p->VisibleAtRunTime = false;
    p->SetDesignMode(true);
    EXPECT_TRUE(p->Visible());
    p->SetDesignMode(false);
    EXPECT_FALSE(p->Visible());
}

TEST(PanelBase, NarrowPanelsGetNoPolygon) {
    TDesignSheet s(Bounds(10, 10, 30, 60));
    TTestSink* p = s.Panel;
    p->SetDesignMode(true);
    EXPECT_EQ(p->WindowRegion(), nullptr);
    // At this width the setter leaves the flag off, so asking for the cut-out does not shape the
    // window either.
    p->SetCutOutDownEnabled(true);
    EXPECT_FALSE(p->GetCutOutDownEnabled());
    EXPECT_EQ(p->WindowRegion(), nullptr);
    // One pixel more is enough: 30 gets no polygon, 31 does.
    p->SetBounds(10, 10, 31, 60);
    ASSERT_NE(p->WindowRegion(), nullptr);
}

TEST(PanelBase, NewLookUsesRectanglesOnly) {
    // Set before the sheet exists and reset after the inner block, so the panel is built, shown
    // and destroyed under the same look.
    CNewDesign = true;
    {
        TDesignSheet s(Bounds(10, 10, 100, 60));
        TTestSink* p = s.Panel;
        EXPECT_TRUE(p->ShowHint());
        p->SetDesignMode(true);
        ASSERT_NE(p->WindowRegion(), nullptr);
        const TRegion design(Rect(1, 12, 99, 50));
        EXPECT_EQ(*p->WindowRegion(), design);
        // Both flags may be set in the new look but do not change the rectangle.
        p->SetCutOutEnabled(true);
        p->SetCutOutDownEnabled(true);
        EXPECT_EQ(*p->WindowRegion(), design);
        EXPECT_TRUE(p->ShowHint());
        p->SetBounds(10, 10, 120, 70);  // a resize in design mode: the same rectangle for the new size
        // At 120 by 70 the resize leaves out 11 pixels at the top and 10 at the bottom, and
        // nothing at the sides.
        EXPECT_EQ(*p->WindowRegion(), TRegion(Rect(0, 11, 120, 60)));
        p->SetDesignMode(false);
        // Run mode leaves out 1 pixel at each side, 12 at the top and 11 at the bottom: 120 - 1 =
        // 119 and 70 - 11 = 59.
        EXPECT_EQ(*p->WindowRegion(), TRegion(Rect(1, 12, 119, 59)));
        // Leaving design mode switches the hint off, though it was on before design mode was
        // entered.
        EXPECT_FALSE(p->ShowHint());
    }
    CNewDesign = false;
}

TEST(PanelBase, MinimumSizeRefusedAndAcceptedSizesReported) {
    TDesignSheet s(Bounds(10, 10, 100, 60));
    TTestSink* p = s.Panel;
    std::vector<bool> changed;
    p->OnPanelChanged = [&](bool c) { changed.push_back(c); };
    // The width of 29 is below the starting minimum of 30. The whole change is refused and no
    // change is reported.
    p->SetBounds(10, 10, 29, 60);
    EXPECT_EQ(p->Width(), 100);
    EXPECT_TRUE(changed.empty());
    p->SetWindowMinSize(TPoint{50, 40});
    // The width of 60 would do, but the height of 39 is below 40; one side that is too small
    // refuses both.
    p->SetBounds(10, 10, 60, 39);
    EXPECT_EQ(p->Height(), 60);
    // A size equal to the minimum is accepted.
    p->SetBounds(10, 10, 50, 40);
    EXPECT_EQ(BoundsOf(p), Bounds(10, 10, 50, 40));
    EXPECT_EQ(changed, (std::vector<bool>{true, true}));  // CanResize and Resize
    // A run-mode resize deselects and shapes the window to the new size.
    ASSERT_NE(p->WindowRegion(), nullptr);
}

TEST(PanelBase, RunModeResizeDeselects) {
    TDesignSheet s(Bounds(10, 10, 100, 60));
    TTestSink* p = s.Panel;
    p->SetIsSelected(true);
    // The panel is still in run mode, where an accepted resize ends the selection.
    p->SetBounds(10, 10, 90, 60);
    EXPECT_FALSE(p->IsSelected());
}

TEST(PanelBase, CaptionBarIsOneColourWithoutGradientCaptions) {
    TDesignSheet s(Bounds(10, 10, 120, 60));
    TTestSink* p = s.Panel;
    p->SetDesignMode(true);
    // Reads the form's image, so the panel's position of (10, 10) is added. Both sides of the
    // comparisons are turned into RGB because the expected colours are system colours.
    auto pixel = [&](int x, int y) { return ColorToRGB(s.Form.WindowImage()->GetPixel(10 + x, 10 + y)); };

    // A global setting; the second half of the test puts it back to true.
    SysGradientCaptions = false;
    p->Invalidate();
    // Invalidate merely marks the panel, and the painting happens here. Without it the pixels
    // would still show the earlier image.
    Application->ProcessMessages();
    const TColor caption = ColorToRGB(clInactiveCaption);
    EXPECT_EQ(pixel(3, 5), caption);
    EXPECT_EQ(pixel(60, 5), caption);
    EXPECT_EQ(pixel(117, 5), caption);
    EXPECT_EQ(pixel(60, 55), ColorToRGB(clSilver));  // bottom strip (above the cut-out-down part)

    SysGradientCaptions = true;
    p->Invalidate();
    Application->ProcessMessages();
    // With a gradient the two ends of the caption bar differ, where the three samples above were
    // equal.
    EXPECT_NE(pixel(3, 5), pixel(117, 5));
    EXPECT_EQ(pixel(0, 9), ColorToRGB(clInactiveCaption));  // from the caption colour at the left
    EXPECT_EQ(pixel(119, 9), ColorToRGB(clGradientInactiveCaption));  // to the gradient colour

    // Run mode: the base draws nothing of its own.
    p->SetDesignMode(false);
    Application->ProcessMessages();
}

TEST(PanelBase, ChangeLight) {
    EXPECT_EQ(TQvMSSink::ChangeLight(clWhite, 1.0f), RGB(255, 255, 255));
    EXPECT_EQ(TQvMSSink::ChangeLight(clWhite, 0.5f), RGB(128, 128, 128));  // 127.5 to even
    // The channels are scaled one by one: 200 * 2 = 400 is limited to 255, while 100 and 10 become
    // 200 and 20.
    EXPECT_EQ(TQvMSSink::ChangeLight(RGB(200, 100, 10), 2.0f), RGB(255, 200, 20));
    EXPECT_EQ(TQvMSSink::ChangeLight(clWhite, -1.0f), RGB(0, 0, 0));
    // NaN fails comparisons with either limit, so plain clamping would let it through to the
    // integer conversion, which is undefined for it. Black is the answer required.
    EXPECT_EQ(TQvMSSink::ChangeLight(clWhite, NAN), RGB(0, 0, 0));
}

TEST(PanelBase, SelectionAnimationRunsOnTheTimer) {
    TDesignSheet s;
    TTestSink* p = s.Panel;
    p->SetDesignMode(true);
    // Selecting a panel in design mode starts the timer; deselecting it below stops the timer
    // again.
    p->SetIsSelected(true);
    EXPECT_TRUE(p->SelectionTimer()->Enabled());
    EXPECT_TRUE(p->Focused());  // a selected panel takes the focus
    std::vector<float> phases;
    for (int i = 0; i < 7; ++i) {
        // The clock is simulated. An advance of 100 equals the timer's interval, so each round
        // gives one tick, delivered by ProcessMessages.
        Application->AdvanceClock(100);
        Application->ProcessMessages();
        phases.push_back(p->SelectionAnimation().Phase);
    }
    // The phase starts at 1.0 and falls by 0.2 per tick; at 0 it turns and rises again.
    const float expected[] = {0.8f, 0.6f, 0.4f, 0.2f, 0.0f, 0.2f, 0.4f};
    // A tolerance, because adding and subtracting 0.2f repeatedly builds up rounding errors.
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(phases[static_cast<size_t>(i)], expected[i], 1e-5) << i;
    p->SetIsSelected(false);
    EXPECT_FALSE(p->SelectionTimer()->Enabled());
    EXPECT_TRUE(s.Form.Focused());  // and gives it back to its parent
    // Selecting anew starts the animation over with phase 1.0 and step 0.2, not where it stopped
    // at 0.4.
    p->SetIsSelected(true);
    EXPECT_FLOAT_EQ(p->SelectionAnimation().Phase, 1.0f);
    EXPECT_FLOAT_EQ(p->SelectionAnimation().Step, 0.2f);
    p->SetDesignMode(false);  // leaving design mode deselects
    EXPECT_FALSE(p->IsSelected());
}

// ---------------------------------------------------------------------------------------------
// Design-mode mouse handling

TEST(PanelBase, ResizeZones) {
    const std::unique_ptr<TQvMSSink> pOwned(New<TQvMSSink>(nullptr));
    TQvMSSink& p = *pOwned;
    p.SetBounds(0, 0, 100, 60);
    // The pairs at the borders fix the zones of a 100 by 60 panel. The upper left corner takes x =
    // 10 but not 11, the lower right starts no later than (89, 48), and the left edge is a single
    // pixel wide: 0 is in, 1 is not.
    const struct {
        int X, Y;
        THVKResizingMethod Zone;
        TCursor Cursor;
    } cases[] = {
        {95, 55, resiLowerRight, crSizeNWSE}, {89, 48, resiLowerRight, crSizeNWSE}, {95, 5, resiUpperRight, crSizeNESW},
        {5, 5, resiUpperLeft, crSizeNWSE},    {10, 10, resiUpperLeft, crSizeNWSE},  {11, 10, resiNone, crHandPoint},
        {5, 55, resiLowerLeft, crSizeNESW},   {0, 30, resiLeft, crSizeWE},          {99, 30, resiRight, crSizeWE},
        {50, 0, resiUpper, crSizeNS},         {50, 59, resiLower, crSizeNS},        {50, 30, resiNone, crHandPoint},
        {1, 30, resiNone, crHandPoint},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(p.CheckResizeArea(c.X, c.Y), c.Zone) << c.X << "," << c.Y;
        // Shows the shape for the zone, and the panel's own hand cursor where there is none, so a
        // point outside resets the shape of the case before.
        p.DoResizeCursor(c.X, c.Y);
        EXPECT_EQ(p.Cursor(), c.Cursor) << c.X << "," << c.Y;
    }
    // Narrow panels have no upper corners; the lower ones stay.
    p.SetWindowMinSize(TPoint{1, 1});
    // Works because the minimum was lowered first; at the starting minimum of 30 this width would
    // be refused and the checks below would run on a panel 100 wide.
    p.SetBounds(0, 0, 28, 60);
    EXPECT_EQ(p.CheckResizeArea(5, 5), resiNone);
    EXPECT_EQ(p.CheckResizeArea(22, 5), resiNone);
    EXPECT_EQ(p.CheckResizeArea(22, 55), resiLowerRight);
    EXPECT_EQ(p.CheckResizeArea(5, 55), resiLowerLeft);
    p.SetBounds(0, 0, 29, 60);
    // The limit for the upper corners lies between 28 and 29.
    EXPECT_EQ(p.CheckResizeArea(5, 5), resiUpperLeft);
    // A border widens the edge zones.
    p.SetBorderWidth(2);
    // With a border of 2 the left zone covers x = 0 to 2.
    EXPECT_EQ(p.CheckResizeArea(2, 30), resiLeft);
    EXPECT_EQ(p.CheckResizeArea(3, 30), resiNone);
}

TEST(PanelBase, GeometryNearTheIntegerLimitsIsLimited) {
    constexpr int kMax = 2147483647;
    TDesignSheet s;
    TTestSink* p = s.Panel;
    p->SetDesignMode(true);
    p->SetBorderWidth(kMax);
    EXPECT_EQ(p->BorderWidth(), MaxControlCoord);
    // With a border this wide the point (50, 30) falls into the left edge zone. Adding to the
    // border must not overflow and turn the answer into another zone.
    EXPECT_EQ(p->CheckResizeArea(50, 30), resiLeft);
    p->SetBorderWidth(0);
    // A panel far down, dragged with snapping to a grid as wide as an int allows.
    p->SetBounds(16, kMax - 5, 100, 61);
    // The top is limited when it is set. Unlimited, top plus height would pass the largest int.
    EXPECT_EQ(p->Top(), MaxControlCoord);
    p->SnapToGrid = true;
    p->SetGridSpacingX(kMax);
    p->SetGridSpacingY(kMax);
    // Sent straight to the panel in its own client coordinates, since its place far below the form
    // cannot be reached through form points.
    p->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(50, 30));
    p->Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(52, 33));
    p->Perform(WM_LBUTTONUP, 0, MakeLParam(52, 33));
    // The left edge would be 16 + 2 = 18, which a grid step of this size rounds down to 0.
    EXPECT_EQ(p->Left(), 0);
    p->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(95, 50));  // lower-right corner
    EXPECT_EQ(p->ResizeZone(), resiLowerRight);
    // MakeLParam carries two 16-bit values, so 32000 is close to the largest distance a mouse
    // message can express.
    p->Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(32000, 32000));
    p->Perform(WM_LBUTTONUP, 0, MakeLParam(32000, 32000));
    // Pins no exact width; the point is that the huge grid step does not bring the size below the
    // minimum.
    EXPECT_GE(p->Width(), 30);
}

TEST(PanelBase, PopupAndPageActivatorAreas) {
    const std::unique_ptr<TQvMSSink> pOwned(New<TQvMSSink>(nullptr));
    TQvMSSink& p = *pOwned;
    p.SetBounds(0, 0, 100, 60);
    // At a width of 100 the menu button covers x = 79 to 89 and y = 0 to 11; the checks take its
    // corners and the points just outside.
    EXPECT_TRUE(p.IsInPopup(TPoint{79, 0}));
    EXPECT_TRUE(p.IsInPopup(TPoint{89, 11}));
    EXPECT_FALSE(p.IsInPopup(TPoint{78, 5}));
    EXPECT_FALSE(p.IsInPopup(TPoint{90, 5}));
    EXPECT_FALSE(p.IsInPopup(TPoint{85, 12}));
    // The page activator is smaller: x = 74 to 81 and y = 4 to 8, both ends included.
    EXPECT_TRUE(p.IsInPageActivator(TPoint{74, 4}));
    EXPECT_TRUE(p.IsInPageActivator(TPoint{81, 8}));
    EXPECT_FALSE(p.IsInPageActivator(TPoint{82, 5}));
    EXPECT_FALSE(p.IsInPageActivator(TPoint{74, 9}));
}

// The shapes the mouse shows over a panel in design mode are not the panel's cursor: a project saved
// after them stores the cursor the panel had.
TEST(PanelBase, TheCursorShapesOfTheMouseAreNotStored) {
    // Runs with the starting cursor and with another one, so that a stored crHandPoint cannot pass
    // merely because it is the default.
    for (const TCursor own : {crHandPoint, crCross}) {
        TDesignSheet s;  // panel at (16, 29), 100 x 61
        TTestSink* p = s.Panel;
        p->SetCursor(own);
        p->SetDesignMode(true);
        const TPoint corner = s.At(95, 50);
        // No button was pressed before, so this is hovering and not a drag, whatever the shift
        // state says.
        s.Move(corner.X, corner.Y);
        EXPECT_EQ(p->Cursor(), crSizeNWSE);
        // Cursor answers the shape now shown, StoredCursor the panel's own; streaming writes the
        // second.
        EXPECT_EQ(p->StoredCursor(), own);
        EXPECT_NE(ComponentToText(p).find("Cursor = " + std::to_string(own) + "\r\n"), std::string::npos);
    }
}

TEST(PanelBase, DragMovesWithGridSnappingAndTheHostSeesIt) {
    TDesignSheet s;  // panel at (16, 29), 100 x 61
    TTestSink* p = s.Panel;
    p->SetDesignMode(true);
    p->SnapToGrid = true;
    p->SetColor(clRed);
    std::vector<std::string> log;
    p->OnDesignMouseDown = [&](TObject*, TShiftState) { log.push_back("down"); };
    p->OnSelected = [&](TObject*) { log.push_back("selected"); };
    p->OnMoveStart = [&](TObject*) { log.push_back("start"); };
    // Receives the new position and the step from the old one, before the panel moves.
    p->OnBeforeMove = [&](TObject*, int x, int y, int dx, int dy) {
        log.push_back("before " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(dx) + "," +
                      std::to_string(dy));
    };
    p->OnMoveEnd = [&](TObject*) { log.push_back("end"); };

    s.Down(66, 59);  // panel client (50, 30)
    EXPECT_TRUE(p->IsSelected());
    EXPECT_TRUE(p->IsMoving());
    // A moving panel takes a substitute colour. Its own red comes back on release, so code that
    // reads Color during a drag gets the substitute.
    EXPECT_EQ(p->Color(), clBtnShadow);
    s.Move(65, 60);  // left 15 -> 8, top 30 -> 29: a step to the grid
    // The press was at (50, 30) of the panel, so the wanted left is 65 - 50 = 15 and the top 60 -
    // 30 = 30. Both are then cut down to the grid, lefts to a multiple of 8 and tops to a multiple
    // of 8 plus 5.
    EXPECT_EQ(BoundsOf(p), Bounds(8, 29, 100, 61));
    s.Move(63, 64);  // left 13 -> 8 (truncation), top 34 -> 29: nothing changes
    EXPECT_EQ(BoundsOf(p), Bounds(8, 29, 100, 61));
    s.Move(83, 69);  // left 33 -> 32, top 39 -> 37
    EXPECT_EQ(BoundsOf(p), Bounds(32, 37, 100, 61));
    EXPECT_EQ(p->Color(), clBtnShadow);
    s.Up(83, 69);
    EXPECT_FALSE(p->IsMoving());
    EXPECT_EQ(p->Color(), clRed);
    // The second mouse move has no entry because it left the position unchanged. The steps are
    // counted from the place the panel had: 8 - 16 = -8, then 32 - 8 = 24 and 37 - 29 = 8.
    EXPECT_EQ(log, (std::vector<std::string>{"down", "selected", "start", "before 8,29 -8,0", "before 32,37 24,8",
                                             "end"}));

    // Without snapping the panel follows the mouse exactly.
    p->SnapToGrid = false;
    // The panel is now at (32, 37), so this press is at (51, 32) of the panel; a mouse step of (3,
    // 2) takes it to (35, 39).
    s.Down(83, 69);
    s.Move(86, 71);
    s.Up(86, 71);
    EXPECT_EQ(BoundsOf(p), Bounds(35, 39, 100, 61));
}

TEST(PanelBase, DragResizesWithGridSnappingAndTheHostSeesIt) {
    TDesignSheet s;  // panel at (16, 29), 100 x 61
    TTestSink* p = s.Panel;
    p->SetDesignMode(true);
    p->SnapToGrid = true;
    std::vector<std::string> log;
    p->OnResizeStart = [&](TObject*) { log.push_back("start"); };
    p->OnResizing = [&](TObject*) { log.push_back("resizing"); };
    p->OnResizeEnd = [&](TObject*) { log.push_back("end"); };
    int changes = 0;
    p->OnPanelChanged = [&](bool) { ++changes; };

    // Lower-right corner (above the 6 pixels the classic shape cuts off): by (+13, +10).
    TPoint a = s.At(95, 50);
    s.Down(a.X, a.Y);
    // The zone is fixed by the press and stays until the release, so the panel is resized and not
    // moved even if the mouse leaves the corner.
    EXPECT_EQ(p->ResizeZone(), resiLowerRight);
    EXPECT_FALSE(p->IsMoving());
    s.Move(a.X + 13, a.Y + 10);
    s.Up(a.X + 13, a.Y + 10);
    EXPECT_EQ(p->ResizeZone(), resiNone);
    // width 113 -> 112 (rounded), height 71 -> 69 (client area on the grid)
    EXPECT_EQ(BoundsOf(p), Bounds(16, 29, 112, 69));
    // One mouse move gives one OnResizing call, framed by the start and the end.
    EXPECT_EQ(log, (std::vector<std::string>{"start", "resizing", "end"}));
    // No exact count, since a single change of size can be reported more than once.
    EXPECT_GT(changes, 0);

    // Left edge by -3: the left becomes 13, which resizing rounds to 16 (moving would give 8).
    a = s.At(0, 30);
    s.Down(a.X, a.Y);
    EXPECT_EQ(p->ResizeZone(), resiLeft);
    // Left and width are rounded to the nearest step on their own: 13 goes to 16 and 115 to 112,
    // so the panel ends up where it began.
    s.Move(a.X - 3, a.Y);
    s.Up(a.X - 3, a.Y);
    EXPECT_EQ(BoundsOf(p), Bounds(16, 29, 112, 69));  // width 115 -> 112
    // Worked out again from the panel's current bounds, because points are given in form
    // coordinates.
    a = s.At(0, 30);
    s.Down(a.X, a.Y);
    s.Move(a.X - 9, a.Y);  // left 7 -> 8, width 121 -> 120
    s.Up(a.X - 9, a.Y);
    EXPECT_EQ(BoundsOf(p), Bounds(8, 29, 120, 69));
}

TEST(PanelBase, ResizeBelowTheMinimumLeavesTheBoundsAlone) {
    TDesignSheet s(Bounds(50, 50, 60, 60));
    TTestSink* p = s.Panel;
    p->SetDesignMode(true);
    TPoint a = s.At(55, 50);  // lower right
    s.Down(a.X, a.Y);
    // Would leave 20 by 20, below the minimum of 30, so the whole step is refused and the size is
    // not cut to the minimum.
    s.Move(a.X - 40, a.Y - 40);
    s.Up(a.X - 40, a.Y - 40);
    EXPECT_EQ(BoundsOf(p), Bounds(50, 50, 60, 60));
    a = s.At(5, 5);  // upper left: the position would move with the size
    s.Down(a.X, a.Y);
    // The width would be 25 and the height 55. If the size were refused after the position was
    // set, the panel would have slid to (85, 55); both have to stay.
    s.Move(a.X + 35, a.Y + 5);
    s.Up(a.X + 35, a.Y + 5);
    EXPECT_EQ(BoundsOf(p), Bounds(50, 50, 60, 60));
    s.Down(a.X, a.Y);
    // The panel shrinks to 60 - 30 = 30 on both sides while its left and top go from 50 to 80, so
    // the lower right corner stays at (110, 110).
    s.Move(a.X + 30, a.Y + 30);  // exactly the minimum
    s.Up(a.X + 30, a.Y + 30);
    EXPECT_EQ(BoundsOf(p), Bounds(80, 80, 30, 30));
}

TEST(PanelBase, MenuButtonOpensTheMenuBelowTheCaptionBar) {
    TDesignSheet s;
    TTestSink* p = s.Panel;
    p->SetDesignMode(true);
    TPoint at{-1, -1};
    // Takes the place of the user: it notes where the menu opens and returns the item to pick.
    // Picking "Properties" is what raises Setups to 1.
    SetMenuResponder([&](TPopupMenu& m, int x, int y) {
        at = TPoint{x, y};
        return m.Items()->Find("Properties");
    });
    // x = 85 lies inside the menu button, which covers 79 to 89 at this width.
    s.Click(p->Width() - 15, 5);
    // The responder is kept outside the test and refers to the local point, so it has to be taken
    // out again.
    SetMenuResponder(nullptr);
    // The menu opens at the panel's right edge just below the 12-pixel caption bar, wherever
    // inside the button the click was.
    EXPECT_EQ(at, p->ClientToScreen(TPoint{p->Width(), 12}));
    EXPECT_EQ(p->Menu()->PopupBounds().Right, at.X);  // the classic menu stands left of its point
    EXPECT_EQ(p->Menu()->PopupBounds().Top, at.Y);
    EXPECT_EQ(p->Setups, 1);
    EXPECT_FALSE(p->IsMoving());
    EXPECT_EQ(BoundsOf(p), Bounds(16, 29, 100, 61));

    // A right click opens nothing in the classic look.
    at = TPoint{-1, -1};
    SetMenuResponder([&](TPopupMenu&, int x, int y) {
        at = TPoint{x, y};
        return nullptr;
    });
    const TPoint r = s.At(50, 30);
    s.Down(r.X, r.Y, {}, mbRight);
    s.Up(r.X, r.Y, mbRight);
    // Still the starting value, so the responder was not called and no menu opened.
    EXPECT_EQ(at, (TPoint{-1, -1}));
    SetMenuResponder(nullptr);
}

TEST(PanelBase, NewLookOpensTheMenuOnARightClick) {
    // Has to be set before the sheet is built and reset after it is gone, since other tests expect
    // the classic look.
    CNewDesign = true;
    {
        TDesignSheet s;
        TTestSink* p = s.Panel;
        p->SetDesignMode(true);
        TPoint at{-1, -1};
        SetMenuResponder([&](TPopupMenu&, int x, int y) {
            at = TPoint{x, y};
            return nullptr;
        });
        const TPoint r = s.At(50, 30);
        s.Down(r.X, r.Y, {}, mbRight);
        s.Up(r.X, r.Y, mbRight);
        SetMenuResponder(nullptr);
        // Opens at the mouse point itself, unlike the menu button, which uses a fixed place.
        EXPECT_EQ(at, p->ClientToScreen(TPoint{50, 30}));
        // The menu stands to the right of its point here; in the classic look it stands to the
        // left.
        EXPECT_EQ(p->Menu()->PopupBounds().Left, at.X);
        EXPECT_FALSE(p->IsMoving());
    }
    CNewDesign = false;
}

TEST(PanelBase, DoShowRunsOnEveryChangeOfTheShowingState) {
    TForm form(nullptr);
    auto* pages = new TPageControl(&form);
    pages->SetParent(&form);
    auto* first = new TTabSheet(&form);
    first->SetPageControl(pages);
    auto* second = new TTabSheet(&form);
    second->SetPageControl(pages);
    TTestSink* p = New<TTestSink>(&form);
    // Placed on the page that is not active at first, so showing the form does not yet show the
    // panel.
    p->SetParent(second);
    p->SetBounds(8, 8, 100, 61);
    p->SetDesignMode(true);
    int shows = 0;
    p->OnPanelShow = [&](TObject* sender) {
        EXPECT_EQ(sender, p);
        ++shows;
    };
    // The counts are running totals. The event follows a change of the effective state: with the
    // page inactive, hiding the panel changes nothing; with the panel hidden, activating its page
    // changes nothing either; making it visible on the active page then gives the fifth call.
    const struct {
        std::function<void()> Change;
        int Shows;
    } steps[] = {
        {[&] { form.Show(); }, 0},                     // on the page that is not active
        {[&] { pages->SetActivePage(second); }, 1},    // a page switched to
        {[&] { form.Hide(); }, 2},                     // the form hidden
        {[&] { form.Show(); }, 3},                     // and shown again
        {[&] { pages->SetActivePage(first); }, 4},     // a page switched away from
        {[&] { p->SetVisible(false); }, 4},            // not showing either way
        {[&] { pages->SetActivePage(second); }, 4},
        {[&] { p->SetVisible(true); }, 5},             // its own visibility
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        steps[i].Change();
        EXPECT_EQ(shows, steps[i].Shows) << "step " << i;
    }
    EXPECT_TRUE(p->GetCutOutDownEnabled());  // set for design mode by DoShow
}

TEST(PanelBase, CtrlAndShiftClicks) {
    TDesignSheet s;
    TTestSink* p = s.Panel;
    p->SetDesignMode(true);
    p->SetColor(clYellow);
    s.Click(50, 30, TShiftState{ssShift});
    // A shift click on an unselected panel neither selects it nor starts a move.
    EXPECT_FALSE(p->IsSelected());
    EXPECT_EQ(p->Color(), clYellow);  // no move was started
    // Ctrl toggles: this click selects and the one further down deselects, while the shift click
    // between them leaves the selection as it is.
    s.Click(50, 30, TShiftState{ssCtrl});
    EXPECT_TRUE(p->IsSelected());
    s.Click(50, 30, TShiftState{ssShift});
    EXPECT_TRUE(p->IsSelected());
    s.Click(50, 30, TShiftState{ssCtrl});
    EXPECT_FALSE(p->IsSelected());
    s.Click(50, 30);
    EXPECT_TRUE(p->IsSelected());
    // A plain click on a selected panel keeps it selected; it does not toggle as Ctrl does.
    s.Click(50, 30);
    EXPECT_TRUE(p->IsSelected());
    EXPECT_EQ(p->Color(), clYellow);
}

TEST(PanelBase, DoubleClickOpensThePageOnlyInDesignMode) {
    TDesignSheet s;
    TTestSink* p = s.Panel;
    const TPoint a = s.At(50, 30);
    // The panel is still in run mode here, so the double click must not open the page.
    SimulateDoubleClick(&s.Form, mbLeft, {}, a.X, a.Y);
    EXPECT_EQ(p->Setups, 0);
    p->SetDesignMode(true);
    SimulateDoubleClick(&s.Form, mbLeft, {}, a.X, a.Y);
    EXPECT_EQ(p->Setups, 1);
}

TEST(PanelBase, RunModeMouseGoesToThePanelsOwnHandlers) {
    TDesignSheet s;
    TTestSink* p = s.Panel;
    p->SetDesignMode(false);
    int downs = 0;
    p->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++downs; };
    const TPoint a = s.At(50, 30);
    // A press, a move and a release as in a drag. In run mode the press reaches OnMouseDown and
    // the panel stays in place.
    s.Down(a.X, a.Y);
    s.Move(a.X + 20, a.Y + 20);
    s.Up(a.X + 20, a.Y + 20);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(BoundsOf(p), Bounds(16, 29, 100, 61));
    // Differs from the crHandPoint a new panel starts with: run mode shows the default cursor.
    EXPECT_EQ(p->Cursor(), crDefault);
    EXPECT_FALSE(p->IsSelected());
}

// The panel's own colour survives moves, resizes and clicks, and is what a project saves.
TEST(PanelBase, ColourIsRestoredAfterAMove) {
    TDesignSheet s;
    TTestSink* p = s.Panel;
    p->SetName("Panel1");
    p->SetDesignMode(true);
    p->SetColor(clRed);

    TPoint a = s.At(50, 30);
    s.Down(a.X, a.Y);
    s.Move(a.X + 10, a.Y + 10);
    EXPECT_EQ(p->Color(), clBtnShadow);
    s.Up(a.X + 10, a.Y + 10);
    EXPECT_EQ(p->Color(), clRed);

    // Taken again after the move, since the corner now lies 10 pixels further on in form
    // coordinates.
    a = s.At(95, 50);
    s.Down(a.X, a.Y);
    s.Move(a.X + 10, a.Y + 10);
    // Resizing does not use the substitute colour, so red is seen during the drag as well.
    EXPECT_EQ(p->Color(), clRed);
    s.Up(a.X + 10, a.Y + 10);
    EXPECT_EQ(p->Color(), clRed);

    // A press without any movement still sets the substitute colour, so the release has to restore
    // it here too.
    s.Click(50, 30);
    EXPECT_EQ(p->Color(), clRed);
    // What is saved after these actions is the panel's own colour and not clBtnShadow.
    EXPECT_NE(ComponentToText(p).find("Color = clRed"), std::string::npos);
}

namespace {
// A sink with a data input: the published reference reaches its own accessors.
class TSourceSink : public TQvMSSink {
    QV_CLASS(TSourceSink, TQvMSSink)
public:
    explicit TSourceSink(TComponent* AOwner) : TQvMSSink(AOwner) {}
    // The base publishes MeasureSource through virtual accessors, so overriding the pair is enough
    // for streaming to reach the field of this class.
    TXqMeasureSourceEx* GetMeasureSource() override { return FSource; }
    void SetMeasureSource(TXqMeasureSourceEx* Source) override { FSource = Source; }

private:
    // A reference without ownership: the source belongs to its owner component, and the sink does
    // not free it.
    TXqMeasureSourceEx* FSource = nullptr;
};
}  // namespace

TEST(PanelBase, MeasureSourceIsStreamedByName) {
    // Source and sink share this owner, so the name "Source1" can be found when the reference is
    // set by name.
    TComponent root(nullptr);
    root.SetName("Sheet");
    auto* source = New<TXqMeasureSourceEx>(&root);
    source->SetName("Source1");
    auto* sink = New<TSourceSink>(&root);
    sink->SetName("Sink1");
    // Assigns by name, as a text form of the property does; the result must be the component
    // itself.
    SetPropValue(sink, "MeasureSource", "Source1");
    EXPECT_EQ(sink->GetMeasureSource(), source);
    EXPECT_NE(ComponentToText(sink).find("MeasureSource = Source1"), std::string::npos) << ComponentToText(sink);
    // Drops the reference before root frees its components, so the sink does not hold a pointer to
    // a freed source whichever goes first.
    sink->SetMeasureSource(nullptr);
}
