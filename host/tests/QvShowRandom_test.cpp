// Random input on the shown host: every example, started in run mode and in design mode (the input itself
// may switch the mode from the View menu), on an X server of the test's own under a real window manager.
// A fixed seed a case drives clicks, double-clicks, drags, wheel turns, keys and typed text inside the
// program's windows. Nothing it does may crash the program, make a
// sanitizer report or hang it: at the end every window closes within a minute of being asked (the question
// whether to save what the input changed answered No), and the program ends. A failing case prints its seed; QV_RANDOM_SEED (and QV_RANDOM_EVENTS) replay one.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host/tests/ShownHost.h"

namespace {

struct TRandomCase {
    const char* Example;
    bool Design;
    unsigned Seed;
};

// Each case is one CTest entry of its own (a shard), so they run side by side.
const TRandomCase kCases[] = {
    {"main.qvx", false, 1001},
    {"operator.qvx", false, 2001},
    {"collector.qvx", false, 3001},
    {"menu.qvx", false, 4001},
    {"main.qvx", true, 1002},
    {"operator.qvx", true, 2002},
    {"collector.qvx", true, 3002},
    {"menu.qvx", true, 4002},
};
constexpr int kEvents = 400;
// How long the program has to react to a close: a bound against a hang, generous for a busy machine.
constexpr int kCloseMs = 60000;

const char* const kKeys[] = {"a",    "z",    "5",     "space", "Tab",  "Return", "Escape", "BackSpace",
                             "Delete", "Up", "Down",  "Left",  "Right", "Home",  "End",    "Prior", "Next"};

unsigned FromEnvironment(const char* Name, unsigned Otherwise) {
    const char* v = std::getenv(Name);
    return v && *v ? static_cast<unsigned>(std::strtoul(v, nullptr, 10)) : Otherwise;
}

std::string Reported(const std::string& Errors) {
    for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "AddressSanitizer:"}) {
        if (Has(Errors, mark)) return mark;
    }
    return "";
}

class ShowRandom : public ::testing::TestWithParam<TRandomCase> {};

}  // namespace

TEST_P(ShowRandom, NoInputCrashesOrHangsTheProgram) {
    const TRandomCase& c = GetParam();
    const unsigned seed = FromEnvironment("QV_RANDOM_SEED", c.Seed);
    const int events = static_cast<int>(FromEnvironment("QV_RANDOM_EVENTS", kEvents));
    SCOPED_TRACE("replay: QV_RANDOM_SEED=" + std::to_string(seed) + " QV_RANDOM_EVENTS=" + std::to_string(events) +
                 " " + QV_HOST_PROGRAM + " show " + c.Example + (c.Design ? " --design" : "") +
                 " (case " + c.Example + (c.Design ? ", design mode" : ", run mode") + ")");
    TRunFolder dir(std::string(QV_EXAMPLES) + "/" + c.Example, c.Example);
    ASSERT_GT(LoadPlugins(QV_PLUGIN_DIR), 0);
    std::optional<TShownBox> saveQuestion;
    {
        TTwin twin(dir.File(c.Example), c.Design);
        saveQuestion = LearnSaveQuestion(twin);
    }
    std::vector<std::string> arguments{"show", dir.File(c.Example)};
    if (c.Design) arguments.push_back("--design");
    TShownProgram shown(dir, arguments);
    TXClient& x = shown.Client();
    std::mt19937 random(seed);
    const auto below = [&](int n) { return n > 0 ? static_cast<int>(random() % static_cast<unsigned>(n)) : 0; };

    int given = 0;
    for (; given < events && shown.Host().Wait(0) == -1; ++given) {
        const std::vector<TXClient::TShown> windows = x.WindowsOf(shown.Host().Pid());
        if (windows.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        // Mostly the topmost window, which a modal one is.
        const TXClient::TShown& w = below(3) ? windows.back() : windows[static_cast<size_t>(below(static_cast<int>(windows.size())))];
        const int px = w.Area.X + 1 + below(std::max(w.Area.Width - 2, 1));
        const int py = w.Area.Y + 1 + below(std::max(w.Area.Height - 2, 1));
        try {
            switch (below(10)) {
                case 0:
                case 1:
                case 2: x.Click(px, py); break;
                case 3: x.DoubleClick(px, py); break;
                case 4:
                    x.Drag(px, py, w.Area.X + 1 + below(std::max(w.Area.Width - 2, 1)),
                           w.Area.Y + 1 + below(std::max(w.Area.Height - 2, 1)));
                    break;
                case 5: x.Wheel(px, py, below(2) ? 1 + below(3) : -1 - below(3)); break;
                case 6: x.Click(px, py, 3); break;
                case 7:
                case 8: x.Key(kKeys[below(static_cast<int>(std::size(kKeys)))]); break;
                default: {
                    std::string text;
                    for (int n = 1 + below(6); n > 0; --n) text += "abcxyz019 .-"[below(12)];
                    x.Type(text);
                }
            }
        } catch (const std::runtime_error&) {
            // The window went meanwhile: the next event looks again.
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }

    // Every window closes when asked, the topmost first, until the program ends.
    std::string stuck;
    const bool closed = shown.CloseAll(kCloseMs, stuck, saveQuestion);
    const std::string errors = shown.Host().Errors();
    EXPECT_TRUE(closed) << "the window \"" << stuck << "\" did not react to a close within 60 s, after " << given
                       << " events\n"
                       << errors;
    const int code = shown.Host().Wait(ShownPatience);
    EXPECT_EQ(code, 0) << "after " << given << " events\n" << errors;
    EXPECT_EQ(Reported(errors), "") << errors;
}

INSTANTIATE_TEST_SUITE_P(EveryExample, ShowRandom, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TRandomCase>& info) {
                             std::string name = info.param.Example;
                             name = name.substr(0, name.find('.'));
                             return name + (info.param.Design ? "Design" : "Run") + std::to_string(info.param.Seed);
                         });

// An end that random input once found, kept as a fixed case: going from one menu of the bar to the next
// and back (View, File, View) while the drop-down shows. The program goes on and ends with exit code 0
// when closed. (The other, a second double-click on a panel whose page is open, is the display test's
// refused-page case.)
TEST(ShowFoundByRandomInput, GoingAcrossTheMenuBarWithAMenuOpenEndsNothing) {
    ASSERT_GT(LoadPlugins(QV_PLUGIN_DIR), 0);
    TShowFolder dir("operator.qvx");
    const std::string file = dir.File("project.qvx");
    TTwin twin(file, true);
    const std::vector<TRect> entries = twin.Show->MenuBar()->EntryRects();
    ASSERT_GE(entries.size(), 2u);
    const auto entry = [&](size_t i) {
        return PointInWindow(twin.Show->MenuBar(), TPoint{(entries[i].Left + entries[i].Right) / 2,
                                                          (entries[i].Top + entries[i].Bottom) / 2});
    };

    TShownProgram shown(dir, {"show", file, "--design"});
    for (const size_t i : {size_t{1}, size_t{0}, size_t{1}}) {
        shown.Click(shown.Main(), entry(i));
        ASSERT_TRUE(shown.WaitForPopup()) << "no drop-down under the menu bar's entry " << i << "\n"
                                          << shown.Host().Errors();
    }
    shown.Client().Key("Escape");
    std::string stuck;
    EXPECT_TRUE(shown.CloseAll(kCloseMs, stuck)) << "the window \"" << stuck << "\" did not close";
    EXPECT_EQ(shown.Host().Wait(ShownPatience), 0) << shown.Host().Errors();
    EXPECT_EQ(Reported(shown.Host().Errors()), "") << shown.Host().Errors();
}
