// The main example worksheet: an analog-input panel on the simulated board "SampleSource" with four
// channels and an oscilloscope showing them. The test builds it the way the host does (a short
// description read and saved by the host) and holds examples/main.qvx to that text.
#include <gtest/gtest.h>

#include "chart/UHVKCursorObject.h"
#include "chart/UHVKDataObjects.h"
#include "chart/UHVKDrawSurface.h"
#include "examples/tests/ExampleWorksheet.h"
#include "framework/XqMeasureLinkEx.h"
#include "host/QvRun.h"
#include "platform/core/classes.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/pngimage.h"
#include "platform/ui/forms.h"
#include "platform/ui/stdctrls.h"
#include "plugins/datasource/QvADinPanel.h"
#include "plugins/scope/UQvGrafyx.h"

using namespace examples;

namespace {

// What the example is made of; the host fills in everything else when it saves.
std::string MainDescription() {
    const char* const colours[] = {"255", "32768", "16711680", "8388736"};  // red, green, blue, purple
    const std::string device = SampleSourceDevice(4, colours);
    return "object Worksheet: TQvPageControl\n"
           "  Width = 800\n"
           "  Height = 560\n"
           "  ProjectName = 'Main road'\n"
           "  ProjectDescription = 'The simulated board on four channels, shown by an oscilloscope'\n"
           "  object Page1: TQvPanelTabPage\n"
           "    Caption = 'Measure'\n"
           "    object AnalogIn: TQvRkADPanel\n"
           "      Left = 8\n"
           "      Top = 8\n"
           "      QvDataSourcePropertiesEx = (" +
           device +
           ")\n"
           "    end\n"
           "    object Scope: TQvOscilloscope\n"
           "      Left = 8\n"
           "      Top = 64\n"
           "      Width = 780\n"
           "      Height = 460\n"
           "      Caption = 'SampleSource'\n"
           "      MeasureSource = AnalogIn\n"
           "      DisplayStyle = hvkMultiBand\n"
           "      FileName = 'MainRoad'\n"
           "      FakeQvOscilloscopeProperties = (\n"
           "        4\n"
           "        0\n"
           "        1\n"
           "        2\n"
           "        3)\n"
           "    end\n"
           "  end\n"
           "end\n";
}

// The channel list of the analog-input panel and what the oscilloscope selects, as text.
std::string RoadState(TFormMain& Host) {
    std::string state;
    auto* in = Panel<TQvRkADPanel>(Host);
    auto* scope = Panel<TQvOscilloscope>(Host);
    if (!in || !scope) return "missing panels";
    for (int i = 0; i < in->GetChannelListCount(); ++i)
        state += in->GetChannelList(i)->OrigName + " | " + in->GetChannelList(i)->Name + "\n";
    state += "source: " + (scope->GetMeasureSource() ? scope->GetMeasureSource()->Name() : std::string("none")) + "\n";
    for (int i = 0; i < scope->Link()->GetChannelListCount(); ++i)
        state += "selected: " + scope->Link()->GetChannelList(i)->OrigName + "\n";
    return state;
}

}  // namespace

TEST(MainWorksheet, IsWhatTheHostWritesOfItsDescription) {
    ExpectHostWrites(MainDescription(), MainExample, "main.qvx");
}

TEST(MainWorksheet, SurvivesAResaveAndReloadsTheSameChannelsAndSelection) {
    EXPECT_EQ(ExpectResaveKeeps(MainExample, RoadState),
              "SampleSource.A/D0.Ch 0 | SampleSource.A/D0.Channel 0\n"
              "SampleSource.A/D0.Ch 1 | SampleSource.A/D0.Channel 1\n"
              "SampleSource.A/D0.Ch 2 | SampleSource.A/D0.Channel 2\n"
              "SampleSource.A/D0.Ch 3 | SampleSource.A/D0.Channel 3\n"
              "source: AnalogIn\n"
              "selected: SampleSource.A/D0.Ch 0\n"
              "selected: SampleSource.A/D0.Ch 1\n"
              "selected: SampleSource.A/D0.Ch 2\n"
              "selected: SampleSource.A/D0.Ch 3\n");
}

