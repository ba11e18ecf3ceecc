/*
 * Exercises the property and event registries of TXqControlSource through a bare derived Panel and
 * checks what attached TXqEventLink listeners hear. A test registers properties or events,
 * attaches links with SetEventSource, then triggers a write, an event or the end of the panel and
 * compares the recorded calls with an expected list. Debug lines take another path: they reach
 * links attached to the global FDebugEventSource, and DoDebug is on while such a link is attached.
 * That source is shared by the process, so a debug listener has to detach before other tests rely
 * on DoDebug being off.
 */
#include "framework/XqControlSource.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// A listener on the debug source that keeps every debug line it hears.
struct DebugListener {
    TXqEventLink link{nullptr};
    std::vector<std::string> lines;
    DebugListener() {
        // The callback captures this, so a DebugListener has to stay where it was built; a copy
        // would leave the callback writing to the lines of the first object.
        link.OnEvent = [this](TObject*, uint32_t, TXqEventClass cls, const std::string& text) {
            if (cls == xqecDebugClientMessage) lines.push_back(text);
        };
        // Attached last, when OnEvent is in place. This call is also what turns DoDebug on.
        link.SetEventSource(FDebugEventSource);
    }
};

// Builds the expected form of a structured debug line. The separator goes in only once s is
// non-empty, so the first field must not be empty; an empty last field, as for an unknown
// enumeration value, leaves a trailing separator.
std::string Line(std::initializer_list<std::string> fields) {
    std::string s;
    for (const std::string& f : fields) {
        if (!s.empty()) s += XqDebugSeparator;
        s += f;
    }
    return s;
}

struct Panel : TXqControlSource {
    using TXqControlSource::TXqControlSource;
};

// Gives the zero-based array that RegisterProperty takes as enumeration items: Items({"Off",
// "On"}) holds "Off" at 0 and "On" at 1.
Variant Items(std::initializer_list<const char*> texts) {
    std::vector<Variant> v;
    for (const char* t : texts) v.emplace_back(t);
    return VarArrayOf(v);
}

}  // namespace

TEST(ControlSource, FreshPanelListsTheFourSystemEvents) {
    const std::unique_ptr<Panel> pOwned(New<Panel>(nullptr));
    Panel& p = *pOwned;
    TXqDynArrayString names, descriptions;
    TXqDynArrayEventClass classes;
    p.EventGetEvents(names, descriptions, classes);
    EXPECT_EQ(names, (TXqDynArrayString{"SysDebug", "SysPropertyUpdated", "SysControlSourceRemoved",
                                        "SysControlPropertiesChanged"}));
    // The three output arrays run in parallel, so classes[i] belongs to names[i]; both comparisons
    // together pin the pairing and the order.
    EXPECT_EQ(classes, (TXqDynArrayEventClass{xqecDebugMessage, xqecControlSourceUpdated, xqecControlSourceRemoved,
                                              xqecControlPropertiesChanged}));
    std::string name, description;
    TXqEventClass cls{};
    ASSERT_TRUE(p.EventHandleToName(0, name, description, cls));
    EXPECT_EQ(name, "SysDebug");
    // The clash is in the name, not in the handle: a user event with handle 1 and a fresh name is
    // accepted in the panel tests.
    EXPECT_THROW(p.EventAdd(1, xqecUserEvent, "SysDebug", "x"), EXqControlSourceException);
}

