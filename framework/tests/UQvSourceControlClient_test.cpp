/*
 * Checks how a client control binds named properties of other panels, keeps those bindings through
 * saving and loading as component text, and drops them when the target or property disappears.
 * Items start as plain names and values; LoadFinished or a set-up call resolves them to a target
 * and an event link, after which Operate can write the active or passive value. Most tests build a
 * Worksheet, save its form and read the text into a second form. Some switch the global
 * DisableProperyDelete, which changes whether unresolved items are removed, and hold a
 * DeleteFlagGuard while doing so.
 */
#include "framework/UQvSourceControlClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "framework/XqHostConnection.h"
#include "framework/XqNamedProperties.h"
#include "framework/tests/DeleteFlagGuard.h"
#include "platform/core/sysutils.h"
#include "platform/stream/filer.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"

namespace {

// A panel with a double "Level", a text "Mode" and a "Bare" property without handler.
class TTestTarget : public TQvMSSink {
    QV_CLASS(TTestTarget, TQvMSSink)
public:
    explicit TTestTarget(TComponent* AOwner) : TQvMSSink(AOwner) {
        using T = TTestTarget;
        RegisterNamedProperties(
            *this, {XqValue("Level of the target", "Level", xqvtDouble, this, &T::Level, &T::Level, TXqWrite::Always)
                        .WithUnit("Volt"),
                    XqValue("Mode of the target", "Mode", xqvtString, this, &T::Mode, &T::Mode, TXqWrite::Always)});
        // Registered with a null handler, so the name exists on the panel but there is no field
        // behind it to read or write, unlike Level and Mode.
        RegisterProperty("Bare", "Bare", nullptr, xqvtInteger, "", false, 0, 0, 0);
    }
    double Level = 1.0;
    std::string Mode = "Idle";
};

// A control that writes its connections' active or passive values.
class TTestClient : public TQvSourceControlClient {
    QV_CLASS(TTestClient, TQvSourceControlClient)
public:
    using TQvSourceControlClient::TQvSourceControlClient;
    // Items without a target are skipped. That makes the call valid before resolution and after a
    // kept connection has lost its panel.
    void Operate(bool Active) {
        for (int i = 0; i < ConnectionCount(); ++i) {
            TQvControlSourcePropListItem* c = Connection(i);
            if (c->Target) c->Target->SetPropertyValue(this, c->PropertyHandle, Active ? c->FActiveValue : c->FPassiveValue);
        }
    }
    // Counts the InitContol calls, so that the load tests can demand exactly one per read,
    // whichever list form the text uses.
    int InitCalls = 0;
    void InitContol() override { ++InitCalls; }
};

// Runs during static initialisation, before any test body, because reading component text has to
// find these classes by the names written in it.
const bool TestPanelsRegistered = [] {
    RegisterClass(TTestTarget::StaticClass());
    RegisterClass(TTestClient::StaticClass());
    RegisterClass(TForm::StaticClass());
    return true;
}();

// Values left out stay empty Variants, which is a meaningful state: resolution fills an empty
// value with the property's current one. The caller gets a raw pointer and passes it to
// AddConnection.
TQvControlSourcePropListItem* NewItem(const std::string& Panel, const std::string& Property, Variant Active = Variant(),
                                      Variant Passive = Variant()) {
    auto* item = new TQvControlSourcePropListItem;
    item->FPanelName = Panel;
    item->FPropertyName = Property;
    item->FActiveValue = std::move(Active);
    item->FPassiveValue = std::move(Passive);
    return item;
}

// Target and Client are created with Form as their owner, so there is no destructor here to delete
// them. A test may delete Target early to play a panel being destroyed; the Target pointer then
// dangles and must not be used again.
struct Worksheet {
    TForm Form{nullptr};
    TTestTarget* Target;
    TTestClient* Client;
    Worksheet() {
        Form.SetName("Worksheet");
        Target = New<TTestTarget>(&Form);
        Target->SetName("Target1");
        Target->SetParent(&Form);
        Target->SetObjectDescription("Target panel");
        Client = New<TTestClient>(&Form);
        Client->SetName("Client1");
        Client->SetParent(&Form);
        Client->SetObjectDescription("Client panel");
    }
};

// A client text whose connection list is the given ini lines.
std::string ClientText(const std::string& Lines) {
    // The closing bracket is appended directly after Lines, so the last line is passed without a
    // line break, while the lines before it carry their own.
    return "object Client1: TTestClient\r\n  ControlSourceClientEx = (\r\n" + Lines + ")\r\nend\r\n";
}

}  // namespace