TEST(MainWorksheet, RunsWithOne512SampleCapturePerTwoBlocks) {
    TFormMain host(nullptr);
    LoadProject(&host, MainExample);
    TQvRunOptions run;
    run.Seconds = 1.0;
    run.Sets = {"AnalogIn.Actions=Start"};
    run.Finally = {"AnalogIn.Actions=Stop"};
    run.Snapshot = TempFile("main_run.png");
    const TQvRunSummary summary = RunProject(&host, run, nullptr);
    ASSERT_EQ(summary.Sources.size(), 1u);
    ASSERT_EQ(summary.Scopes.size(), 1u);
    const uint64_t blocks = summary.Sources[0].Blocks;
    EXPECT_GE(blocks, 2u);
    EXPECT_EQ(summary.Sources[0].Samples, blocks * 4 * 256);
    EXPECT_EQ(summary.Scopes[0].Captures, blocks / 2);
    auto* scope = Panel<TQvOscilloscope>(host);
    ASSERT_EQ(scope->ChannelDataObjectCount(), 4);
    for (int k = 0; k < 4; ++k) {
        const THVKDataObjectMemoryArray* o = scope->ChannelDataObject(k);
        EXPECT_EQ(o->SampleCount, 512u);
        EXPECT_DOUBLE_EQ(o->XStep, 0.001);
        EXPECT_DOUBLE_EQ(o->XEnd, 0.512);
    }
}

// A run with the cursor panel at the top and the cursors shown: each cursor stands on a curve that the
// panel names, and the screenshot shows it over the curves.
TEST(MainWorksheet, RunsWithItsCursorsOnTheCurves) {
    TFormMain host(nullptr);
    LoadProject(&host, MainExample);
    TQvRunOptions run;
    run.Seconds = 0.5;
    run.Sets = {"AnalogIn.Actions=Start", "Scope.CursorPanelPosition=Top", "Scope.ShowCursor=True"};
    run.Finally = {"AnalogIn.Actions=Stop"};
    run.Snapshot = TempFile("main_cursors.png");
    RunProject(&host, run, nullptr);
    auto* scope = Panel<TQvOscilloscope>(host);
    TQvGrafyxUI* chart = scope->Chart();
    EXPECT_TRUE(scope->CursorPanel()->Visible());
    for (int k = 1; k <= 2; ++k) {
        const THVKSurface* surface = chart->SurfaceGet(chart->GetCursorObjects(k)->SurfaceHandle);
        ASSERT_NE(surface, nullptr) << k;
        EXPECT_EQ((k == 1 ? scope->CursorPanel()->ECurve1 : scope->CursorPanel()->ECurve2)->Text(),
                  surface->Description);
    }
    EXPECT_EQ(scope->CursorPanel()->ECurve1->Text(), "Channel 3");

    // The chart of the screenshot against the same chart without the cursors.
    TControl* page = host.Worksheet()->ActivePage();
    const TPoint chartAt = chart->ClientToScreen({0, 0}), pageAt = page->ClientToScreen({0, 0});
    const TPoint at{chartAt.X - pageAt.X, chartAt.Y - pageAt.Y};
    TPngImage withCursors;
    withCursors.LoadFromFile(run.Snapshot);
    scope->SetShowCursor(false);
    const std::string plain = TempFile("main_no_cursors.png");
    ASSERT_TRUE(TakeScreenshot(page, plain));
    TPngImage without;
    without.LoadFromFile(plain);
    int differing = 0;
    for (int y = 0; y < chart->Height(); ++y) {
        for (int x = 0; x < chart->Width(); ++x) {
            differing += withCursors.Canvas()->Pixels(at.X + x, at.Y + y) != without.Canvas()->Pixels(at.X + x, at.Y + y);
        }
    }
    EXPECT_GT(differing, chart->BandGet(0)->BoundingRect.Width());
}
