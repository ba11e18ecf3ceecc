// The operator example worksheet: an analog-input panel on the simulated board "SampleSource" set
// from operator controls beside an oscilloscope showing its channel: a combo box for the sample rate,
// a dial for the channel's offset, a slider for its amplitude, and a switch button that starts and
// stops the acquisition and writes its state into a label and a picture box (a bitmap when stopped,
// a JPEG image when running). Labels above the controls say what each is for. The test builds it the
// way the host does, holds examples/operator.qvx to that text and to its resave, and runs it: the
// controls moved by the operator set the board, the board's properties set from outside move the
// controls, and a timed click of the button starts the acquisition and a second click stops it.
#include <gtest/gtest.h>

#include <memory>

#include "examples/tests/ExampleWorksheet.h"
#include "host/QvRun.h"
#include "platform/core/sysutils.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/graphics.h"
#include "platform/gfx/jpegimage.h"
#include "platform/gfx/picture.h"
#include "platform/ui/application.h"
#include "platform/ui/input.h"
#include "platform/ui/stdctrls.h"
#include "plugins/operator/glidectl/UQvCtrlSrcCliSlider.h"
#include "plugins/operator/imagepane/UQvPictureBox.h"
#include "plugins/operator/knobctl/UQvCtrlSrcCliDial.h"
#include "plugins/operator/pickctl/UQvCtrlSrcCliCombo.h"
#include "plugins/operator/pushctl/UQvCtrlSrcCliButton.h"
#include "signal/Xqdial.h"
#include "signal/xqSlider.h"

using namespace examples;

