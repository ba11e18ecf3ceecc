/*
 * Exercises the helpers shared by the operator panels: turning an enumeration text into its index,
 * registering resources in a library module and reading them back, wiring an inner control into
 * its panel, and the class list printed by the host program. The first three tests work inside
 * this process, while the last one starts the host as a child process and searches what it prints.
 * The steps of the resource test depend on their order, since the picture registered early on is
 * the one that the icon and the design picture load later.
 */
#include "plugins/operator/QvOperatorPanel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "framework/UQvMSSink.h"
#include "platform/core/tests/scratchfile.h"
#include "platform/core/variant.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/ui/stdctrls.h"
#include "plugins/operator/tests/OperatorTestHost.h"

TEST(OperatorPanel, EnumerationTextsBecomeTheirIndex) {
    const std::vector<std::string> items = {"None", "Quit"};
    // Texts match exactly, so "quit" and "Quit " are refused and stay as they were. A value that
    // is no text counts as matched and passes unchanged: 7 stays 7 although the list has only two
    // items, so no range is checked here.
    const struct {
        Variant Value;
        bool Matched;
        Variant After;
    } cases[] = {
        {"Quit", true, 1},
        {Variant::FromOleStr("None"), true, 0},
        {"quit", false, "quit"},
        {"Quit ", false, "Quit "},
        {7, true, 7},
        {1.5, true, 1.5},
    };
    for (const auto& c : cases) {
        // The function rewrites its argument in place; the copy keeps c.Value for the messages.
        Variant v = c.Value;
        EXPECT_EQ(QvEnumerationIndexOf(v, items), c.Matched) << VarToStr(c.Value);
        // The type is checked apart from the value, so the result does not hang on how Variant
        // equality treats differing types.
        EXPECT_EQ(v.VarType(), c.After.VarType()) << VarToStr(c.Value);
        EXPECT_EQ(v, c.After) << VarToStr(c.Value);
    }
}

TEST(OperatorPanel, LibraryResources) {
    const TResourceModule module = ResourceModule("operatorkit_test");
    QvRegisterPaletteGroup(module, "Größe €");
    std::vector<uint8_t> data;
    ASSERT_TRUE(FindResource(module, RT_RCDATA, "description", data));
    // The group name is stored as UTF-16, low byte first, with a closing zero: the euro sign
    // U+20AC becomes AC 20.
    EXPECT_EQ(data, (std::vector<uint8_t>{'G', 0, 'r', 0, 0xF6, 0, 0xDF, 0, 'e', 0, ' ', 0, 0xAC, 0x20, 0, 0}));

    QvRegisterPicture(module, "Plain", 80, 48, clWhite, [](TCanvas* c) { c->SetPixels(40, 20, clRed); });
    TBitmap* picture = nullptr;
    // Registered as "Plain" and found as "plain", so the lookup ignores case.
    ASSERT_TRUE(QvOperatorClassIcon(module, "plain", picture));
    EXPECT_EQ(picture->Width(), 80);
    EXPECT_EQ(picture->Canvas()->Pixels(40, 20), clRed);
    // The painter left this corner alone: the grey comes from a frame drawn inside the 80 x 48
    // pixels, and the white background begins one pixel further in.
    EXPECT_EQ(picture->Canvas()->Pixels(0, 0), clGray);
    EXPECT_EQ(picture->Canvas()->Pixels(1, 1), clWhite);
    // The icon belongs to the caller.
    delete picture;
    // A bitmap that does not decode, or none at all: no icon, no bitmap.
    RegisterResource(module, RT_BITMAP, "Broken", {'B', 'M', 1, 2});
    for (const char* name : {"Broken", "Missing"}) {
        // A real bitmap goes in, so the null pointer afterwards shows that the failed call reset
        // it.
        TBitmap* icon = new TBitmap;
        EXPECT_FALSE(QvOperatorClassIcon(module, name, icon)) << name;
        EXPECT_EQ(icon, nullptr);
    }
    TQvDesignPicture design;
    EXPECT_THROW(design.Load(module, "Missing"), EResNotFound);
    EXPECT_FALSE(design.Loaded());
    EXPECT_EQ(design.PanelWidth(), 0);
    // The object can still load after a failed attempt. Its panel size exceeds the picture's: 80 +
    // 2 wide and 48 + 22 high.
    design.Load(module, "Plain");
    EXPECT_EQ(design.PanelWidth(), 82);
    EXPECT_EQ(design.PanelHeight(), 70);
}