TEST(ControlSource, RegistryRefusesDuplicatesAndTypesEnumerations) {
    const std::unique_ptr<Panel> pOwned(New<Panel>(nullptr));
    Panel& p = *pOwned;
    // The description comes first and the unique name second, which is why the refusals below
    // quote <Lvl> although their description differs.
    p.RegisterProperty("Level", "Lvl", nullptr, xqvtDouble, "V", true, 0, 10, 0);
    // A try block instead of EXPECT_THROW, because the message is compared as well; FAIL is
    // reached only if the call returns.
    try {
        p.RegisterProperty("Other", "Lvl", nullptr, xqvtInteger, "", false, 0, 0, 0);
        FAIL();
    } catch (const EXqControlSourceException& e) {
        EXPECT_EQ(e.Message(), "PropertyName or is not unique: <Lvl>");
    }
    try {
        p.RegisterProperty("Other", "Lvl", nullptr, xqvtInteger, Items({"a"}), 0);
        FAIL();
    } catch (const EXqControlSourceException& e) {
        // The overload that takes items words its refusal differently from the plain one, and both
        // texts are matched exactly.
        EXPECT_EQ(e.Message(), "PropertyName or handle not unique: <Lvl>");
    }
    // A refused registration must leave nothing behind, so the count is still that of "Lvl" alone.
    EXPECT_EQ(p.PropertyCount(), 1);

    // The type passed is xqvtDouble, yet the overload with items stores xqvtEnumeration and an
    // empty unit, as the next checks show.
    TXqPropertyHandle h = p.RegisterProperty("Mode", "Mode", nullptr, xqvtDouble, Items({"Off", "On"}), 0);
    uint16_t type = 0;
    std::string unit = "x";
    ASSERT_TRUE(p.GetPropertyType(h, type, unit));
    EXPECT_EQ(type, xqvtEnumeration);
    EXPECT_EQ(unit, "");
    uint32_t index = 9;
    EXPECT_TRUE(p.GetEnumerationHandle(h, "On", index));
    EXPECT_EQ(index, 1u);
    // The comparison is case-sensitive. A miss sets index to 0, which is also the index of "Off",
    // so a caller has to test the result and not the index.
    EXPECT_FALSE(p.GetEnumerationHandle(h, "on", index));
    EXPECT_EQ(index, 0u);
    // Items whose upper bound is the Integer maximum are searched to the end and no further.
    Variant top = VarArrayCreate({2147483646, 2147483647}, varVariant);
    // The array's bounds are 2147483646 and 2147483647. A search with an int counter and the test
    // i <= upper bound would overflow after the second item, and the lookup of "None" below goes
    // that far.
    VarArrayPut(top, Variant::FromOleStr("Low"), {2147483646});
    VarArrayPut(top, Variant::FromOleStr("High"), {2147483647});
    const TXqPropertyHandle t = p.RegisterProperty("Top", "Top", nullptr, xqvtEnumeration, top, 0);
    EXPECT_TRUE(p.GetEnumerationHandle(t, "High", index));
    // The answer is the array's own index, not a position counted from zero: "High" is the second
    // item and gives 2147483647.
    EXPECT_EQ(index, 2147483647u);
    EXPECT_FALSE(p.GetEnumerationHandle(t, "None", index));
    // Taken out again so that the property list below has two entries, upper bound 1, with "Mode"
    // at index 1.
    EXPECT_TRUE(p.RemovePropertyByName("Top"));

    Variant value;
    EXPECT_FALSE(p.GetPropertyValue(h, value));  // no handler
    // A failed read still writes its output: the value becomes Null and does not keep what the
    // caller had in it.
    EXPECT_TRUE(VarIsNull(value));
    Variant list;
    p.GetPropertyList(list);
    EXPECT_EQ(VarArrayHighBound(list, 1), 1);
    EXPECT_EQ(VarToStr(VarArrayGet(list, {1})), "Mode");
}

TEST(ControlSource, RemovedHandleActsAsZero) {
    const std::unique_ptr<Panel> pOwned(New<Panel>(nullptr));
    Panel& p = *pOwned;
    int calls = 0;
    auto handler = [&](TXqPropertyItem*, bool, bool, Variant& v) {
        ++calls;
        v = 5;
        return 0;
    };
    TXqPropertyHandle old = p.RegisterProperty("A", "A", handler, xqvtInteger, "", false, 0, 0, 0);
    int updates = 0;
    TXqEventLink link(nullptr);
    link.OnValueChanged = [&](TObject*, uint32_t) { ++updates; };
    // Attached before ClearProperties. The update counted at the end shows that clearing the
    // properties leaves the listeners attached.
    link.SetEventSource(&p);
    p.ClearProperties();
    TXqPropertyHandle fresh = p.RegisterProperty("A", "A", handler, xqvtInteger, "", false, 0, 0, 0);
    EXPECT_NE(old, fresh);
    // Both outputs start with content, so the checks for Null and the empty text prove that a
    // failed call overwrites them.
    Variant v = 1;
    std::string text = "x";
    EXPECT_FALSE(p.GetPropertyValue(old, v));
    EXPECT_TRUE(VarIsNull(v));
    // A write through the stale handle must reach neither the handler nor the listeners, even
    // though a property of the same name exists again.
    EXPECT_FALSE(p.SetPropertyValue(nullptr, old, 3));
    EXPECT_FALSE(p.GetPropertyNameFromHandle(old, text));
    EXPECT_EQ(text, "");
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(updates, 0);
    // The same write with the fresh handle gives one call and one update, which shows that the
    // zeros above come from the handle and not from a dead handler or link.
    EXPECT_TRUE(p.SetPropertyValue(nullptr, fresh, 3));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(updates, 1);
}