namespace {

// A property connection of a control panel: the target and its values as the project stores them
// (Code is the variant type code of the values: 3 integer, 5 double, 8 text).
struct TConnection {
    std::string Panel;
    std::string Property;
    int Code;
    std::string Active;
    std::string Passive;
};

// A panel of the page: its class, name and place (a width or height of 0 keeps the one the panel
// is made with), the text form of its own properties (indented as the panel's properties) and, for
// a control panel, its connections.
struct TPanelText {
    std::string Class;
    std::string Name;
    int Left, Top, Width, Height;
    std::vector<std::string> Lines;
    std::vector<TConnection> Connections = {};
};

std::string Quoted(const std::string& Text) { return "'" + Text + "'"; }

// The stream property of a control panel's connections.
std::vector<std::string> Connections(const std::vector<TConnection>& List) {
    std::vector<std::string> lines{"ControlSourceClientEx = (", "  '[Listitems]'",
                                   "  'Len=" + std::to_string(List.size()) + "'"};
    for (size_t i = 0; i < List.size(); ++i) {
        const std::string key = "  'listitem." + std::to_string(i) + ".";
        const TConnection& c = List[i];
        lines.push_back(key + "FPanelName=" + c.Panel + "'");
        lines.push_back(key + "FPropertyName=" + c.Property + "'");
        lines.push_back(key + "vartypeinfo=" + std::to_string(c.Code) + "'");
        lines.push_back(key + "FActiveValue=" + c.Active + "'");
        lines.push_back(key + "FPassiveValue=" + c.Passive + "'");
    }
    lines.back() += ")";
    return lines;
}

// A picture of W x H: a rounded plate of Plate on Back with a white sign on it, a square for
// "stopped" or a triangle pointing right for "running".
template <class TImage>
std::unique_ptr<TImage> StatePicture(int W, int H, TColor Back, TColor Plate, bool Running) {
    auto image = std::make_unique<TImage>();
    image->SetSize(W, H);
    TCanvas* c = image->Canvas();
    c->Brush()->SetColor(Back);
    c->FillRect(TRect{0, 0, W, H});
    c->Pen()->SetColor(Plate);
    c->Brush()->SetColor(Plate);
    c->RoundRect(4, 4, W - 4, H - 4, 16, 16);
    c->Pen()->SetColor(clWhite);
    c->Brush()->SetColor(clWhite);
    const int cx = W / 2, cy = H / 2, r = std::min(W, H) / 4;
    if (Running) c->Polygon({{cx - r * 2 / 3, cy - r}, {cx + r, cy}, {cx - r * 2 / 3, cy + r}});
    else c->Rectangle(cx - r * 3 / 4, cy - r * 3 / 4, cx + r * 3 / 4, cy + r * 3 / 4);
    return image;
}

// The "Picture" block of a picture box item holding Graphic, as text-form binary data.
std::string PictureData(const TGraphic* Graphic) {
    TMyPictureItem item(nullptr);
    item.Picture()->SetGraphic(Graphic);
    std::string hex;
    for (uint8_t b : item.WritePicture()) hex += IntToHex(b, 2);
    return "{" + hex + "}";
}

// The caption labels that say what a control is for: plain text on the page's colour.
TPanelText Caption(const std::string& Name, int Left, int Top, int Width, const std::string& Text) {
    return {"TQvPureLabel", Name, Left, Top, Width, 36, {"Text = " + Quoted(Text), "BkgColor = clWindow"}};
}

std::vector<TPanelText> Panels() {
    const auto stopped = StatePicture<TBitmap>(96, 64, clWhite, clMaroon, false);
    const auto running = StatePicture<TJPEGImage>(96, 64, clWhite, clGreen, true);
    const char* const red[] = {"255"};
    return {
        // invisible at run time
        {"TQvRkADPanel", "AnalogIn", 246, 104, 0, 0, {"QvDataSourcePropertiesEx = (" + SampleSourceDevice(1, red, 4) + ")"}},
        {"TQvPictureBox", "StatePicture", 8, 8, 104, 88,
         {"Color = clWindow", "PictureCollection = <", "  item", "    Picture = " + PictureData(stopped.get()),
          "  end", "  item", "    Picture = " + PictureData(running.get()), "  end>", "BkgColor = clWindow",
          "ActivePicture = 1"}},
        {"TQvPureLabel", "StateText", 120, 8, 210, 40,
         {"Text = " + Quoted("Acquisition stopped"), "BkgColor = clWindow", "DisplayFont.Height = -16"}},
        // A switch button: pressed, it starts the acquisition and shows it running; released, it
        // stops it and shows it stopped.
        {"TQvCtrlSrcCliButton", "Acquisition", 120, 52, 150, 40,
         {"ButtonCaption = 'Start / stop'", "IsSwitchButton = True"},
         {{"AnalogIn", "Actions", 3, "1", "2"},
          {"StatePicture", "ActivePicture", 3, "2", "1"},
          {"StateText", "Text", 8, "Acquisition running", "Acquisition stopped"}}},
        Caption("RateCaption", 8, 104, 150, "Sample rate [Hz]"),
        {"TQvCtrlSrcCliCombo", "Rate", 8, 134, 150, 0,
         {"ActiveComboItem = 5"},
         {{"AnalogIn", "ClockFrequency", 3, "5", "5"}}},
        Caption("OffsetCaption", 176, 104, 160, "Offset of channel 0 [V]"),
        {"TQvCtrlSrcCliDial", "Offset", 176, 130, 160, 170,
         {"ValueDecimals = 1", "BackGroundColor = clWindow", "Ticks = True", "Labels = True",
          // angles, range, value, gap, step width
          "FakeCtrlSrcCliDialProperties = (", "  -150", "  150", "  -2", "  2", "  0", "  1", "  0.1)"},
         {{"AnalogIn", "0.Offset", 5, "0", "0"}}},
        Caption("AmplitudeCaption", 8, 306, 320, "Amplitude of channel 0 [V]"),
        {"TQvCtrlSrcCliSlider", "Amplitude", 8, 334, 320, 90,
         {"Kind = sbHorizontal", "TextStyle = lbsBoth", "TextOrietation = lboBelow", "ValueAccuracy = 1",
          "BkgColor = clWindow", "SliderEx = (", "  '[Slider]'", "  'ValueMin=0'", "  'ValueMax=3'",
          "  'ValueGap=0.5'", "  'ValueStepWidth=0.1'", "  'Value=1')"},
         {{"AnalogIn", "0.Scale", 5, "1", "1"}}},
        {"TQvOscilloscope", "Scope", 340, 8, 372, 424,
         {"Caption = 'Channel 0'", "MeasureSource = AnalogIn", "FileName = 'OperatorRoad'",
          "FakeQvOscilloscopeProperties = (", "  1", "  0)"}},
    };
}

// What the example is made of; the host fills in everything else when it saves.
std::string OperatorDescription() {
    std::string page;
    for (const TPanelText& p : Panels()) {
        page += "    object " + p.Name + ": " + p.Class + "\n";
        page += "      Left = " + std::to_string(p.Left) + "\n";
        page += "      Top = " + std::to_string(p.Top) + "\n";
        if (p.Width > 0) page += "      Width = " + std::to_string(p.Width) + "\n";
        if (p.Height > 0) page += "      Height = " + std::to_string(p.Height) + "\n";
        for (const std::string& line : p.Lines) page += "      " + line + "\n";
        if (!p.Connections.empty()) {
            for (const std::string& line : Connections(p.Connections)) page += "      " + line + "\n";
        }
        page += "    end\n";
    }
    return "object Worksheet: TQvPageControl\n"
           "  Width = 728\n"
           "  Height = 468\n"
           "  ProjectName = 'Operator road'\n"
           "  ProjectDescription = 'The simulated board set from a slider, a dial, a button and a combo box, its state "
           "shown by a label and a picture box'\n"
           "  object Page1: TQvPanelTabPage\n"
           "    Caption = 'Operate'\n" +
           page +
           "  end\n"
           "end\n";
}

// The value part of a panel's property line.
std::string Value(TFormMain& Host, const std::string& Panel, const std::string& Property) {
    const std::string line = PropertyLine(Host, Panel, Property);
    return line.substr(line.rfind('\t') + 1);
}

// What the operator sees of each control, then the analog-input properties they are connected to.
std::string OperatorState(TFormMain& Host) {
    auto* amplitude = Panel<TQvCtrlSrcCliSlider>(Host);
    auto* offset = Panel<TQvCtrlSrcCliDial>(Host);
    auto* rate = Panel<TQvCtrlSrcCliCombo>(Host);
    auto* button = Panel<TQvCtrlSrcCliButton>(Host);
    if (!amplitude || !offset || !rate || !button) return "missing panels";
    return "amplitude " + FloatToStr(amplitude->Value()) + ", offset " + FloatToStr(offset->Value()) + ", rate " +
           rate->ComboBox()->Text() + ", button " + (button->IsPressed() ? "down" : "up") + ", picture " +
           Value(Host, "StatePicture", "ActivePicture") + ", text " + Value(Host, "StateText", "Text") +
           "\nboard: scale " + Value(Host, "AnalogIn", "0.Scale") + ", offset " + Value(Host, "AnalogIn", "0.Offset") +
           ", clock " + Value(Host, "AnalogIn", "ClockFrequency") + ", actions " + Value(Host, "AnalogIn", "Actions");
}

}  // namespace

