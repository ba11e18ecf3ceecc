#include "toolkit/UQvPageControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/classes.h"
#include "platform/stream/filer.h"
#include "platform/ui/forms.h"
#include "platform/ui/input.h"

namespace {

// A worksheet of three pages on a shown form, so that tabs can be clicked.
struct Worksheet {
    TForm Form{nullptr};
    TQvPageControl* Pages = nullptr;
    Worksheet() {
        Form.SetBorderStyle(bsNone);
        Form.SetBounds(0, 0, 400, 300);
        Pages = new TQvPageControl(&Form);
        Pages->SetParent(&Form);
        Pages->SetBounds(0, 0, 400, 300);
        for (int i = 0; i < 3; ++i) {
            auto* sheet = new TTabSheet(&Form);
            sheet->SetCaption("Page " + std::to_string(i));
            sheet->SetPageControl(Pages);
        }
        Form.Show();
    }
    void ClickTab(int Index) {
        const TRect tab = Pages->TabRect(Index);
        SimulateClick(Pages, mbLeft, TShiftState{}, tab.Left + 2, tab.Top + 2);
    }
};

struct TListener {
    TListener(std::vector<std::string>* log, std::string name) : Log(log), Name(std::move(name)) {}
    std::vector<std::string>* Log;
    std::string Name;
    std::function<void()> Action;
    void OnChange(TObject*) {
        Log->push_back(Name);
        if (Action) Action();
    }
};

}  // namespace

TEST(QvPageControl, ValuesAfterConstruction) {
    TQvPageControl pc(nullptr);
    EXPECT_EQ(pc.VirtualWidth(), Screen->Width());
    EXPECT_EQ(pc.VirtualHeight(), Screen->Height());
    EXPECT_FALSE(pc.RuntimeMode());
    EXPECT_EQ(pc.GridSizeX(), 10);
    EXPECT_EQ(pc.GridSizeY(), 10);
    EXPECT_TRUE(pc.ShowGrid());
    EXPECT_TRUE(pc.SnapToGrid());
    EXPECT_EQ(pc.BkgColor(), clBtnFace);
    EXPECT_EQ(pc.TabPosition(), tpTop);
    EXPECT_TRUE(pc.DistributionDesktopIcon());
    EXPECT_EQ(pc.DeviceExchangeMethod(), 0);
    EXPECT_EQ(pc.Dependencies()->Count(), 0);
}

TEST(QvPageControl, SizesOutsideTheirRangeAreIgnored) {
    TQvPageControl pc(nullptr);
    const struct {
        int Value;
        int Expected;
    } grid[] = {{1, 1}, {0, 1}, {2000, 2000}, {2001, 2000}, {-5, 2000}};
    for (const auto& c : grid) {
        pc.SetGridSizeX(c.Value);
        pc.SetGridSizeY(c.Value);
        EXPECT_EQ(pc.GridSizeX(), c.Expected) << c.Value;
        EXPECT_EQ(pc.GridSizeY(), c.Expected) << c.Value;
    }
    pc.SetVirtualWidth(800);
    pc.SetVirtualWidth(0);
    pc.SetVirtualHeight(-1);
    EXPECT_EQ(pc.VirtualWidth(), 800);
    EXPECT_EQ(pc.VirtualHeight(), Screen->Height());
}

TEST(QvPageControl, ActivePageIndexChangesOnlyToAnotherPageTheHandlerAccepts) {
    Worksheet w;
    std::vector<int> asked;
    bool accept = false;
    w.Pages->OnActivePageIndexChanged = [&](TObject* sender, int index) {
        EXPECT_EQ(sender, w.Pages);
        asked.push_back(index);
        return accept;
    };
    w.Pages->SetActivePageIndex(2);
    EXPECT_EQ(w.Pages->ActivePageIndex(), 0);
    accept = true;
    for (int index : {2, 2, 3, -1}) w.Pages->SetActivePageIndex(index);
    EXPECT_EQ(w.Pages->ActivePageIndex(), 2);
    EXPECT_EQ(asked, (std::vector<int>{2, 2}));  // neither the active page nor one out of range asks
}

TEST(QvPageControl, ListenersHearUserChangesInOrderAndSurviveEachOther) {
    Worksheet w;
    std::vector<std::string> log;
    w.Pages->OnChange = [&](TObject*) { log.push_back("OnChange"); };
    TListener a{&log, "A"}, b{&log, "B"}, c{&log, "C"};
    a.Action = [&] { throw Exception("listener A fails"); };
    for (TListener* l : {&a, &b, &c}) w.Pages->AddOnchangeEvent(TNotifyMethod(l, &TListener::OnChange));
    w.ClickTab(1);
    EXPECT_EQ(log, (std::vector<std::string>{"OnChange", "A", "B", "C"}));

    // The same method of two objects: deleting one registration leaves the other.
    w.Pages->DeleteOnchangeEvent(TNotifyMethod(&b, &TListener::OnChange));
    log.clear();
    w.ClickTab(2);
    EXPECT_EQ(log, (std::vector<std::string>{"OnChange", "A", "C"}));
}

TEST(QvPageControl, AListenerDeletingItselfAndTheNextDuringChange) {
    Worksheet w;
    std::vector<std::string> log;
    TListener a{&log, "A"}, b{&log, "B"}, c{&log, "C"};
    a.Action = [&] {
        w.Pages->DeleteOnchangeEvent(TNotifyMethod(&a, &TListener::OnChange));
        w.Pages->DeleteOnchangeEvent(TNotifyMethod(&b, &TListener::OnChange));
    };
    for (TListener* l : {&a, &b, &c}) w.Pages->AddOnchangeEvent(TNotifyMethod(l, &TListener::OnChange));
    w.ClickTab(1);
    EXPECT_EQ(log, (std::vector<std::string>{"A", "C"}));
    log.clear();
    w.ClickTab(0);
    EXPECT_EQ(log, (std::vector<std::string>{"C"}));
}

TEST(QvPageControl, ProjectInformationAndTheActivePageSurviveTheTextForm) {
    TQvPageControl pc(nullptr);
    pc.SetName("Worksheet");
    for (int i = 0; i < 2; ++i) {
        auto* sheet = new TTabSheet(&pc);
        sheet->SetName("Page" + std::to_string(i + 1));
        sheet->SetPageControl(&pc);
    }
    pc.SetProjectName("Rig");
    pc.SetProjectDescription("Test rig 2\r\nLine two");
    pc.SetVersionMajor(3);
    pc.SetGridSizeX(8);
    pc.SetTabPosition(tpBottom);
    pc.Dependencies()->Add("framekit.bpl");
    pc.AutoDependencies()->Add("computed.bpl");
    pc.SetActivePageIndex(1);
    const std::string text = ComponentToText(&pc);
    EXPECT_EQ(text.find("AutoDependencies"), std::string::npos) << text;
    EXPECT_EQ(text.find("VersionMinor"), std::string::npos) << text;  // at its default

    TComponent* read = ReadComponentFromText(text, nullptr);
    auto* copy = dynamic_cast<TQvPageControl*>(read);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->ActivePageIndex(), 1);
    EXPECT_EQ(copy->ProjectDescription(), "Test rig 2\r\nLine two");
    EXPECT_EQ(copy->VersionMajor(), 3);
    EXPECT_EQ(copy->GridSizeX(), 8);
    EXPECT_EQ(copy->TabPosition(), tpBottom);
    EXPECT_EQ(copy->Dependencies()->Text(), "framekit.bpl\r\n");
    EXPECT_EQ(ComponentToText(copy), text);
    delete read;
}
