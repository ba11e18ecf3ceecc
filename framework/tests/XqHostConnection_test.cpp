#include "framework/XqHostConnection.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// A filter that answers Changed, sets Handled when SetsHandled, and counts its calls.
struct ScriptedFilter : TQvSourceFilterBase {
    bool Changed = false;
    bool SetsHandled = false;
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
}  // namespace

TEST(SourceFilters, FilterSourceStopsAtTheFirstFilterThatChangesOrHandles) {
    struct Case {
        std::vector<FilterStep> Steps;
        bool Result;
        bool Handled;
        std::vector<int> Calls;
    };
    const Case cases[] = {
        {{}, false, false, {}},
        {{{false, false}, {false, false}}, false, false, {1, 1}},
        {{{false, false}, {true, false}, {true, false}}, true, false, {1, 1, 0}},
        {{{false, true}, {true, false}}, true, true, {1, 0}},
        {{{true, true}, {true, false}}, true, true, {1, 0}},
    };
    for (const Case& c : cases) {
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
        EXPECT_EQ(filters.FilterSource(nullptr, handled, sfmExchangeIfPossible), c.Result);
        EXPECT_EQ(handled, c.Handled);
        EXPECT_EQ(calls, c.Calls);
    }
}