TEST(ControlSource, SetPropertyValueAnswersWhetherTheHandlerTookTheValue) {
    // Zero is the one handler answer that counts as taken. E_FAIL, the code 1 and an exception all
    // give false, and the exception does not leave SetPropertyValue.
    const struct {
        const char* What;
        std::function<int32_t()> Handler;
        bool Taken;
    } cases[] = {
        {"taken", [] { return 0; }, true},
        {"refused", [] { return E_FAIL; }, false},
        {"any other code", [] { return 1; }, false},
        {"raised", []() -> int32_t { throw Exception("bad value"); }, false},
    };
    for (const auto& c : cases) {
        const std::unique_ptr<Panel> p(New<Panel>(nullptr));
        TXqPropertyHandle h = p->RegisterProperty(
            "A", "A", [&](TXqPropertyItem*, bool, bool, Variant&) { return c.Handler(); }, xqvtInteger, "", false, 0, 0, 0);
        int updates = 0;
        TXqEventLink link(nullptr);
        // Adds 1 for this property's handle and 0 for another, so an update sent for the wrong
        // property would also fail the count.
        link.OnValueChanged = [&](TObject*, uint32_t handle) { updates += handle == h; };
        // The link is declared after the panel and therefore destroyed first, while its source
        // still exists.
        link.SetEventSource(p.get());
        EXPECT_EQ(p->SetPropertyValue(nullptr, h, 3), c.Taken) << c.What;
        EXPECT_EQ(updates, 1) << c.What;  // the updated event goes out either way
    }
}

// A property registered without a write handler is read as any other and refuses every write as one
// without handler: its reader is not asked to write, and no update goes out.
TEST(ControlSource, AReadOnlyPropertyRefusesWrites) {
    const std::unique_ptr<Panel> p(New<Panel>(nullptr));
    std::vector<bool> asked;
    const TXqPropertyHandle h = p->RegisterReadOnlyProperty(
        "Position", "Pos",
        [&](TXqPropertyItem*, bool get, bool, Variant& v) {
            // Logs the direction of each call: true for a read, false for a write.
            asked.push_back(get);
            v = 7;
            return 0;
        },
        xqvtInteger, "mm", 2);
    const TXqPropertyItem* item = p->FindProperty(h);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->ReadOnly);
    EXPECT_EQ(item->UnitText, "mm");
    EXPECT_EQ(item->Index, 2u);
    EXPECT_FALSE(item->HasRange);
    Variant v;
    EXPECT_TRUE(p->GetPropertyValue(h, v));
    EXPECT_EQ(v.AsInteger(), 7);
    int updates = 0;
    TXqEventLink link(nullptr);
    link.OnValueChanged = [&](TObject*, uint32_t) { ++updates; };
    link.SetEventSource(p.get());
    EXPECT_FALSE(p->SetPropertyValue(nullptr, h, 3));
    // One entry, from the GetPropertyValue above. A write that reached the reader would have added
    // a false.
    EXPECT_EQ(asked, std::vector<bool>{true});
    EXPECT_EQ(updates, 0);
    // The counterpart: a property registered the usual way with a handler is not marked read-only.
    const TXqPropertyHandle plain =
        p->RegisterProperty("Other", "Other", [](TXqPropertyItem*, bool, bool, Variant&) { return 0; }, xqvtInteger,
                            "", false, 0, 0, 0);
    EXPECT_FALSE(p->FindProperty(plain)->ReadOnly);
}
TEST(ControlSource, DeliveryOrderNewestFirstOnlyForRemovalAndPropertiesChanged) {
    std::vector<int> order;
    auto p = std::unique_ptr<Panel>(New<Panel>(nullptr));
    TXqEventLink a(nullptr), b(nullptr);
    for (auto [link, id] : {std::pair{&a, 1}, std::pair{&b, 2}}) {
        // id is copied into the closure because the loop variable is gone when the callback runs;
        // order outlives both links and can be captured by reference.
        link->OnEvent = [&order, id = id](TObject*, uint32_t, TXqEventClass, const std::string&) { order.push_back(id); };
        link->OnSourceDestroyed = [&order, id = id](TObject*) { order.push_back(10 + id); };
        link->SetEventSource(p.get());
    }
    b.SetEventSource(p.get());  // attaching twice keeps one entry
    EXPECT_EQ(p->EventLinkCount(), 2);
    p->EventFire(0, xqecDataEvent, "");
    // No link has an OnPropertiesChanged hook, so this event shows up through the general OnEvent.
    p->UpdatedProperties();
    p.reset();
    // EventFire goes oldest first (1, 2), UpdatedProperties newest first (2, 1), and the removal
    // newest first as well (12, 11, from 10 + id).
    EXPECT_EQ(order, (std::vector<int>{1, 2, 2, 1, 12, 11}));
    // The dying source clears the links' pointers, so destroying a and b later does not touch
    // freed memory.
    EXPECT_EQ(a.Source(), nullptr);
    EXPECT_EQ(b.Source(), nullptr);
}

