// A curve of 10,000,000 samples drawn into 1920 columns, against a bare loop that finds the same
// per-column minima and maxima; 1,000,000 x/y pairs drawn into 1920 x 1080; 20,000 samples marked with
// symbols. Prints "name: value unit" lines and, last, the ratio of the Double redraw to the bare scan.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "bench/bench_timing.h"
#include "chart/UHVKDataObjects.h"
#include "chart/UHVKDrawSurface.h"
#include "platform/core/program.h"
#include "platform/gfx/canvas.h"

// Every heap allocation of the program, so a redraw can show it makes none.
static std::atomic<long> GAllocations{0};

// Counts before it allocates, so a failed request is counted as well. A size of zero asks malloc
// for one byte, because operator new must not return null and malloc(0) may. The relaxed order is
// enough for a plain counter that guards no other data.
void* operator new(std::size_t size) {
    GAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Goes through the scalar form, so an array allocation is counted once.
void* operator new[](std::size_t size) { return operator new(size); }
// Memory from the operators above comes from malloc, so each form of delete has to hand it to
// free. The sized forms ignore their size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr uint32_t CSamples = 10000000;
constexpr uint32_t CPairs = 1000000;
constexpr uint32_t CSymbols = 20000;
constexpr int CColumns = 1920;
constexpr int CRows = 1080;
constexpr int CRuns = 7;

// A device that draws nothing and counts the points it is given.
class TCountingDevice : public TCanvasDevice {
public:
    // Adds up over calls until Render sets it back to zero.
    long Points = 0;
    int Width() const override { return CColumns; }
    int Height() const override { return CRows; }
    void Polyline(const TPoint*, int count, const TDrawState&) override { Points += count; }
    // Adds the number of lines, not of their points: a call with 500 lines adds 500, however long
    // each is.
    void PolyPolyline(const TPoint*, const int*, int lines, const TDrawState&) override { Points += lines; }
    void PolyPolygon(const TPoint*, const int*, int, const TDrawState&) override {}
    void Rectangle(const TRect&, const TDrawState&) override {}
    void RoundRect(const TRect&, int, int, const TDrawState&) override {}
    void Ellipse(const TRect&, const TDrawState&) override {}
    void Arc(TArcKind, const TRect&, TPoint, TPoint, const TDrawState&) override {}
    void FillRect(const TRect&, const TDrawState&) override {}
    void FrameRect(const TRect&, const TDrawState&) override {}
    void TextOut(int, int, const std::string&, const TDrawState&) override {}
    TSize TextExtent(const std::string&, const TFontData&) override { return TSize{}; }
    void DrawImage(const TRect&, const TPixelBuffer&, const TRect&, TCopyMode, TColor, const TDrawState&) override {}
};

// The handlers hold obj by reference, so it has to outlive the surface's last redraw. Render keeps
// to this: its surface is a local, while the object belongs to the caller.
void Bind(THVKSurface& s, THVKDataObject& obj) {
    s.OnNeedData = [&obj](TObject* sender, uint32_t a, uint32_t b, const void*& p, uint32_t& c, uint32_t& d, int& t,
                          bool& m) { obj.NeedData(sender, a, b, p, c, d, t, m); };
    s.SetOnNeedDataLock([&obj](TObject* sender) { obj.DoOnLock(sender); });
    s.SetOnNeedDataUnlock([&obj](TObject* sender) { obj.DoOnUnlock(sender); });
}

// Points and Allocations belong to one redraw, while Seconds is the best of CRuns later ones.
struct TRender {
    double Seconds;
    long Points;
    long Allocations;
};

// Redraws a surface set up by prepare: once to settle (clip, reused buffers), once counting points and
// allocations, then timed.
template <class Prepare>
TRender Render(THVKDataObject& obj, Prepare&& prepare) {
    // With a device that draws nothing, the time is that of the surface's own work and the canvas
    // calls, without any rasterising.
    TCountingDevice device;
    TCanvas canvas(&device);
    THVKSurface s(nullptr);
    s.Resize(TRect{0, 0, CColumns - 1, 1000});
    s.SetYMin(-40000);
    s.SetYMax(40000);
    s.SetTransparentMode(false);
    Bind(s, obj);
    // Runs after the defaults and Bind, so prepare can replace the size, the ranges or a handler,
    // as the x/y case does.
    prepare(s);
    s.Redraw(&canvas);
    // Drops what the settling redraw counted; the allocation count is likewise taken as a
    // difference from here.
    device.Points = 0;
    long before = GAllocations.load();
    s.Redraw(&canvas);
    // Read before the timed runs, so neither their redraws nor anything BestOf allocates enters
    // the counts.
    TRender r{0, device.Points, GAllocations.load() - before};
    r.Seconds = BestOf(CRuns, [&] { s.Redraw(&canvas); });
    return r;
}

// The usual case: the x range spans all CSamples samples, so each redraw has to reduce the whole
// curve to the columns.
TRender Render(THVKDataObject& obj) {
    return Render(obj, [](THVKSurface& s) {
        s.SetXCurrentMin(0);
        s.SetXCurrentMax(CSamples);
    });
}

int Main() {
    std::vector<double> d(CSamples);
    // The product wraps at 32 bits and its top 12 bits, modulo 2000, give repeatable noise of 0 to
    // 1999. For i = 1 that is 2531 % 2000 = 531, so d[1] is about 531.3. Values stay between
    // -30000 and 31999, inside the y range and also inside int16_t, which the conversion below
    // needs.
    for (uint32_t i = 0; i < CSamples; ++i) d[i] = 30000.0 * std::sin(i * 1e-5) + ((i * 2654435761u) >> 20) % 2000;
    std::vector<float> f(d.begin(), d.end());
    std::vector<int16_t> s(CSamples);
    for (uint32_t i = 0; i < CSamples; ++i) s[i] = static_cast<int16_t>(d[i]);

    THVKDataObjectMemoryArray doubles(0, 1, 0, 1, 0, -40000, 40000, "", "double", false, -1);
    doubles.SetDataArrayDouble(d.data(), CSamples);
    THVKDataObjectMemoryArrayNew singles(0, 1, 0, 1, 0, -40000, 40000, "", "single", false, -1);
    singles.SetData(std::span<const float>(f));
    THVKDataObjectMemoryArrayNew smallints(0, 1, 0, 1, 0, -40000, 40000, "", "smallint", false, -1);
    smallints.SetData(std::span<const int16_t>(s));

    // The reference: the minimum and maximum of each column's samples, nothing else.
    std::vector<double> mins(CColumns), maxs(CColumns);
    double bare = BestOf(CRuns, [&] {
        for (int c = 0; c < CColumns; ++c) {
            // The product needs 64 bits, as 1919 * 10000000 is beyond 32. Each column ends where
            // the next begins: column 0 takes samples 0 to 5207, column 1 starts at 5208, and the
            // last ends at CSamples.
            const uint32_t lo = uint32_t(uint64_t(c) * CSamples / CColumns);
            const uint32_t hi = uint32_t(uint64_t(c + 1) * CSamples / CColumns);
            // Starting from d[lo] needs a column that isn't empty; here each has at least 5208
            // samples.
            double mn = d[lo], mx = mn;
            for (uint32_t k = lo + 1; k < hi; ++k) {
                double v = d[k];
                mn = v < mn ? v : mn;
                mx = v > mx ? v : mx;
            }
            mins[c] = mn;
            maxs[c] = mx;
        }
    });
    // Printed at the end as the checksum, so the compiler can't drop the scan as unused work.
    double sink = 0;
    for (int c = 0; c < CColumns; ++c) sink += mins[c] + maxs[c];

    TRender rd = Render(doubles), rf = Render(singles), rs = Render(smallints);

    // x/y pairs: a Lissajous figure over the whole 1920 x 1080 rectangle.
    std::vector<double> px(CPairs), py(CPairs);
    // The angles run to 30 and 20 radians, several full turns each, so x goes back and forth and
    // is not sorted as a time axis would be.
    for (uint32_t i = 0; i < CPairs; ++i) {
        px[i] = std::sin(i * 3e-5);
        py[i] = 30000.0 * std::cos(i * 2e-5);
    }
    THVKDataObjectMemoryArray xs(0, 1, 0, 1, 0, -1, 1, "", "x", true, -1);
    xs.SetDataArrayDouble(px.data(), CPairs);
    THVKDataObjectMemoryArray ys(0, 1, 0, 1, 0, -40000, 40000, "", "y", false, 0);
    ys.SetDataArrayDouble(py.data(), CPairs);
    // Bind serves the y values from ys; the handler set here adds the x values from xs. The x
    // range of -1 to 1 matches the sine, and the taller rectangle replaces the default set in
    // Render.
    TRender rxy = Render(ys, [&xs](THVKSurface& s) {
        s.Resize(TRect{0, 0, CColumns - 1, CRows - 1});
        s.SetYtData(false);
        s.SetXCurrentMin(-1);
        s.SetXCurrentMax(1);
        s.OnNeedXData = [&xs](TObject* sender, uint32_t a, uint32_t b, const void*& p, uint32_t& c, uint32_t& d,
                              int& t, bool& m) { xs.NeedData(sender, a, b, p, c, d, t, m); };
    });

    // Symbols: the default square at each of 20,000 samples, all of them visible. Two runs: the seam
    // sample is stamped twice.
    THVKDataObjectMemoryArray marked(0, 1, 0, 1, 0, -40000, 40000, "", "marked", false, -1);
    marked.SetDataArrayDouble(d.data(), CSymbols);
    TRender rsym = Render(marked, [](THVKSurface& s) {
        s.SetXCurrentMin(0);
        // The range ends at 22000, so the last sample, 19999, stays clear of the right edge.
        s.SetXCurrentMax(CSymbols * 1.1);
        s.SetDrawStyle(hvkdsSymbol);
    });

    std::printf("render double: %.2f ms\n", rd.Seconds * 1e3);
    std::printf("render single: %.2f ms\n", rf.Seconds * 1e3);
    std::printf("render smallint: %.2f ms\n", rs.Seconds * 1e3);
    std::printf("bare scan double: %.2f ms\n", bare * 1e3);
    std::printf("points per redraw: %ld points\n", rd.Points);
    // The largest of the three counts, so an allocation with any one sample type shows up.
    std::printf("allocations per redraw: %ld count\n", std::max({rd.Allocations, rf.Allocations, rs.Allocations}));
    std::printf("render xy pairs: %.2f ms\n", rxy.Seconds * 1e3);
    std::printf("xy points per redraw: %ld points\n", rxy.Points);
    std::printf("allocations per xy redraw: %ld count\n", rxy.Allocations);
    std::printf("render symbols: %.2f ms\n", rsym.Seconds * 1e3);
    std::printf("symbols per redraw: %ld symbols\n", rsym.Points);
    std::printf("allocations per symbol redraw: %ld count\n", rsym.Allocations);
    std::printf("checksum: %.0f value\n", sink);
    // Both times are the best of CRuns over the same ten million doubles; 1.0 would mean that a
    // redraw costs no more than the bare scan.
    std::printf("ratio: %.3f\n", rd.Seconds / bare);
    return 0;
}
}  // namespace

int main() { return RunProgram("bench_chart_render", Main); }
