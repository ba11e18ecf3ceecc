/*
 * Exercises the analog-input panel against simulated boards, a sample source and a Dio.ini that
 * the tests write. A test builds ini lines with Device, wraps them with PanelText and reads them
 * in with Load. It then works on named properties through Get and Set, or feeds blocks in with
 * Deliver, and judges the saved text, channel list, message boxes, events or the blocks a TSink
 * kept. The simulated driver and Dio.ini outlive a single test, so the fixture clears them. A
 * board lends its analog input to one panel at a time, so that panel must go before another loads
 * on the board.
 */
#include "plugins/datasource/QvADinPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "daq/UQvRkSubsysAD.h"
#include "daq/UQvRkSubsysSample.h"
#include "daq/tests/daqtest.h"
#include "framework/XqMeasureLinkEx.h"
#include "platform/core/classes.h"
#include "platform/core/fileutils.h"
#include "platform/core/sanitizer.h"
#include "platform/core/sysutils.h"
#include "platform/gfx/bitmap.h"
#include "platform/stream/filer.h"
#include "platform/ui/forms.h"
#include "platform/ui/stdctrls.h"
#include "plugins/datasource/tests/PanelSink.h"
#include "toolkit/HVKDialogBackGroundPanel.h"
#include "toolkit/UHVKTransparentMessageBox.h"

#if QV_ADDRESS_SANITIZER
// The sanitizer's runtime library supplies this function, so it can be linked only in a build with
// the address sanitizer; the test that calls it stands under the same condition.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace daqtest;