TEST(ControlSource, LinksFreedDuringBroadcastsAreNeverCalledNorSkipOthers) {
    // Properties changed: the newest link frees itself in its hook; its general hook is not called
    // and the older link still hears the event.
    const std::unique_ptr<Panel> pOwned(New<Panel>(nullptr));
    Panel& p = *pOwned;
    std::vector<std::string> heard;
    // On the heap because its own callback deletes it; older stays a local.
    auto* newest = new TXqEventLink(nullptr);
    TXqEventLink older(nullptr);
    older.OnPropertiesChanged = [&](TObject*) { heard.push_back("older"); };
    older.SetEventSource(&p);
    newest->OnPropertiesChanged = [&](TObject* self) {
        heard.push_back("newest");
        // Has to be the last statement: the closure now running is stored in the link being freed,
        // so its captures are gone afterwards.
        delete static_cast<TXqEventLink*>(self);
    };
    newest->OnEvent = [&](TObject*, uint32_t, TXqEventClass, const std::string&) { heard.push_back("general"); };
    newest->SetEventSource(&p);
    p.UpdatedProperties();
    EXPECT_EQ(heard, (std::vector<std::string>{"newest", "older"}));
    EXPECT_EQ(p.EventLinkCount(), 1);

    // Removal: the first receiver frees two other links, one older, one newer than the next in turn.
    heard.clear();
    auto q = std::unique_ptr<Panel>(New<Panel>(nullptr));
    auto* l1 = new TXqEventLink(nullptr);
    auto* l2 = new TXqEventLink(nullptr);
    auto* l3 = new TXqEventLink(nullptr);
    TXqEventLink silent(nullptr);  // no callbacks: outlives its source
    // Attached in the order l1, silent, l2, l3. Removal runs newest first, so l3 is called while
    // the other three still wait for their turn.
    l1->SetEventSource(q.get());
    silent.SetEventSource(q.get());
    l2->SetEventSource(q.get());
    l3->SetEventSource(q.get());
    l1->OnSourceDestroyed = [&](TObject*) { heard.push_back("l1"); };
    l2->OnSourceDestroyed = [&](TObject*) { heard.push_back("l2"); };
    l3->OnSourceDestroyed = [&](TObject*) {
        heard.push_back("l3");
        delete l1;
        delete l2;
    };
    q.reset();
    // l1 and l2 were freed before their turn and must not be called; silent, which stands between
    // them, must still be reached and lose its source.
    EXPECT_EQ(heard, (std::vector<std::string>{"l3"}));
    EXPECT_EQ(silent.Source(), nullptr);
    // Freed here and not in its callback, since the broadcast was still calling it. l1 and l2 are
    // gone already.
    delete l3;
}