TEST(SourceControlClient, DefaultsOfANewClient) {
    // Created without an owner, so the test has to delete it; the unique_ptr does so even when an
    // assertion leaves the test early.
    const std::unique_ptr<TTestClient> cOwned(New<TTestClient>(nullptr));
    TTestClient& c = *cOwned;
    EXPECT_EQ(c.Version(), "2001.1");
    EXPECT_EQ(c.Width(), 80);
    EXPECT_EQ(c.Height(), 80);
    EXPECT_FALSE(c.ParentFont());
    EXPECT_TRUE(c.GetControlSourceCapabilities().Contains(xqcscSupportsProperties));
    EXPECT_FALSE(c.PanelLevelMode);
    EXPECT_TRUE(c.ShowActualValue && c.UseActiveValue && c.UsePassiveValue);
    TXqPropertyHandle h = 0;
    EXPECT_TRUE(c.GetPropertyHandle("PanelEnable", h));
    EXPECT_EQ(TQvSourceControlClient::GetDescription(TQvSourceControlClient::StaticClass()), "Source Control Client");
    // A null sink is refused, and the same client still reports that it supports properties.
    EXPECT_FALSE(c.CanClientHandle(nullptr, 5, ""));
    EXPECT_EQ(c.GetPropInputList(), nullptr);
}

