/*
 * Checks how a control's message finds its host window, what TVentrelloConnection answers without
 * host callbacks, and when TQvSourceFilters stops asking its filters. The window tests build
 * parent chains and log which host windows were asked, in order. The filter test registers
 * scripted filters and compares the result, the handled flag and the calls per filter.
 */
#include "framework/XqHostConnection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/XqMeasIntfEx.h"
#include "platform/core/classes.h"
#include "platform/ui/extctrls.h"

namespace {
// A filter that answers Changed, sets Handled when SetsHandled, and counts its calls.
struct ScriptedFilter : TQvSourceFilterBase {
    bool Changed = false;
    bool SetsHandled = false;
    // Points to a counter owned by the test. It must be set before the first FilterSource call,
    // which counts through it without a check.
    int* Calls = nullptr;
    bool FilterSource(TStringList*, bool& Handled, TQvDeviceExchangeMethod) override {
        ++*Calls;
        if (SetsHandled) Handled = true;
        return Changed;
    }
    bool RTCheckSources(TObjectList*, TQvDeviceExchangeMethod) override { return false; }
    void GetContainedMeasureSources(TStringList*, TObjectList*) override {}
};

struct FilterStep {
    bool Changed;
    bool SetsHandled;
};

// A windowed control of the host's window class that logs the host messages it gets and answers
// each with a fixed value.
struct HostWindow {
    TPanel* Panel = new TPanel(nullptr);
    HostWindow(const std::string& Name, intptr_t Answer, std::vector<std::string>& Log, TWinControl* Parent) {
        Panel->SetWindowClassName("TFormMain");
        Panel->SetParent(Parent);
        // Replaces the whole window procedure, so messages other than QvMIMessage are dropped. The
        // log is held by reference and has to outlive the window.
        Panel->WindowProc = [&Log, Name, Answer](TMessage& m) {
            if (m.Msg != QvMIMessage) return;
            Log.push_back(Name);
            m.Result = Answer;
        };
        // Creates the window at once, so that the window lookup has something to find before a
        // message is sent.
        Panel->HandleNeeded();
    }
    ~HostWindow() {
        // A panel with a parent is freed by that parent; deleting it here as well would free it
        // twice.
        if (!Panel->Parent()) delete Panel;
    }
};
}  // namespace

TEST(HostMessage, NestedHostFormsAreAskedInnerFirstAndTheOuterAnswers) {
    std::vector<std::string> log;
    HostWindow outer("outer", 2, log, nullptr);
    HostWindow inner("inner", 1, log, outer.Panel);
    TPanel* between = new TPanel(nullptr);
    between->SetParent(inner.Panel);
    TPanel* control = new TPanel(nullptr);
    control->SetParent(between);
    // The way up is control, between, inner, outer. Inner answers 1 and outer 2, and the answer of
    // the last host asked is returned.
    EXPECT_EQ(SendQvMIMessage(control, QvMICodeGetPanelOwner, 0), 2);
    EXPECT_EQ(log, (std::vector<std::string>{"inner", "outer"}));
}

TEST(HostMessage, ParentChainAndTopLevelLookup) {
    std::vector<std::string> log;
    TPanel plain(nullptr);
    TPanel* child = new TPanel(nullptr);
    child->SetParent(&plain);
    TPanel loose(nullptr);
    // A host-class window inside another window is no host: neither lookup finds it.
    HostWindow nested("nested", 3, log, &plain);
    // No top-level host window exists yet, so a control without parent gets -1.
    EXPECT_EQ(SendQvMIMessage(&loose, QvMICodeQuit, 0), -1);
    {
        HostWindow top("top", 7, log, nullptr);
        // A control with a parent is served through its parent chain alone; the top-level host
        // that now exists is not tried.
        EXPECT_EQ(SendQvMIMessage(child, QvMICodeQuit, 0), -1);  // no host among its parents
        EXPECT_EQ(SendQvMIMessage(&loose, QvMICodeQuit, 0), 7);  // without parent: the top-level host
    }
    // Holds one entry, from the loose control: nested was not asked in any of the three sends.
    EXPECT_EQ(log, (std::vector<std::string>{"top"}));
}

TEST(HostConnection, GetGroupsWithoutHostCallbackAnswersNoTopLevel) {
    TVentrelloConnection connection;
    // The outputs start with other values to show which are written: the first two are reset, the
    // image id is left alone and the group list is emptied.
    std::string toplevel = "old";
    int toplevelid = 5, imageid = 9;
    TObjectList groups;
    groups.Add(new TObject);
    connection.GetGroups(toplevel, toplevelid, imageid, &groups);
    EXPECT_EQ(toplevel, "");
    EXPECT_EQ(toplevelid, -1);
    EXPECT_EQ(imageid, 9);
    EXPECT_EQ(groups.Count(), 0);
}

TEST(HostConnection, PageWithoutHostHandlerCountsAsConnected) {
    TVentrelloConnection connection;
    std::unique_ptr<TQvMSSink> panel(New<TQvMSSink>(nullptr));
    bool can = false;
    connection.ConnectPropertyPage(panel.get(), nullptr, can, nullptr, nullptr, nullptr);
    EXPECT_TRUE(can);
    // The panel is remembered as the current one even though no handler took part.
    EXPECT_EQ(connection.CurrentPanel, panel.get());
}

TEST(SourceFilters, RTCheckSourcesWithoutFilterAnswersFalse) {
    TQvSourceFilters filters;
    TObjectList sources;
    EXPECT_FALSE(filters.RTCheckSources(&sources, sfmExchangeIfPossible));
}

TEST(SourceFilters, FilterSourceStopsAtTheFirstFilterThatChangesOrHandles) {
    struct Case {
        std::vector<FilterStep> Steps;
        bool Result;
        bool Handled;
        std::vector<int> Calls;
    };
    // In the fourth case the first filter reports no change but sets the handled flag: that alone
    // makes the result true and keeps the second filter from running, hence the calls {1, 0}.
    const Case cases[] = {
        {{}, false, false, {}},
        {{{false, false}, {false, false}}, false, false, {1, 1}},
        {{{false, false}, {true, false}, {true, false}}, true, false, {1, 1, 0}},
        {{{false, true}, {true, false}}, true, true, {1, 0}},
        {{{true, true}, {true, false}}, true, true, {1, 0}},
    };
    for (const Case& c : cases) {
        // Sized before the filters are built and not resized afterwards, so the pointers to its
        // elements stay valid.
        std::vector<int> calls(c.Steps.size(), 0);
        TQvSourceFilters filters;
        for (size_t i = 0; i < c.Steps.size(); ++i) {
            auto* f = new ScriptedFilter;
            f->Changed = c.Steps[i].Changed;
            f->SetsHandled = c.Steps[i].SetsHandled;
            f->Calls = &calls[i];
            filters.RegisterFilter(f);
        }
        bool handled = true;  // the registry starts every run unhandled
        // The scripted filters ignore the source list, so none is needed.
        EXPECT_EQ(filters.FilterSource(nullptr, handled, sfmExchangeIfPossible), c.Result);
        EXPECT_EQ(handled, c.Handled);
        EXPECT_EQ(calls, c.Calls);
    }
}