TEST(ControlSource, FailingListenerDoesNotStopTheNext) {
    const std::unique_ptr<Panel> pOwned(New<Panel>(nullptr));
    Panel& p = *pOwned;
    TXqPropertyHandle h = p.RegisterProperty("A", "A", [](TXqPropertyItem*, bool, bool, Variant&) { return 0; },
                                             xqvtInteger, "", false, 0, 0, 0);
    std::vector<std::string> heard;
    TXqEventLink first(nullptr), second(nullptr);
    first.OnValueChanged = [&](TObject*, uint32_t) {
        heard.push_back("first value");
        throw Exception("boom");
    };
    first.OnEvent = [&](TObject*, uint32_t, TXqEventClass, const std::string&) { heard.push_back("first event"); };
    second.OnValueChanged = [&](TObject*, uint32_t handle) { heard.push_back(handle == h ? "second value" : "?"); };
    first.SetEventSource(&p);
    second.SetEventSource(&p);
    // An exception in a listener does not count as a refusal by the handler, so the write still
    // answers true.
    EXPECT_TRUE(p.SetPropertyValue(nullptr, h, 1));
    // Each link gets its specific hook and then its general one before the next link is served.
    // The exception in the first hook skips neither the rest of its own link nor the second link.
    EXPECT_EQ(heard, (std::vector<std::string>{"first value", "first event", "second value"}));
}

TEST(ControlSource, DebugLines) {
    const std::unique_ptr<Panel> targetOwned(New<Panel>(nullptr)), senderOwned(New<Panel>(nullptr));
    Panel& target = *targetOwned;
    Panel& sender = *senderOwned;
    // The object descriptions, not the component names, identify target and sender in the debug
    // lines.
    target.SetObjectDescription("Scope 1");
    sender.SetObjectDescription("Slider 1");
    // The handler raises, which is what produces the extra line ending in ": bad" below.
    TXqPropertyHandle lvl = target.RegisterProperty(
        "Level", "Lvl", [](TXqPropertyItem*, bool, bool, Variant&) -> int32_t { throw Exception("bad"); },
        xqvtDouble, "", false, 0, 0, 0);
    TXqPropertyHandle mode = target.RegisterProperty(
        "Mode", "Mode", [](TXqPropertyItem*, bool, bool, Variant&) { return 0; }, 0, Items({"Off", "On"}), 0);

    // A link on the panel itself never sees debug messages.
    std::vector<std::string> onPanel;
    TXqEventLink raw(nullptr);
    raw.OnEvent = [&](TObject*, uint32_t, TXqEventClass cls, const std::string& t) {
        if (cls == xqecDebugMessage || cls == xqecDebugClientMessage) onPanel.push_back(t);
    };
    raw.SetEventSource(&target);

    // Holds only if no link is attached to the debug source at this point, so a listener left
    // attached by an earlier test would fail here.
    EXPECT_FALSE(DoDebug);
    DebugListener listener;
    EXPECT_TRUE(DoDebug);
    target.SetPropertyValue(&sender, mode, 1);
    // Seven is no index into Off and On, so the value field stays empty, and the missing sender is
    // written as "---".
    target.SetPropertyValue(nullptr, mode, 7);
    // Gives two lines: one for the write itself and then the same line with the exception text
    // added.
    target.SetPropertyValue(nullptr, lvl, 2.5);
    target.EventAdd(0, xqecUserEvent, "Clicked", "Button clicked");
    // The line carries the registered description, "Button clicked", and not the event name
    // "Clicked".
    target.EventFire(0, xqecUserEvent, "x");
    target.EventFire(0, xqecErrorSeriousLevel, "oops");
    // Text fired as a debug message is passed on as it is, without the fields of the other lines.
    target.EventFire(0, xqecDebugMessage, "free text");
    EXPECT_EQ(listener.lines, (std::vector<std::string>{
                                  Line({"1", "Slider 1", "Scope 1", "Mode", "On"}),
                                  Line({"1", "---", "Scope 1", "Mode", ""}),
                                  Line({"1", "---", "Scope 1", "Level", "2.5"}),
                                  Line({"1", "---", "Scope 1", "Level", "2.5"}) + ": bad",
                                  Line({"3", "Scope 1", "9", "Button clicked", "x"}),
                                  Line({"5", "Scope 1", "1", "oops"}),
                                  "free text",
                              }));
    // Detaching the last debug listener switches DoDebug off again, which later tests depend on.
    listener.link.SetEventSource(nullptr);
    EXPECT_FALSE(DoDebug);

    EXPECT_TRUE(onPanel.empty());
}
