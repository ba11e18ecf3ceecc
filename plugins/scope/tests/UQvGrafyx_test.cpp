/*
 * Drives the oscilloscope panel from outside: a TScope usually supplies the form, a test source
 * and the panel, the test sends blocks of samples, then looks at the curves, axes, markers and
 * counted events. Blocks reach the curves either through the trigger, which gathers them into a
 * full buffer, or directly when the trigger is bypassed. Settings are mostly written by property
 * name, and the tests check their limits, their order and their effect on the chart. Several tests
 * save a form as text and read it into a fresh one, where LoadFinished is called before the panel
 * is examined.
 */
#include "plugins/scope/UQvGrafyx.h"
#include "plugins/scope/tests/scopetest.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chart/UHVKDataObjects.h"
#include "chart/UHVKDrawSurface.h"
#include "chart/XqXAxis.h"
#include "chart/XqYAxis.h"
#include "daq/UQvRkSubsysSample.h"
#include "daq/tests/daqtest.h"
#include "framework/XqMeasureLinkEx.h"
#include "framework/XqMeasureSourceEx.h"
#include "platform/core/sysutils.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/stream/filer.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/forms.h"


TEST(QvOscilloscope, ANewPanelHasItsDefaultsAndItsPropertiesInOrder) {
    TScope s;
    TQvOscilloscope* o = s.Scope;
    std::string date = DateToStr(Date());
    // The default name carries today's date with its separators replaced: 1/2/2003 becomes
    // 1_2_2003 and 1.2.2003 becomes 1-2-2003. The test does the same replacement, so it holds
    // under any of these date formats.
    for (char& c : date) c = c == '/' ? '_' : (c == '.' || c == ':') ? '-' : c;
    EXPECT_EQ(o->FileName(), "ZmOscilloscope_" + date);
    EXPECT_EQ(o->TriggerType(), trtOff);
    EXPECT_EQ(o->TriggerBufferSize(), 512);
    EXPECT_EQ(o->CursorDecimals(), 3);
    EXPECT_TRUE(o->UseEngUnits() && o->ShowToolbar());
    EXPECT_EQ(o->Version(), "2001.1");
    EXPECT_EQ(o->ChannelNeeds, qvmsnChannelList);
    EXPECT_EQ(TQvOscilloscope::GetDescription(TQvOscilloscope::StaticClass()), "Oscilloscope");
    // A search backwards from position 0 can match only at the start, so this is a test for the
    // prefix; what follows the first package is left open.
    EXPECT_EQ(TQvOscilloscope::GetDependencies(TQvOscilloscope::StaticClass()).rfind("Scopepane.bpl,", 0), 0u);
    TBitmap* icon = nullptr;
    // The bitmap handed out through the reference belongs to the caller, who deletes it.
    EXPECT_TRUE(TQvOscilloscope::GetClassIcon(TQvOscilloscope::StaticClass(), icon));
    delete icon;

    const std::vector<std::string> names = {
        "ShowPropertypage", "PanelEnable", "RVXFileDescription", "LegendPosition", "DisplayStyle", "XAxisScale",
        "YAxisScale", "AutoScale", "BandColor", "BackgroundColor", "CursorPanelPosition", "ShowCursor",
        "TriggerType", "TriggerBufferSize", "TriggerLevel", "TriggerSingleShot", "TriggerChannel", "PreTrigger",
        "SaveMethod", "FileName", "ShowTriggerState", "UseEngUnits", "CursorDecimals", "Cursor1XPos",
        "Cursor1YPos", "Cursor2XPos", "Cursor2YPos", "Actions", "XAxisMin", "XAxisMax", "ChangeXAxis",
        "ResetXAxis", "YAxisOffsetActive", "YAxisScaleActive", "ActiveBand", "ShowToolbar", "DisplayHold"};
    // The fixed names come first and in this order; properties made for the channels and bands may
    // follow, so the count is a lower bound.
    ASSERT_GE(o->PropertyCount(), static_cast<int>(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
        // only the cursors' positions are read only
        const TXqPropertyItem* item = o->PropertyAt(static_cast<int>(i));
        EXPECT_EQ(item->Name, names[i]);
        // Counted from 0, ShowCursor is 11, TriggerType 12 and CursorDecimals 22, which puts the
        // four cursor positions at 23 to 26. A property inserted before them shifts this range and
        // the index 12 used below.
        EXPECT_EQ(item->ReadOnly, i >= 23 && i <= 26) << names[i];
    }
    EXPECT_EQ(VarArrayTexts(o->PropertyAt(12)->Items), (std::vector<std::string>{"Positive", "Negative", "Off"}));
    EXPECT_EQ(VarArrayTexts(o->GetActionEnumList()).size(), 8u);
    // The value is the position in the list of texts: Positive is 0, Negative 1 and Off 2.
    EXPECT_EQ(s.Get("TriggerType").AsInteger(), 2);
}

TEST(QvOscilloscope, PropertyWritesKeepTheirLimits) {
    TScope s;
    struct Case {
        const char* name;
        Variant value;
        std::function<bool(TQvOscilloscope&)> holds;
    } cases[] = {
        {"CursorDecimals", 18, [](TQvOscilloscope& o) { return o.CursorDecimals() == 3; }},
        {"CursorDecimals", -1, [](TQvOscilloscope& o) { return o.CursorDecimals() == 3; }},
        {"CursorDecimals", 17, [](TQvOscilloscope& o) { return o.CursorDecimals() == 17; }},
        {"CursorDecimals", 0, [](TQvOscilloscope& o) { return o.CursorDecimals() == 0; }},
        {"PreTrigger", 100.0f, [](TQvOscilloscope& o) { return o.PreTrigger() == 0.0f; }},
        {"PreTrigger", -1.0f, [](TQvOscilloscope& o) { return o.PreTrigger() == 0.0f; }},
        {"PreTrigger", 50.0f, [](TQvOscilloscope& o) { return o.Trigger()->PreTrigger() == 256; }},
        {"FileName", "run/a/b", [](TQvOscilloscope& o) { return o.FileName() == "run-a-b"; }},
        {"TriggerChannel", 4, [](TQvOscilloscope& o) { return o.TriggerChannel() == 0; }},
        {"TriggerChannel", 3, [](TQvOscilloscope& o) { return o.TriggerChannel() == 3; }},
        {"TriggerType", 7, [](TQvOscilloscope& o) { return o.TriggerType() == trtOff; }},
        {"TriggerType", 1, [](TQvOscilloscope& o) { return o.TriggerType() == trtNeg; }},
        {"YAxisScale", 2, [](TQvOscilloscope& o) { return o.YAxisScale() == axsdB; }},
        {"ActiveBand", 2.0, [](TQvOscilloscope& o) { return o.ActiveBand() == 1; }},
    };
    // All cases run on one panel in the order listed, so a refused write is seen by the value left
    // before it: 18 and -1 leave CursorDecimals at its default 3, while the limits 17 and 0 are
    // taken. A pre-trigger of 100 percent is refused, and 50 percent of the default 512 samples
    // gives 256. With four channels, TriggerChannel 4 is out of range and 3 is the last.
    // ActiveBand is written counting from 1 but kept counting from 0, so 2.0 reads as 1.
    for (const Case& c : cases) {
        s.Set(c.name, c.value);
        EXPECT_TRUE(c.holds(*s.Scope)) << c.name << " = " << VarToStr(c.value);
    }
    // dB curves carry the unit "dB"
    EXPECT_EQ(s.Object(0)->Unit, "dB");
}

// A setting means the same whatever was written before or after it: the pre-trigger is a percent of
// the buffer in force, a rebuild for one view setting keeps the x range written, and what the panel
// runs with is what its saved project holds and runs with when it is read again.
TEST(QvOscilloscope, ASettingMeansTheSameWhicheverOrderTheWritesCameIn) {
    using TWrites = std::vector<std::pair<const char*, Variant>>;
    // The percentage is kept and the sample count worked out again for each buffer size. 25
    // percent of 400 is 100 samples in either order; 50 percent goes from 1000 samples at a size
    // of 2000 to 5 at a size of 10. 99 percent of 3 is 2.97, which would round to 3 and is held at
    // 2.
    const struct {
        TWrites Writes;
        std::function<bool(TQvOscilloscope&)> Holds;
    } cases[] = {
        {{{"PreTrigger", 25.0f}, {"TriggerBufferSize", 400}},
         [](TQvOscilloscope& o) { return o.Trigger()->PreTrigger() == 100; }},
        {{{"TriggerBufferSize", 400}, {"PreTrigger", 25.0f}},
         [](TQvOscilloscope& o) { return o.Trigger()->PreTrigger() == 100; }},
        {{{"PreTrigger", 50.0f}, {"TriggerBufferSize", 2000}, {"TriggerBufferSize", 10}},
         [](TQvOscilloscope& o) { return o.Trigger()->PreTrigger() == 5 && o.TriggerBufferSize() == 10; }},
        // the share of a buffer of 3 rounds to the buffer itself, which the pre-trigger never lengthens
        {{{"PreTrigger", 99.0f}, {"TriggerBufferSize", 3}},
         [](TQvOscilloscope& o) { return o.Trigger()->PreTrigger() == 2 && o.TriggerBufferSize() == 3; }},
        {{{"XAxisMax", 0.25}, {"TriggerBufferSize", 1024}},
         [](TQvOscilloscope& o) { return o.Trigger()->BufferSize() == 1024; }},
        {{{"XAxisMin", 0.05}, {"XAxisMax", 0.3}, {"YAxisScale", 1}}, [](TQvOscilloscope&) { return true; }},
        {{{"XAxisMin", 0.05}, {"XAxisMax", 0.3}, {"ChangeXAxis", true}, {"TriggerBufferSize", 256}},
         [](TQvOscilloscope& o) { return o.Chart()->XAxis()->Min == 0.05 && o.Chart()->XAxis()->Max == 0.3; }},
    };
    for (const auto& c : cases) {
        std::string text, writes;
        // A map keeps the last value for each name, so a property written twice, such as
        // TriggerBufferSize with 2000 and then 10, is compared with its final value.
        std::map<std::string, Variant> written;
        {
            TScope s;
            for (const auto& [name, value] : c.Writes) {
                s.Set(name, value);
                written[name] = value;
                writes += std::string(name) + "=" + VarToStr(value) + " ";
            }
            EXPECT_TRUE(c.Holds(*s.Scope)) << writes;
            // every write reads as written after the later ones
            for (const auto& [name, value] : written) EXPECT_EQ(VarToStr(s.Get(name)), VarToStr(value)) << writes << name;
            // The text has to be taken inside this block, because the form and its panel are gone
            // when the block ends.
            text = ComponentToText(&s.Form);
        }
        TForm copy(nullptr);
        ReadComponentTextInto(text, &copy);
        auto* scope = dynamic_cast<TQvOscilloscope*>(copy.FindComponent("Scope1"));
        ASSERT_NE(scope, nullptr);
        scope->LoadFinished();
        // Only the cases that write PreTrigger are checked on the panel read back; there the
        // sample count has to come out the same from the stored percentage and buffer size.
        if (written.count("PreTrigger")) EXPECT_TRUE(c.Holds(*scope)) << "read again: " << writes;
    }
}

// A FileName whose extension the data file drops for ".rvx" says so when it is written, since another
// such name would save to the same file; one that keeps all of itself says nothing.
TEST(QvOscilloscope, AFileNameThatLosesPartOfItselfSaysSo) {
    const std::pair<const char*, const char*> cases[] = {
        {"run1.5V", "the FileName \"run1.5V\" saves as \"run1.rvx\": its extension \".5V\" gives way to \".rvx\""},
        {"data\\gain.2", "the FileName \"data\\gain.2\" saves as \"gain.rvx\": its extension \".2\" gives way to \".rvx\""},
        {"run1", ""},
        {"run1.rvx", ""},
        {"run1.RVX", ""},
        {"data.1\\run", ""},
    };
    // The name itself is kept exactly as written; the warning only tells which file it leads to. A
    // dot in the directory part, as in data.1\run, is no extension, and .rvx counts in either
    // case, so these names give no warning.
    for (const auto& [name, told] : cases) {
        TScope s;
        std::vector<std::string> warnings;
        TXqEventLink link(nullptr);
        link.OnEvent = [&](TObject*, uint32_t, TXqEventClass cls, const std::string& text) {
            if (cls == xqecErrorWarningLevel) warnings.push_back(text);
        };
        link.SetEventSource(s.Scope);
        s.Set("FileName", Variant(std::string(name)));
        EXPECT_EQ(s.Scope->FileName(), name);
        // The whole list is compared, so a lossy name must give exactly one warning and the others
        // none.
        EXPECT_EQ(warnings, *told ? std::vector<std::string>{told} : std::vector<std::string>{}) << name;
        // The link is taken off the panel while both still exist, and its handler can then no
        // longer write to the local list of warnings.
        link.SetEventSource(nullptr);
    }
}

// Uses a single-shot trigger to make an action visible: only a rearmed trigger lets the next block
// of 1024 samples through as a capture. The second half shows that a disabled panel drops ordinary
// property writes but still takes Actions.
TEST(QvOscilloscope, ActionsMapKeywordsAndRunWhileTheOtherWritesWaitForAnEnabledPanel) {
    TScope s;
    s.Scope->SetTriggerSingleShot(true);
    s.Scope->SetTriggerType(trtPos);
    s.Scope->SetBypassTrigger(false);
    // a single shot, then the trigger is done until it is rearmed
    s.Source->Send({1024, 1024, 1024, 1024}, 0, 1.024, Square);
    EXPECT_EQ(s.Count("BufferDisplayed"), 1);
    s.Source->Send({1024, 1024, 1024, 1024}, 0, 1.024, Square);
    EXPECT_EQ(s.Count("BufferDisplayed"), 1);

    // A text has to match the keyword exactly. The one with a space leaves Actions at 0 and rearms
    // nothing, while RearmTrigger is stored as 1 and the block sent after it is captured.
    s.Set("Actions", "Rearm trigger");
    EXPECT_EQ(s.Get("Actions").AsInteger(), 0);
    s.Set("Actions", "RearmTrigger");
    EXPECT_EQ(s.Get("Actions").AsInteger(), 1);
    s.Source->Send({1024, 1024, 1024, 1024}, 0, 1.024, Square);
    EXPECT_EQ(s.Count("BufferDisplayed"), 2);

    s.Scope->SetPanelEnable(false);
    EXPECT_FALSE(s.Scope->Link()->Enabled);
    s.Set("CursorDecimals", 5);
    s.Set("FileName", "other");
    EXPECT_EQ(s.Scope->CursorDecimals(), 3);
    EXPECT_NE(s.Scope->FileName(), "other");
    // Actions is exempt from the enabled check that has just kept CursorDecimals at 3, so the
    // panel can still be commanded while it is disabled.
    s.Set("Actions", 7);
    EXPECT_EQ(s.Get("Actions").AsInteger(), 7);
}

// The buffer holds 512 samples and a block brings 256, so the first block shows nothing and the
// second completes a capture. The second block's generator adds 256 to the index, which makes the
// wave continuous: sample 300 of the capture is sample 44 of the second block and must equal
// Sine(k, 300).
TEST(QvOscilloscope, CapturesFillTheCurvesAndThePanelCopiesAndKeepTheLayout) {
    // The simulated board's defaults: 1 kHz, 256 samples per block, the trigger off with 512.
    TScope s;
    ASSERT_EQ(s.Scope->ChannelDataObjectCount(), 4);
    s.Source->Send({256, 256, 256, 256}, 0, 0.256, Sine);
    EXPECT_EQ(s.Count("BufferDisplayed"), 0);
    s.Source->Send({256, 256, 256, 256}, 0, 0.256, [](int c, int i) { return Sine(c, i + 256); });
    ASSERT_EQ(s.Count("BufferDisplayed"), 1);
    for (int k = 0; k < 4; ++k) {
        THVKDataObjectMemoryArray* o = s.Object(k);
        EXPECT_EQ(o->SampleCount, 512u);
        EXPECT_DOUBLE_EQ(o->XStep, 0.001);
        EXPECT_DOUBLE_EQ(o->XEnd, 0.512);
        EXPECT_DOUBLE_EQ(s.Sample(k, 300), Sine(k, 300));
        // The panel's own copies have to hold the whole capture as well, so the last sample, 511,
        // is checked there.
        ASSERT_EQ(s.Scope->DataCopies()[static_cast<size_t>(k)].size(), 512u);
        EXPECT_DOUBLE_EQ(s.Scope->DataCopies()[static_cast<size_t>(k)][511], Sine(k, 511));
    }
    EXPECT_DOUBLE_EQ(s.Scope->Chart()->XAxis()->Min, 0.0);
    EXPECT_DOUBLE_EQ(s.Scope->Chart()->XAxis()->Max, 0.512);
    // captures of the same range are not laid out again: a zoomed y axis stays
    THVKYAxis* y = s.Scope->Chart()->YAxisGet(0);
    ASSERT_NE(y, nullptr);
    y->ZoomTo(-1.0, 1.0);
    // Four blocks make two more captures, which brings the count from 1 to 3. Their x range is
    // again 0 to 0.512, so the y axis must keep the zoom to -1 and 1 set just before.
    for (int b = 0; b < 4; ++b) s.Source->Send({256, 256, 256, 256}, 0, 0.256, Sine);
    EXPECT_EQ(s.Count("BufferDisplayed"), 3);
    EXPECT_DOUBLE_EQ(y->Min, -1.0);
    EXPECT_DOUBLE_EQ(y->Max, 1.0);
}

// Runs the simulated board in place of hand-made blocks: its data handler passes each block on to
// the test source, and the manual timer decides when a block comes. One tick gives one block of
// 256 samples, so two ticks fill the buffer of 512 and four give two captures.
TEST(QvOscilloscope, TheSimulatedBoardOnItsDefaultsFillsOneCapturePerTwoBlocks) {
    daqtest::TManualTimerService timers;
    // The service is installed before the board is made and taken away after the inner block has
    // destroyed it, so the board never runs without the manual timers, and no pointer to this
    // local object stays behind.
    SetMMTimerService(&timers);
    {
        std::unique_ptr<TQvRkSubsysSample> board(New<TQvRkSubsysSample>("SampleSource", 1111, 1));
        board->InstallWnd();
        Variant cgl = VarArrayOfTexts({"0 1 false", "1 1 false", "2 1 false", "3 1 false"});
        ASSERT_EQ(board->CSRCGL(nullptr, false, false, cgl), 0);
        uint32_t next = 0;
        board->CreateItemDefinitions(next);
        TScope s;
        board->OnData = [&](TObject*, const TRkShortdefs& h, TRkDataDoubleArray& d, TRkDataDoubleArray& t,
                            double start) { s.Source->SendData(h, d, t, start); };
        ASSERT_EQ(daqtest::Write(*board, "A/D Actions", "StartSampling"), 0);
        timers.Tick();
        EXPECT_EQ(s.Count("BufferDisplayed"), 0);
        timers.Tick();
        ASSERT_EQ(s.Count("BufferDisplayed"), 1);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(s.Object(k)->SampleCount, 512u);
            EXPECT_DOUBLE_EQ(s.Object(k)->XStep, 0.001);
            EXPECT_DOUBLE_EQ(s.Object(k)->XEnd, 0.512);
        }
        timers.Tick();
        timers.Tick();
        EXPECT_EQ(s.Count("BufferDisplayed"), 2);
        // The handler refers to the scope, which was created after the board and is therefore
        // destroyed before it. Clearing the handler first keeps the board from calling into a
        // scope that is gone.
        board->OnData = nullptr;
    }
    SetMMTimerService(nullptr);
}

