// 8 poly-lines of 3,840 points (two per column, as a chart draws minima and maxima) into a
// 1920 x 1080 image, with a copy pen and with an XOR pen under a clip rectangle. Prints
// "name: value unit" lines: the median time of a frame.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/core/program.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/rasterdevice.h"

namespace {
// The curves are built for this size, and the raster device in Main gets the same one, so no point
// lies outside the image.
constexpr int CWidth = 1920;
constexpr int CHeight = 1080;
constexpr int CCurves = 8;
constexpr int CPoints = 2 * CWidth;
// An odd number of frames leaves one middle time: times[15] of the 31 sorted ones.
constexpr int CFrames = 31;

std::vector<std::vector<TPoint>> Curves() {
    std::vector<std::vector<TPoint>> curves(CCurves);
    // A fixed seed makes the same curves in each run, so figures from different runs compare. The
    // generator relies on unsigned wrap-around.
    unsigned seed = 12345;
    for (int c = 0; c < CCurves; ++c) {
        for (int i = 0; i < CPoints; ++i) {
            seed = seed * 1103515245u + 12345u;
            const double noise = ((seed >> 16) % 200) - 100.0;
            const double y = CHeight / 2.0 + 300 * std::sin(i * 0.004 + c) + noise;
            // Points 2k and 2k + 1 share column k, so i = 3839 ends in column 1919. The clamp
            // keeps y within 0 to 1079.
            curves[c].push_back(TPoint{i / 2, static_cast<int>(std::clamp(y, 0.0, CHeight - 1.0))});
        }
    }
    return curves;
}

// Draws with whatever mode, style and clip the caller left on the canvas and sets just the pen's
// colour. The median keeps a few disturbed frames from shifting the result.
double MedianFrameMs(TCanvas& canvas, const std::vector<std::vector<TPoint>>& curves) {
    std::vector<double> times;
    for (int f = 0; f < CFrames; ++f) {
        const auto start = std::chrono::steady_clock::now();
        for (int c = 0; c < CCurves; ++c) {
            canvas.Pen()->SetColor(RGB(40 * c, 255 - 30 * c, 128));
            canvas.Polyline(curves[c].data(), CPoints);
        }
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

int Main() {
    const auto curves = Curves();
    TRasterDevice device(CWidth, CHeight);
    TCanvas canvas(&device);
    std::printf("canvas_polylines_copy: %.3f ms\n", MedianFrameMs(canvas, curves));
    canvas.Pen()->SetMode(pmXor);
    // Nothing here lifts this clip again, so the dotted run below is drawn inside it too.
    canvas.IntersectClipRect(Rect(50, 50, CWidth - 50, CHeight - 50));
    std::printf("canvas_polylines_xor_clipped: %.3f ms\n", MedianFrameMs(canvas, curves));
    canvas.Pen()->SetMode(pmCopy);
    canvas.Pen()->SetStyle(psDot);
    std::printf("canvas_polylines_dotted: %.3f ms\n", MedianFrameMs(canvas, curves));
    return 0;
}
}  // namespace

int main() { return RunProgram("bench_canvas_lines", Main); }