namespace {

// A board "Sim" whose analog-input subsystem has 16 single-ended channels, the digital input at 16
// and two counters at 17 to 20, gains 1 2 4 8.
const char* const SimBoard =
    "[Board:Sim]\nDriver=SIMDRV\nAD=1\n[Sim:AD0]\nQZSSC_NUMCHANNELS=21\nQZSSC_MAXSECHANS=16\nGains=1 2 4 8\n";

// The panel's stream text: the ini lines of QvDataSourcePropertiesEx.
std::string PanelText(const std::string& Name, const std::vector<std::string>& Lines) {
    // The object name matters beyond the syntax: it turns up in error messages
    // ("AD1.QvDataSourcePropertiesEx: ...") and box captions ("AD1 : Clock changed"), and a name
    // such as "AD_12" changes the origins of the sample source.
    std::string text = "object " + Name + ": TQvRkADPanel\r\n  QvDataSourcePropertiesEx = (";
    // The lines go between the quotes unchanged, so a line with an apostrophe of its own would end
    // its string early and break the stream text.
    for (const std::string& l : Lines) text += "\r\n    '" + l + "'";
    return text + ")\r\nend\r\n";
}

// A device section with a channel-gain list of these channels and a Channel section for each.
std::vector<std::string> Device(const std::string& Board, const std::vector<int>& Channels,
                                const std::vector<std::string>& Extra = {}) {
    std::vector<std::string> l{"[QVDEVICESECTION]", "QvDeviceName=" + Board,
                               "CGL.Count=" + IntToStr(int(Channels.size()))};
    // Entry i holds channel, gain and the inhibit flag. For the channels {3, 2} this gives
    // "CGL.0=3 1 false" and "CGL.1=2 1 false", so the list order may differ from the channel
    // order.
    for (size_t i = 0; i < Channels.size(); ++i)
        l.push_back("CGL." + IntToStr(int(i)) + "=" + IntToStr(Channels[i]) + " 1 false");
    // The extra lines stand before the channel sections, so plain keys among them still belong to
    // the device section. An extra that opens a section of its own ends the device section there,
    // and keys that should be the device's must come before it.
    for (const std::string& e : Extra) l.push_back(e);
    // Sections, names and units are numbered by list index, while ChannelPos carries the board's
    // channel. With {3, 2}, channel 3 is "Signal 0" and channel 2 is "Signal 1", which lets a test
    // see whether a row kept its own texts after sorting.
    for (size_t i = 0; i < Channels.size(); ++i) {
        l.push_back("[Channel." + IntToStr(int(i)) + "]");
        l.push_back("ChannelPos=" + IntToStr(Channels[i]));
        l.push_back("Name=" + Board + ".A/D0.Signal " + IntToStr(int(i)));
        l.push_back("Unit=mV" + IntToStr(int(i)));
    }
    // The text ends inside the last channel's section. A key the caller appends afterwards, such
    // as "Color=255", therefore belongs to that channel and not to the device.
    return l;
}

// The panel is created without an owner, so the returned pointer alone keeps it alive. If reading
// the text raises, the panel is destroyed on the way out; a test that wants to look at the panel
// after a refused load creates it itself and calls ReadComponentTextInto directly.
std::unique_ptr<TQvRkADPanel> Load(const std::string& Text) {
    std::unique_ptr<TQvRkADPanel> p(New<TQvRkADPanel>(nullptr));
    ReadComponentTextInto(Text, p.get());
    return p;
}

// Uses EXPECT_TRUE because the ASSERT macros cannot be used in a function that returns a value.
// With an unknown name the failure is recorded under that name and the read goes on with whatever
// handle was left.
Variant Get(TQvRkADPanel& p, const std::string& Name) {
    TXqPropertyHandle h = 0;
    EXPECT_TRUE(p.GetPropertyHandle(Name, h)) << Name;
    Variant v;
    p.GetPropertyValue(h, v);
    return v;
}

// Returns what the panel answers, so that a test can expect a refusal. An unknown property name is
// a separate failure, recorded here and not to be confused with a refused value.
bool Set(TQvRkADPanel& p, const std::string& Name, const Variant& Value) {
    TXqPropertyHandle h = 0;
    EXPECT_TRUE(p.GetPropertyHandle(Name, h)) << Name;
    return p.SetPropertyValue(nullptr, h, Value);
}

// A block as a module delivers it: one header and buffer per value list.
void Deliver(TQvRkADPanel& p, const std::vector<std::vector<double>>& Values) {
    TRkShortdefs headers;
    TRkDataDoubleArray data;
    for (size_t i = 0; i < Values.size(); ++i) {
        // The last argument is 0 for the first header and 0.001 for the second, so the headers of
        // one block differ in more than their channel number, and a header the panel adds itself
        // can be told from a copied one.
        headers.push_back(MakeBlockHeader(int32_t(i), 0.5, 0, 0, 0.001 * double(i)));
        // Each buffer is as long as its own value list. Deliver has no code to free the buffers,
        // neither after a normal return nor when a receiver raises; the allocation test at the end
        // of the file watches that case.
        data.push_back(AllocDataDouble(int32_t(Values[i].size())));
        std::copy(Values[i].begin(), Values[i].end(), data.back().Data);
    }
    // The time channel takes its length from the first value list, so the lists of one block
    // should be equally long. With no lists it has length 0 instead of reading a first element
    // that does not exist.
    TRkDataDoubleArray time{MakeTimeChannel(Values.empty() ? 0 : int32_t(Values[0].size()), 0, 0.5)};
    p.CombineAndSendData(nullptr, headers, data, time, 0.0);
}

// Gives each test a reset simulation and the board "Sim". Panels are local variables of the test
// body and are destroyed before TearDown runs, so their boards are closed by the time the
// simulation is reset.
class ADPanel : public ::testing::Test {
protected:
    void SetUp() override {
        AcqSimReset();
        Board = std::make_unique<TBoardFile>(SimBoard);
    }
    void TearDown() override {
        // Dio.ini lies beside the executable and would change how the next test's boards load
        // their digital input. Removing a file that was not written is no error for
        // std::filesystem::remove, so tests without a Dio.ini need no special case.
        std::filesystem::remove(DioIni());
        AcqSimReset();
        Board.reset();
    }
    // The directory and the file name are joined without a separator, so ExecutableDir() has to
    // end in one. The tests write the file at this path before they load a panel.
    static std::string DioIni() { return ExecutableDir() + "Dio.ini"; }
    // Held by pointer so that a test can drop the standard board file and put its own in place
    // before it loads a panel.
    std::unique_ptr<TBoardFile> Board;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Module, properties, events

TEST_F(ADPanel, NewPanelHasNoModuleAndItsClassQueries) {
    // A panel that has read no text has no module yet, but its size, version and class information
    // must already answer, since they do not depend on a board.
    std::unique_ptr<TQvRkADPanel> p(New<TQvRkADPanel>(nullptr));
    EXPECT_EQ(p->Module(), nullptr);
    EXPECT_FALSE(p->VisibleAtRunTime);
    EXPECT_EQ(p->Width(), 82);
    EXPECT_EQ(p->Height(), 68);
    EXPECT_EQ(p->Version(), "2003.1");
    const TQvMSSinkClass cls = FindQvMSSinkClass("TQvRkADPanel");
    ASSERT_TRUE(cls.Assigned());
    EXPECT_EQ(cls.GetDescription(), "Analog Input");
    // rfind with position 0 can match only at the start, so this checks that the dependency list
    // begins with that package and leaves the rest open.
    EXPECT_EQ(cls.GetDependencies().rfind("Acqpane.bpl,", 0), 0u);
    // GetClassIcon hands over a bitmap that the caller deletes. The pointer starts as null, so the
    // delete does no harm if no icon was set.
    TBitmap* icon = nullptr;
    EXPECT_TRUE(cls.GetClassIcon(icon));
    delete icon;
    QvADinPanel::Register();
    // Compares the whole palette page: after Register the page "Qv" must hold this class once and
    // no other.
    EXPECT_EQ(PaletteClasses("Qv"), std::vector<TClass>{TQvRkADPanel::StaticClass()});
}

// Origin and name come from different places: the origin "Ch 2" is the module's, the name "Signal
// 2" and the unit "mV2" are those stored in the text. Both must end up on the same channel.
TEST_F(ADPanel, SampleSourceFromAProjectGivesModulePropertiesEventsAndChannels) {
    auto p = Load(PanelText("ADin", Device("SampleSource", {0, 1, 2, 3})));
    ASSERT_NE(dynamic_cast<TQvRkSubsysSample*>(p->Module()), nullptr);
    EXPECT_EQ(p->DriverHandle(), 1111u);
    EXPECT_EQ(p->Resolution(), 12);
    EXPECT_EQ(p->RangeMin(), -10.0);
    ASSERT_EQ(p->GetChannelListCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const TXqMSExChannelInformation& c = *p->GetChannelList(i);
        EXPECT_EQ(c.OrigName, "SampleSource.A/D0.Ch " + IntToStr(i));
        EXPECT_EQ(c.Name, "SampleSource.A/D0.Signal " + IntToStr(i));
        EXPECT_EQ(c.Unit, "mV" + IntToStr(i));
        EXPECT_EQ(c.Input1, i);
        EXPECT_EQ(c.Handle, uint32_t(i));
        EXPECT_EQ(c.Scale, 1.0);
    }
    TXqPropertyHandle h = 0;
    // "A/D Actions" is the name the module gives the property. The panel offers it as "Actions"
    // and must not show the module's name beside it.
    EXPECT_FALSE(p->GetPropertyHandle("A/D Actions", h));
    for (const char* name : {"Actions", "BufferSize", "ClockFrequency", "3.MinRange", "3.Gain", "0.Color"})
        EXPECT_TRUE(p->GetPropertyHandle(name, h)) << name;
    // Channel properties are addressed by list index before the dot. Four channels give the
    // prefixes 0 to 3, so "4.MinRange" names nothing.
    EXPECT_FALSE(p->GetPropertyHandle("4.MinRange", h));
    TXqDynArrayString names, descriptions;
    TXqDynArrayEventClass classes;
    p->EventGetEvents(names, descriptions, classes);
    // After the four events every source has.
    EXPECT_EQ(TXqDynArrayString(names.begin() + 4, names.end()),
              (TXqDynArrayString{"ADStarted", "ADStopped", "ADBufferOverrun", "ADQueueDone", "ADQueueStopped"}));
    // The property is an index into the list of gains and not the gain itself: the stored gain of
    // 1 is entry 0.
    EXPECT_EQ(Get(*p, "3.Gain").AsInteger(), 0);
    EXPECT_GT(p->ClockFrequencies().Count(), 0);
}

TEST_F(ADPanel, SaveAndReloadGiveTheSameChannelListAndText) {
    auto first = Load(PanelText("AD1", Device("SampleSource", {0, 1, 2, 3})));
    // A changed unit and a changed maximum show that the save takes the values in force and not
    // the text the panel was loaded from.
    ASSERT_TRUE(Set(*first, "2.Unit", "bar"));
    ASSERT_TRUE(Set(*first, "1.MaxRange", 2.5));
    const std::string text = ComponentToText(first.get());
    // The entry is expected as "3 1 false " with a space at the end, because the module writes its
    // list back in its own form, while Device stores the entry without that space.
    for (const char* line : {"'[QVDEVICESECTION]'", "'QvDeviceName=SampleSource'", "'ReadDigitalInput=0'",
                             "'SubdeviceNumber=0'", "'A/D Actions=0'", "'CGL.Count=4'", "'CGL.3=3 1 false '",
                             "'[Channel.2]'", "'Unit=bar'", "'Max=2.5'", "'[DigtalInputChannels]'", "'ChannelCount=0'"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    // The second panel loads while the first still lives, which works for the sample source. The
    // tests on "Sim" destroy the first panel before they load the next.
    auto second = Load(text);
    ASSERT_EQ(second->GetChannelListCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const TXqMSExChannelInformation& a = *first->GetChannelList(i);
        const TXqMSExChannelInformation& b = *second->GetChannelList(i);
        EXPECT_EQ(a.OrigName, b.OrigName);
        EXPECT_EQ(a.Name, b.Name);
        EXPECT_EQ(a.Unit, b.Unit);
        EXPECT_EQ(a.Max, b.Max);
        EXPECT_EQ(a.Flags, b.Flags);
    }
    // A saved text must be a fixed point: reading and saving it again gives the same text,
    // character for character. Otherwise a project would change with each save though nobody
    // edited it.
    EXPECT_EQ(ComponentToText(second.get()), text);
}

TEST_F(ADPanel, StoredActionsAreReadBackAsZero) {
    // A stored action of 1 would mean start. It is ignored under the module's name and under the
    // panel's, so that opening a project does not set a board going.
    auto p = Load(PanelText("AD1", Device("SampleSource", {0}, {"A/D Actions=1", "Actions=3"})));
    EXPECT_EQ(Get(*p, "Actions").AsInteger(), 0);
    EXPECT_FALSE(p->Module()->Sampling);
    EXPECT_NE(ComponentToText(p.get()).find("'A/D Actions=0'"), std::string::npos);
    // An acquiring panel is stored as none too, as it reads back.
    ASSERT_TRUE(Set(*p, "Actions", 1));
    ASSERT_EQ(Read(*p->Module(), "A/D Actions").AsInteger(), 1);
    EXPECT_NE(ComponentToText(p.get()).find("'A/D Actions=0'"), std::string::npos);
    // Stops the acquisition started above before the panel is destroyed.
    Set(*p, "Actions", 2);
}

TEST_F(ADPanel, ChannelNamesWithoutTwoDotsAreReplaced) {
    const struct {
        const char* Stored;
        const char* Name;
    } cases[] = {
        {"Sim.A/D0.Ch 3", "Sim.A/D0.Ch 3"}, {"Ch 3", "Sim.A/D0.Channel 3"}, {"Sim.Ch 3", "Sim.A/D0.Channel 3"}};
    // A stored name is kept only if it has two dots. "Sim.Ch 3" has one and becomes
    // "Sim.A/D0.Channel 3", where 3 is the ChannelPos and not the list index, which is 0 here. The
    // origin is the same in the three cases, whatever name was stored.
    for (const auto& c : cases) {
        auto p = Load(PanelText("AD1", {"[QVDEVICESECTION]", "QvDeviceName=Sim", "CGL.Count=1", "CGL.0=3 1 false",
                                        "[Channel.0]", "ChannelPos=3", std::string("Name=") + c.Stored}));
        ASSERT_EQ(p->GetChannelListCount(), 1);
        EXPECT_EQ(p->GetChannelList(0)->Name, c.Name);
        EXPECT_EQ(p->GetChannelList(0)->OrigName, "Sim.A/D0.Ch 3");
    }
}

// The "_12" of the panel's name goes into the origin, which keeps the origins of several
// sample-source panels apart. The default name is made without it, so origin and name differ in
// the device part.
TEST_F(ADPanel, SampleSourceOriginsCarryThePostfixOfThePanelName) {
    auto p = Load(PanelText("AD_12", {"[QVDEVICESECTION]", "QvDeviceName=SampleSource", "CGL.Count=1",
                                      "CGL.0=0 1 false", "[Channel.0]", "ChannelPos=0"}));
    ASSERT_EQ(p->GetChannelListCount(), 1);
    EXPECT_EQ(p->GetChannelList(0)->OrigName, "SampleSource_12.A/D0.Ch 0");
    EXPECT_EQ(p->GetChannelList(0)->Name, "SampleSource.A/D0.Channel 0");
}

// The channels behind the 16 analog ones get special origins: 16 is the digital input, 17 the low
// and 18 the high half of counter 0. The flag for digital data is set for the counter halves too,
// so it does not tell the digital input from a counter.
TEST_F(ADPanel, BoardChannelsDigitalInputAndCounterHalvesGetTheirOrigins) {
    auto p = Load(PanelText("AD1", Device("Sim", {0, 16, 17, 18})));
    ASSERT_NE(dynamic_cast<TQvRkSubsysAD*>(p->Module()), nullptr);
    EXPECT_TRUE(static_cast<TQvRkSubsysAD*>(p->Module())->AllowSlowContinuous);
    ASSERT_EQ(p->GetChannelListCount(), 4);
    const char* origins[] = {"Sim.A/D0.Ch 0", "Sim.A/D0.Digital input combined ", "Sim.CTR 0.Low", "Sim.CTR 0.High"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p->GetChannelList(i)->OrigName, origins[i]);
        EXPECT_EQ(p->GetChannelList(i)->Flags.Contains(msexDIGINData), i > 0);
        // Panel and module keep channel lists of their own, and the two must agree entry by entry.
        EXPECT_EQ(p->Module()->GetChannelList(i)->OrigName, origins[i]);
    }
    TXqDynArrayString names, descriptions;
    TXqDynArrayEventClass classes;
    p->EventGetEvents(names, descriptions, classes);
    // A board has ADBufferDone in addition to the events of the sample source, and its place in
    // the list is part of what is compared.
    EXPECT_EQ(TXqDynArrayString(names.begin() + 4, names.end()),
              (TXqDynArrayString{"ADStarted", "ADStopped", "ADBufferOverrun", "ADBufferDone", "ADQueueDone",
                                 "ADQueueStopped"}));
    TXqPropertyHandle gain = 0;
    ASSERT_TRUE(p->GetPropertyHandle("0.Gain", gain));
    EXPECT_EQ(VarArrayTexts(p->FindProperty(gain)->Items), (std::vector<std::string>{"1", "2", "4", "8"}));
}

// ---------------------------------------------------------------------------------------------
// Handlers

TEST_F(ADPanel, ActionsOfTheSimulatedModuleReadAsThePanelsItems) {
    // A write takes a keyword or an index, and a read gives the index: 1 for StartSampling, 2 for
    // StopSampling, 3 for ActionAbort. The module's Sampling flag is checked beside it, so that
    // the number and the real state cannot drift apart unnoticed.
    auto p = Load(PanelText("AD1", Device("SampleSource", {0, 1})));
    EXPECT_TRUE(Set(*p, "Actions", "StartSampling"));
    EXPECT_TRUE(p->Module()->Sampling);
    EXPECT_EQ(Get(*p, "Actions").AsInteger(), 1);
    EXPECT_TRUE(Set(*p, "Actions", "StopSampling"));
    EXPECT_FALSE(p->Module()->Sampling);
    EXPECT_EQ(Get(*p, "Actions").AsInteger(), 2);
    EXPECT_TRUE(Set(*p, "Actions", 1));
    EXPECT_TRUE(Set(*p, "Actions", "ActionAbort"));
    EXPECT_FALSE(p->Module()->Sampling);
    EXPECT_EQ(Get(*p, "Actions").AsInteger(), 3);
    // Called directly, as if the module had reported the end of its queue. The action must then
    // move from aborted (3) to stopped (2).
    p->DoOnQueueDone(nullptr);
    EXPECT_EQ(Get(*p, "Actions").AsInteger(), 2);
}

TEST_F(ADPanel, ActionTextsOfABoardPanel) {
    auto p = Load(PanelText("AD1", Device("Sim", {0})));
    EXPECT_TRUE(Set(*p, "Actions", "StopSampling"));
    EXPECT_EQ(Get(*p, "Actions").AsInteger(), 2);
    EXPECT_TRUE(Set(*p, "Actions", "Start"));  // an item text is no keyword
    // The write is accepted, but an unknown text sets the action to 0. The 2 left by the stop
    // before it is gone and nothing has started.
    EXPECT_EQ(Get(*p, "Actions").AsInteger(), 0);
    EXPECT_FALSE(p->Module()->Sampling);
}

// The four fields describe two points, raw FromX to ToX and raw FromY to ToY. Here 0 goes to 0 and
// 1 goes to 2, so the slope is 2. A scale of 5 moves the second target to 5; an offset of 1.5 then
// moves both targets up, to 1.5 and 1.5 + 5 = 6.5. The raw points stay at 0 and 1.
TEST_F(ADPanel, ScaleAndOffsetTurnTwoPointsIntoSlopeAndIntercept) {
    auto p = Load(PanelText("AD1", {"[QVDEVICESECTION]", "QvDeviceName=Sim", "CGL.Count=1", "CGL.0=0 1 false",
                                    "[Channel.0]", "ChannelPos=0", "ScalFromX=0", "ScalFromY=1", "ScalToX=0",
                                    "ScalToY=2"}));
    EXPECT_EQ(Get(*p, "0.Scale").AsDouble(), 2.0);
    ASSERT_TRUE(Set(*p, "0.Scale", 5.0));
    EXPECT_EQ(Get(*p, "0.Offset").AsDouble(), 0.0);
    EXPECT_EQ(Get(*p, "0.Scale").AsDouble(), 5.0);
    const TQvZmChannelInfo& row = p->ChannelTable()[0];
    EXPECT_EQ(row.ScalFromX, 0.0);
    EXPECT_EQ(row.ScalFromY, 1.0);
    EXPECT_EQ(row.ScalToX, 0.0);
    EXPECT_EQ(row.ScalToY, 5.0);
    EXPECT_EQ(p->Module()->GetChannelList(0)->ScaleY2, 5.0);
    ASSERT_TRUE(Set(*p, "0.Offset", 1.5));
    EXPECT_EQ(p->ChannelTable()[0].ScalToX, 1.5);
    EXPECT_EQ(p->ChannelTable()[0].ScalToY, 6.5);
}

TEST_F(ADPanel, GainWritesTheChannelGainListAndWrapsLargeIndexes) {
    auto p = Load(PanelText("AD1", Device("Sim", {0, 3})));
    ASSERT_TRUE(Set(*p, "1.Gain", 2));
    EXPECT_EQ(Get(*p, "1.Gain").AsInteger(), 2);
    Variant cgl;
    static_cast<TQvRkSubsysAD*>(p->Module())->CSRCGL(nullptr, true, false, cgl);
    // "1.Gain" names the second list entry, which is channel 3. Index 2 of the gains 1 2 4 8 is 4,
    // hence "3 4 false ", and the entry of channel 0 is untouched.
    EXPECT_EQ(VarArrayTexts(cgl), (std::vector<std::string>{"0 1 false ", "3 4 false "}));
    // Index 9 lies beyond the four gains and gives index 0. It is not taken modulo 4, which would
    // give 1.
    ASSERT_TRUE(Set(*p, "1.Gain", 9));
    EXPECT_EQ(Get(*p, "1.Gain").AsInteger(), 0);
    // With two channels there is no tenth one, and the handle must be 0 after the call.
    TXqPropertyHandle h = 0;
    p->GetPropertyHandle("9.Unit", h);
    EXPECT_EQ(h, 0u);
}

// ---------------------------------------------------------------------------------------------
// Failures and stored input

TEST_F(ADPanel, MissingBoardLoadsWithoutModuleAndKeepsItsStoredRows) {
    // The channels are stored as 3, 2 on purpose, so that sorting shows. The extra section stands
    // before the channel sections, and the bit channel is added behind them.
    std::vector<std::string> stored = Device("Gone", {3, 2}, {"[DigtalInputChannels]", "ChannelCount=1"});
    for (const char* line : {"[BitChannel.0]", "ChannelPos=5", "Name=Bit five"}) stored.push_back(line);
    auto p = Load(PanelText("AD1", stored));
    EXPECT_EQ(p->Module(), nullptr);
    EXPECT_EQ(p->GetChannelListCount(), 0);
    TXqPropertyHandle h = 0;
    EXPECT_FALSE(p->GetPropertyHandle("BufferSize", h));
    ASSERT_TRUE(p->GetPropertyHandle("Actions", h));
    // The property "Actions" exists without a module, but reading it through its accessor fails,
    // since there is no module to ask.
    Variant v = 1;
    EXPECT_EQ(p->FindProperty(h)->GetSet(p->FindProperty(h), false, false, v), E_FAIL);
    // The stored rows, in channel order, for a board the page may choose instead.
    ASSERT_EQ(p->ChannelTable().size(), 3u);
    // Row 0 is channel 2, which was stored second and so carries "Signal 1" and "mV1"; row 1 is
    // channel 3 with "Signal 0". That is why position counts up with i while the texts count down.
    for (int i : {0, 1}) {
        const TQvZmChannelInfo& row = p->ChannelTable()[size_t(i)];
        EXPECT_EQ(row.ChannelPos, 2 + i);
        EXPECT_EQ(row.Origin, "Gone.A/D0.Ch " + IntToStr(2 + i));
        EXPECT_EQ(row.Name, "Gone.A/D0.Signal " + IntToStr(1 - i));
        EXPECT_EQ(row.Unit, "mV" + IntToStr(1 - i));
        EXPECT_EQ(row.Min, -10.0);
        EXPECT_EQ(row.Flags, AnalogChannelFlags);
    }
    EXPECT_TRUE(p->ChannelTable()[2].IsBitChannel);
    EXPECT_EQ(p->ChannelTable()[2].Origin, "Gone.Digital input .Bit 5");
    EXPECT_EQ(AcqSimOpenBoardCount(), 0u);
    // Saved again, a panel without module keeps its stored settings.
    const std::string text = ComponentToText(p.get());
    EXPECT_NE(text.find("'QvDeviceName=Gone'"), std::string::npos);
    // The table is sorted, but the save is not: channel 2 is still entry 1, as in the stored text.
    EXPECT_NE(text.find("'CGL.1=2 1 false'"), std::string::npos);
    EXPECT_NE(text.find("'[BitChannel.0]'"), std::string::npos);
}

// A panel that gets no module (no board named, or one not installed) writes its stored settings back
// as they came, so a save loses none of them; once the board is named again they load with it.
TEST_F(ADPanel, APanelWithoutAModuleWritesItsStoredSettingsBackAsTheyCame) {
    auto sim = Load(PanelText("AD1", Device("Sim", {0, 3}, {"ClockFrequencyReal=2000", "BufferCount=7"})));
    const std::string stored = ComponentToText(sim.get());
    // Releases the board, so that the panel loaded with "Sim" further down can open it again.
    sim.reset();
    const auto named = [&stored](const std::string& Board) {
        std::string text = stored;
        // 18 is the length of 'QvDeviceName=Sim' with both quotes. The quotes are replaced too, so
        // the new value, even an empty one, stays a complete string.
        text.replace(text.find("'QvDeviceName=Sim'"), 18, "'QvDeviceName=" + Board + "'");
        return text;
    };
    for (const std::string& board : {std::string(), std::string("Gone")}) {
        auto p = Load(named(board));
        EXPECT_EQ(p->Module(), nullptr) << board;
        const std::string saved = ComponentToText(p.get());
        EXPECT_EQ(saved, named(board));
        p.reset();
        auto again = Load(saved);
        EXPECT_EQ(ComponentToText(again.get()), saved) << board;
        // The board given back: the stored settings are the module's.
        auto back = Load(named("Sim"));
        EXPECT_EQ(Get(*back, "ClockFrequencyReal").AsDouble(), 2000.0);
        EXPECT_EQ(Get(*back, "BufferCount").AsInteger(), 7);
        EXPECT_EQ(back->GetChannelListCount(), 2);
    }
}

TEST_F(ADPanel, NoDeviceSelectedIsSavedAsAnEmptyName) {
    // The text shown when no device is chosen is not a board name. It must not be saved as one, or
    // the next load would look for a board of that name.
    auto p = Load(PanelText("AD1", {"[QVDEVICESECTION]", std::string("QvDeviceName=") + rsNoDeviceSelected}));
    EXPECT_NE(ComponentToText(p.get()).find("'QvDeviceName='"), std::string::npos);
}

TEST_F(ADPanel, NegativeStoredCountsReadAsZero) {
    // The count of -2 must not reach a loop or a size as a huge unsigned number. It counts as 0,
    // and the bit channel behind it is still read, which leaves one row.
    auto p = Load(PanelText("AD1", {"[QVDEVICESECTION]", "QvDeviceName=Gone", "CGL.Count=-2",
                                    "[DigtalInputChannels]", "ChannelCount=1", "[BitChannel.0]", "ChannelPos=1"}));
    ASSERT_EQ(p->ChannelTable().size(), 1u);
    EXPECT_TRUE(p->ChannelTable()[0].IsBitChannel);
}

TEST_F(ADPanel, CountsThatDisagreeWithTheStoredEntriesAndSectionsFollowThem) {
    // The stored counts claim one entry too many (5 for 4) and three bit channels where there is
    // none. The entries and sections that are really there decide, and the save writes the
    // corrected counts 4 and 0.
    std::vector<std::string> text = Device("SampleSource", {0, 1, 2, 3}, {"[DigtalInputChannels]", "ChannelCount=3"});
    text[2] = "CGL.Count=5";
    // Falls into the section "Channel.3", the last one Device wrote, so channel 3 must get the
    // color.
    text.push_back("Color=255");
    auto p = Load(PanelText("AD1", text));
    ASSERT_EQ(p->GetChannelListCount(), 4);
    EXPECT_EQ(p->ChannelTable().size(), 4u);
    EXPECT_EQ(p->GetChannelList(0)->Unit, "mV0");
    EXPECT_EQ(p->GetChannelList(3)->Color, 255);
    const std::string saved = ComponentToText(p.get());
    for (const char* line : {"'CGL.Count=4'", "'[Channel.3]'", "'ChannelCount=0'"})
        EXPECT_NE(saved.find(line), std::string::npos) << line;
    EXPECT_EQ(saved.find("Channel.4"), std::string::npos);
    EXPECT_EQ(ComponentToText(Load(saved).get()), saved);
}

TEST_F(ADPanel, APanelOfBitChannelsAloneSavesNoChannelGainListAndReadsBack) {
    // Neither "CGL.Count" nor a count of bit channels is stored. The section "BitChannel.0" alone
    // is enough to give the panel its one channel.
    auto p = Load(PanelText("AD1", {"[QVDEVICESECTION]", "QvDeviceName=Sim", "[BitChannel.0]", "ChannelPos=3"}));
    ASSERT_EQ(p->GetChannelListCount(), 1);
    const std::string saved = ComponentToText(p.get());
    EXPECT_NE(saved.find("'CGL.Count=0'"), std::string::npos);
    EXPECT_EQ(saved.find("CGL.0"), std::string::npos);
    // The reload needs the same board, so this panel has to give it back first.
    p.reset();
    EXPECT_EQ(ComponentToText(Load(saved).get()), saved);
}

TEST_F(ADPanel, StoredChannelsThatDoNotAgreeAreRefusedWithTheKeyAndTheReason) {
    const std::vector<std::string> good = Device("Sim", {0, 1, 2});
    // A copy of the good text with lines replaced (or, without a new line, removed).
    const auto with = [&](const std::string& Line, const std::string& New, const std::string& Line2 = "",
                          const std::string& New2 = "") {
        std::vector<std::string> l;
        for (const std::string& g : good) {
            // Returns the replacement when a line matches. With no second pair given, Line2 is
            // empty and matches nothing, as the good text has no empty line. An empty replacement
            // drops the line below.
            const std::string n = g == Line ? New : g == Line2 ? New2 : g;
            if (!n.empty()) l.push_back(n);
        }
        return l;
    };
    std::vector<std::string> twice = good;
    // Index 6 is the first "[Channel.0]", after three head lines and three entries. The header
    // then stands there twice in a row.
    twice.insert(twice.begin() + 6, "[Channel.0]");
    // Takes away both the entry and the header of channel 1 while those of channel 2 stay. The
    // list then has a hole, which is a different mistake from an entry without a section or a
    // section without an entry.
    std::vector<std::string> gap = with("CGL.1=1 1 false", "");
    gap.erase(std::find(gap.begin(), gap.end(), "[Channel.1]"));
    std::vector<std::string> bits = good;
    for (const char* line : {"[DigtalInputChannels]", "ChannelCount=2", "[BitChannel.1]", "ChannelPos=1"})
        bits.push_back(line);
    // The cases differ from the good text by as little as their reason needs. Without its
    // ChannelPos, section "Channel.1" reads as channel 0, which "Channel.0" already describes.
    // Channel 200 breaks the list's own limit of 128, and channel 21 keeps within that limit but
    // is one above the board's last channel, 20.
    const struct {
        std::vector<std::string> Text;
        const char* Reason;
    } cases[] = {
        {with("[Channel.1]", "[Channgl.1]"), "\"CGL.1\" has no section \"Channel.1\""},
        {with("CGL.2=2 1 false", ""), "section \"Channel.2\" has no entry \"CGL.2\""},
        {gap, "\"CGL.1\" and section \"Channel.1\" are missing before later ones"},
        {with("ChannelPos=1", ""), "section \"Channel.1\": channel 0 has a section already"},
        {with("ChannelPos=2", "ChannelPos=5"), "section \"Channel.2\": ChannelPos 5 is no channel of the channel-gain list"},
        {with("CGL.1=1 1 false", "CGL.1=0 1 false"), "\"CGL.1\": channel 0 is listed twice"},
        {with("CGL.1=1 1 false", "CGL.1=one"), "\"CGL.1\": \"one\" is no channel-gain entry"},
        {twice, "section \"Channel.0\" comes twice"},
        {bits, "section \"BitChannel.0\" is missing before later ones"},
        {with("CGL.2=2 1 false", "CGL.2=200 1 false", "ChannelPos=2", "ChannelPos=200"),
         "\"CGL.0\" to \"CGL.2\": channel 200 is above the channel-gain list's channels 0 to 128"},
        {with("CGL.2=2 1 false", "CGL.2=21 1 false", "ChannelPos=2", "ChannelPos=21"),
         "\"CGL.0\" to \"CGL.2\": channel 21 is none of the board's 21 channels 0 to 20"},
        // an entry the board cannot take, its section as it was: the board's reason, not the section's
        {with("CGL.2=2 1 false", "CGL.2=21 1 false"),
         "\"CGL.0\" to \"CGL.2\": channel 21 is none of the board's 21 channels 0 to 20"},
        {with("CGL.2=2 1 false", "CGL.2=2 3 false"),
         "\"CGL.0\" to \"CGL.2\": channel 2: a gain of 3 is none of the board's gains 1, 2, 4, 8"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TQvRkADPanel> p(New<TQvRkADPanel>(nullptr));
        try {
            ReadComponentTextInto(PanelText("AD1", c.Text), p.get());
            ADD_FAILURE() << "taken: " << c.Reason;
        } catch (const Exception& e) {
            EXPECT_NE(e.Message().find("AD1.QvDataSourcePropertiesEx: "), std::string::npos) << e.Message();
            // Searches for a part of the message, because the prefix with the panel's name is
            // checked separately and the reader may add text around it.
            EXPECT_NE(e.Message().find(c.Reason), std::string::npos) << e.Message();
        }
        // The panel goes first, and then no board may be left open: a refused load must not keep a
        // handle that would block the next panel.
        p.reset();
        EXPECT_EQ(AcqSimOpenBoardCount(), 0u) << c.Reason;
    }
}

TEST_F(ADPanel, AStoredBufferSizeAndCountAreJudgedAsAPair) {
    // The limit is on the product. 64 x 1048576 and 65536 x 1024 both give exactly 67108864 and
    // are taken; 128 x 1048576 is twice that and is refused. 30 x 2097152 is 62914560, below the
    // product's limit, but the single buffer is above 1048576, so that reason must come.
    const struct {
        const char* Count;
        const char* Size;
        const char* Reason;  // empty: taken as stored
    } cases[] = {
        {"64", "1048576", ""},
        {"65536", "1024", ""},
        {"128", "1048576",
         "\"BufferCount\" and \"BufferSize\": 128 buffers of 1048576 samples are 134217728 samples, more than 67108864"},
        {"0", "256", "\"BufferCount\" and \"BufferSize\": a count of 0 buffers is below 1"},
        {"30", "2097152", "a buffer of 2097152 samples is more than 1048576"},
        {"30", "many", "\"BufferSize\": \"many\" is no whole number"},
    };
    for (const char* board : {"SampleSource", "Sim"}) {
        for (const auto& c : cases) {
            const std::string text = PanelText(
                "AD1", Device(board, {0, 1}, {std::string("BufferCount=") + c.Count, std::string("BufferSize=") + c.Size}));
            std::unique_ptr<TQvRkADPanel> p(New<TQvRkADPanel>(nullptr));
            try {
                ReadComponentTextInto(text, p.get());
                EXPECT_EQ(*c.Reason, 0) << "taken: " << c.Reason;
                EXPECT_EQ(Get(*p, "BufferCount").AsInteger(), std::stoi(c.Count));
                EXPECT_EQ(Get(*p, "BufferSize").AsInteger(), std::stoi(c.Size));
                const std::string saved = ComponentToText(p.get());
                // Frees the board before the saved text is loaded again; the two panels could not
                // hold "Sim" together.
                p.reset();
                EXPECT_NE(saved.find(std::string("'BufferSize=") + c.Size + "'"), std::string::npos) << saved;
                EXPECT_EQ(ComponentToText(Load(saved).get()), saved);
            } catch (const Exception& e) {
                EXPECT_NE(*c.Reason, 0) << e.Message();
                EXPECT_NE(e.Message().find(c.Reason), std::string::npos) << e.Message();
            }
        }
    }
}

// A stored clock the module does not take (a project of another board) loads with the rate the module
// offers nearest to it, and the panel says so in a message box with the key and both clocks; a clock
// that is no number is refused. The simulated source runs up to 50,000 Hz and offers 1 Hz to 50,000 Hz,
// the board "Sim" its throughput, 1 Hz to 100,000 Hz, and offers the same range. The list has one entry,
// so that no box tells of a clock the entries share.
TEST_F(ADPanel, AStoredClockTheModuleDoesNotTakeLoadsWithTheNearestOfferedOneAndSaysSo) {
    const struct {
        const char* Clock;
        const char* SampleSource;  // the clock it runs; empty: refused
        const char* Sim;
    } cases[] = {
        {"1000", "1000", "1000"},     {"50000", "50000", "50000"}, {"0.5", "0.5", "1"},
        {"100000", "50000", "100000"}, {"100001", "50000", "100000"}, {"0", "1", "1"},
        {"-20", "1", "1"},            {"fast", "", ""},             {"nan", "", ""},
    };
    std::vector<std::pair<std::string, std::string>> boxes;
    // The clock notice is a modal form. While this object lives, the forms shown are passed to the
    // function, which notes the caption and text of message boxes and ignores other forms.
    const TModalResponderScope answer([&boxes](TCustomForm& Form) {
        if (auto* box = dynamic_cast<THVKTransparentMessageBox*>(&Form))
            boxes.emplace_back(box->HVKDialogBackGroundPanel1->Caption(), box->MessageLine1->Caption());
    });
    for (const auto& c : cases) {
        for (const auto& [board, runs] : {std::pair{"SampleSource", c.SampleSource}, std::pair{"Sim", c.Sim}}) {
            // A rate index is stored beside the rate in hertz, and the expected clock follows the
            // rate: "1000" runs 1000 Hz whatever index 1 stands for.
            const std::string text = PanelText(
                "AD1", Device(board, {0}, {"ClockFrequency=1", std::string("ClockFrequencyReal=") + c.Clock}));
            boxes.clear();
            std::unique_ptr<TQvRkADPanel> p(New<TQvRkADPanel>(nullptr));
            try {
                ReadComponentTextInto(text, p.get());
            } catch (const Exception& e) {
                EXPECT_EQ(*runs, 0) << board << ": " << e.Message();
                EXPECT_NE(e.Message().find(std::string("\"ClockFrequencyReal\": \"") + c.Clock + "\" is no number"),
                          std::string::npos)
                    << e.Message();
                continue;
            }
            ASSERT_NE(*runs, 0) << board << " took " << c.Clock;
            EXPECT_EQ(Get(*p, "ClockFrequencyReal").AsDouble(), std::stod(runs)) << board << " " << c.Clock;
            // Equal texts mean that the stored clock was taken as it is, and then no box may
            // appear. 0.5 Hz shows the difference: the sample source takes it silently though it
            // offers rates from 1 Hz, while "Sim" moves to 1 Hz and says so.
            if (std::string(runs) == c.Clock) {
                EXPECT_TRUE(boxes.empty()) << board << " " << c.Clock;
            } else {
                EXPECT_EQ(boxes, (std::vector<std::pair<std::string, std::string>>{
                                     {"AD1 : Clock changed",
                                      std::string("\"ClockFrequencyReal\": the module does not take the stored clock of ") +
                                          c.Clock + " Hz; it runs " + runs + " Hz"}}))
                    << board << " " << c.Clock;
            }
            const std::string saved = ComponentToText(p.get());
            p.reset();
            EXPECT_NE(saved.find(std::string("'ClockFrequencyReal=") + runs + "'"), std::string::npos) << saved;
        }
    }
}

// The clock a stored one gives way to is the nearest the module takes: of the rates it offers and the
// ends of the board's throughput, whichever is nearer. "Narrow" runs 120 to 150 kHz and offers only
// 100 kHz, which lies outside; "Mid" runs 1,500 to 20,000 Hz and offers 2,000 to 20,000 Hz. The list has
// one entry, as above.
TEST_F(ADPanel, AStoredClockGivesWayToTheNearestClockTheModuleTakes) {
    Board.reset();
    AcqSimReset();
    Board = std::make_unique<TBoardFile>(
        "[Board:Narrow]\nDriver=NARROW\nAD=1\n[Narrow:AD0]\nQZSSCE_MINTHROUGHPUT=120000\nQZSSCE_MAXTHROUGHPUT=150000\n"
        "[Board:Mid]\nDriver=MID\nAD=1\n[Mid:AD0]\nQZSSCE_MINTHROUGHPUT=1500\nQZSSCE_MAXTHROUGHPUT=20000\n");
    // For "Narrow", 100000 Hz is offered but lies below the board's 120000, so that end is used.
    // For "Mid", 1000 Hz goes to the end at 1500, which is nearer than the lowest offered rate of
    // 2000, and 1900 Hz lies within the throughput and is kept though it is below the offered
    // rates.
    const struct {
        const char* Board;
        const char* Clock;
        const char* Runs;
    } cases[] = {
        {"Narrow", "200000", "150000"}, {"Narrow", "100000", "120000"}, {"Narrow", "1", "120000"},
        {"Narrow", "130000", "130000"}, {"Mid", "1000", "1500"},        {"Mid", "1900", "1900"},
        {"Mid", "30000", "20000"},      {"Mid", "0", "1500"},
    };
    std::vector<std::pair<std::string, std::string>> boxes;
    const TModalResponderScope answer([&boxes](TCustomForm& Form) {
        if (auto* box = dynamic_cast<THVKTransparentMessageBox*>(&Form))
            boxes.emplace_back(box->HVKDialogBackGroundPanel1->Caption(), box->MessageLine1->Caption());
    });
    for (const auto& c : cases) {
        boxes.clear();
        std::unique_ptr<TQvRkADPanel> p(New<TQvRkADPanel>(nullptr));
        try {
            ReadComponentTextInto(
                PanelText("AD1", Device(c.Board, {0}, {std::string("ClockFrequencyReal=") + c.Clock})), p.get());
        } catch (const Exception& e) {
            ADD_FAILURE() << c.Board << " " << c.Clock << ": " << e.Message();
            continue;
        }
        EXPECT_EQ(Get(*p, "ClockFrequencyReal").AsDouble(), std::stod(c.Runs)) << c.Board << " " << c.Clock;
        const std::vector<std::pair<std::string, std::string>> told{
            {"AD1 : Clock changed", std::string("\"ClockFrequencyReal\": the module does not take the stored clock ") +
                                        "of " + c.Clock + " Hz; it runs " + c.Runs + " Hz"}};
        // An unchanged clock must show no box. The empty list is written with decltype so that
        // both arms of the conditional have the same type.
        EXPECT_EQ(boxes, std::string(c.Clock) == c.Runs ? decltype(told){} : told) << c.Board << " " << c.Clock;
    }
}

// The message boxes a load shows: caption and text.
using TBoxes = std::vector<std::pair<std::string, std::string>>;
// Collects the message boxes shown while it lives, so it has to be created before the panel is
// loaded. The function in Scope keeps a pointer to this object, so a copied or moved object would
// still collect into the first one.
struct TLoadBoxes {
    TBoxes Shown;
    // Those of this caption.
    TBoxes Of(const std::string& Caption) const {
        // One load can show boxes for several reasons, such as a changed setting and an inhibited
        // channel. The filter lets a test count those of one caption without being upset by the
        // others.
        TBoxes of;
        for (const auto& b : Shown)
            if (b.first == Caption) of.push_back(b);
        return of;
    }
    // Declared after Shown, and so destroyed before it: the function is gone by the time the list
    // it writes to is destroyed.
    TModalResponderScope Scope{[this](TCustomForm& Form) {
        if (auto* box = dynamic_cast<THVKTransparentMessageBox*>(&Form))
            Shown.emplace_back(box->HVKDialogBackGroundPanel1->Caption(), box->MessageLine1->Caption());
    }};
};

// A stored board setting the board does not take is told at load with the key, the stored value, the
// board's reason and the value in force, and the project saves the one in force. A setting that does
// not act under the settings in force (a divider of the internal clock, a retrigger without triggered
// scan, as the sample source stores them) is kept as stored and not told; one the module has no key
// for is not told. "One" has one range, "Two" two; "Sim" the default range, resolution of 12 bits, no
// DMA channel, both channel types, no external clock and no triggered scan, which "Ext" has.
TEST_F(ADPanel, AStoredSettingTheBoardDoesNotTakeIsTold) {
    Board.reset();
    AcqSimReset();
    // The new sections are appended to the text of "Sim", so the cases can use the standard board
    // and the special ones from a single file.
    Board = std::make_unique<TBoardFile>(std::string(SimBoard) + "[Board:One]\nDriver=ONE\nAD=1\n[One:AD0]\nRanges=-10 10\n" +
                                         "[Board:Two]\nDriver=TWO\nAD=1\n[Two:AD0]\nRanges=-10 10; -5 5\n" +
                                         "[Board:Ext]\nDriver=EXT\nAD=1\n[Ext:AD0]\nQZSSC_SUP_EXTCLOCK=1\n" +
                                         "QZSSC_SUP_TRIGSCAN=1\n");
    // With stores a second setting that makes the first one act. A divider of 0 on "Ext" is told
    // and replaced by 1 when ClockSource=1 is stored too, but is kept as 0 without it. The same
    // holds for ADReTriggerFreq and ADTriggeredScanMode.
    const struct {
        const char* Board;
        const char* Stored;
        const char* Line;   // the box's first line; empty: none
        const char* Saved;  // nullptr: the key is not saved
        const char* With = nullptr;  // another stored setting
    } cases[] = {
        {"One", "ChannelRange=1", "\"ChannelRange\": the module does not take the stored 1", "ChannelRange=0"},
        {"Sim", "ChannelRange=7", "\"ChannelRange\": the module does not take the stored 7", "ChannelRange=0"},
        {"Two", "ChannelRange=1", "", "ChannelRange=1"},
        {"Sim", "ChannelType=5", "\"ChannelType\": the module does not take the stored 5", "ChannelType=0"},
        {"Sim", "DMAUsage=9", "\"DMAUsage\": the module does not take the stored 9", "DMAUsage=0"},
        {"Ext", "ExternalClockDivider=-2", "\"ExternalClockDivider\": the module does not take the stored -2",
         "ExternalClockDivider=1", "ClockSource=1"},
        {"Ext", "ExternalClockDivider=0", "\"ExternalClockDivider\": the module does not take the stored 0",
         "ExternalClockDivider=1", "ClockSource=1"},
        {"Ext", "ExternalClockDivider=3", "", "ExternalClockDivider=3", "ClockSource=1"},
        {"Ext", "ExternalClockDivider=0", "", "ExternalClockDivider=0"},
        {"Sim", "ExternalClockDivider=0", "", "ExternalClockDivider=0"},
        {"Sim", "ClockSource=1", "\"ClockSource\": the module does not take the stored 1", "ClockSource=0"},
        {"Ext", "ADReTriggerFreq=-2.5", "\"ADReTriggerFreq\": the module does not take the stored -2.5",
         "ADReTriggerFreq=1", "ADTriggeredScanMode=1"},
        {"Ext", "ADReTriggerFreq=250", "", "ADReTriggerFreq=250", "ADTriggeredScanMode=1"},
        {"Ext", "ADReTriggerFreq=-2.5", "", "ADReTriggerFreq=-2.5"},
        {"Sim", "ADReTriggerFreq=-2.5", "", "ADReTriggerFreq=-2.5"},
        {"Sim", "ADReTriggerMode=1", "", "ADReTriggerMode=1"},
        {"Sim", "ADTriggeredScanMode=1", "\"ADTriggeredScanMode\": the module does not take the stored 1",
         "ADTriggeredScanMode=0"},
        {"Sim", "Resolution=3", "\"Resolution\": the module does not take the stored 3", "Resolution=0"},
        {"SampleSource", "ChannelRange=1", "\"ChannelRange\": the module does not take the stored 1",
         "ChannelRange=0"},
        {"SampleSource", "Resolution=0", "", "Resolution=0"},
        {"SampleSource", "ExternalClockDivider=4", "", "ExternalClockDivider=4"},
        {"SampleSource", "ADMultiscanCount=5", "", nullptr},
    };
    for (const auto& c : cases) {
        TLoadBoxes boxes;
        std::vector<std::string> stored{c.Stored};
        if (c.With) stored.push_back(c.With);
        auto p = Load(PanelText("AD1", Device(c.Board, {0}, stored)));
        const std::string saved = ComponentToText(p.get());
        // The key is the part before the equals sign. It is needed where the setting must be
        // missing from the save altogether, whatever its value.
        const std::string key = std::string(c.Stored).substr(0, std::string(c.Stored).find('='));
        if (c.Saved)
            EXPECT_NE(saved.find(std::string("'") + c.Saved + "'"), std::string::npos) << c.Board << " " << c.Stored;
        else
            EXPECT_EQ(saved.find("'" + key + "="), std::string::npos) << c.Board << " " << c.Stored;
        const TBoxes told = boxes.Of("AD1 : Setting changed");
        if (*c.Line == 0) {
            // The text after << is evaluated only when the check fails, that is when a box was
            // shown, so front() is not called on an empty list.
            EXPECT_TRUE(told.empty()) << c.Board << " " << c.Stored << ": " << told.front().second;
            continue;
        }
        ASSERT_EQ(told.size(), 1u) << c.Board << " " << c.Stored;
        EXPECT_EQ(told[0].second.rfind(c.Line, 0), 0u) << told[0].second;
        // ... and the value in force.
        const std::string inForce = std::string(c.Saved).substr(std::string(c.Saved).find('=') + 1);
        EXPECT_NE(told[0].second.find("; it runs " + inForce), std::string::npos) << told[0].second;
    }
}

// A stored setting kept because it did not act is what the module holds once it, or the setting it acts
// under, is set anew.
TEST_F(ADPanel, AKeptStoredSettingGivesWayToOneSetAnew) {
    Board.reset();
    AcqSimReset();
    Board = std::make_unique<TBoardFile>(std::string(SimBoard) +
                                         "[Board:Ext]\nDriver=EXT\nAD=1\n[Ext:AD0]\nQZSSC_SUP_EXTCLOCK=1\n");
    const struct {
        const char* Key;
        const char* Value;
        const char* Saved;
    } writes[] = {{"ClockSource", "1", "ExternalClockDivider=1"}, {"ExternalClockDivider", "6", "ExternalClockDivider=6"}};
    // Two ways end the keeping of the stored 0. Switching to the external clock makes the divider
    // act, and the module's 1 is saved; writing the divider itself saves the 6. Each way gets a
    // freshly loaded panel.
    for (const auto& w : writes) {
        auto p = Load(PanelText("AD1", Device("Ext", {0}, {"ExternalClockDivider=0"})));
        // Shows first that the 0 was kept, so that the check after the write proves a change.
        ASSERT_NE(ComponentToText(p.get()).find("'ExternalClockDivider=0'"), std::string::npos);
        ASSERT_TRUE(Set(*p, w.Key, w.Value)) << w.Key;
        EXPECT_NE(ComponentToText(p.get()).find(std::string("'") + w.Saved + "'"), std::string::npos) << w.Key;
    }
}

// A stored channel-gain entry the module takes otherwise is told with the entry stored and the one in
// force; an inhibited entry in force is told as delivering no samples.
TEST_F(ADPanel, StoredChannelListEntriesTheModuleTakesOtherwiseAreTold) {
    Board.reset();
    AcqSimReset();
    Board = std::make_unique<TBoardFile>(std::string(SimBoard) +
                                         "[Board:Inh]\nDriver=INH\nAD=1\n[Inh:AD0]\nQZSSC_SUP_CHANNELLIST_INHIBIT=1\n");
    // An entry reads channel, gain, inhibit. "1 1 true" is taken by "Inh", which supports
    // inhibiting, and is then told as inhibited; on the others the flag falls back to false. A
    // gain of 4 is one of the gains of "Sim" but not of the sample source, which falls back to 1.
    const struct {
        const char* Board;
        const char* Entry;  // of channel 1, beside channel 0's "0 1 false"
        TBoxes Boxes;
        const char* Saved;
    } cases[] = {
        {"Inh", "1 1 true", {{"AD1 : Channel inhibited", "\"CGL.1\": the entry of channel 1 is inhibited"}},
         "1 1 true "},
        {"Sim", "1 1 true",
         {{"AD1 : Setting changed", "\"CGL.1\": the module does not take the stored entry \"1 1 true\""}},
         "1 1 false "},
        {"SampleSource", "1 1 true",
         {{"AD1 : Setting changed", "\"CGL.1\": the module does not take the stored entry \"1 1 true\""}},
         "1 1 false "},
        {"SampleSource", "1 4 false",
         {{"AD1 : Setting changed", "\"CGL.1\": the module does not take the stored entry \"1 4 false\""}},
         "1 1 false "},
        {"Sim", "1 4 false", {}, "1 4 false "},
    };
    for (const auto& c : cases) {
        TLoadBoxes boxes;
        std::vector<std::string> lines = Device(c.Board, {0, 1});
        std::replace(lines.begin(), lines.end(), std::string("CGL.1=1 1 false"), "CGL.1=" + std::string(c.Entry));
        auto p = Load(PanelText("AD1", lines));
        // The two captions are gathered in a fixed order and compared as one list, so a box of the
        // wrong kind fails as well as a missing one.
        TBoxes told = boxes.Of("AD1 : Setting changed");
        for (const auto& b : boxes.Of("AD1 : Channel inhibited")) told.push_back(b);
        // The text up to the value in force.
        for (auto& b : told) b.second = b.second.substr(0, b.second.find(';'));
        EXPECT_EQ(told, c.Boxes) << c.Board << " " << c.Entry;
        const std::string saved = ComponentToText(p.get());
        EXPECT_NE(saved.find(std::string("'CGL.1=") + c.Saved + "'"), std::string::npos) << saved;
    }
}

// Stored digital-input settings are kept as stored where Dio.ini does not describe the board (no file,
// no section for its driver, a file that is not valid), and the load tells why the digital input is
// not read; a Dio.ini that is not valid is told with its file and line.
TEST_F(ADPanel, StoredDigitalInputSettingsAreKeptWhereDioIniDoesNotDescribeTheBoard) {
    const std::vector<std::string> stored{"ReadDigitalInput=1", "ReadDigitalIn=1", "NrOfDigitalInputAD=8",
                                          "DIOPositionAD=1"};
    const struct {
        // Null means that no file is written at all, which is a different case from a file that
        // lacks the board's driver or one with a wrong line.
        const char* Dio;
        const char* Why;  // in the box; empty: read, no box
    } cases[] = {
        {nullptr, "there is no "},
        {"[OTHER]\nDIN=4\n", "has no section SIMDRV for the board's driver"},
        {"[SIMDRV]\nDIN=eight\n", "Dio.ini, line 2: DIN: \"eight\" is no whole number of bits"},
        {"[SIMDRV]\nDIN=8\nPosition=7\n", "Dio.ini, line 3: Position: \"7\" is none of the positions"},
        {"; digital inputs\njunk\n[SIMDRV]\nDIN=8\n", "Dio.ini, line 2: \"junk\" is neither a section"},
        {"[SIMDRV]\nDIN=8\nPosition=1\n", ""},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(DioIni());
        // The stream is a temporary that is closed at the end of the statement, so the file is
        // complete on disk before the panel reads it.
        if (c.Dio) std::ofstream(DioIni()) << c.Dio;
        TLoadBoxes boxes;
        auto p = Load(PanelText("AD1", Device("Sim", {0}, stored)));
        const std::string saved = ComponentToText(p.get());
        const std::string what = c.Dio ? c.Dio : "none";
        const TBoxes told = boxes.Of("AD1 : Setting changed");
        if (*c.Why == 0) {
            EXPECT_TRUE(told.empty()) << what;
            EXPECT_TRUE(p->ReadDigitalInput()) << what;
        } else {
            ASSERT_EQ(told.size(), 1u) << what;
            const std::string& text = told[0].second;
            EXPECT_EQ(text.rfind("\"ReadDigitalIn\": the digital input is not read: ", 0), 0u) << text;
            EXPECT_NE(text.find(c.Why), std::string::npos) << text;
            const std::string kept = "; the project keeps its stored digital-input settings";
            EXPECT_EQ(text.substr(text.size() - kept.size()), kept) << text;
            EXPECT_FALSE(p->ReadDigitalInput()) << what;
        }
        // The four settings must be in the save in each case, also when the digital input could
        // not be read. A project opened on a computer without the right Dio.ini then keeps what it
        // had.
        for (const std::string& line : stored)
            EXPECT_NE(saved.find("'" + line + "'"), std::string::npos) << what << ": " << line;
    }
}

TEST_F(ADPanel, TheModulesOwnDigitalInputSwitchSavesWhatReadsBack) {
    std::ofstream(DioIni()) << "[SIMDRV]\nDIN=8\nPosition=0\n";
    auto p = Load(PanelText("AD1", Device("Sim", {0, 1, 17})));
    // The switch of the module, as a connection or the command line writes it: the next list write,
    // a gain's, reads the digital input too, and the one after that keeps it once.
    ASSERT_TRUE(Set(*p, "ReadDigitalIn", 1));
    ASSERT_TRUE(Set(*p, "0.Gain", 1));
    ASSERT_TRUE(Set(*p, "1.Gain", 2));
    // The table describes every channel the module delivers, in its order, and entry i the channel of row i.
    ASSERT_TRUE(Set(*p, "3.Gain", 3));
    Variant cgl;
    static_cast<TQvRkSubsysAD*>(p->Module())->CSRCGL(nullptr, true, false, cgl);
    EXPECT_EQ(VarArrayTexts(cgl), (std::vector<std::string>{"0 2 false ", "1 4 false ", "16 1 false ", "17 8 false "}));
    EXPECT_EQ(Origins(*p), (std::vector<std::string>{"Sim.A/D0.Ch 0", "Sim.A/D0.Ch 1",
                                                     "Sim.A/D0.Digital input combined ", "Sim.CTR 0.Low"}));
    EXPECT_EQ(p->GetChannelList(2)->Unit, "I/O");
    EXPECT_TRUE(p->GetChannelList(2)->Flags.Contains(msexDIGINData));
    // Channel 17 was stored as the third channel with the unit "mV2". The unit has moved along
    // with it, and the inserted digital input has its own unit.
    EXPECT_EQ(p->GetChannelList(3)->Unit, "mV2");
    TXqPropertyHandle h = 0;
    EXPECT_TRUE(p->GetPropertyHandle("3.Unit", h));
    const std::string text = ComponentToText(p.get());
    EXPECT_NE(text.find("'ReadDigitalIn=1'"), std::string::npos) << text;
    const std::vector<std::string> origins = Origins(*p);
    // The origins and the text are copied out before the panel goes, since the reload needs the
    // board.
    p.reset();
    auto again = Load(text);
    EXPECT_EQ(Get(*again, "ReadDigitalIn").AsInteger(), 1);
    EXPECT_EQ(Origins(*again), origins);
    EXPECT_EQ(ComponentToText(again.get()), text);
    // A further gain keeps the list as it is.
    ASSERT_TRUE(Set(*again, "3.Gain", 0));
    EXPECT_EQ(again->GetChannelListCount(), 4);
    const std::string gained = ComponentToText(again.get());
    again.reset();
    EXPECT_EQ(ComponentToText(Load(gained).get()), gained);
}

TEST_F(ADPanel, AStoredListTheBoardCutsShortIsRefused) {
    Board.reset();
    // The board text ends inside the section [Sim:AD0], so the appended line becomes a setting of
    // that subsystem: a list depth of 2 for the 3 stored entries. Running on with two channels
    // would silently lose the third, so the load is refused.
    Board = std::make_unique<TBoardFile>(std::string(SimBoard) + "QZSSC_CGLDEPTH=2\n");
    std::unique_ptr<TQvRkADPanel> p(New<TQvRkADPanel>(nullptr));
    try {
        ReadComponentTextInto(PanelText("AD1", Device("Sim", {0, 1, 2})), p.get());
        ADD_FAILURE() << "taken";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find("\"CGL.0\" to \"CGL.2\": the module takes 2 of these 3 entries"), std::string::npos)
            << e.Message();
    }
}

TEST_F(ADPanel, BoardHandleIsClosedWhenThePanelGoesAndWhenTheSubsystemIsTaken) {
    {
        auto p = Load(PanelText("AD1", Device("Sim", {0})));
        EXPECT_EQ(AcqSimOpenBoardCount(), 1u);
        // The board must close at once and not only with the panel. The same panel can then read a
        // text again and open the board anew.
        p->ClearSubsystem();
        EXPECT_EQ(AcqSimOpenBoardCount(), 0u);
        ReadComponentTextInto(PanelText("AD1", Device("Sim", {0})), p.get());
        EXPECT_EQ(AcqSimOpenBoardCount(), 1u);
    }
    EXPECT_EQ(AcqSimOpenBoardCount(), 0u);

    // Makes the driver answer that the subsystem is in use, as if someone else held it.
    AcqSimFailCall("qzDaGetDASS", QZSSINUSE);
    std::unique_ptr<TQvRkADPanel> p(New<TQvRkADPanel>(nullptr));
    // A width other than the standard one shows that the refused load sets the panel back to 82.
    p->SetWidth(200);
    try {
        ReadComponentTextInto(PanelText("AD1", Device("Sim", {0})), p.get());
        FAIL() << "no error";
    } catch (const EQvRkTrellion& e) {
        EXPECT_EQ(e.ErrorCode, 1u);
        EXPECT_EQ(e.Message(), "Analog input subsystem already in use for Sim");
    } catch (const Exception& e) {
        // The stream reader may wrap it; the message stays.
        EXPECT_NE(e.Message().find("Analog input subsystem already in use for Sim"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(p->Module(), nullptr);
    EXPECT_EQ(p->Width(), 82);
    EXPECT_EQ(AcqSimOpenBoardCount(), 0u);
}

// A board the driver cannot open leaves the panel without its module, and the error event says why;
// a board without the analog input is refused for what it is, not as one whose input is in use.
TEST_F(ADPanel, ABoardThatCannotBeOpenedOrHasNoAnalogInputSaysWhy) {
    std::unique_ptr<TQvRkADPanel> p(New<TQvRkADPanel>(nullptr));
    std::vector<std::pair<TXqEventClass, std::string>> errors;
    TXqEventLink events(nullptr);
    events.OnEvent = [&](TObject*, uint32_t, TXqEventClass cls, const std::string& text) {
        if (cls <= xqecErrorCriticalLevel) errors.emplace_back(cls, text);
    };
    // Connected before the text is read, because the error arises during the load and a link made
    // later would miss it.
    events.SetEventSource(p.get());
    AcqSimFailCall("qzDaInitialize", QZNOHARDWARE);
    ReadComponentTextInto(PanelText("AD1", Device("Sim", {0})), p.get());
    EXPECT_EQ(p->Module(), nullptr);
    EXPECT_EQ(errors, (std::vector<std::pair<TXqEventClass, std::string>>{
                          {xqecErrorSeriousLevel, "Sim: Board hardware does not respond"}}));

    // Now the board opens but has no analog input. This is refused with an exception, while the
    // driver's failure above came as an event and let the load go on.
    Board.reset();
    Board = std::make_unique<TBoardFile>("[Board:Sim]\nDriver=SIMDRV\nAD=0\n");
    try {
        ReadComponentTextInto(PanelText("AD1", Device("Sim", {0})), p.get());
        ADD_FAILURE() << "taken";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find("Sim has no analog input subsystem 0"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(p->Module(), nullptr);
    EXPECT_EQ(AcqSimOpenBoardCount(), 0u);
}

TEST_F(ADPanel, DigitalInputDataFromDioIni) {
    // No file and no matching section both give 0 inputs and position 3. A section without its
    // keys gives -1 for both, and since -1 is not 0, the digital input still counts as read.
    const struct {
        const char* Dio;
        int Inputs;
        int Position;
    } cases[] = {
        {nullptr, 0, 3},
        {"[OTHER]\nDIN=4\n", 0, 3},
        {"[SIMDRV]\n", -1, -1},
        {"[SIMDRV]\nDIN=8\nPosition=2\n", 8, 2},
        {"[SIMDRV]\nDIN=2000000000\nPosition=3\n", 32, 3}};  // no more bits than a split tells apart
    for (const auto& c : cases) {
        std::filesystem::remove(DioIni());
        if (c.Dio) std::ofstream(DioIni()) << c.Dio;
        auto p = Load(PanelText("AD1", Device("Sim", {0}, {"ReadDigitalInput=1"})));
        EXPECT_EQ(p->NrOfDigitalInputChannels(), c.Inputs) << (c.Dio ? c.Dio : "none");
        EXPECT_EQ(p->DIOPosition(), c.Position);
        EXPECT_EQ(p->ReadDigitalInput(), c.Inputs != 0);
    }
}

// ---------------------------------------------------------------------------------------------
// Data path

TEST_F(ADPanel, SimulatedBoardBlocksReachASinkWithThePanelsChannels) {
    auto p = Load(PanelText("AD1", Device("SampleSource", {0, 1, 2, 3})));
    TSink sink(p.get());
    // Connecting the link alone hands over the channel list with names and units; no block has
    // been sent yet.
    ASSERT_EQ(sink.Link.GetChannelListCount(), 4);
    EXPECT_EQ(sink.Link.GetChannelList(2)->Name, "SampleSource.A/D0.Signal 2");
    EXPECT_EQ(sink.Link.GetChannelList(2)->Unit, "mV2");
    int started = 0;
    TXqEventLink events(nullptr);
    events.OnEvent = [&](TObject*, uint32_t handle, TXqEventClass cls, const std::string&) {
        if (handle == evadStarted && cls == xqecUserEvent) ++started;
    };
    events.SetEventSource(p.get());
    ASSERT_TRUE(Set(*p, "Actions", 1));
    // Checked straight after the write and without pumping messages, so the start event must be
    // sent within the write.
    EXPECT_EQ(started, 1);
    // Blocks arrive through the message loop, so the test has to pump it. Two are needed to see
    // that the counter of the second is 1, that is, that it counts from 0.
    ASSERT_TRUE(PumpUntil([&] { return sink.Blocks.size() >= 2; }));
    Set(*p, "Actions", 2);
    for (const TBlock& b : sink.Blocks) {
        ASSERT_EQ(b.Headers.size(), 4u);
        ASSERT_EQ(b.Data.size(), 4u);
        for (const auto& d : b.Data) EXPECT_EQ(d.size(), 256u);
        EXPECT_EQ(b.Time.size(), 256u);
    }
    EXPECT_EQ(sink.Blocks[1].Headers[0].BlockCounter, 1);
}

// Scale, offset and unit written while the module acquires apply from the next block on, on the
// simulated board as on a board: a block's values are in the unit the channel says. Channel 0 of the
// board carries 3 V of DC; that of the sample source a 10 Hz sine of amplitude 1 (noise without effect).
TEST_F(ADPanel, ScalingWrittenWhileAcquiringAppliesAtOnce) {
    Board.reset();
    AcqSimReset();
    Board = std::make_unique<TBoardFile>(std::string(SimBoard) + "Signal.0=dc 3\n");
    // The texts are what is written to the properties, the numbers what the expectation is
    // computed with. On the 3 V signal the results are 1000 x 3 + 5 = 3005, -2 x 3 + 0.5 = -5.5
    // and 3 - 7 = -4.
    const struct {
        const char* Scale;
        const char* Offset;
        double S, O;
    } writes[] = {{"1000", "5", 1000, 5}, {"-2", "0.5", -2, 0.5}, {"1", "-7", 1, -7}};
    for (const char* board : {"SampleSource", "Sim"}) {
        for (const auto& w : writes) {
            // 100 samples at 10000 Hz make a block of 10 ms, so blocks come quickly and a period
            // of the 10 Hz sine spans ten of them.
            auto p = Load(PanelText("AD1", Device(board, {0}, {"ClockFrequencyReal=10000", "BufferSize=100"})));
            if (auto* sample = dynamic_cast<TQvRkSubsysSample*>(p->Module()))
                sample->Generator()->SetRandomSource([] { return 0.5; });
            // The unscaled signal at time t of the run.
            const auto signal = [&](double t) {
                return std::string(board) == "Sim" ? 3.0 : std::sin(2 * std::numbers::pi * 10 * t);
            };
            TSink sink(p.get());
            ASSERT_TRUE(Set(*p, "Actions", 1));
            // Generous bounds, a safety net only: a machine busy on every core may hold blocks back long.
            ASSERT_TRUE(PumpUntil([&] { return !sink.Blocks.empty(); }, 60000));
            ASSERT_TRUE(Set(*p, "0.Unit", "mV"));
            ASSERT_TRUE(Set(*p, "0.Scale", w.Scale));
            ASSERT_TRUE(Set(*p, "0.Offset", w.Offset));
            // Taken after the last of the three writes. The blocks up to here may carry older
            // scaling and are not judged; those from this index on must have the new one
            // throughout.
            const size_t before = sink.Blocks.size();
            ASSERT_TRUE(PumpUntil([&] { return sink.Blocks.size() >= before + 2; }, 60000));
            Set(*p, "Actions", 2);
            EXPECT_EQ(sink.Link.GetChannelList(0)->Unit, "mV");
            for (size_t b = before; b < sink.Blocks.size(); ++b) {
                const TBlock& block = sink.Blocks[b];
                ASSERT_EQ(block.Data[0].size(), block.Time.size());
                for (size_t k = 0; k < block.Time.size(); ++k)
                    // Within a code step of the board's 12 bits over 20 V.
                    ASSERT_NEAR(block.Data[0][k], w.S * signal(block.Time[k]) + w.O, 20.0 / 4096 * std::fabs(w.S))
                        << board << " scale " << w.Scale << " block " << b << " sample " << k;
            }
        }
    }
}

TEST_F(ADPanel, AModuleErrorReachesTheEventLinksAsAnError) {
    auto p = Load(PanelText("AD1", Device("Sim", {0, 1})));
    std::vector<std::pair<TXqEventClass, std::string>> errors;
    TXqEventLink events(nullptr);
    events.OnEvent = [&](TObject*, uint32_t, TXqEventClass cls, const std::string& text) {
        if (cls <= xqecErrorCriticalLevel) errors.emplace_back(cls, text);
    };
    events.SetEventSource(p.get());
    // Set after the load, so that it meets the start. It works for one call: the second start
    // below succeeds, which shows that a failed start does not leave the panel stuck.
    AcqSimFailCall("qzDaStart", QZNOTHREAD);
    // The start that failed is refused, and the error says why.
    EXPECT_FALSE(Set(*p, "Actions", 1));
    EXPECT_EQ(errors, (std::vector<std::pair<TXqEventClass, std::string>>{
                          {xqecErrorSeriousLevel, "ERROR: while start sampling! Driver thread cannot be started"}}));
    EXPECT_EQ(Get(*p, "Actions").AsInteger(), 0);
    EXPECT_TRUE(Set(*p, "Actions", 1));
    EXPECT_EQ(Get(*p, "Actions").AsInteger(), 1);
}

// Every write the module refuses reaches the panel's links as a warning with the module's reason,
// or with what was refused where the module gives none; the setting stays as it was.
TEST_F(ADPanel, AWriteTheModuleRefusesIsToldWithItsReason) {
    const struct {
        const char* Board;
        const char* Key;
        Variant Value;
        const char* Reason;
    } cases[] = {
        {"Sim", "ClockFrequencyReal", 200000.0,
         "\"ClockFrequencyReal\": a clock of 200000 Hz is above the board's throughput of 100000 Hz"},
        {"Sim", "ClockFrequencyReal", 0.5,
         "\"ClockFrequencyReal\": a clock of 0.5 Hz is below the board's throughput of 1 Hz"},
        {"Sim", "ClockFrequencyReal", -3.0, "\"ClockFrequencyReal\": a clock of -3 Hz is none above 0 Hz"},
        {"Sim", "BufferCount", 0, "\"BufferCount\": a count of 0 buffers is below 1"},
        {"Sim", "BufferSize", -5, "\"BufferSize\": a buffer of -5 samples is below 1"},
        {"Sim", "ClockFrequency", 99, "\"ClockFrequency\": the board offers 16 clock rates, none of index 99"},
        {"Sim", "Resolution", 99, "\"Resolution\": no resolution 99: the board has 1 (0)"},
        {"Sim", "ExternalClockDivider", 0,
         "\"ExternalClockDivider\": Invalid clock divider: "
         "a clock divider of 0 asked; the board takes 1 or more"},
        {"Sim", "ExternalClockDivider", -1, "\"ExternalClockDivider\": a clock divider of -1 is below 0"},
        {"Sim", "DMAUsage", 99,
         "\"DMAUsage\": Invalid number of DMA channels: "
         "a DMA channel count of 99 asked; the board has 0 DMA channels"},
        {"Sim", "ADMultiscanCount", 0,
         "\"ADMultiscanCount\": Invalid multiscan count: "
         "a multiscan count of 0 asked; the board takes 1 or more"},
        {"Sim", "ADMultiscanCount", -3, "\"ADMultiscanCount\": a multiscan count of -3 is below 0"},
        {"SampleSource", "ClockFrequencyReal", 60000.0,
         "\"ClockFrequencyReal\": a clock of 60000 Hz is above the sample source's top of 50000 Hz"},
        {"SampleSource", "BufferCount", 0, "\"BufferCount\": a count of 0 buffers is below 1"},
        {"SampleSource", "BufferSize", -5, "\"BufferSize\": a buffer of -5 samples is below 1"},
    };
    for (const auto& c : cases) {
        auto p = Load(PanelText("AD1", Device(c.Board, {0, 1})));
        // Read from the loaded panel and not written down as a constant, because the defaults
        // differ between the boards and the sample source.
        const Variant before = Get(*p, c.Key);
        std::vector<std::pair<TXqEventClass, std::string>> told;
        TXqEventLink events(nullptr);
        events.OnEvent = [&](TObject*, uint32_t, TXqEventClass cls, const std::string& text) {
            if (cls <= xqecErrorCriticalLevel) told.emplace_back(cls, text);
        };
        events.SetEventSource(p.get());
        // The reasons contain numbers such as 0.5. The decimal sign is set to a point so that the
        // texts compare equal whatever the computer's regional settings are.
        const TFormatSettingsGuard dot('.');
        EXPECT_FALSE(Set(*p, c.Key, c.Value)) << c.Board << " " << c.Key;
        EXPECT_EQ(told, (std::vector<std::pair<TXqEventClass, std::string>>{{xqecErrorWarningLevel, c.Reason}}))
            << c.Board << " " << c.Key;
        EXPECT_EQ(VarToStr(Get(*p, c.Key)), VarToStr(before)) << c.Board << " " << c.Key;
        // A write the module takes tells nothing.
        told.clear();
        // Writing the value in force back must succeed in silence. This shows that the warning
        // came from the value and not from the property being written at all.
        EXPECT_TRUE(Set(*p, c.Key, before)) << c.Board << " " << c.Key;
        EXPECT_TRUE(told.empty()) << c.Board << " " << c.Key;
    }
}

// The reason is the driver's when it could not open the board.
TEST_F(ADPanel, WithoutAModuleAnActionIsRefusedWithTheReason) {
    const struct {
        const char* Board;
        uint32_t OpenFailure;  // what the driver answers the board's opening; QZNOERROR: as it is
        const char* Reason;
    } cases[] = {{"", QZNOERROR, "No device selected"},
                 {"Gone", QZNOERROR, "Gone: Board name not found"},
                 {"Sim", QZNOHARDWARE, "Sim: Board hardware does not respond"}};
    for (const auto& [board, openFailure, reason] : cases) {
        // Has to be set before the load, which is when the board is opened.
        if (openFailure != QZNOERROR) AcqSimFailCall("qzDaInitialize", openFailure);
        auto p = Load(PanelText("AD1", {"[QVDEVICESECTION]", std::string("QvDeviceName=") + board}));
        EXPECT_EQ(p->Module(), nullptr) << board;
        std::vector<std::pair<TXqEventClass, std::string>> errors;
        TXqEventLink events(nullptr);
        events.OnEvent = [&](TObject*, uint32_t, TXqEventClass cls, const std::string& text) {
            if (cls <= xqecErrorCriticalLevel) errors.emplace_back(cls, text);
        };
        // Connected after the load, so an error told during loading is not collected. The one
        // error expected below comes from the refused action, which repeats the reason kept from
        // the load.
        events.SetEventSource(p.get());
        EXPECT_FALSE(Set(*p, "Actions", 1)) << board;
        EXPECT_EQ(errors, (std::vector<std::pair<TXqEventClass, std::string>>{{xqecErrorSeriousLevel, reason}}));
    }
}

TEST_F(ADPanel, CountersAndDigitalInputBecomeCodes) {
    std::ofstream(DioIni()) << "[SIMDRV]\nDIN=8\nPosition=2\n";
    auto p = Load(PanelText("AD1", Device("Sim", {0, 16, 17, 18}, {"ReadDigitalInput=1"})));
    ASSERT_EQ(p->Resolution(), 12);
    TSink sink(p.get());
    // 4096 codes over 20 V: -10 V is 0, 0 V is 2048, 10 V is 4096; the digital input drops 8 bits.
    Deliver(*p, {{-10.0, 0.0, 10.0}, {-10.0, 0.0, 10.0}, {-10.0, 0.0, 10.0}, {-10.0, 0.0, 10.0}});
    ASSERT_EQ(sink.Blocks.size(), 1u);
    const TBlock& b = sink.Blocks[0];
    EXPECT_EQ(b.Data[0], (std::vector<double>{-10.0, 0.0, 10.0}));
    EXPECT_EQ(b.Data[1], (std::vector<double>{0.0, 8.0, 16.0}));
    EXPECT_EQ(b.Data[2], (std::vector<double>{0.0, 2048.0, 4096.0}));
    EXPECT_EQ(b.Data[3], (std::vector<double>{0.0, 2048.0, 4096.0}));

    p->SetEncodingCopy(1);  // offset 0, 4096 codes over 10 V
    // With reading switched off the digital input stays at 5.0 V, but the counters are still
    // converted: 5 V of 10 V is 2048 of 4096 codes.
    p->SetReadDigitalInput(false);
    Deliver(*p, {{5.0}, {5.0}, {5.0}, {5.0}});
    EXPECT_EQ(sink.Blocks[1].Data[1], std::vector<double>{5.0});
    EXPECT_EQ(sink.Blocks[1].Data[2], std::vector<double>{2048.0});
}

TEST_F(ADPanel, DigitalInputIsOnlyConvertedWhenTheChannelIsOne) {
    auto analog = Load(PanelText("AD1", Device("Sim", {0, 1}, {"ReadDigitalInput=1"})));
    // Both switches are turned on, yet channel 1 is an ordinary analog channel and must come
    // through as volts. The switches alone do not decide; the channel has to be the digital input.
    analog->SetReadDigitalInput(true);
    analog->SetSplitDigitalInput(true);
    TSink a(analog.get());
    Deliver(*analog, {{1.0}, {2.0}});
    EXPECT_EQ(a.Blocks[0].Data, (std::vector<std::vector<double>>{{1.0}, {2.0}}));
    // The sink lives longer than the panel here, so it lets go of its source before the panel is
    // destroyed.
    a.Link.SetXqMeasureSourceEx(nullptr);
    analog.reset();  // the board's one analog-input subsystem

    auto counters = Load(PanelText("AD2", Device("Sim", {17, 18})));
    counters->SetReadDigitalInput(true);
    TSink c(counters.get());
    Deliver(*counters, {{0.0}, {10.0}});
    // The counters give their full codes, 2048 for 0 V and 4096 for 10 V. They are not mistaken
    // for the digital input although its reading is on.
    EXPECT_EQ(c.Blocks[0].Data, (std::vector<std::vector<double>>{{2048.0}, {4096.0}}));
}

TEST_F(ADPanel, SplitAddsOneBitChannelPerDigitalInputBit) {
    std::ofstream(DioIni()) << "[SIMDRV]\nDIN=8\nPosition=2\n";
    auto p = Load(PanelText("AD1", {"[QVDEVICESECTION]", "QvDeviceName=Sim", "CGL.Count=2", "CGL.0=0 1 false",
                                    "CGL.1=16 1 false", "[Channel.0]", "ChannelPos=0", "[Channel.1]", "ChannelPos=16",
                                    "[DigtalInputChannels]", "ChannelCount=2", "[BitChannel.0]", "ChannelPos=0",
                                    "[BitChannel.1]", "ChannelPos=3"}));
    p->SetSplitDigitalInput(true);
    // Two channels of the list and two bit channels, which follow behind them.
    ASSERT_EQ(p->GetChannelListCount(), 4);
    TSink sink(p.get());
    // Code 2048 + 256 = 0b1001'0000'0000: bit 8 and bit 11 are set, i.e. bits 0 and 3 after the shift.
    const double v = (2048.0 + 256.0) / 4096.0 * 20.0 - 10.0;
    // The first value is code 2304, which is 1.25 V, and this one code 2560, which is 2.5 V.
    // Without their lower 8 bits they are 9 (1001 in binary) and 10 (1010), so bit 0 goes from 1
    // to 0 while bit 3 stays 1.
    const double w = (2048.0 + 512.0) / 4096.0 * 20.0 - 10.0;
    Deliver(*p, {{1.0, 1.0}, {v, w}});
    ASSERT_EQ(sink.Blocks.size(), 1u);
    const TBlock& b = sink.Blocks[0];
    ASSERT_EQ(b.Data.size(), 4u);
    EXPECT_EQ(b.Data[1], (std::vector<double>{v, w}));  // ReadDigitalInput is off: still volts
    EXPECT_EQ(b.Data[2], (std::vector<double>{1.0, 0.0}));
    EXPECT_EQ(b.Data[3], (std::vector<double>{1.0, 1.0}));
    // The bit channels' headers are numbered on from the delivered ones. The skew is 0 here
    // although Deliver gave the second header a nonzero last argument.
    EXPECT_EQ(b.Headers[2].Channel, 2);
    EXPECT_EQ(b.Headers[3].TimeSkew, 0.0);
    EXPECT_EQ(b.Headers[3].XEnd, 0.5);

    p->SetReadDigitalInput(true);
    Deliver(*p, {{1.0, 1.0}, {v, w}});
    // The combined channel now carries the codes 9 and 10 instead of volts, and the bits come out
    // as before. They are thus taken from the delivered values and not from the ones already
    // converted.
    EXPECT_EQ(sink.Blocks[1].Data[1], (std::vector<double>{9.0, 10.0}));
    EXPECT_EQ(sink.Blocks[1].Data[3], (std::vector<double>{1.0, 1.0}));
    // The link is released and the panel destroyed before the next panel asks for the same board.
    sink.Link.SetXqMeasureSourceEx(nullptr);
    p.reset();

    // Without the digital-input flag at d the block passes as delivered.
    auto plain = Load(PanelText("AD2", Device("Sim", {0, 1}, {"[DigtalInputChannels]", "ChannelCount=1"})));
    plain->SetSplitDigitalInput(true);
    TSink s(plain.get());
    Deliver(*plain, {{1.0}, {2.0}});
    EXPECT_EQ(s.Blocks[0].Data.size(), 2u);
}

TEST_F(ADPanel, ABitNumberNearTheIntegerLimitGoesModulo32) {
    std::ofstream(DioIni()) << "[SIMDRV]\nDIN=8\nPosition=2\n";
    std::vector<std::string> text = Device("Sim", {0, 16}, {"[DigtalInputChannels]", "ChannelCount=1"});
    for (const char* line : {"[BitChannel.0]", "ChannelPos=2147483647"}) text.push_back(line);
    auto p = Load(PanelText("AD1", text));
    p->SetSplitDigitalInput(true);
    ASSERT_EQ(p->GetChannelListCount(), 3);
    TSink sink(p.get());
    // Bit 2147483647 + 8 (the shift of position 2) is bit 7: set in code 2048 + 128, clear in 2048.
    Deliver(*p, {{1.0, 1.0}, {(2048.0 + 128.0) / 4096.0 * 20.0 - 10.0, 0.0}});
    ASSERT_EQ(sink.Blocks.size(), 1u);
    EXPECT_EQ(sink.Blocks[0].Data[2], (std::vector<double>{1.0, 0.0}));
}

#if QV_ADDRESS_SANITIZER
TEST_F(ADPanel, AReceiverThatRaisesLosesNoBuffers) {
    // Three bit channels make the panel create buffers of its own beside the delivered ones, and
    // those must be released as well when the receiver raises.
    auto p = Load(PanelText("AD1", {"[QVDEVICESECTION]", "QvDeviceName=Sim", "CGL.Count=1", "CGL.0=16 1 false",
                                    "[Channel.0]", "ChannelPos=16", "[DigtalInputChannels]", "ChannelCount=3",
                                    "[BitChannel.0]", "ChannelPos=0", "[BitChannel.1]", "ChannelPos=1",
                                    "[BitChannel.2]", "ChannelPos=2"}));
    p->SetSplitDigitalInput(true);
    TXqMeasureLinkEx link(nullptr);
    link.OnNewData = [](TObject*, const TRkShortdefs&, const TRkDataDoubleArray&, const TRkDataDoubleArray&, double) {
        throw Exception("receiver failed");
    };
    link.SetXqMeasureSourceEx(p.get());
    const std::vector<double> values(4096, 1.0);
    EXPECT_THROW(Deliver(*p, {values}), Exception);
    // Measured after one failed delivery, so that memory set up once and kept does not count. A
    // buffer of 4096 doubles is 32768 bytes, so a single one lost in the 50 rounds would exceed
    // the allowance of 4096 bytes.
    const size_t before = __sanitizer_get_current_allocated_bytes();
    for (int i = 0; i < 50; ++i) EXPECT_THROW(Deliver(*p, {values}), Exception);
    EXPECT_LT(__sanitizer_get_current_allocated_bytes(), before + 4096);
}
#endif
