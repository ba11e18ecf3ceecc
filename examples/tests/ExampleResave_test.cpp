// Every project the host accepts reads back as itself: the examples, and copies of them whose
// data-source panels' stored settings are changed a line at a time, as a damaged or hand-edited file
// is. A copy is either refused or saved, loaded and saved again to the same text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "examples/tests/ExampleFiles.h"
#include "host/QvHost.h"
#include "platform/core/classes.h"
#include "platform/core/sysutils.h"

using namespace examples;

namespace {

// The numbers a changed line takes: neighbours, signs, and the ends of the ranges counts are read in.
const char* const Numbers[] = {"0", "1", "2", "3", "5", "-1", "-2", "16", "100", "2147483647", "-2147483648",
                               "4294967296", "1e300", "nan"};
// The characters a damaged line gets: those that give an ini text and a component text their shape.
const char Characters[] = {'.', '[', ']', '=', ' ', 'x', '0', '9', '\''};

// The stream properties of the data-source panels: the stored settings whose copies are changed.
const char* const SettingsProperties[] = {"QvDataSourcePropertiesEx = (", "QvSynchonizerPropertiesEx = (",
                                          "SelectorProperties = ("};

// The lines of a project that hold a data-source panel's stored settings (after the property's first
// line, up to its last).
std::vector<int> SettingsLines(const TStringList& Lines) {
    std::vector<int> lines;
    for (int i = 0; i < Lines.Count(); ++i) {
        const std::string line = Lines[i];
        if (std::none_of(std::begin(SettingsProperties), std::end(SettingsProperties),
                         [&](const char* p) { return line.find(p) != std::string::npos; }))
            continue;
        for (++i; i < Lines.Count(); ++i) {
            lines.push_back(i);
            if (!Lines[i].empty() && Lines[i].back() == ')') break;
        }
    }
    return lines;
}

class TMutator {
public:
    explicit TMutator(uint32_t Seed) : FRandom(Seed) {}

    // Text with one or two lines of stored settings changed, and what was changed.
    std::string Mutate(const std::string& Text, std::string& What) {
        TStringList lines;
        lines.SetText(Text);
        What.clear();
        const int changes = 1 + Below(2);
        for (int c = 0; c < changes; ++c) {
            const std::vector<int> candidates = SettingsLines(lines);
            if (candidates.size() < 2) break;
            const int line = candidates[static_cast<size_t>(Below(candidates.size() - 1))];
            const std::string old = lines[line];
            std::string s = old;
            const std::string at = "line " + IntToStr(line + 1) + " ";
            switch (Below(5)) {
                case 0: {  // a number of the line becomes another
                    const std::vector<std::pair<size_t, size_t>> runs = NumberRuns(s);
                    if (runs.empty()) break;
                    const auto [from, length] = runs[static_cast<size_t>(Below(runs.size()))];
                    s.replace(from, length, Numbers[Below(std::size(Numbers))]);
                    lines.Put(line, s);
                    What += at + old + " -> " + s + "\n";
                    break;
                }
                case 1:
                    lines.Delete(line);
                    What += at + "deleted: " + old + "\n";
                    break;
                case 2:
                    lines.Insert(line, s);
                    What += at + "doubled: " + old + "\n";
                    break;
                case 3:
                    lines.Exchange(line, line + 1);
                    What += at + "swapped with the next: " + old + "\n";
                    break;
                default:
                    if (s.empty()) break;
                    s[static_cast<size_t>(Below(s.size()))] = Characters[Below(std::size(Characters))];
                    lines.Put(line, s);
                    What += at + old + " -> " + s + "\n";
                    break;
            }
        }
        return lines.Text();
    }

private:
    int Below(size_t n) { return static_cast<int>(FRandom() % n); }
    static std::vector<std::pair<size_t, size_t>> NumberRuns(const std::string& s) {
        std::vector<std::pair<size_t, size_t>> runs;
        for (size_t i = 0; i < s.size();) {
            if (!std::isdigit(static_cast<unsigned char>(s[i]))) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end]))) ++end;
            runs.emplace_back(i, end - i);
            i = end;
        }
        return runs;
    }
    std::mt19937 FRandom;  // the same sequence everywhere
};

// The text the host saves of a project, or an empty text when the host refuses it, with the reason in
// Refusal when one is asked for.
std::string Resaved(const std::string& File, std::string* Refusal = nullptr) {
    TFormMain host(nullptr);
    try {
        LoadProject(&host, File);
    } catch (const Exception& e) {
        if (Refusal) *Refusal = e.Message();
        return "";
    }
    return ProjectText(&host);
}

// The first line in which two texts differ, as both have it.
std::string FirstDifference(const std::string& A, const std::string& B) {
    TStringList a, b;
    a.SetText(A);
    b.SetText(B);
    int line = 0;
    while (line < a.Count() && line < b.Count() && a[line] == b[line]) ++line;
    const auto at = [line](const TStringList& l) { return line < l.Count() ? l[line] : std::string("(end)"); };
    return "line " + IntToStr(line + 1) + ": " + at(a) + " | then: " + at(b);
}

