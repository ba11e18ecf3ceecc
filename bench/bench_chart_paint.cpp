// The chart control as an oscilloscope uses it: 8 channels of 100,000 samples (sines of a few
// periods with a little noise) in one band of a 1920 x 1080 window, painted on the raster device.
// Times a full paint, a paint with nothing changed and a cursor move (the move and the paint it asks
// for), against the floor of any paint: clearing a bitmap of the window's size once and a bare loop
// that finds the per-column minima and maxima of all eight channels, timed together. Each figure is
// the best of many runs. Prints "name: value unit" lines and, last, the ratio of the full paint to
// the floor.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "chart/UHVKCursorObject.h"
#include "bench/bench_timing.h"
#include "chart/UHVKDataObjects.h"
#include "chart/UHVKDrawSurface.h"
#include "chart/UHVKGrafyxInterface.h"
#include "platform/core/program.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"

namespace {
constexpr int CChannels = 8;
constexpr uint32_t CSamples = 100000;
constexpr int CWidth = 1920;
constexpr int CHeight = 1080;
constexpr int CRuns = 60;
constexpr int CPairs = 200;  // full paints and floors, taking turns

int Main() {
    const TColor colors[CChannels] = {clRed, clBlue, clGreen, clMaroon, clNavy, clPurple, clTeal, clOlive};
    // Channel c shows c + 2 periods of a sine with a little noise, as a scope set to a few periods.
    std::vector<std::vector<double>> samples(CChannels, std::vector<double>(CSamples));
    for (int c = 0; c < CChannels; ++c) {
        const double w = 2 * M_PI * (c + 2) / CSamples, amplitude = 4.5 - 0.4 * c;
        for (uint32_t i = 0; i < CSamples; ++i) {
            const double noise = static_cast<double>(((i + 7919u * c) * 2654435761u) >> 22) / 1024.0 - 0.5;
            samples[c][i] = amplitude * std::sin(w * i + c) + 0.05 * noise;
        }
    }

    TForm form(nullptr);
    form.SetClientWidth(CWidth);
    form.SetClientHeight(CHeight);
    auto* chart = New<THVKGrafyxUI>(&form);
    chart->SetParent(&form);
    chart->SetBounds(0, 0, CWidth, CHeight);
    for (int c = 0; c < CChannels; ++c) {
        auto* o = New<THVKDataObjectMemoryArray>(0.0, 1e-5, 0.0, 1.0, 0.0, -5.0, 5.0, "V",
                                                 "channel " + std::to_string(c + 1), false, -1);
        o->SetDataArrayDouble(samples[c].data(), CSamples);
        o->LineColor = colors[c];
        chart->DataObjectAdd(o);
    }
    chart->SettingCreateDefaultOneBandJoinedAxis();
    chart->ConnectCursorToSurface(1, 0);
    form.Show();
    Application->ProcessMessages();

    const TRect band = chart->BandGet(0)->BoundingRect;
    const TRect all{0, 0, chart->Width(), chart->Height()};
    const double unchanged = BestOf(CRuns, [&] { chart->Repaint(); });
    const double cursor = BestOf(CRuns, [&](int r) {
        chart->CursorMouseMove(band.Left + band.Width() / 4 + 3 * r);
        chart->Update();
    });

    // The floor: one clear of a bitmap of the window's size, and the minimum and maximum of each
    // column's samples, nothing else, for each channel in turn (so the samples come from the same
    // caches as in a paint).
    const int columns = band.Width();
    std::vector<double> mins(static_cast<size_t>(columns) * CChannels), maxs(mins.size());
    TBitmap clear;
    clear.SetSize(CWidth, CHeight);
    TCanvas* clearCanvas = clear.Canvas();
    clearCanvas->Brush()->SetColor(clBtnFace);
    auto floorWork = [&] {
        clearCanvas->FillRect(all);
        for (int c = 0; c < CChannels; ++c) {
            const std::vector<double>& d = samples[c];
            for (int col = 0; col < columns; ++col) {
                const uint32_t lo = uint32_t(uint64_t(col) * CSamples / columns);
                const uint32_t hi = uint32_t(uint64_t(col + 1) * CSamples / columns);
                double mn = d[lo], mx = mn;
                for (uint32_t k = lo + 1; k < hi; ++k) {
                    const double v = d[k];
                    mn = v < mn ? v : mn;
                    mx = v > mx ? v : mx;
                }
                mins[c * columns + col] = mn;
                maxs[c * columns + col] = mx;
            }
        }
    };
    // The full paint and the floor take turns, so that both meet the same caches and the same load
    // on the machine.
    double full = 1e300, floor = 1e300;
    for (int r = 0; r < CPairs; ++r) {
        full = std::min(full, BestOf(1, [&] { chart->Redraw(all); }));
        floor = std::min(floor, BestOf(1, floorWork));
    }
    double sink = 0;
    for (size_t i = 0; i < mins.size(); ++i) sink += mins[i] + maxs[i];

    std::printf("full paint: %.3f ms\n", full * 1e3);
    std::printf("unchanged paint: %.3f ms\n", unchanged * 1e3);
    std::printf("cursor move: %.3f ms\n", cursor * 1e3);
    std::printf("floor clear and eight bare scans: %.3f ms\n", floor * 1e3);
    std::printf("cursor move per full paint: %.3f ratio\n", cursor / full);
    std::printf("checksum: %.0f value\n", sink);
    std::printf("ratio: %.3f\n", full / floor);
    return 0;
}
}  // namespace

int main() { return RunProgram("bench_chart_paint", Main); }