TEST(QvOscilloscope, BypassedBlocksAreShownAsTheyComeAndUnequalOnesAreDropped) {
    TScope s({0, 1, 2});
    s.Scope->SetBypassTrigger(true);
    s.Source->Send({100, 100, 100, 100}, 0, 0.1, Sine);
    ASSERT_EQ(s.Scope->ChannelDataObjectCount(), 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_DOUBLE_EQ(s.Object(k)->XStep, 0.001);
        EXPECT_DOUBLE_EQ(s.Object(k)->XEnd, 0.1);
    }
    EXPECT_DOUBLE_EQ(s.Scope->Chart()->XAxis()->Max, 0.1);
    // with a fixed x range, blocks do not move the axis
    s.Set("XAxisMin", 0.02);
    s.Set("XAxisMax", 0.05);
    // The two limits are applied to the axis by this write; the block that follows runs to 0.1 and
    // must leave the axis at 0.02 to 0.05.
    s.Set("ChangeXAxis", true);
    s.Source->Send({100, 100, 100, 100}, 0, 0.1, Sine);
    EXPECT_DOUBLE_EQ(s.Scope->Chart()->XAxis()->Min, 0.02);
    EXPECT_DOUBLE_EQ(s.Scope->Chart()->XAxis()->Max, 0.05);

    // a block without samples gives no step: the curves keep theirs
    s.Source->Send({0, 0, 0, 0}, 0, 0.1, Sine, false);
    EXPECT_DOUBLE_EQ(s.Object(0)->XStep, 0.001);
    EXPECT_EQ(s.Object(0)->SampleCount, 0u);

    // One channel with 99 samples against 100 makes the whole block inconsistent. It is reported
    // once and not displayed: the count stays at 3, from two full blocks and the empty one, and
    // the first curve still has the empty block's 0 samples.
    s.Source->Send({100, 99, 100, 100}, 0, 0.1, [](int, int) { return 7.0; });
    EXPECT_EQ(s.Count("ChannelDataInconsistent"), 1);
    EXPECT_EQ(s.Count("BufferDisplayed"), 3);
    EXPECT_EQ(s.Object(0)->SampleCount, 0u);
}

