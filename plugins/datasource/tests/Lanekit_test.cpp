// The plug-in in the reference host: a project with two sources, a collector of both and a selector
// of one loads, runs, opens its pages and is saved again unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "host/QvHost.h"
#include "platform/core/classes.h"
#include "platform/core/tests/scratchfile.h"
#include "plugins/datasource/UFCollectorProperty.h"
#include "plugins/datasource/UZmCollector.h"
#include "plugins/datasource/UZmSelector.h"
#include "plugins/datasource/tests/LanekitTest.h"
#include "toolkit/UQvPageControl.h"

using namespace lanetest;

namespace {

// Selector1 takes channel 2 before channel 0, against the source's order, so a selector that
// merely passed channels through in ascending order would fail the checks.
const char* const Project =
    "object Worksheet: TQvPageControl\n"
    "  Width = 800\n"
    "  Height = 600\n"
    "  object Page1: TQvPanelTabPage\n"
    "    Caption = 'Measure'\n"
    "    object AD1: TTestSource\n"
    "      Left = 8\n"
    "      Top = 8\n"
    "      ChannelCount = 3\n"
    "    end\n"
    "    object AD2: TTestSource\n"
    "      Left = 96\n"
    "      Top = 8\n"
    "      ChannelCount = 1\n"
    "    end\n"
    "    object Collector1: TZmCollector\n"
    "      Left = 184\n"
    "      Top = 8\n"
    "      QvSynchonizerPropertiesEx = (\n"
    "        '[QVSYNCSECTION]'\n"
    "        'SourcesCount=2'\n"
    "        'PanelName0=AD1'\n"
    "        'PanelName1=AD2')\n"
    "    end\n"
    "    object Selector1: TZmSelector\n"
    "      Left = 272\n"
    "      Top = 8\n"
    "      MeasureSource = AD1\n"
    "      SelectorProperties = (\n"
    "        '[General]'\n"
    "        'Panelname=Two of three'\n"
    "        '[Input Channels]'\n"
    "        'Count=2'\n"
    "        'Channel 0=2'\n"
    "        'Channel 1=0')\n"
    "    end\n"
    "  end\n"
    "end\n";

// Owns a scratch folder for the project files of one test or case. The tests declare it before the
// hosts, so it is destroyed after them and the files stay in place as long as a host lives.
struct TProjectFile {
    std::filesystem::path Folder = ScratchFile("lanekit_test");
    TProjectFile() { std::filesystem::create_directories(Folder); }
    ~TProjectFile() { std::filesystem::remove_all(Folder); }
    std::string Write(const std::string& Name, const std::string& Text) const {
        const std::string file = (Folder / Name).string();
        // Binary mode keeps the line ends as they are, which matters for saved texts that are
        // compared again after a load. The temporary stream closes at the end of the statement, so
        // the file is complete before its path is returned.
        std::ofstream(file, std::ios::binary) << Text;
        return file;
    }
};

template <class T>
T* Panel(TFormMain& Host, const char* Name) {
    // Gives nullptr when the panel has another type than T, so a check of the result covers the
    // class as well as the name.
    return dynamic_cast<T*>(Host.Worksheet()->FindComponent(Name));
}

// The lines of the message boxes the load showed.
std::vector<std::string> Told(const TFormMain& Host) {
    std::vector<std::string> lines;
    for (const TQvPanelMessage& m : Host.LoadMessages()) lines.push_back(m.Line());
    return lines;
}

}  // namespace