TEST(OperatorWorksheet, IsWhatTheHostWritesOfItsDescription) {
    ExpectHostWrites(OperatorDescription(), OperatorExample, "operator.qvx");
}

TEST(OperatorWorksheet, SurvivesAResaveWithItsControlsConnectedToTheBoard) {
    EXPECT_EQ(ExpectResaveKeeps(OperatorExample, OperatorState),
              "amplitude 1, offset 0, rate 1000, button up, picture 1, text Acquisition stopped\n"
              "board: scale 1, offset 0, clock \"1000\" (5), actions \"None\" (0)");
}

TEST(OperatorWorksheet, TheControlsSetTheBoardAndFollowItWithoutWritingBack) {
    TFormMain host(nullptr);
    LoadProject(&host, OperatorExample);
    host.Show();
    Application->ProcessMessages();
    // The operator presses the slider's track at three quarters, the dial right of its centre, and
    // picks the next higher rate from the combo box.
    TXqSlider* slider = Panel<TQvCtrlSrcCliSlider>(host)->Slider();
    const TRect track = slider->SlideRect();
    const int x = track.Left + track.Width() * 3 / 4, y = (track.Top + track.Bottom) / 2;
    SimulateMouseDown(slider, mbLeft, {}, x, y);
    SimulateMouseUp(slider, mbLeft, {}, x, y);
    TXqDial* dial = Panel<TQvCtrlSrcCliDial>(host)->Dial();
    SimulateMouseDown(dial, mbLeft, {}, dial->Width() / 2 + dial->KnobRadius() / 2, dial->Height() / 2);
    SimulateMouseUp(dial, mbLeft, {}, dial->Width() / 2 + dial->KnobRadius() / 2, dial->Height() / 2);
    SimulateKeyDown(Panel<TQvCtrlSrcCliCombo>(host)->ComboBox(), VK_UP, {});
    const double amplitude = Panel<TQvCtrlSrcCliSlider>(host)->Value();
    const double offset = Panel<TQvCtrlSrcCliDial>(host)->Value();
    EXPECT_GT(amplitude, 1.5);
    EXPECT_GT(offset, 0.0);
    EXPECT_EQ(OperatorState(host), "amplitude " + FloatToStr(amplitude) + ", offset " + FloatToStr(offset) +
                               ", rate 2000, button up, picture 1, text Acquisition stopped\nboard: scale " +
                               FloatToStr(amplitude) + ", offset " + FloatToStr(offset) +
                               ", clock \"2000\" (4), actions \"None\" (0)");
    // The other way: the board's properties set from outside move the controls, which write nothing
    // back (a write back would put the slider's and dial's steps into the board).
    TQvRunOptions run;
    run.Seconds = 0.0;
    run.Sets = {"AnalogIn.0.Scale=2.24", "AnalogIn.0.Offset=-0.56", "AnalogIn.ClockFrequency=500"};
    RunProject(&host, run, nullptr);
    EXPECT_EQ(OperatorState(host),
              "amplitude 2.2, offset -0.6, rate 500, button up, picture 1, text Acquisition stopped\n"
              "board: scale 2.24, offset -0.56, clock \"500\" (6), actions \"None\" (0)");
}