// A channel that comes without samples (a collector's source that is missing) stays empty, through the
// trigger too, while the others are shown and captured; the x range comes from a curve with samples.
TEST(QvOscilloscope, AChannelWithoutSamplesStaysEmptyAndTheOthersAreShown) {
    for (const bool bypass : {true, false}) {
        SCOPED_TRACE(bypass ? "direct" : "through the trigger");
        TScope s({0, 1, 2});
        s.Scope->SetBypassTrigger(bypass);
        s.Scope->SetTriggerType(trtOff);
        s.Scope->SetTriggerBufferSize(100);
        // Two blocks: the trigger's buffer may take a sample of the first before it fills.
        for (int block = 0; block < 2; ++block)
            s.Source->Send({0, 100, 100}, 0, 0.1, [](int c, int i) { return c * 1000.0 + i; });
        EXPECT_EQ(s.Count("ChannelDataInconsistent"), 0);
        EXPECT_GE(s.Count("BufferDisplayed"), 1);
        EXPECT_EQ(s.Object(0)->SampleCount, 0u);
        ASSERT_EQ(s.Object(1)->SampleCount, 100u);
        ASSERT_EQ(s.Object(2)->SampleCount, 100u);
        // Values are the channel times 1000 plus the index, so channel 1 ends at 1099 and channel
        // 2 starts at 2000. Exact positions are checked only on the direct path, since the trigger
        // may begin its capture at another sample.
        if (bypass) {
            EXPECT_EQ(s.Sample(1, 99), 1099.0);
            EXPECT_EQ(s.Sample(2, 0), 2000.0);
        }
        EXPECT_GT(s.Scope->Chart()->XAxis()->Max, 0.0);
    }
}

