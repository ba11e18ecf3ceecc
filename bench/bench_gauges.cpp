// A value update with its partial repaint for each gauge on a shown (headless) form, at the sizes
// the panels give them: the time per update, best of several runs, for values that creep (the
// strips overlap) and values that jump across the scale. A gauge follows a value at 100 updates a
// second when an update takes well under 10 ms. Prints "name: value unit" lines.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "platform/core/program.h"
#include "platform/gfx/graphics.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "signal/Xqdial.h"
#include "signal/xqSlider.h"
#include "signal/xqbargraphint.h"
#include "signal/xqmeterInt.h"

namespace {

constexpr int CUpdates = 2000;
constexpr int CRuns = 5;

double Seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Microseconds per call of Set over the values, best of CRuns.
double PerUpdate(const std::function<void(double)>& Set, const std::vector<double>& values) {
    double best = 1e300;
    for (int r = 0; r < CRuns; ++r) {
        const double t0 = Seconds();
        for (double v : values) Set(v);
        best = std::min(best, Seconds() - t0);
    }
    return best / static_cast<double>(values.size()) * 1e6;
}

// Values on Min..Max: creeping up and down in small steps, or jumping between far ends.
std::vector<double> Values(double Min, double Max, bool Jumps) {
    std::vector<double> v;
    const double span = Max - Min;
    for (int i = 0; i < CUpdates; ++i) {
        const double phase = static_cast<double>(i % 200) / 200;
        v.push_back(Jumps ? (i % 2 ? Min + 0.1 * span + 0.3 * span * phase : Max - 0.1 * span - 0.3 * span * phase)
                          : Min + span * (phase < 0.5 ? 2 * phase : 2 - 2 * phase));
    }
    return v;
}

void Report(const char* name, const std::function<void(double)>& Set, double Min, double Max) {
    std::printf("%s creeping value: %.1f us\n", name, PerUpdate(Set, Values(Min, Max, false)));
    std::printf("%s jumping value: %.1f us\n", name, PerUpdate(Set, Values(Min, Max, true)));
}

int Main() {
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetBounds(0, 0, 700, 300);
    form.Show();
    const auto place = [&form](TControl* c, int left, int width, int height) {
        c->SetParent(&form);
        c->SetBounds(left, 0, width, height);
        c->Font()->SetName("Arial");
        c->Font()->SetSize(8);
    };

    auto* dial = New<TXqDial>(&form);
    place(dial, 0, 180, 180);
    dial->SetValueMin(-10);
    dial->SetValueMax(10);
    dial->SetValueGap(1);
    dial->SetValueDecimals(1);
    dial->SetTicks(true);
    dial->SetLabels(true);

    auto* meter = New<TXqMeterInt>(&form);
    place(meter, 190, 200, 200);
    meter->SetRangeNumber(2);
    meter->SetRangeLimit(5);
    meter->SetLegend1("Volt");

    auto* bar = New<TXqBarGraphInt>(&form);
    place(bar, 400, 80, 250);
    bar->SetLabelingStyle(xqbargraphint::lbsBoth);
    bar->SetRangeNumber(2);
    bar->SetRangeLimit(50);

    auto* slider = New<TXqSlider>(&form);
    place(slider, 490, 90, 270);
    slider->LabelingFont()->Assign(slider->Font());
    slider->SetValueMin(-10);
    slider->SetValueMax(10);
    slider->SetLabelingGap(1);
    slider->SetLabelingStyle(lbsSymmetric);
    slider->SetReduceFlicker(true);

    Application->ProcessMessages();
    Report("dial", [dial](double v) { dial->SetValue(v); }, -10, 10);
    Report("meter", [meter](double v) { meter->SetValue(v); }, -10, 10);
    Report("bar graph", [bar](double v) { bar->SetValue(v); }, 0, 100);
    Report("slider", [slider](double v) { slider->SetValue(v); }, -10, 10);
    const double t0 = Seconds();
    form.Invalidate();
    Application->ProcessMessages();
    std::printf("full repaint of all four: %.1f us\n", (Seconds() - t0) * 1e6);
    return 0;
}
}  // namespace

int main() { return RunProgram("bench_gauges", Main); }