TEST(OperatorPanel, InnerControlsFillThePanelAndOpenItsPageOnDoubleClick) {
    optest::TOperatorHost host;
    auto* panel = host.Add<conntest::TEdTarget>("Target1", "Target", 8);
    int setups = 0;
    panel->OnAfterSetup = [&setups](TObject*) { ++setups; };
    auto* inner = New<TLabel>(panel);
    int earlier = 0;
    // Set before the binding below, which puts its own handler in this place.
    inner->OnDblClick = [&earlier](TObject*) { ++earlier; };
    QvSetupInnerControl(panel, inner);
    QvBindDesignDoubleClick(panel, inner);
    EXPECT_EQ(inner->Parent(), panel);
    EXPECT_EQ(inner->Align(), alClient);
    EXPECT_FALSE(inner->ParentFont());
    EXPECT_EQ(inner->Font()->Name(), "Arial");
    EXPECT_EQ(inner->Font()->Size(), 8);
    EXPECT_EQ(inner->Font()->Color(), clWindowText);
    // Outside design mode a double click leaves the page closed; setups counts the finished
    // setups.
    inner->OnDblClick(inner);
    EXPECT_EQ(setups, 0);
    panel->SetDesignMode(true);
    inner->OnDblClick(inner);
    EXPECT_EQ(setups, 1);
    // The binding keeps the control's former handler here. A count of 1 after this direct call
    // also proves that neither double click above ran it.
    panel->SavedDblClick(inner);
    EXPECT_EQ(earlier, 1);
}

TEST(OperatorPanel, TheHostListsEveryClassWithItsDescription) {
    // Exactly the operator libraries in a folder of their own.
    const std::filesystem::path folder = ScratchFile("operator_plugins");
    std::filesystem::create_directories(folder);
    std::stringstream files(QV_OPERATOR_PLUGIN_FILES);
    // Each library is linked under its own file name. create_symlink throws when the name is
    // already there, so the folder has to start out empty.
    for (std::string file; std::getline(files, file, ',');)
        std::filesystem::create_symlink(file, folder / std::filesystem::path(file).filename());
    const std::string command = std::string(QV_HOST_PROGRAM) + " classes --plugins " + folder.string();
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    // The loop above has read up to the end of the output by now; 0 means that the host ended
    // normally with exit code 0.
    EXPECT_EQ(pclose(pipe), 0);
    std::filesystem::remove_all(folder);
    const std::string base = TQvMSSink::GetDependencies(TQvMSSink::StaticClass());
    // A line holds class name, description and dependencies, parted by tabs. The order of the
    // dependencies counts: THaltmark names its own library after those of the base class, the
    // others before.
    for (const std::string& line : {"TQvUserMenu\tMenu Editor\tChoicebar.bpl,VirtualTreesD7.BPL," + base,
                                    "TQvInitializePanel\tInitialize\tStartctl.bpl," + base,
                                    "TQvCtrlSrcCliSlider\tControl Slider\tGlidectl.bpl," + base,
                                    "TQvCtrlSrcCliDial\tControl Dial\tKnobctl.bpl," + base,
                                    "TQvPureLabel\tLabel\tTextpane.bpl," + base,
                                    "TQvPictureBox\tPicture Box\tImagepane.bpl," + base,
                                    "THaltmark\tQuit\t" + base + ",Haltmark.bpl",
                                    "TQvCtrlSrcCliButton\tControl Button\tPushctl.bpl," + base,
                                    "TQvCtrlSrcCliCombo\tControl Combo\tPickctl.bpl," + base}) {
        // The added line break pins the end of the line, so a surplus dependency at the end fails
        // too.
        EXPECT_NE(out.find(line + "\n"), std::string::npos) << line << "\n" << out;
    }
}