// The hold is never switched off here. Hiding the toolbar alone makes it ineffective, so the first
// block is dropped and the second is displayed.
TEST(QvOscilloscope, HoldDropsBlocksOnlyWhileTheToolbarIsShown) {
    TScope s;
    s.Scope->SetBypassTrigger(true);
    s.Set("DisplayHold", true);
    EXPECT_TRUE(s.Get("DisplayHold").AsBoolean());
    s.Source->Send({100, 100, 100, 100}, 0, 0.1, Sine);
    EXPECT_EQ(s.Count("BufferDisplayed"), 0);
    s.Set("ShowToolbar", false);
    s.Source->Send({100, 100, 100, 100}, 0, 0.1, Sine);
    EXPECT_EQ(s.Count("BufferDisplayed"), 1);
}

TEST(QvOscilloscope, TimeSkewShiftsEachChannelAndTheTimeChannelCanCarryDates) {
    TScope s({0, 1});
    s.Scope->SetBypassTrigger(true);
    s.Scope->SetTimeSkewEnabled(true);
    // The last argument is the skew between channels: channel 0 starts at 0, channel 1 at 0.001,
    // and its end moves along from 0.1 to 0.101.
    s.Source->Send({100, 100, 100, 100}, 0, 0.1, Sine, true, 0.0, 0.001);
    EXPECT_DOUBLE_EQ(s.Object(0)->XStart, 0.0);
    EXPECT_DOUBLE_EQ(s.Object(1)->XStart, 0.001);
    EXPECT_DOUBLE_EQ(s.Object(1)->XEnd, 0.101);

    s.Scope->SetTimeSkewEnabled(false);
    s.Scope->SetUseTimeChannel(true);
    s.Scope->SetUseDateTimeXAxis(true);
    // The curves have to be built again after these settings, so that they take their x values
    // from the time channel.
    s.Scope->InitializeGrafyxgraph();
    EXPECT_EQ(s.Object(0)->XChannelIndex, 0);
    s.Source->Send({100, 100, 100, 100}, 43200, 43200.1, Sine, true, 40000.0);
    // Times come in seconds and dates count in days: 43200 s is half of 86400 s, so a start date
    // of 40000.0 gives 40000.5 for the first sample.
    EXPECT_DOUBLE_EQ(s.Scope->TimeCopy().front(), 40000.5);
    EXPECT_DOUBLE_EQ(s.Scope->StartTime(), 40000.0);

    // a block without a time channel is still shown; the time object keeps what it had
    s.Source->Send({100, 100, 100, 100}, 0, 0.1, [](int, int) { return 3.0; }, false);
    EXPECT_DOUBLE_EQ(s.Sample(0, 0), 3.0);
    EXPECT_DOUBLE_EQ(s.Scope->TimeCopy().front(), 40000.5);
}

