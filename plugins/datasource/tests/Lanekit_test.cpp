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
#include "plugins/datasource/UFCollectorProperty.h"
#include "plugins/datasource/UZmCollector.h"
#include "plugins/datasource/UZmSelector.h"
#include "plugins/datasource/tests/LanekitTest.h"
#include "toolkit/UQvPageControl.h"

using namespace lanetest;

namespace {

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

struct TProjectFile {
    std::filesystem::path Folder =
        std::filesystem::temp_directory_path() / ("lanekit_test_" + std::to_string(::getpid()));
    TProjectFile() { std::filesystem::create_directories(Folder); }
    ~TProjectFile() { std::filesystem::remove_all(Folder); }
    std::string Write(const std::string& Name, const std::string& Text) const {
        const std::string file = (Folder / Name).string();
        std::ofstream(file, std::ios::binary) << Text;
        return file;
    }
};

template <class T>
T* Panel(TFormMain& Host, const char* Name) {
    return dynamic_cast<T*>(Host.Worksheet()->FindComponent(Name));
}

}  // namespace

TEST(LanekitInTheHost, AProjectLoadsRunsAndIsSavedUnchanged) {
    TProjectFile files;
    TFormMain host(nullptr);
    LoadProject(&host, files.Write("hand.qvx", Project));
    const std::string canonical = ProjectText(&host);

    TFormMain again(nullptr);
    LoadProject(&again, files.Write("in.qvx", canonical));
    EXPECT_EQ(ProjectText(&again), canonical);

    auto* collector = Panel<TZmCollector>(again, "Collector1");
    auto* selector = Panel<TZmSelector>(again, "Selector1");
    auto* a = Panel<TTestSource>(again, "AD1");
    auto* b = Panel<TTestSource>(again, "AD2");
    ASSERT_TRUE(collector && selector && a && b);
    EXPECT_EQ(collector->GetChannelListCount(), 4);
    EXPECT_EQ(selector->ObjectDescription(), "Two of three");
    ASSERT_EQ(selector->GetChannelListCount(), 2);
    EXPECT_EQ(selector->GetChannelList(0)->OrigName, "Dev.A/D0.Ch 2");

    TReceiver joined(collector);
    TReceiver selected(selector);
    a->Send(4);
    b->Send(4);
    ASSERT_EQ(joined.Blocks.size(), 1u);
    EXPECT_EQ(joined.Blocks[0].Data.size(), 4u);
    ASSERT_EQ(selected.Blocks.size(), 1u);
    EXPECT_EQ(selected.Blocks[0].Data[0].front(), 2000.0);

    // The host shows the collector's page and takes it back when it closes.
    collector->CallSetup();
    ASSERT_NE(dynamic_cast<TFormCollectorProperties*>(again.CurrentPage()), nullptr);
    AspectFactoryConnection->OK();
    EXPECT_EQ(again.CurrentPage(), nullptr);
    EXPECT_EQ(ProjectText(&again), canonical);
}