struct TCounts {
    int Accepted = 0;
    int Refused = 0;
};

// The project saved, loaded and saved again gives the same text; a project the host saved is never
// refused.
void ExpectReadsBackAsItself(const std::string& Text, const std::string& What, TCounts& Counts) {
    const std::string original = ScratchFile("resave_original.qvx");
    std::ofstream(original, std::ios::binary) << Text;
    const std::string first = Resaved(original);
    if (first.empty()) {
        ++Counts.Refused;
        return;
    }
    ++Counts.Accepted;
    const std::string saved = ScratchFile("resave_saved.qvx");
    std::ofstream(saved, std::ios::binary) << first;
    std::string refusal;
    const std::string second = Resaved(saved, &refusal);
    ASSERT_FALSE(second.empty()) << "the host refuses the project it saved (" << refusal << ") of\n" << What;
    EXPECT_TRUE(second == first) << "a saved project reads back as another, " << FirstDifference(first, second)
                                 << "\nchanged:\n" << What;
}

// A worksheet of one page that holds Panel.
std::string OnePanelSheet(const std::string& Panel) {
    return "object Worksheet: TQvPageControl\n  object Page1: TQvPanelTabPage\n" + Panel + "  end\nend\n";
}

// A sample-source panel whose one channel stores Key=Value.
std::string StoredChannelSheet(const std::string& Key, const std::string& Value) {
    return OnePanelSheet("    object AnalogIn: TQvRkADPanel\n"
                         "      QvDataSourcePropertiesEx = (\n"
                         "        '[QVDEVICESECTION]'\n"
                         "        'QvDeviceName=SampleSource'\n"
                         "        'CGL.0=0 1 false'\n"
                         "        '[Channel.0]'\n"
                         "        '" + Key + "=" + Value + "'\n"
                         "        'ChannelPos=0'\n"
                         "        '')\n"
                         "    end\n");
}

// Values at the edge of what a project holds keep their value through a save: a panel's cursor at
// crDefault, which is not the cursor a panel starts with, and the ends of the double range in a data
// source's settings.
TEST(ProjectResave, ValuesAtTheirEdgesKeepTheirValue) {
    const auto panel = [](const std::string& Class) {
        return OnePanelSheet("    object P: " + Class + "\n      Cursor = 0\n    end\n");
    };
    struct Case {
        const char* What;
        std::string Text;
        const char* Saved;  // a line of the saved text
    };
    const Case cases[] = {
        {"an oscilloscope at crDefault", panel("TQvOscilloscope"), "      Cursor = 0\r\n"},
        {"an analog-input panel at crDefault", panel("TQvRkADPanel"), "      Cursor = 0\r\n"},
        {"a label at crDefault", panel("TQvPureLabel"), "      Cursor = 0\r\n"},
        {"a panel at its own cursor", OnePanelSheet("    object P: TQvPureLabel\n    end\n"), "      Cursor = -21\r\n"},
        {"the largest double stored", StoredChannelSheet("Max", "1.7976931348623157E+308"),
         "'Max=1.7976931348623157E308'"},
        {"the lowest double stored", StoredChannelSheet("Min", "-1.7976931348623157E308"),
         "'Min=-1.7976931348623157E308'"},
    };
    for (const Case& c : cases) {
        const std::string file = ScratchFile("resave_edge.qvx");
        std::ofstream(file, std::ios::binary) << c.Text;
        const std::string saved = Resaved(file);
        ASSERT_FALSE(saved.empty()) << c.What << " is refused";
        EXPECT_NE(saved.find(c.Saved), std::string::npos) << c.What << ":\n" << saved;
        TCounts counts;
        ExpectReadsBackAsItself(saved, c.What, counts);
    }
}

class ExampleResave : public ::testing::TestWithParam<const char*> {};

TEST_P(ExampleResave, TheExampleAndChangedCopiesOfItAreRefusedOrReadBackAsThemselves) {
    const std::string example = ReadFile(std::string(QV_EXAMPLES) + "/" + GetParam());
    TCounts counts;
    ExpectReadsBackAsItself(example, "nothing", counts);
    ASSERT_EQ(counts.Accepted, 1) << "the example itself is refused";
    TMutator mutator(20240611);
    for (int i = 0; i < 200 && !HasFatalFailure(); ++i) {
        std::string what;
        const std::string copy = mutator.Mutate(example, what);
        try {
            ExpectReadsBackAsItself(copy, what, counts);
        } catch (const Exception& e) {
            ADD_FAILURE() << "saving or closing raises " << e.Message() << "; changed:\n" << what;
        }
    }
    // Both kinds of copy occur, so the test says something about each.
    EXPECT_GT(counts.Accepted, 20);
    EXPECT_GT(counts.Refused, 20);
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleResave,
                         ::testing::Values("main.qvx", "collector.qvx", "menu.qvx", "operator.qvx"),
                         [](const auto& Info) {
                             const std::string file = Info.param;
                             return file.substr(0, file.find('.'));
                         });

}  // namespace