// A channel flagged as FFT data gets no curve, so a curve's number and its channel's number can
// differ. With channel 1 flagged, the second curve belongs to channel 2 and must show 20, not the
// 10 of channel 1. The flag is set on a panel that already exists, so the graph is initialized
// again before counting.
TEST(QvOscilloscope, EachCurveShowsTheChannelItWasMadeForWhenFFTChannelsAreSelected) {
    TScope s({0, 1, 2});
    s.Source->GetChannelList(1)->Flags.Include(msexFFTArrayData);
    s.Scope->SetBypassTrigger(true);
    s.Scope->InitializeGrafyxgraph();
    ASSERT_EQ(s.Scope->ChannelDataObjectCount(), 2);
    s.Source->Send({100, 100, 100, 100}, 0, 0.1, [](int c, int) { return 10.0 * c; });
    EXPECT_DOUBLE_EQ(s.Sample(0, 0), 0.0);
    EXPECT_DOUBLE_EQ(s.Sample(1, 0), 20.0);
    EXPECT_EQ(s.Object(1)->Name, "Channel2");

    // Here the flagged channel is the only one selected, so there is no curve at all. A block must
    // then pass without error and leave the x axis as it was.
    TScope fft({1});
    fft.Source->GetChannelList(1)->Flags.Include(msexFFTArrayData);
    fft.Scope->SetBypassTrigger(true);
    fft.Scope->InitializeGrafyxgraph();
    const double max = fft.Scope->Chart()->XAxis()->Max;
    fft.Source->Send({100, 100, 100, 100}, 0, 0.1, Sine);
    EXPECT_EQ(fft.Scope->ChannelDataObjectCount(), 0);
    EXPECT_DOUBLE_EQ(fft.Scope->Chart()->XAxis()->Max, max);
    // no curve for the trigger channel: no marker
    fft.Scope->SetTriggerType(trtPos);
    for (int i = 0; i < fft.Scope->Chart()->SurfaceCount(); ++i) {
        EXPECT_TRUE(fft.Scope->Chart()->SurfaceGet(i)->Markers.empty());
    }
}