TEST(OperatorWorksheet, TheButtonStartsAndStopsTheAcquisitionAndTheLabelAndPictureShowIt) {
    TFormMain host(nullptr);
    LoadProject(&host, OperatorExample);
    TQvRunOptions start;
    start.Seconds = 1.0;
    start.Sets = {"AnalogIn.0.Scale=2", "AnalogIn.0.Offset=1"};
    start.During = {{0.2, TQvRunAction::Set, "Acquisition.Actions=Click"}};
    start.Snapshot = TempFile("operator_run.png");
    const TQvRunSummary running = RunProject(&host, start, nullptr);
    ASSERT_EQ(running.Done.size(), 1u);
    EXPECT_EQ(running.Done[0].Text, "set Acquisition.Actions=Click");
    ASSERT_EQ(running.Sources.size(), 1u);
    // Nothing comes before the button is pressed.
    if (running.Sources[0].Blocks > 0) {
        EXPECT_GT(running.Sources[0].FirstBlock, running.Done[0].At);
    }
    // 256 samples a block at 1000 Hz: the blocks keep coming while it runs, however busy the machine
    // was during the first second.
    uint64_t blocks = running.Sources[0].Blocks;
    TQvRunOptions more;
    more.Seconds = 0.25;
    for (int i = 0; i < 160 && blocks < 2; ++i) blocks += RunProject(&host, more, nullptr).Sources[0].Blocks;
    EXPECT_GE(blocks, 2u);
    EXPECT_EQ(OperatorState(host),
              "amplitude 2, offset 1, rate 1000, button down, picture 2, text Acquisition running\n"
              "board: scale 2, offset 1, clock \"1000\" (5), actions \"Start\" (1)");

    // The second click stops it. What the stopped run still owed before the click may come in the
    // run of the click (the loop catches up on the time since the last run first); after that run,
    // nothing comes any more.
    TQvRunOptions stop;
    stop.Seconds = 0.3;
    stop.Sets = {"Acquisition.Actions=Click"};
    RunProject(&host, stop, nullptr);
    EXPECT_EQ(OperatorState(host),
              "amplitude 2, offset 1, rate 1000, button up, picture 1, text Acquisition stopped\n"
              "board: scale 2, offset 1, clock \"1000\" (5), actions \"Stop\" (2)");
    TQvRunOptions after;
    after.Seconds = 0.6;
    const TQvRunSummary stopped = RunProject(&host, after, nullptr);
    ASSERT_EQ(stopped.Sources.size(), 1u);
    EXPECT_EQ(stopped.Sources[0].Blocks, 0u);
}
