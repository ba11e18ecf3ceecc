// A worksheet with an oscilloscope of 16 channels from a simulated board at 1 MHz each (a summed clock
// of 16 MHz, buffers of 65536 samples, 32 of them), shown by `qvhost show` on an X server of its own
// (Xvfb), beside a headless `qvhost run` of the same project, each for a minute. Shown: the processor
// time of the program while the window is open and nothing is acquired (bound: under 2 % of a core);
// after a click on the start button, how often the oscilloscope's picture on the screen changes, read
// back from the server as fast as it answers (bound: at least 25 times a second), the program's share
// of a core (bound: under 80 %) and its resident memory at the start and the end of the acquisition;
// and of both runs the blocks the board delivered against those its clock owes, and any stop nobody
// asked for (bound: none lost, none stopped), and the headless run's share of a core (bound: under 25 %).
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/tests/ShownHost.h"
#include "platform/core/program.h"

namespace {

constexpr int Channels = 16;
constexpr double Clock = 1e6;  // each channel's
constexpr double IdleSeconds = 5.0;
constexpr double RunSeconds = 60.0;
constexpr int Patience = ShownPatience;

const char* const BoardFile =
    "[Board:Fast-16]\nDriver=FAST16\nAD=1\n[Fast-16:AD0]\nQZSSC_MAXSECHANS=16\nQZSSCE_MINTHROUGHPUT=1\n"
    "QZSSCE_MAXTHROUGHPUT=20000000\nRanges=-10 10; -5 5; 0 10\nGains=1 2 4 8\nResolutions=12 16\n"
    "Signal.0=sine 50 5\nSignal.1=square 10 2.5 0.5\nSignal.2=dc 1.25\nSignal.3=sine 1000 1\n";

// Channels 0 to 15 of the board, all shown by the oscilloscope, and a switch button that starts and
// stops the board.
std::string Project() {
    // Stream lists, an item a line.
    const auto list = [](const std::vector<std::string>& Items) {
        std::string text;
        for (const std::string& i : Items) text += "\n        " + i;
        return text;
    };
    std::vector<std::string> ini{"'[QVDEVICESECTION]'", "'QvDeviceName=Fast-16'", "'BufferCount=32'",
                                 "'BufferSize=65536'", "'ClockFrequency=0'",
                                 "'ClockFrequencyReal=" + std::to_string(static_cast<int>(Channels * Clock)) + "'",
                                 "'CGL.Count=" + std::to_string(Channels) + "'"};
    std::vector<std::string> selection{std::to_string(Channels)};
    for (int i = 0; i < Channels; ++i) {
        ini.push_back("'CGL." + std::to_string(i) + "=" + std::to_string(i) + " 1 false'");
        selection.push_back(std::to_string(i));
    }
    for (int i = 0; i < Channels; ++i) {
        ini.push_back("'[Channel." + std::to_string(i) + "]'");
        ini.push_back("'ChannelPos=" + std::to_string(i) + "'");
    }
    const std::string connection = list({"'[Listitems]'", "'Len=1'", "'listitem.0.FPanelName=AnalogIn'",
                                         "'listitem.0.FPropertyName=Actions'", "'listitem.0.vartypeinfo=3'",
                                         "'listitem.0.FActiveValue=1'", "'listitem.0.FPassiveValue=2'"});
    return "object Worksheet: TQvPageControl\n"
           "  Width = 1000\n"
           "  Height = 700\n"
           "  object Page1: TQvPanelTabPage\n"
           "    Caption = 'Live'\n"
           "    object AnalogIn: TQvRkADPanel\n"
           "      Left = 8\n"
           "      Top = 60\n"
           "      QvDataSourcePropertiesEx = (" + list(ini) + ")\n"
           "    end\n"
           "    object Start: TQvCtrlSrcCliButton\n"
           "      Left = 8\n"
           "      Top = 8\n"
           "      Width = 150\n"
           "      Height = 40\n"
           "      ButtonCaption = 'Start / stop'\n"
           "      IsSwitchButton = True\n"
           "      ControlSourceClientEx = (" + connection + ")\n"
           "    end\n"
           "    object Scope: TQvOscilloscope\n"
           "      Left = 170\n"
           "      Top = 8\n"
           "      Width = 800\n"
           "      Height = 600\n"
           "      MeasureSource = AnalogIn\n"
           "      FileName = 'Live'\n"
           "      FakeQvOscilloscopeProperties = (" + list(selection) + ")\n"
           "    end\n"
           "  end\n"
           "end\n";
}

// The processor time a running process has used so far, from the kernel's account of it.
double CpuSeconds(pid_t Pid) {
    std::ifstream in("/proc/" + std::to_string(Pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command's name, which ends with the last ')': utime and stime are the 12th and 13th.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0.0;
    for (int i = 1; i <= 13 && fields >> field; ++i) {
        if (i >= 12) ticks += std::stod(field);
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The resident memory of a running process in MB, from the kernel's account of it.
double ResidentMB(pid_t Pid) {
    std::ifstream in("/proc/" + std::to_string(Pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0.0;
}

// What a run's summary says of the board: blocks, samples of every channel, the first and last block's
// time; and the seconds of blocks skipped after stalls, from its warnings.
struct TCount {
    long long Blocks = 0, Samples = 0;
    double First = 0.0, Last = 0.0, Skipped = 0.0;
    bool Read = false;
    bool Stopped = false;  // a stop nobody asked for
};

TCount Count(const std::string& Out) {
    TCount c;
    std::smatch m;
    const std::regex blocks(R"(AnalogIn: (\d+) blocks, (\d+) samples, from ([\d.]+) s to ([\d.]+) s)");
    if (std::regex_search(Out, m, blocks)) {
        c = {std::stoll(m[1]), std::stoll(m[2]), std::stod(m[3]), std::stod(m[4]), 0.0, true};
    }
    const std::regex skipped(R"(skipped ([\d.]+) s of blocks after a stall)");
    for (auto i = std::sregex_iterator(Out.begin(), Out.end(), skipped); i != std::sregex_iterator(); ++i)
        c.Skipped += std::stod((*i)[1]);
    c.Stopped = Out.find("stopped unasked") != std::string::npos;
    return c;
}

// Prints the count against the clock; true when no block is missing and none was skipped.
bool Report(const char* Run, const TCount& c) {
    if (!c.Read || c.Blocks == 0) {
        std::printf("%s: the board delivered nothing\n", Run);
        return false;
    }
    const double perBlock = static_cast<double>(c.Samples) / Channels / static_cast<double>(c.Blocks);
    // The clock owes a block for every block's time from the first block on.
    const long long owed = static_cast<long long>((c.Last - c.First) * Clock / perBlock) + 1;
    std::printf("%s: %lld blocks of %.0f samples a channel from %.2f s to %.2f s, %lld owed by the clock, "
                "%.2f s skipped after a stall%s\n",
                Run, c.Blocks, perBlock, c.First, c.Last, owed, c.Skipped, c.Stopped ? ", stopped unasked" : "");
    // The times are printed to 10 ms, a few blocks at most either way.
    return c.Blocks + 3 >= owed && c.Skipped == 0.0 && !c.Stopped && c.Last - c.First >= RunSeconds - 2.0;
}

int Main() {
    LoadPlugins(QV_PLUGIN_DIR);
    const TRunFolder dir;
    const TBoardFileScope boards(dir, BoardFile);
    std::ofstream(dir.File("live.qvx"), std::ios::binary) << Project();
    TTwin twin(dir.File("live.qvx"), false);
    bool ok = true;

    // The load tells in a message box that the board's clock is shared by the entries; it is closed.
    const auto closeClockShared = [](TShownProgram& Starting) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Patience);
        while (std::chrono::steady_clock::now() < end) {
            for (const TXClient::TShown& w : Starting.Client().WindowsOf(Starting.Host().Pid())) {
                if (w.Title.find("Clock shared") == std::string::npos) continue;
                Starting.Client().Close(w.Window);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        throw std::runtime_error("the load told nothing of the shared clock: " + Starting.Host().Errors());
    };
    TShownProgram program(dir, {"show", dir.File("live.qvx")}, {.WindowManager = false, .AtStart = closeClockShared});
    auto [client, shown, window] = program.Parts();
    const TXClient::TRect frame = client.Geometry(window);
    const TXClient::TRect scope = AreaOnScreen(frame, twin.Panel("Scope"), 16);
    const std::vector<uint32_t> idle = ReadUntil(client, scope, Patience, Painted);

    // Open and idle: what the program takes while it waits.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double idleFrom = CpuSeconds(shown.Pid());
    std::this_thread::sleep_for(std::chrono::duration<double>(IdleSeconds));
    const double idleShare = (CpuSeconds(shown.Pid()) - idleFrom) / IdleSeconds;
    std::printf("shown, open and idle: %.2f %% of a core over %.0f s (bound: under 2 %%)\n", idleShare * 100, IdleSeconds);
    ok = ok && idleShare < 0.02;

    const TPoint start = MiddleInWindow(twin.Panel("Start"));
    client.Click(frame.X + start.X, frame.Y + start.Y);
    std::vector<uint32_t> last = ReadUntil(client, scope, Patience, [&](const auto& p) { return Differing(p, idle) > 100; });
    long long reads = 0, changes = 0;
    const double liveFrom = CpuSeconds(shown.Pid());
    const double memoryFrom = ResidentMB(shown.Pid());
    const auto t0 = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - t0 < std::chrono::duration<double>(RunSeconds)) {
        std::vector<uint32_t> now = client.ReadPixels(scope);
        ++reads;
        if (now != last) ++changes;
        last = std::move(now);
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double liveShare = (CpuSeconds(shown.Pid()) - liveFrom) / elapsed;
    const double memoryTo = ResidentMB(shown.Pid());
    std::printf("shown, acquiring: the oscilloscope changed on the screen %.1f times a second (%lld of %lld reads "
                "in %.1f s; bound: at least 25), the program took %.0f %% of a core (bound: under 80 %%), "
                "%.0f MB resident at the start and %.0f MB at the end\n",
                changes / elapsed, changes, reads, elapsed, liveShare * 100, memoryFrom, memoryTo);
    ok = ok && changes / elapsed >= 25.0 && liveShare < 0.8;
    // Every window closes, the topmost first: a stop nobody asked for waits in its message box.
    std::string stuck;
    if (!program.CloseAll(Patience, stuck)) throw std::runtime_error("the window \"" + stuck + "\" did not close");
    if (shown.Wait(Patience) != 0) throw std::runtime_error("the shown host did not end well: " + shown.Errors());
    ok = Report("shown", Count(ReadText(dir.File("out.txt")))) && ok;

    THostChild headless({"run", dir.File("live.qvx"), "--seconds", std::to_string(RunSeconds), "--set",
                         "AnalogIn.Actions=Start"}, "",
                        dir.File("headless.txt"), dir.File("headless-errors.txt"));
    // A stop nobody asked for ends it with 3, which the count below tells.
    const int ended = headless.Wait(Patience);
    if (ended != 0 && ended != 3) throw std::runtime_error("the headless run did not end well: " + headless.Errors());
    ok = Report("headless", Count(ReadText(dir.File("headless.txt")))) && ok;
    const double headlessShare = headless.CpuSeconds() / RunSeconds;
    std::printf("headless: the program took %.1f s of processor time in all, %.0f %% of a core (bound: under 25 %%); "
                "the shown one %.1f s\n",
                headless.CpuSeconds(), headlessShare * 100, shown.CpuSeconds());
    ok = ok && headlessShare < 0.25;
    std::printf("%s\n", ok ? "within every bound" : "a bound was missed");
    return ok ? 0 : 1;
}

}  // namespace

int main() { return RunProgram("bench_show_live", [] { return Main(); }); }