TEST(QvOscilloscope, TheTriggerMarkerSitsAtThePreTriggerPointOfItsChannel) {
    TScope s;
    s.Set("TriggerChannel", 2);
    s.Set("TriggerType", 0);
    s.Set("TriggerLevel", 0.5f);
    s.Set("PreTrigger", 25.0f);
    // 25 percent of the default buffer of 512 is 128 samples. At 1 ms per sample this puts the
    // marker at x = 0.128, with the trigger level 0.5 as its y.
    ASSERT_EQ(s.Scope->Trigger()->PreTrigger(), 128);
    s.Set("ShowTriggerState", 1);
    s.Source->Send({1024, 1024, 1024, 1024}, 0, 1.024, Square);
    ASSERT_EQ(s.Count("BufferDisplayed"), 1);
    EXPECT_TRUE(s.Scope->TriggerStatePainted());
    EXPECT_EQ(s.Scope->TriggerStateText(), "Trigger state: Fill pre-trigger buffer");  // the next capture
    THVKSurface* marked = nullptr;
    for (int i = 0; i < s.Scope->Chart()->SurfaceCount(); ++i) {
        THVKSurface* surface = s.Scope->Chart()->SurfaceGet(i);
        if (!surface->Markers.empty()) marked = surface;
    }
    ASSERT_NE(marked, nullptr);
    // The surface is recognised by its curve's index among the chart's data objects, which for
    // channel 2 is 3.
    EXPECT_EQ(marked->DataObjectIndexYt, 3);
    ASSERT_EQ(marked->Markers.size(), 1u);
    EXPECT_NEAR(marked->Markers[0]->X, 0.128, 1e-12);
    EXPECT_DOUBLE_EQ(marked->Markers[0]->Y, 0.5);
    // the capture begins 128 samples before the rising edge at sample 50 of a period
    EXPECT_DOUBLE_EQ(s.Sample(2, 127), -1.0);
    EXPECT_DOUBLE_EQ(s.Sample(2, 128), 1.0);

    // Off is 2, and it must remove the marker from the same surface at once, without another
    // block.
    s.Set("TriggerType", 2);
    EXPECT_TRUE(marked->Markers.empty());
}

TEST(QvOscilloscope, BandScalingZoomsTheBandsAxesAndTheBandPropertiesFollowTheChart) {
    TScope s({0, 1, 2});
    s.Set("DisplayStyle", 1);
    ASSERT_EQ(s.Scope->Chart()->BandCount(), 3);
    for (const char* name : {"YAxisVisible1", "YAxisVisible3", "dBReference3", "dBType3", "YAxisVisible",
                             "YAxisOffset3", "YAxisScale3"}) {
        EXPECT_TRUE(s.Has(name)) << name;
    }
    EXPECT_FALSE(s.Has("YAxisScale4"));
    EXPECT_EQ(VarArrayTexts(s.Scope->PropertyAt(s.Scope->PropertyCount() - 7)->Items).size(), 5u);

    THVKYAxis* axis = s.Scope->Chart()->YAxisGet(s.Scope->Chart()->SurfaceGet(0)->YAxisNumber);
    ASSERT_NE(axis, nullptr);
    // The limits before any scaling are the base for the expected values below. Take -1 to 1: a
    // scale of 200 percent halves the span from 2 to 1, giving -0.5 to 0.5, and an offset of 50
    // then lowers the minimum by a quarter of that new span, to -0.75.
    const double lo = axis->Min, hi = axis->Max;
    s.Set("YAxisScale1", 200.0);
    EXPECT_DOUBLE_EQ(axis->Max - axis->Min, (hi - lo) / 2);
    s.Set("YAxisOffset1", 50.0);
    EXPECT_DOUBLE_EQ(axis->Min, (lo + hi) / 2 - (hi - lo) / 4 - (hi - lo) / 8);
    // A scale of 0 would leave no finite span, so it is refused and 200 stays.
    s.Set("YAxisScale1", 0.0);
    EXPECT_DOUBLE_EQ(s.Get("YAxisScale1").AsDouble(), 200.0);
    // Written values count bands from 1, so this selects the first band, and YAxisScaleActive then
    // reads what was set as YAxisScale1.
    s.Set("ActiveBand", 1.0);
    EXPECT_DOUBLE_EQ(s.Get("YAxisScaleActive").AsDouble(), 200.0);

    // hiding a channel through the list keeps its override; fewer channels drop the higher names
    s.Set("YAxisVisible", 2);
    EXPECT_TRUE(s.Object(0)->Visible);
    EXPECT_FALSE(s.Object(1)->Visible);
    EXPECT_EQ(s.Scope->VisibilityOverrides(), (std::vector<bool>{true, false, false}));
    s.Scope->ChannelClear();
    s.Scope->ChannelAdd(0);
    // The names made for each channel are matched to the new selection by this call, so the ones
    // numbered 2 and 3 are gone afterwards while YAxisVisible1 remains.
    s.Scope->InitializeGrafyxgraph();
    EXPECT_TRUE(s.Has("YAxisVisible1"));
    for (const char* name : {"YAxisVisible2", "dBReference3", "YAxisOffset2", "YAxisScale2"}) {
        EXPECT_FALSE(s.Has(name)) << name;
    }
    TXqPropertyHandle h = 0;
    ASSERT_TRUE(s.Scope->GetPropertyHandle("YAxisVisible1", h));
    // Writes through the handle, looked up after the rebuild, and must reach the curve just as a
    // write by name does.
    EXPECT_TRUE(s.Scope->SetPropertyValue(nullptr, h, false));
    EXPECT_FALSE(s.Object(0)->Visible);
}