// Checks the round trip through text first, then the running panels, and last that opening and
// confirming a property page leaves the saved text alone.
TEST(LanekitInTheHost, AProjectLoadsRunsAndIsSavedUnchanged) {
    TProjectFile files;
    TFormMain host(nullptr);
    LoadProject(&host, files.Write("hand.qvx", Project));
    // The hand-written text need not match a save character for character, so the first save
    // serves as the reference and the second load is measured against it.
    const std::string canonical = ProjectText(&host);

    TFormMain again(nullptr);
    LoadProject(&again, files.Write("in.qvx", canonical));
    EXPECT_EQ(ProjectText(&again), canonical);

    auto* collector = Panel<TZmCollector>(again, "Collector1");
    auto* selector = Panel<TZmSelector>(again, "Selector1");
    auto* a = Panel<TTestSource>(again, "AD1");
    auto* b = Panel<TTestSource>(again, "AD2");
    ASSERT_TRUE(collector && selector && a && b);
    // Three channels of AD1 and one of AD2.
    EXPECT_EQ(collector->GetChannelListCount(), 4);
    EXPECT_EQ(selector->ObjectDescription(), "Two of three");
    // An assertion that ends the test here, because the next line dereferences an entry of the
    // list.
    ASSERT_EQ(selector->GetChannelListCount(), 2);
    // The stored line Channel 0=2 puts the source's channel 2 first.
    EXPECT_EQ(selector->GetChannelList(0)->OrigName, "Dev.A/D0.Ch 2");

    // Both receivers must be attached before the sources send, as they record only blocks sent
    // from then on. Declared after the host, they are also gone before its panels are.
    TReceiver joined(collector);
    TReceiver selected(selector);
    a->Send(4);
    b->Send(4);
    // One block from each of the two sources makes one joined block, with all four channels in it.
    ASSERT_EQ(joined.Blocks.size(), 1u);
    EXPECT_EQ(joined.Blocks[0].Data.size(), 4u);
    ASSERT_EQ(selected.Blocks.size(), 1u);
    // The test source fills channel c with Base + 1000 * c + i, so the first value of channel 2 is
    // 0 + 2000 + 0. Only AD1 feeds this selector, so the block AD2 sent adds none here.
    EXPECT_EQ(selected.Blocks[0].Data[0].front(), 2000.0);

    // The host shows the collector's page and takes it back when it closes.
    collector->CallSetup();
    ASSERT_NE(dynamic_cast<TFormCollectorProperties*>(again.CurrentPage()), nullptr);
    // Confirms the page without having edited it; the text compared below must therefore still be
    // the reference.
    AspectFactoryConnection->OK();
    EXPECT_EQ(again.CurrentPage(), nullptr);
    EXPECT_EQ(ProjectText(&again), canonical);
}

namespace {
// A worksheet of two sources, a collector of the panels Sources names and two selectors, each of
// channel 0 of the panel it reads ("" for none).
std::string SourcesProject(const std::vector<std::string>& Sources, const std::string& Selector1Reads,
                           const std::string& Selector2Reads) {
    std::string text =
        "object Worksheet: TQvPageControl\n"
        "  object Page1: TQvPanelTabPage\n"
        "    object AD1: TTestSource\n"
        "      ChannelCount = 3\n"
        "    end\n"
        "    object AD2: TTestSource\n"
        "      ChannelCount = 1\n"
        "    end\n"
        "    object Collector1: TZmCollector\n"
        "      QvSynchonizerPropertiesEx = (\n"
        "        '[QVSYNCSECTION]'\n"
        "        'SourcesCount=" + std::to_string(Sources.size()) + "'\n";
    // Each name gets its index as part of the key, so the order of Sources is the order in which
    // the collector stores them.
    for (size_t i = 0; i < Sources.size(); ++i) text += "        'PanelName" + std::to_string(i) + "=" + Sources[i] + "'\n";
    // The last entry carries the closing parenthesis, so the lines added by the loop need not know
    // which of them comes last.
    text += "        '')\n    end\n";
    for (const auto& [name, reads] : {std::pair{"Selector1", Selector1Reads}, std::pair{"Selector2", Selector2Reads}}) {
        text += std::string("    object ") + name + ": TZmSelector\n";
        // A selector that reads no panel gets no MeasureSource line at all, while its chosen
        // channel 0 is stored all the same.
        if (!reads.empty()) text += "      MeasureSource = " + reads + "\n";
        text += "      SelectorProperties = (\n        '[Input Channels]'\n        'Count=1'\n        'Channel 0=0')\n    end\n";
    }
    return text + "  end\nend\n";
}
}  // namespace