TEST(SourceControlClient, ConnectionSurvivesSaveAndLoadAndDrivesTheOtherPanel) {
    std::string text;
    {
        // The inner scope destroys the first worksheet before the text is read, so the copy cannot
        // bind to the original panels by accident.
        Worksheet w;
        w.Client->AddConnection(NewItem("Target1", "Level", 2.5, 0.5));
        w.Client->LoadFinished();
        ASSERT_EQ(w.Client->ConnectionCount(), 1);
        EXPECT_EQ(w.Client->Connection(0)->Target, w.Target);
        EXPECT_EQ(w.Client->Connection(0)->PanelDescription, "Target panel");
        text = ComponentToText(&w.Form);
    }
    EXPECT_NE(text.find("ControlSourceClientEx = ("), std::string::npos) << text;
    // The expected lines show the layout: a section for the panel, then Len, then one key per
    // field with the item's index in it. Type code 5 goes with the double values 2.5 and 0.5.
    for (const char* line : {"'[General]'", "'PanelEnabled=1'", "'[Listitems]'", "'Len=1'",
                             "'listitem.0.FPanelName=Target1'", "'listitem.0.FPropertyName=Level'",
                             "'listitem.0.FDataType=0'", "'listitem.0.vartypeinfo=5'",
                             "'listitem.0.FActiveValue=2.5'", "'listitem.0.FPassiveValue=0.5'"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
    EXPECT_EQ(text.find("FakeControlSourceClient"), std::string::npos);

    TForm copy(nullptr);
    ReadComponentTextInto(text, &copy);
    auto* client = dynamic_cast<TTestClient*>(copy.FindComponent("Client1"));
    auto* target = dynamic_cast<TTestTarget*>(copy.FindComponent("Target1"));
    ASSERT_TRUE(client && target);
    ASSERT_EQ(client->ConnectionCount(), 1);
    EXPECT_EQ(client->InitCalls, 1);
    TQvControlSourcePropListItem* c = client->Connection(0);
    // Reading restores only names and values. The target stays null until LoadFinished looks the
    // panel up by name in the new form.
    EXPECT_EQ(c->Target, nullptr);
    // The type code in the text has to bring 2.5 back as a double, not as a string.
    EXPECT_EQ(VarType(c->FActiveValue), varDouble);

    client->LoadFinished();
    ASSERT_EQ(client->ConnectionCount(), 1);
    EXPECT_EQ(c->Target, target);
    ASSERT_NE(c->EventLink, nullptr);
    // The link must point at the panel in the copied form; its source is what carries later value
    // changes into CurrentValue.
    EXPECT_EQ(c->EventLink->Source(), target);
    EXPECT_TRUE(c->EventLink->IsConnection);
    EXPECT_EQ(c->EventLink->PropertyName, "Level");
    EXPECT_EQ(c->PropertyVarType, xqvtDouble);
    EXPECT_EQ(c->UnitText, "Volt");

    client->Operate(true);
    EXPECT_EQ(target->Level, 2.5);
    EXPECT_EQ(c->CurrentValue.AsDouble(), 2.5);  // followed through the link
    client->Operate(false);
    EXPECT_EQ(target->Level, 0.5);
    EXPECT_EQ(c->CurrentValue.AsDouble(), 0.5);

    // Destroying the panel takes the connection out of the client's list, so c must not be touched
    // after this line.
    delete target;
    EXPECT_EQ(client->ConnectionCount(), 0);
}

TEST(SourceControlClient, ResolvesThroughTheSubTempPrefixAfterLoad) {
    std::string text;
    {
        Worksheet w;
        w.Client->AddConnection(NewItem("Target1", "Mode", "Run", "Stop"));
        text = ComponentToText(&w.Form);
    }
    TForm copy(nullptr);
    ReadComponentTextInto(text, &copy);
    auto* client = dynamic_cast<TTestClient*>(copy.FindComponent("Client1"));
    auto* target = dynamic_cast<TTestTarget*>(copy.FindComponent("Target1"));
    ASSERT_TRUE(client && target);
    // The saved item still says Target1 while the panel now carries the prefix. A lookup by the
    // exact name would find nothing, so resolution also has to accept the prefixed name.
    target->SetName("SUBTEMP_Target1");
    client->LoadFinished();
    ASSERT_EQ(client->ConnectionCount(), 1);
    EXPECT_EQ(client->Connection(0)->Target, target);
    client->Operate(true);
    EXPECT_EQ(target->Mode, "Run");
    client->Operate(false);
    EXPECT_EQ(target->Mode, "Stop");
    // The lookup also finds the client itself, and an unknown name yields null instead of an
    // error.
    EXPECT_EQ(client->GetPanelByName("Client1"), client);
    EXPECT_EQ(client->GetPanelByName("Nobody"), nullptr);
}

TEST(SourceControlClient, UnresolvableConnectionsAreDeletedUnlessKept) {
    const DeleteFlagGuard guard;
    struct Row {
        bool PanelLevel, KeepFlag;
        int Kept;
    };
    // Each row adds one good item, one with a missing panel and one with a wrong data type. With
    // both flags off only the good one remains, so Kept is 1; either flag alone is enough to keep
    // all 3.
    for (const Row& r : {Row{false, false, 1}, Row{true, false, 3}, Row{false, true, 3}}) {
        Worksheet w;
        w.Client->PanelLevelMode = r.PanelLevel;
        DisableProperyDelete = r.KeepFlag;
        w.Client->AddConnection(NewItem("Target1", "Level"));
        w.Client->AddConnection(NewItem("Missing", "Level"));
        auto* typed = NewItem("Target1", "Level");
        // Panel and property both exist here; the differing data type alone makes the item
        // unresolvable.
        typed->FDataType = 1;
        w.Client->AddConnection(typed);
        w.Client->PanelAddCompleted();
        // Nothing is removed at this stage. Unresolved items are dropped in LoadFinished, after
        // the panels have been added.
        EXPECT_EQ(w.Client->ConnectionCount(), 3);
        w.Client->LoadFinished();
        EXPECT_EQ(w.Client->ConnectionCount(), r.Kept) << r.PanelLevel << r.KeepFlag;
        EXPECT_EQ(w.Client->Connection(0)->FPanelName, "Target1");
    }
}

TEST(SourceControlClient, KeptConnectionForgetsATargetThatIsFreed) {
    const DeleteFlagGuard guard;
    DisableProperyDelete = true;
    Worksheet w;
    // The panel can be found but the property cannot, so the item ends up with a Target although
    // it never resolved fully.
    w.Client->AddConnection(NewItem("Target1", "NoSuchProperty"));
    w.Client->InitializeAfterPaste();
    ASSERT_EQ(w.Client->ConnectionCount(), 1);
    EXPECT_EQ(w.Client->Connection(0)->Target, w.Target);
    delete w.Target;
    // A kept item has to clear its pointer when the panel dies, even though its property was never
    // found. Otherwise the Operate call below would write through a freed object.
    EXPECT_EQ(w.Client->Connection(0)->Target, nullptr);
    EXPECT_NO_THROW(w.Client->Operate(true));
}

TEST(SourceControlClient, PanelLevelModeDropsEveryConnectionToTheDestroyedPanel) {
    Worksheet w;
    auto* other = New<TTestTarget>(&w.Form);
    other->SetName("Other");
    // In this mode unresolved items are kept, yet the destruction of a panel still removes the
    // items that point to it.
    w.Client->PanelLevelMode = true;
    w.Client->AddConnection(NewItem("Target1", "Level"));
    w.Client->AddConnection(NewItem("Other", "Level"));
    w.Client->AddConnection(NewItem("Target1", "Mode"));
    w.Client->LoadFinished();
    ASSERT_EQ(w.Client->ConnectionCount(), 3);
    // The items at index 0 and 2 go and the one at index 1 moves to the front. Removal therefore
    // has to cope with indices shifting while it walks the list.
    delete w.Target;
    ASSERT_EQ(w.Client->ConnectionCount(), 1);
    EXPECT_EQ(w.Client->Connection(0)->FPanelName, "Other");
}

TEST(SourceControlClient, ConnectionWhosePropertyIsGoneRemovesItself) {
    Worksheet w;
    w.Client->AddConnection(NewItem("Target1", "Level"));
    w.Client->AddConnection(NewItem("Target1", "Mode"));
    w.Client->LoadFinished();
    ASSERT_EQ(w.Client->ConnectionCount(), 2);
    w.Target->RemovePropertyByName("Mode");
    // Removing the property and announcing the change are two separate calls on the target; the
    // count is checked only after both. The item for Level on the same panel must survive.
    w.Target->UpdatedProperties();
    ASSERT_EQ(w.Client->ConnectionCount(), 1);
    EXPECT_EQ(w.Client->Connection(0)->FPropertyName, "Level");
}

TEST(SourceControlClient, ActiveAndPassiveValuesOfAConnection) {
    Worksheet w;
    // No LoadFinished follows: the values are looked up by the stored panel and property names, so
    // an unresolved item answers too.
    w.Client->AddConnection(NewItem("Target1", "Level", 3, 4));
    Variant a, p;
    EXPECT_TRUE(w.Client->GetValuesOfProperty("Target1", "Level", a, p));
    EXPECT_EQ(a.AsInteger(), 3);
    EXPECT_EQ(p.AsInteger(), 4);
    w.Client->UsePassiveValue = false;
    EXPECT_TRUE(w.Client->GetValuesOfProperty("Target1", "Level", a, p));
    // Switching the passive value off does not make the lookup fail; it still returns true and
    // hands back an empty p in place of the 4 from before.
    EXPECT_TRUE(VarIsEmpty(p));
    // The property name is compared with case. On a miss both outputs are cleared, so the 3 from
    // the earlier call cannot be mistaken for a result.
    EXPECT_FALSE(w.Client->GetValuesOfProperty("Target1", "level", a, p));
    EXPECT_TRUE(VarIsEmpty(a) && VarIsEmpty(p));
}

TEST(SourceControlClient, EmptyValuesTakeTheCurrentValueOnResolution) {
    Worksheet w;
    w.Target->Level = 7.25;
    // Only the active value is empty. Resolution puts the current 7.25 there and leaves the given
    // passive value 1 alone.
    w.Client->AddConnection(NewItem("Target1", "Level", Variant(), 1));
    EXPECT_TRUE(w.Client->CheckPropertyConnnectionNoEventLink(w.Client->Connection(0)));
    EXPECT_EQ(w.Client->Connection(0)->EventLink, nullptr);
    EXPECT_EQ(w.Client->Connection(0)->FActiveValue.AsDouble(), 7.25);
    EXPECT_EQ(w.Client->Connection(0)->FPassiveValue.AsInteger(), 1);
    // The item is resolved but has no event link yet, and this check requires one. It turns true
    // only after SetupPropertyConnnection.
    EXPECT_FALSE(w.Client->CheckPropertyConnnection(w.Client->Connection(0)));
    EXPECT_TRUE(w.Client->SetupPropertyConnnection(w.Client->Connection(0)));
    EXPECT_TRUE(w.Client->CheckPropertyConnnection(w.Client->Connection(0)));
    // A second set-up replaces the link instead of leaving one behind on the target.
    const int links = w.Target->EventLinkCount();
    EXPECT_TRUE(w.Client->SetupPropertyConnnection(w.Client->Connection(0)));
    EXPECT_EQ(w.Target->EventLinkCount(), links);
}

TEST(SourceControlClient, ReadingLenZeroKeepsEarlierConnectionsAndEnablesThePanel) {
    const std::unique_ptr<TTestClient> cOwned(New<TTestClient>(nullptr));
    TTestClient& c = *cOwned;
    c.SetName("Client1");
    c.AddConnection(NewItem("Target1", "Level"));
    // Switched off first, so that the text below, which has no PanelEnabled line, can be seen to
    // switch it on again.
    c.SetPanelEnable(false);
    ReadComponentTextInto(ClientText("    '[Listitems]'\r\n    'Len=0'"), &c);
    // Len=0 adds nothing and does not clear the list either: the item added by hand is still there
    // after the read.
    EXPECT_EQ(c.ConnectionCount(), 1);
    EXPECT_TRUE(c.PanelEnabled());
    // The reverse case: a general section without a list section is accepted, and an explicit 0
    // turns the panel off.
    ReadComponentTextInto(ClientText("    '[General]'\r\n    'PanelEnabled=0'"), &c);
    EXPECT_FALSE(c.PanelEnabled());
}

TEST(SourceControlClient, ValuesAreReadInTheFormOfTheirTypeCode) {
    const std::unique_ptr<TTestClient> cOwned(New<TTestClient>(nullptr));
    TTestClient& c = *cOwned;
    c.SetName("Client1");
    // Three items, each with a different type code: 5 turns the text 2 into the double 2.0, 11
    // turns 1 into the Boolean true, and item 2 has no code, so its 12 comes back as an integer.
    ReadComponentTextInto(ClientText("    '[Listitems]'\r\n    'Len=3'\r\n"
                                     "    'listitem.0.vartypeinfo=5'\r\n    'listitem.0.FActiveValue=2'\r\n"
                                     "    'listitem.1.vartypeinfo=11'\r\n    'listitem.1.FActiveValue=1'\r\n"
                                     "    'listitem.2.FActiveValue=12'\r\n    'listitem.2.FPanelName=P'"),
                          &c);
    ASSERT_EQ(c.ConnectionCount(), 3);
    EXPECT_EQ(VarType(c.Connection(0)->FActiveValue), varDouble);
    EXPECT_EQ(c.Connection(0)->FActiveValue.AsDouble(), 2.0);
    // No passive value is given for item 0, yet it still takes the double type, because one code
    // covers both values of an item.
    EXPECT_EQ(VarType(c.Connection(0)->FPassiveValue), varDouble);
    EXPECT_EQ(VarType(c.Connection(1)->FActiveValue), varBoolean);
    EXPECT_TRUE(c.Connection(1)->FActiveValue.AsBoolean());
    EXPECT_EQ(VarType(c.Connection(2)->FActiveValue), varInteger);
    EXPECT_EQ(c.Connection(2)->FActiveValue.AsInteger(), 12);
    EXPECT_EQ(c.Connection(2)->FPanelName, "P");
}

TEST(SourceControlClient, DecimalPointWhateverTheLocaleAndTheLocaleRestored) {
    // With a comma as separator, 2.5 would normally be formatted as 2,5. The saved text must hold
    // a point regardless, so that a form can be read under other settings.
    const TFormatSettingsGuard restore(',');
    std::string text;
    {
        Worksheet w;
        w.Client->AddConnection(NewItem("Target1", "Level", 2.5, 0.25));
        w.Client->LoadFinished();
        text = ComponentToText(&w.Form);
    }
    // Saving must leave the global separator as it found it; the same is checked again after
    // reading.
    EXPECT_EQ(FormatSettings.DecimalSeparator, ',');
    EXPECT_NE(text.find("'listitem.0.FActiveValue=2.5'"), std::string::npos);
    TForm copy(nullptr);
    ReadComponentTextInto(text, &copy);
    EXPECT_EQ(FormatSettings.DecimalSeparator, ',');
    auto* client = dynamic_cast<TTestClient*>(copy.FindComponent("Client1"));
    ASSERT_TRUE(client);
    EXPECT_EQ(client->Connection(0)->FPassiveValue.AsDouble(), 0.25);
}

TEST(SourceControlClient, UnresolvedTextValuesKeepTheirForm) {
    const DeleteFlagGuard guard;
    DisableProperyDelete = true;
    std::string text;
    {
        Worksheet w;
        // The panel does not exist, so the type cannot come from a property. It has to follow from
        // the stored text values, which is why code 8 is expected.
        w.Client->AddConnection(NewItem("Gone", "Mode", "On", "Off"));
        // Mixes a text with an integer. Since an item has a single type code, the text decides it
        // and the integer 1 is read back as the string 1.
        w.Client->AddConnection(NewItem("Target1", "Bare", "x", 1));
        w.Client->LoadFinished();
        ASSERT_EQ(w.Client->ConnectionCount(), 2);
        EXPECT_TRUE(VarIsEmpty(w.Client->Connection(0)->CurrentValue));
        // Saving has to cope with an item whose CurrentValue is empty because it never resolved.
        EXPECT_NO_THROW(text = ComponentToText(&w.Form));
    }
    EXPECT_NE(text.find("'listitem.0.vartypeinfo=8'"), std::string::npos) << text;
    EXPECT_NE(text.find("'listitem.1.vartypeinfo=8'"), std::string::npos) << text;
    TForm copy(nullptr);
    ReadComponentTextInto(text, &copy);
    auto* client = dynamic_cast<TTestClient*>(copy.FindComponent("Client1"));
    ASSERT_TRUE(client && client->ConnectionCount() == 2);
    EXPECT_EQ(client->Connection(0)->FActiveValue.AsString(), "On");
    EXPECT_EQ(client->Connection(0)->FPassiveValue.AsString(), "Off");
    EXPECT_EQ(client->Connection(1)->FPassiveValue.AsString(), "1");
}

TEST(SourceControlClient, OlderListFormIsReadNeverWritten) {
    const std::unique_ptr<TTestClient> cOwned(New<TTestClient>(nullptr));
    TTestClient& c = *cOwned;
    c.SetName("Client1");
    // The older form is a flat list with neither keys nor a count: six entries per connection,
    // beginning with panel and property, with the type code directly before the active and passive
    // values. Twelve entries therefore give two items.
    ReadComponentTextInto("object Client1: TTestClient\r\n"
                          "  FakeControlSourceClient = (\r\n"
                          "    'Target1'\r\n    'Level'\r\n    0\r\n    5\r\n    2.5\r\n    0.5\r\n"
                          "    'Target1'\r\n    'Mode'\r\n    0\r\n    8\r\n    'On'\r\n    'Off')\r\n"
                          "end\r\n",
                          &c);
    ASSERT_EQ(c.ConnectionCount(), 2);
    EXPECT_EQ(c.InitCalls, 1);
    EXPECT_EQ(c.Connection(0)->FActiveValue.AsDouble(), 2.5);
    EXPECT_EQ(c.Connection(1)->FPassiveValue.AsString(), "Off");
    const std::string text = ComponentToText(&c);
    // Writing goes to the newer keyed list only, so a form is converted the first time it is
    // saved.
    EXPECT_EQ(text.find("FakeControlSourceClient"), std::string::npos);
    EXPECT_NE(text.find("'Len=2'"), std::string::npos);
}

TEST(SourceControlClient, SortOrderOfConnections) {
    TQvControlSourcePropListItem a, b;
    a.PanelDescription = b.PanelDescription = "Panel";
    a.FPanelName = "P1";
    b.FPanelName = "P1";
    a.PropertyDescription = "Alpha";
    b.PropertyDescription = "beta";
    // With equal panels the property description decides, and swapping the arguments must flip the
    // sign, as a sort needs.
    EXPECT_EQ(TQvSourceControlClient::SortFunc_ControlSourcePropList(&a, &b), -1);
    EXPECT_EQ(TQvSourceControlClient::SortFunc_ControlSourcePropList(&b, &a), 1);
    b.PropertyDescription = "Alpha";
    EXPECT_EQ(TQvSourceControlClient::SortFunc_ControlSourcePropList(&a, &b), 0);
    // Both descriptions are equal now, so the panel name decides: P1 comes after P0, giving 1.
    b.FPanelName = "P0";
    EXPECT_EQ(TQvSourceControlClient::SortFunc_ControlSourcePropList(&a, &b), 1);
}

namespace {
// A host main window that answers code 5 with a fixed value.
struct FakeHost {
    HWND Wnd = 0;
    intptr_t Answer = 0;
    int Asked = 0;
    FakeHost() {
        // The handler captures this, so the object has to stay at one address for as long as the
        // window exists. Other messages pass without being counted or answered.
        Wnd = CreateWindowHandle("TFormMain", "Host", 0, [this](TMessage& m) {
            if (m.Msg == QvMIMessage && m.WParam == static_cast<WPARAM>(QvMICodeGetPanelOwner)) {
                ++Asked;
                m.Result = Answer;
            }
        });
    }
    ~FakeHost() { DestroyWindowHandle(Wnd); }
};
}  // namespace

TEST(SourceControlClient, ClientWithoutOwnerAsksTheHostAndTrustsOnlyLiveComponents) {
    Worksheet w;
    const std::unique_ptr<TTestClient> orphanOwned(New<TTestClient>(nullptr));
    TTestClient& orphan = *orphanOwned;
    FakeHost host;
    // An address at which no component lives. The client has to compare it with the known live
    // components before using it; following it directly could crash.
    host.Answer = static_cast<intptr_t>(0x7f00deadbee0LL);
    EXPECT_EQ(orphan.GetPanelByName("Target1"), nullptr);
    EXPECT_EQ(host.Asked, 1);
    // Cast to TComponent* first, because the number is turned back into that type. A base pointer
    // may differ from the address of the full object.
    host.Answer = reinterpret_cast<intptr_t>(static_cast<TComponent*>(&w.Form));
    EXPECT_EQ(orphan.GetPanelByName("Target1"), w.Target);
    // The host's answer changes between calls and the result changes with it, so an earlier answer
    // must not be remembered.
    host.Answer = -2;
    EXPECT_EQ(orphan.GetPanelByName("Target1"), nullptr);
    EXPECT_EQ(QvLiveComponentAt(reinterpret_cast<intptr_t>(static_cast<TComponent*>(w.Client))), w.Client);
}

TEST(SourceControlClient, HugeCountInTheStreamIsLimitedToTheLinesPresent) {
    const std::unique_ptr<TTestClient> cOwned(New<TTestClient>(nullptr));
    TTestClient& c = *cOwned;
    c.SetName("Client1");
    ReadComponentTextInto(ClientText("    '[Listitems]'\r\n    'Len=2000000000'\r\n    'listitem.0.FPanelName=P'"), &c);
    // The count is capped by the lines in the list, headings included: the three lines present
    // give 3 items, not 2000000000. Only item 0 has content.
    EXPECT_EQ(c.ConnectionCount(), 3);
    EXPECT_EQ(c.Connection(0)->FPanelName, "P");
}

TEST(SourceControlClient, RemovalIsReportedAsADebugLine) {
    TXqEventLink listener(nullptr);
    std::vector<std::string> lines;
    // The source carries more than one class of event, so the handler keeps just the debug client
    // messages.
    listener.OnEvent = [&](TObject*, uint32_t, TXqEventClass cls, const std::string& text) {
        if (cls == xqecDebugClientMessage) lines.push_back(text);
    };
    // Attached before the worksheet exists, so that the line sent while the target is being
    // deleted is caught.
    listener.SetEventSource(FDebugEventSource);
    {
        Worksheet w;
        w.Client->AddConnection(NewItem("Target1", "Level"));
        w.Client->LoadFinished();
        delete w.Target;
        EXPECT_EQ(w.Client->ConnectionCount(), 0);
    }
    // Detach before leaving: lines is declared after listener and so is destroyed first, and a
    // later event would write into a dead vector.
    listener.SetEventSource(nullptr);
    // The whole line has to match. Client and target appear by their object descriptions, while
    // the property appears as Level and not as its longer description.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "<Client panel>: Source destroied, removing link to Target panel->Level"),
              lines.end());
}