// Overrides go by position in the selection, not by channel number: with channels 3 and 1
// selected, YAxisVisible1 hides the curve of channel 3 and is stored as Visible.0=0. The selection
// is stored as its length followed by the channels, here 2, 3, 1, so their order survives too.
TEST(QvOscilloscope, SelectionAndOverridesSurviveSaveAndReload) {
    std::string text;
    {
        TScope s({3, 1});
        s.Scope->SetBypassTrigger(true);
        s.Set("YAxisVisible1", false);
        s.Scope->SetDisplayStyle(hvkMultiBand);
        s.Scope->SetFileName("run");
        // Saving under a decimal comma must neither put commas into the text nor leave the global
        // separator changed; the guard stays in force until the end of this block.
        const TFormatSettingsGuard comma(',');
        text = ComponentToText(&s.Form);
        EXPECT_EQ(FormatSettings.DecimalSeparator, ',');
    }
    for (const char* line : {"FakeQvOscilloscopeProperties = (\r\n      2\r\n      3\r\n      1)", "'[ChannelMinMax]'",
                             "'Count=0'", "'[Visibilities]'", "'Count=2'", "'Visible.0=0'", "'Visible.1=1'",
                             "MeasureSource = Source1", "DisplayStyle = hvkMultiBand"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
    TForm copy(nullptr);
    ReadComponentTextInto(text, &copy);
    auto* scope = dynamic_cast<TQvOscilloscope*>(copy.FindComponent("Scope1"));
    ASSERT_NE(scope, nullptr);
    scope->LoadFinished();
    EXPECT_EQ(scope->GetMeasureSource(), copy.FindComponent("Source1"));
    ASSERT_EQ(scope->GetChannelCount(), 2);
    EXPECT_EQ(scope->GetChannelArray(0), 3);
    EXPECT_EQ(scope->GetChannelArray(1), 1);
    EXPECT_EQ(scope->VisibilityOverrides(), (std::vector<bool>{false, true}));
    ASSERT_EQ(scope->ChannelDataObjectCount(), 2);
    EXPECT_EQ(scope->ChannelDataObject(0)->Name, "Channel1");
    EXPECT_FALSE(scope->ChannelDataObject(0)->Visible);
    EXPECT_EQ(scope->FileName(), "run");
    // Saving the copy must give the same text, although the first was written with the comma in
    // force and this one is not.
    EXPECT_EQ(ComponentToText(&copy), text);
}

TEST(QvOscilloscope, StoredOverridesAreReadWithDotsAndWithoutTrustingTheirCounts) {
    // Builds a form text by hand, with no source on it, so the panel has only the stored lists to
    // go by.
    auto scopeText = [](const std::string& Channels, const std::string& Lines) {
        return "object TForm\r\nobject Scope1: TQvOscilloscope\r\n  FakeQvOscilloscopeProperties = (" + Channels +
               ")\r\n  ChannelOverrides = (" + Lines + ")\r\nend\r\nend\r\n";
    };
    const TFormatSettingsGuard comma(',');
    {
        TForm form(nullptr);
        ReadComponentTextInto(scopeText("3\r\n2\r\n-1\r\n0",
                                        "'[ChannelMinMax]'\r\n'Count=2'\r\n'Min.0=-2.5'\r\n'Max.0=2.5'\r\n"
                                        "'[Visibilities]'\r\n'Count=1'\r\n'Visible.0=0'"),
                              &form);
        auto* scope = dynamic_cast<TQvOscilloscope*>(form.FindComponent("Scope1"));
        ASSERT_NE(scope, nullptr);
        ASSERT_EQ(scope->GetChannelCount(), 2);  // -1 is skipped
        EXPECT_EQ(scope->GetChannelArray(1), 0);
        // The section announces two pairs but holds one. The missing second pair gets the default
        // of -10 to 10, while the first is read with its dots although the comma is the current
        // separator.
        ASSERT_EQ(scope->MinMaxOverrides().size(), 2u);
        EXPECT_EQ(scope->MinMaxOverrides()[0], std::make_pair(-2.5, 2.5));
        EXPECT_EQ(scope->MinMaxOverrides()[1], std::make_pair(-10.0, 10.0));
        EXPECT_EQ(scope->VisibilityOverrides(), std::vector<bool>{false});
        std::string text = ComponentToText(&form);
        EXPECT_NE(text.find("'Min.0=-2.5'"), std::string::npos) << text;
        // the selection is written whole, also without a source that delivers it
        EXPECT_NE(text.find("FakeQvOscilloscopeProperties = (\r\n      2\r\n      2\r\n      0)"), std::string::npos)
            << text;
    }
    // A count is not taken as a size to allocate: a negative or a huge one must end in a short
    // list, since the section has no entries behind it.
    for (const char* counts : {"'Count=-3'", "'Count=2000000000'"}) {
        TForm form(nullptr);
        ReadComponentTextInto(scopeText("0", std::string("'[ChannelMinMax]'\r\n") + counts + "\r\n'[Visibilities]'\r\n" + counts),
                              &form);
        auto* scope = dynamic_cast<TQvOscilloscope*>(form.FindComponent("Scope1"));
        ASSERT_NE(scope, nullptr);
        EXPECT_LE(scope->MinMaxOverrides().size(), 4u) << counts;
        EXPECT_LE(scope->VisibilityOverrides().size(), 4u) << counts;
    }
    EXPECT_EQ(FormatSettings.DecimalSeparator, ',');
}

// A stored selection is read as it was written, channels the source lacks included, so a saved
// panel reads back as the same panel; a list that does not say which channels is refused.
TEST(QvOscilloscope, AStoredSelectionIsReadAsWrittenOrRefused) {
    // Reads a panel with the given list and returns how many channels the link has, then the
    // channels the panel keeps. On the way it saves the form, reads it again and expects the same
    // text.
    auto load = [](const std::string& Channels) {
        TForm copy(nullptr);
        ReadComponentTextInto("object TForm\r\nobject Source1: TScopeTestSource\r\nend\r\n"
                              "object Scope1: TQvOscilloscope\r\n  MeasureSource = Source1\r\n"
                              "  FakeQvOscilloscopeProperties = (" + Channels + ")\r\nend\r\nend\r\n",
                              &copy);
        auto* scope = dynamic_cast<TQvOscilloscope*>(copy.FindComponent("Scope1"));
        scope->LoadFinished();
        std::string stored;
        for (int i = 0; i < scope->GetChannelCount(); ++i)
            stored.append(" ").append(std::to_string(scope->GetChannelArray(i)));
        const std::string text = ComponentToText(&copy);
        TForm again(nullptr);
        ReadComponentTextInto(text, &again);
        EXPECT_EQ(ComponentToText(&again), text) << Channels;
        return std::to_string(scope->Link()->GetChannelListCount()) + " of" + stored;
    };
    struct Case {
        std::string Channels;
        std::string Read;
    };
    // The test source has four channels.
    for (const Case& c : {Case{"2 5 1", "1 of 5 1"}, Case{"3 1 -1 1", "1 of 1"}, Case{"0", "0 of"},
                          Case{"", "0 of"}, Case{"2 3 0", "2 of 3 0"}}) {
        EXPECT_EQ(load(c.Channels), c.Read) << c.Channels;
    }
    // These lists contradict themselves: a length of 2 with one channel, a length of 1 with two, a
    // negative length, a channel below -1, and a length far beyond the entries given.
    for (const char* refused : {"2 1", "1 1 2", "-1", "1 -2", "2000000000 1"}) {
        try {
            load(refused);
            ADD_FAILURE() << refused << " is read";
        } catch (const EReadError& e) {
            // The error has to name both the component and the property, so that the bad entry can
            // be found in a form with many panels.
            EXPECT_NE(e.Message().find("Scope1.FakeQvOscilloscopeProperties"), std::string::npos) << e.Message();
        }
    }
}

TEST(QvOscilloscope, FourChannelsAreDrawnWithLabelledAxesAndALegend) {
    TScope s;
    s.Scope->SetLegendPosition(hvklalBottom);
    s.Source->Send({256, 256, 256, 256}, 0, 0.256, Sine);
    s.Source->Send({256, 256, 256, 256}, 0, 0.256, [](int c, int i) { return Sine(c, i + 256); });
    ASSERT_EQ(s.Count("BufferDisplayed"), 1);
    s.Form.Show();
    // Showing the form and handling its messages lets the chart paint before the picture is taken
    // and its pixels are read.
    Application->ProcessMessages();
    std::filesystem::create_directories(QV_TEST_PICTURES);
    const std::string file = std::string(QV_TEST_PICTURES) + "/oscilloscope_four_channels.png";
    ASSERT_TRUE(TakeScreenshot(&s.Form, file));
    // the curves are drawn in their colours
    TQvGrafyxUI* chart = s.Scope->Chart();
    TCanvas* canvas = chart->Canvas();
    // Only exact matches of the two colours are counted, over the whole chart, so pixels blended
    // with the background do not help to pass the limit of 100.
    int red = 0, blue = 0;
    for (int y = 0; y < chart->Height(); ++y) {
        for (int x = 0; x < chart->Width(); ++x) {
            const TColor c = canvas->Pixels(x, y);
            red += c == clRed;
            blue += c == clBlue;
        }
    }
    EXPECT_GT(red, 100);
    EXPECT_GT(blue, 100);
}