// Each case loads a project whose sources form a ring, checks the message and the links that
// remain, then saves and loads again to show that the ring is gone for good and that data still
// flows.
TEST(LanekitInTheHost, ACycleOfSourcesIsBrokenAtLoadAndTheLoadSaysWhereItWas) {
    struct TCase {
        const char* What;
        std::vector<std::string> Sources;
        const char* Selector1Reads;
        const char* Selector2Reads;
        // The message of the load, and what reads what after it: the collector's sources, the selectors' sources.
        const char* Message;
        // The links left after the load. In the first case the collector is stored with Selector1
        // and AD2; its link to Selector1 would close the ring, so only AD2 remains, while
        // Selector1 goes on reading the collector.
        std::vector<std::string> LinkedSources;
        const char* Selector1Source;
        const char* Selector2Source;
        // What every load says after the cycle was broken: a selector that reads the one left without
        // a source lacks its chosen channel.
        std::vector<std::string> Lacking;
    };
    // In the third case Selector2 ends up without a source and so publishes an empty channel list.
    // Selector1 still reads it and lacks its channel 0, which gives the second message. Selector2
    // itself reports nothing, because a selector without a source names no missing channels.
    const TCase cases[] = {
        {"a collector of the selector that reads it", {"Selector1", "AD2"}, "Collector1", "",
         "Collector1: Source not linked: Selector1 reads the blocks of Collector1 (Collector1 -> Selector1 -> "
         "Collector1), so Collector1 does not read Selector1",
         {"AD2"}, "Collector1", "", {}},
        {"a collector read through two selectors", {"AD1", "Selector2", "AD2"}, "Collector1", "Selector1",
         "Collector1: Source not linked: Selector2 reads the blocks of Collector1 (Collector1 -> Selector1 -> "
         "Selector2 -> Collector1), so Collector1 does not read Selector2",
         {"AD1", "AD2"}, "Collector1", "Selector1", {}},
        {"two selectors that read each other", {"AD1"}, "Selector2", "Selector1",
         "Selector2: Source not linked: Selector1 reads the blocks of Selector2 (Selector2 -> Selector1 -> "
         "Selector2), so Selector2 does not read Selector1",
         {"AD1"}, "Selector2", "",
         {"Selector1: Channels missing: Selector2 has no channel 0, so it stays chosen without data until Selector2 "
          "has it again"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TProjectFile files;
        TFormMain host(nullptr);
        LoadProject(&host, files.Write("cycle.qvx", SourcesProject(c.Sources, c.Selector1Reads, c.Selector2Reads)));
        // The whole list is compared, so an extra message or a different order fails too: first
        // the broken ring, then the missing channels.
        std::vector<std::string> expected{c.Message};
        expected.insert(expected.end(), c.Lacking.begin(), c.Lacking.end());
        EXPECT_EQ(Told(host), expected);

        auto* collector = Panel<TZmCollector>(host, "Collector1");
        ASSERT_NE(collector, nullptr);
        std::vector<std::string> linked;
        for (int i = 0; i < collector->SourceCount(); ++i) linked.push_back(collector->Source(i)->FPanelName);
        EXPECT_EQ(linked, c.LinkedSources);
        for (const auto& [name, source] : {std::pair{"Selector1", c.Selector1Source}, std::pair{"Selector2", c.Selector2Source}}) {
            TXqMeasureSourceEx* read = Panel<TZmSelector>(host, name)->GetMeasureSource();
            // A selector without a source is compared as an empty name.
            EXPECT_EQ(read ? read->Name() : std::string(), source) << name;
        }

        // What is saved holds no cycle: it loads without a word of one and saves the same again.
        const std::string saved = ProjectText(&host);
        TFormMain again(nullptr);
        LoadProject(&again, files.Write("saved.qvx", saved));
        // The message about the ring must not come back, but a selector whose source has no
        // channels reports that at every load.
        EXPECT_EQ(Told(again), c.Lacking);
        EXPECT_EQ(ProjectText(&again), saved);

        // Blocks flow: every linked source sends once, and the collector sends a joined block.
        TReceiver joined(Panel<TZmCollector>(again, "Collector1"));
        // A single joined block is right in every case: where the collector reads only one of the
        // two panels, the block of the other does not reach it, and where it reads both, the two
        // blocks are joined into one.
        for (const char* source : {"AD1", "AD2"}) Panel<TTestSource>(again, source)->Send(4);
        EXPECT_EQ(joined.Blocks.size(), 1u);
    }
}

namespace {
// Two sources, a collector of both, a selector of the collector's channels 4 and 0 and one of the second
// source's channels 1 and 0.
const char* const KeptProject =
    "object Worksheet: TQvPageControl\n"
    "  object Page1: TQvPanelTabPage\n"
    "    object AD1: TTestSource\n"
    "      ObjectDescription = 'Left'\n"
    "      ChannelCount = 3\n"
    "    end\n"
    "    object AD2: TTestSource\n"
    "      ObjectDescription = 'Right'\n"
    "      ChannelCount = 2\n"
    "    end\n"
    "    object Collector1: TZmCollector\n"
    "      ObjectDescription = 'Both'\n"
    "      QvSynchonizerPropertiesEx = (\n"
    "        '[QVSYNCSECTION]'\n"
    "        'SourcesCount=2'\n"
    "        'PanelName0=AD1'\n"
    "        'PanelDesc0=Left'\n"
    "        'PanelName1=AD2'\n"
    "        'PanelDesc1=Right')\n"
    "    end\n"
    "    object Selector1: TZmSelector\n"
    "      MeasureSource = Collector1\n"
    "      SelectorProperties = (\n"
    "        '[General]'\n"
    "        'Panelname=Chosen'\n"
    "        '[Input Channels]'\n"
    "        'Count=2'\n"
    "        'Channel 0=4'\n"
    "        'Channel 1=0')\n"
    "    end\n"
    "    object Selector2: TZmSelector\n"
    "      MeasureSource = AD2\n"
    "      SelectorProperties = (\n"
    "        '[General]'\n"
    "        'Panelname=Turned'\n"
    "        '[Input Channels]'\n"
    "        'Count=2'\n"
    "        'Channel 0=1'\n"
    "        'Channel 1=0')\n"
    "    end\n"
    "  end\n"
    "end\n";

// An edit of a project text: the first From after At becomes To.
struct TTextEdit {
    // At narrows the search to the part of the text from one panel on. A line such as the one with
    // PanelEnabled can occur in several panels, and without the anchor the first of them would be
    // changed.
    std::string At, From, To;
    std::string operator()(std::string Text) const {
        // If At is not found, the search for From starts at npos and fails as well, so a wrong
        // anchor is reported by the expectation below instead of editing another place.
        const size_t from = Text.find(From, Text.find(At));
        EXPECT_NE(from, std::string::npos) << From;
        // The failed expectation does not stop the test; the text is then returned unedited.
        if (from != std::string::npos) Text.replace(from, From.size(), To);
        return Text;
    }
};

// Cuts one panel out of a saved text, from its object line through its end line. Works for panels
// without nested objects, since the first matching end line closes the block.
std::string PanelBlock(const std::string& Text, const std::string& Name) {
    const size_t at = Text.find("    object " + Name + ":");
    const size_t end = Text.find("    end\r\n", at);
    // The 9 is the length of the end line: four spaces, three letters, CR and LF. Either search
    // failing gives an empty string.
    return at == std::string::npos || end == std::string::npos ? std::string() : Text.substr(at, end + 9 - at);
}
}  // namespace

// Each case takes something away from a saved project, loads it, and checks the messages and the
// selector's places. It then puts the missing part back into the new save, which must give the
// first project again.
TEST(LanekitInTheHost, WhatASourceCannotGiveIsKeptInItsPlaceSavedAsItWasAndTheLoadNamesIt) {
    TProjectFile files;
    std::string canonical;
    {
        TFormMain host(nullptr);
        LoadProject(&host, files.Write("kept.qvx", KeptProject));
        // The edits work on this save and not on the hand-written text, because their patterns end
        // lines with CR and LF.
        canonical = ProjectText(&host);
    }
    const std::string ad1 = PanelBlock(canonical, "AD1");
    // With an empty block the first case would replace a text by itself and delete nothing.
    ASSERT_FALSE(ad1.empty());
    const std::string ad2 = "    object AD2:";
    // Anchors the removal of the ChannelCount line that follows it. The line is taken out whole
    // instead of being set to 0, as 0 is the property's declared default.
    const std::string enabled = "PanelEnabled = True\r\n";
    struct TCase {
        const char* What;
        // The edit of the saved project, and the edit of its save that brings the source back.
        TTextEdit Edit, Back;
        std::vector<std::string> Told;
        // The first selector's channels, and whether the save is the edited text unchanged.
        std::vector<std::string> Chosen;
        // False only where AD2 keeps one of its channels; that case checks the text solely after
        // the channel is back.
        bool SavedAsLoaded;
    };
    // The collector numbers AD1's channels 0 to 2 and AD2's 3 and 4, so Selector1's choice 4, 0
    // means the second channel of Right and the first of Left. While the collector keeps stored
    // channels of an absent source, 4 still means the same. With AD2 down to one channel the
    // collector has only 0 to 3, so the place of channel 4 stays with an empty name.
    const TCase cases[] = {
        {"a deleted panel", {"", ad1 + ad2, ad2}, {"", ad2, ad1 + ad2},
         {"Collector1: Source missing: AD1 is not in the project, so its 3 stored channels are kept without data until it "
          "is there again"},
         {"Right->Dev.A/D0.Ch 1", "Left->Dev.A/D0.Ch 0"}, true},
        {"a source without channels", {ad2, enabled + "      ChannelCount = 2\r\n", enabled},
         {ad2, enabled, enabled + "      ChannelCount = 2\r\n"},
         {"Collector1: Source without channels: AD2 has no channels, so its 2 stored channels are kept without data until "
          "it has them again",
          "Selector2: Channels missing: AD2 has no channels 1, 0, so they stay chosen without data until AD2 has them "
          "again"},
         {"Right->Dev.A/D0.Ch 1", "Left->Dev.A/D0.Ch 0"}, true},
        {"a channel gone", {ad2, "ChannelCount = 2", "ChannelCount = 1"}, {ad2, "ChannelCount = 1", "ChannelCount = 2"},
         {"Selector1: Channels missing: Collector1 has no channel 4, so it stays chosen without data until Collector1 "
          "has it again",
          "Selector2: Channels missing: AD2 has no channel 1, so it stays chosen without data until AD2 has it again"},
         {"", "Left->Dev.A/D0.Ch 0"}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string edited = c.Edit(canonical);
        TFormMain host(nullptr);
        LoadProject(&host, files.Write("without.qvx", edited));
        EXPECT_EQ(Told(host), c.Told);
        // Compares the places as well as the names: a lacking channel has to show as an empty
        // entry, not shorten the list.
        EXPECT_EQ(ChannelNames(*Panel<TZmSelector>(host, "Selector1")), c.Chosen);
        const std::string saved = ProjectText(&host);
        if (c.SavedAsLoaded) {
            EXPECT_EQ(saved, edited);
        }
        // Once the source is there again with its channels, the project is as it was.
        TFormMain again(nullptr);
        // The missing part is put back into the new save and not into the edited text, so this
        // passes only if the save itself kept the choices and the stored channels.
        LoadProject(&again, files.Write("back.qvx", c.Back(saved)));
        EXPECT_TRUE(Told(again).empty());
        EXPECT_EQ(ProjectText(&again), canonical);
    }
}
