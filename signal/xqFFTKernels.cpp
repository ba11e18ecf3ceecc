#include "signal/xqFFTKernels.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <numbers>

namespace {

constexpr int TileBits = 4;   // 16 floats, one cache line
constexpr int LeafBits = 11;  // 2^11 points in both parts fill half of a first-level cache
constexpr int MaxSpanBits = 27;

// cos and sin of π·m/8
constexpr float CosPi8[8] = {1.0f, 0.923879532511286756f, 0.707106781186547524f, 0.382683432365089772f,
                             0.0f, -0.382683432365089772f, -0.707106781186547524f, -0.923879532511286756f};
constexpr float SinPi8[8] = {0.0f, 0.382683432365089772f, 0.707106781186547524f, 0.923879532511286756f,
                             1.0f, 0.923879532511286756f, 0.707106781186547524f, 0.382683432365089772f};

constexpr std::array<uint8_t, 256> ByteReverse = [] {
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v) {
        int r = 0;
        for (int b = 0; b < 8; ++b) {
            r |= ((v >> b) & 1) << (7 - b);
        }
        t[static_cast<size_t>(v)] = static_cast<uint8_t>(r);
    }
    return t;
}();

// The lowest bits bits of v in reverse order.
inline uint32_t ReverseBits(uint32_t v, int bits) {
    if (bits == 0) {
        return 0;
    }
    const uint32_t r = (uint32_t{ByteReverse[v & 255]} << 24) | (uint32_t{ByteReverse[(v >> 8) & 255]} << 16) |
                       (uint32_t{ByteReverse[(v >> 16) & 255]} << 8) | ByteReverse[v >> 24];
    return r >> (32 - bits);
}

// The vector paths square in single precision, at most a unit in the last place off the plain path's
// double-precision magnitude, while the larger part lies between these bounds (or is 0), where no
// square overflows and none that matters underflows; a vector with a part outside takes the double path.
constexpr float SquareSafeMax = 0x1p60f;
constexpr float SquareSafeMin = 0x1p-60f;

// The magnitude as the plain path computes it: both squares are exact in double precision.
inline float Magnitude(float re, float im) {
    const double a = re;
    const double b = im;
    return static_cast<float>(std::sqrt(a * a + b * b));
}

#if defined(__clang__)
#define XQ_UNROLL _Pragma("unroll")
#else
#define XQ_UNROLL _Pragma("GCC unroll 16")
#endif

namespace plain {

#define XQ_TARGET
// The iterations of a pass touch disjoint elements, so GCC may vectorize the plain path's (clang does
// not vectorize these loops either way).
#if defined(__clang__)
#define XQ_INDEPENDENT
#else
#define XQ_INDEPENDENT _Pragma("GCC ivdep")
#endif
using V = float;
constexpr int LaneBits = 0;
inline V Load(const float* p) { return *p; }
inline void Store(float* p, V v) { *p = v; }
inline V Splat(float f) { return f; }
inline V Add(V a, V b) { return a + b; }
inline V Sub(V a, V b) { return a - b; }
inline V Mul(V a, V b) { return a * b; }
inline V MulAdd(V a, V b, V c) { return a * b + c; }
inline V MulSub(V a, V b, V c) { return a * b - c; }
inline V Reverse(V v) { return v; }
inline void Deinterleave(V a, V b, V& even, V& odd) {
    even = a;
    odd = b;
}
constexpr int DeinterleavedPoint(int c) { return c; }
inline void Transpose(V*) {}
#include "signal/xqFFTKernels.inc"
#undef XQ_TARGET
#undef XQ_INDEPENDENT

}  // namespace plain

namespace avx2 {

#define XQ_TARGET __attribute__((target("avx2,fma")))
#define XQ_INDEPENDENT
using V = __m256;
constexpr int LaneBits = 3;
XQ_TARGET inline V Load(const float* p) { return _mm256_loadu_ps(p); }
XQ_TARGET inline void Store(float* p, V v) { _mm256_storeu_ps(p, v); }
XQ_TARGET inline V Splat(float f) { return _mm256_set1_ps(f); }
XQ_TARGET inline V Add(V a, V b) { return _mm256_add_ps(a, b); }
XQ_TARGET inline V Sub(V a, V b) { return _mm256_sub_ps(a, b); }
XQ_TARGET inline V Mul(V a, V b) { return _mm256_mul_ps(a, b); }
XQ_TARGET inline V MulAdd(V a, V b, V c) { return _mm256_fmadd_ps(a, b, c); }
XQ_TARGET inline V MulSub(V a, V b, V c) { return _mm256_fmsub_ps(a, b, c); }
XQ_TARGET inline V Reverse(V v) { return _mm256_permutevar8x32_ps(v, _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0)); }

// a = (r0 i0 r1 i1 r2 i2 r3 i3), b = (r4 i4 … r7 i7) into (r0 r1 r4 r5 r2 r3 r6 r7) and the same of the i:
// the points stay in the order the in-lane shuffle leaves them, and the permutation stores each lane
// where its point belongs.
XQ_TARGET inline void Deinterleave(V a, V b, V& even, V& odd) {
    even = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
    odd = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
}
constexpr int DeinterleavedPoint(int c) { return (c & 1) | ((c & 2) << 1) | ((c & 4) >> 1); }

// Row r lane c goes to row c lane r: level k swaps bit k of the row with bit k of the lane.
XQ_TARGET inline void Transpose(V* v) {
    for (int r = 0; r < 8; r += 2) {
        const __m256 a = v[r];
        const __m256 b = v[r + 1];
        v[r] = _mm256_blend_ps(a, _mm256_moveldup_ps(b), 0xAA);
        v[r + 1] = _mm256_blend_ps(_mm256_movehdup_ps(a), b, 0xAA);
    }
    for (int r = 0; r < 8; ++r) {
        if ((r & 2) != 0) {
            continue;
        }
        const __m256d a = _mm256_castps_pd(v[r]);
        const __m256d b = _mm256_castps_pd(v[r + 2]);
        v[r] = _mm256_castpd_ps(_mm256_unpacklo_pd(a, b));
        v[r + 2] = _mm256_castpd_ps(_mm256_unpackhi_pd(a, b));
    }
    for (int r = 0; r < 4; ++r) {
        const __m256 a = v[r];
        const __m256 b = v[r + 4];
        v[r] = _mm256_permute2f128_ps(a, b, 0x20);
        v[r + 4] = _mm256_permute2f128_ps(a, b, 0x31);
    }
}

XQ_TARGET inline __m128 DoubleMagnitude4(__m128 re, __m128 im) {
    const __m256d a = _mm256_cvtps_pd(re);
    const __m256d b = _mm256_cvtps_pd(im);
    return _mm256_cvtpd_ps(_mm256_sqrt_pd(_mm256_fmadd_pd(a, a, _mm256_mul_pd(b, b))));
}

XQ_TARGET inline V Magnitude(V re, V im) {
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    const __m256 m = _mm256_max_ps(_mm256_and_ps(re, magnitude), _mm256_and_ps(im, magnitude));
    const __m256 outside =
        _mm256_or_ps(_mm256_cmp_ps(m, Splat(SquareSafeMax), _CMP_GT_OQ),
                     _mm256_and_ps(_mm256_cmp_ps(m, Splat(SquareSafeMin), _CMP_LT_OQ),
                                   _mm256_cmp_ps(m, _mm256_setzero_ps(), _CMP_GT_OQ)));
    if (_mm256_movemask_ps(outside) != 0) {
        return _mm256_set_m128(DoubleMagnitude4(_mm256_extractf128_ps(re, 1), _mm256_extractf128_ps(im, 1)),
                               DoubleMagnitude4(_mm256_castps256_ps128(re), _mm256_castps256_ps128(im)));
    }
    return _mm256_sqrt_ps(_mm256_fmadd_ps(re, re, _mm256_mul_ps(im, im)));
}

#include "signal/xqFFTKernels.inc"
#undef XQ_TARGET
#undef XQ_INDEPENDENT

}  // namespace avx2

// GCC 12's AVX-512 intrinsics start from undefined vectors, which its uninitialized-use check reports.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace avx512 {

#define XQ_TARGET __attribute__((target("avx512f,avx2,fma")))
#define XQ_INDEPENDENT
using V = __m512;
constexpr int LaneBits = 4;
XQ_TARGET inline V Load(const float* p) { return _mm512_loadu_ps(p); }
XQ_TARGET inline void Store(float* p, V v) { _mm512_storeu_ps(p, v); }
XQ_TARGET inline V Splat(float f) { return _mm512_set1_ps(f); }
XQ_TARGET inline V Add(V a, V b) { return _mm512_add_ps(a, b); }
XQ_TARGET inline V Sub(V a, V b) { return _mm512_sub_ps(a, b); }
XQ_TARGET inline V Mul(V a, V b) { return _mm512_mul_ps(a, b); }
XQ_TARGET inline V MulAdd(V a, V b, V c) { return _mm512_fmadd_ps(a, b, c); }
XQ_TARGET inline V MulSub(V a, V b, V c) { return _mm512_fmsub_ps(a, b, c); }
XQ_TARGET inline V Reverse(V v) {
    return _mm512_permutexvar_ps(_mm512_setr_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0), v);
}

// As for AVX2: lane 4k + e holds point 2k + e (e < 2) or 8 + 2k + e − 2.
XQ_TARGET inline void Deinterleave(V a, V b, V& even, V& odd) {
    even = _mm512_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
    odd = _mm512_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
}
constexpr int DeinterleavedPoint(int c) { return (c & 1) | ((c & 12) >> 1) | ((c & 2) << 2); }

// As for AVX2, with a fourth level; the third takes a two-source permutation.
XQ_TARGET inline void Transpose(V* v) {
    for (int r = 0; r < 16; r += 2) {
        const __m512 a = v[r];
        const __m512 b = v[r + 1];
        v[r] = _mm512_mask_moveldup_ps(a, 0xAAAA, b);
        v[r + 1] = _mm512_mask_movehdup_ps(b, 0x5555, a);
    }
    for (int r = 0; r < 16; ++r) {
        if ((r & 2) != 0) {
            continue;
        }
        const __m512d a = _mm512_castps_pd(v[r]);
        const __m512d b = _mm512_castps_pd(v[r + 2]);
        v[r] = _mm512_castpd_ps(_mm512_unpacklo_pd(a, b));
        v[r + 2] = _mm512_castpd_ps(_mm512_unpackhi_pd(a, b));
    }
    const __m512i low = _mm512_setr_epi32(0, 1, 2, 3, 16, 17, 18, 19, 8, 9, 10, 11, 24, 25, 26, 27);
    const __m512i high = _mm512_setr_epi32(4, 5, 6, 7, 20, 21, 22, 23, 12, 13, 14, 15, 28, 29, 30, 31);
    for (int r = 0; r < 16; ++r) {
        if ((r & 4) != 0) {
            continue;
        }
        const __m512 a = v[r];
        const __m512 b = v[r + 4];
        v[r] = _mm512_permutex2var_ps(a, low, b);
        v[r + 4] = _mm512_permutex2var_ps(a, high, b);
    }
    for (int r = 0; r < 8; ++r) {
        const __m512 a = v[r];
        const __m512 b = v[r + 8];
        v[r] = _mm512_shuffle_f32x4(a, b, _MM_SHUFFLE(1, 0, 1, 0));
        v[r + 8] = _mm512_shuffle_f32x4(a, b, _MM_SHUFFLE(3, 2, 3, 2));
    }
}

XQ_TARGET inline __m256 DoubleMagnitude8(__m256 re, __m256 im) {
    const __m512d a = _mm512_cvtps_pd(re);
    const __m512d b = _mm512_cvtps_pd(im);
    return _mm512_cvtpd_ps(_mm512_sqrt_pd(_mm512_fmadd_pd(a, a, _mm512_mul_pd(b, b))));
}

XQ_TARGET inline __m256 UpperHalf(V v) { return _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(v), 1)); }

XQ_TARGET inline V Magnitude(V re, V im) {
    const __m512 m = _mm512_max_ps(_mm512_abs_ps(re), _mm512_abs_ps(im));
    const __mmask16 outside = _mm512_cmp_ps_mask(m, Splat(SquareSafeMax), _CMP_GT_OQ) |
                              (_mm512_cmp_ps_mask(m, Splat(SquareSafeMin), _CMP_LT_OQ) &
                               _mm512_cmp_ps_mask(m, _mm512_setzero_ps(), _CMP_GT_OQ));
    if (outside != 0) {
        const __m256 low = DoubleMagnitude8(_mm512_castps512_ps256(re), _mm512_castps512_ps256(im));
        const __m256 high = DoubleMagnitude8(UpperHalf(re), UpperHalf(im));
        return _mm512_castpd_ps(
            _mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_castps_pd(low)), _mm256_castps_pd(high), 1));
    }
    return _mm512_sqrt_ps(_mm512_fmadd_ps(re, re, _mm512_mul_ps(im, im)));
}

#include "signal/xqFFTKernels.inc"
#undef XQ_TARGET
#undef XQ_INDEPENDENT

}  // namespace avx512

#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#undef XQ_UNROLL

struct Kernels {
    int MinBits;  // below this the permutation has too few rows for the path's vectors
    void (*Forward)(int, float, const float*, const float*, float*, float*, float*, float*);
    void (*ForwardPacked)(int, float, const float*, float*, float*);
    int (*Split)(int, const float*, const float*, float*, float*, int, int, bool);
    int (*Magnitudes)(float*, const float*, int, int);
};

constexpr Kernels PlainKernels{0, plain::Forward, plain::ForwardPacked, plain::Split, plain::Magnitudes};
constexpr Kernels Avx2Kernels{2 * avx2::LaneBits, avx2::Forward, avx2::ForwardPacked, avx2::Split,
                              avx2::Magnitudes};
constexpr Kernels Avx512Kernels{2 * avx512::LaneBits, avx512::Forward, avx512::ForwardPacked, avx512::Split,
                                avx512::Magnitudes};

std::atomic<TXqFFTPath>& Active() {
    static std::atomic<TXqFFTPath> active{XqFFTBestPath(XqCpuFeatures())};
    return active;
}

const Kernels& ActiveKernels() {
    switch (Active().load(std::memory_order_relaxed)) {
        case TXqFFTPath::Avx512: return Avx512Kernels;
        case TXqFFTPath::Avx2: return Avx2Kernels;
        default: return PlainKernels;
    }
}

// The active path's transform, or the plain one for sizes below the path's smallest.
const Kernels& TransformKernels(int bits) {
    const Kernels& k = ActiveKernels();
    return bits >= k.MinBits ? k : PlainKernels;
}

// Twiddle tables start on a cache line, as the transformed vectors do.
constexpr std::align_val_t TableAlignment{64};

struct TableFree {
    void operator()(float* p) const { operator delete[](p, TableAlignment); }
};

using TTable = std::unique_ptr<float[], TableFree>;

TTable BuildTwiddles(int spanBits, int radixBits, int runBits) {
    const size_t span = size_t{1} << spanBits;
    const size_t radix = size_t{1} << radixBits;
    const size_t run = size_t{1} << runBits;
    const size_t q = span / radix;
    TTable t(new (TableAlignment) float[2 * (radix - 1) * q]);
    for (size_t j = 0; j < q; ++j) {
        float* at = t.get() + 2 * (radix - 1) * (j - j % run) + j % run;
        for (size_t e = 1; e < radix; ++e) {
            const double angle = 2 * std::numbers::pi * static_cast<double>(e * j) / static_cast<double>(span);
            at[2 * (e - 1) * run] = static_cast<float>(std::cos(angle));
            at[(2 * (e - 1) + 1) * run] = static_cast<float>(std::sin(angle));
        }
    }
    return t;
}

}  // namespace

TXqCpuFeatures XqCpuFeatures() {
    __builtin_cpu_init();
    TXqCpuFeatures cpu;
    cpu.Avx2 = __builtin_cpu_supports("avx2") != 0;
    cpu.Fma = __builtin_cpu_supports("fma") != 0;
    cpu.Avx512F = __builtin_cpu_supports("avx512f") != 0;
    return cpu;
}

bool XqFFTPathRuns(TXqFFTPath Path, TXqCpuFeatures Cpu) {
    switch (Path) {
        case TXqFFTPath::Plain: return true;
        case TXqFFTPath::Avx2: return Cpu.Avx2 && Cpu.Fma;
        case TXqFFTPath::Avx512: return Cpu.Avx512F && Cpu.Avx2 && Cpu.Fma;
    }
    return false;
}

TXqFFTPath XqFFTBestPath(TXqCpuFeatures Cpu) {
    for (TXqFFTPath path : {TXqFFTPath::Avx512, TXqFFTPath::Avx2}) {
        if (XqFFTPathRuns(path, Cpu)) {
            return path;
        }
    }
    return TXqFFTPath::Plain;
}

TXqFFTPath XqFFTActivePath() { return Active().load(std::memory_order_relaxed); }

bool XqFFTUsePath(TXqFFTPath Path) {
    if (!XqFFTPathRuns(Path, XqCpuFeatures())) {
        return false;
    }
    Active().store(Path, std::memory_order_relaxed);
    return true;
}

void XqFFTForward(int Bits, float Scale, const float* Re, const float* Im, float* WorkRe, float* WorkIm,
                  float* OutRe, float* OutIm) {
    TransformKernels(Bits).Forward(Bits, Scale, Re, Im, WorkRe, WorkIm, OutRe, OutIm);
}

void XqFFTForwardPacked(int Bits, float Scale, const float* X, float* OutRe, float* OutIm) {
    TransformKernels(Bits).ForwardPacked(Bits, Scale, X, OutRe, OutIm);
}

void XqFFTSplit(int N, const float* Cos, const float* Sin, float* Re, float* Im, bool Amplitudes) {
    Re[0] = (Re[0] + Im[0]) * 0.5f;
    Im[0] = 0.0f;
    const int half = N / 2;
    // the vectors end with the step at N/2, whose two loads and stores meet on one element
    const int done = ActiveKernels().Split(N, Cos, Sin, Re, Im, 1, half + 1, Amplitudes);
    plain::Split(N, Cos, Sin, Re, Im, done, half + 1, Amplitudes);
}

void XqFFTMagnitudes(float* Re, const float* Im, int From, int To) {
    plain::Magnitudes(Re, Im, ActiveKernels().Magnitudes(Re, Im, From, To), To);
}

// A table once published is read without the lock: its pointer is stored after the table is written.
const float* XqFFTTwiddles(int SpanBits, int RadixBits, int RunBits) {
    constexpr int Radixes = 3;
    static std::atomic<const float*> published[MaxSpanBits + 1][Radixes][MaxSpanBits + 1];
    static TTable tables[MaxSpanBits + 1][Radixes][MaxSpanBits + 1];
    static std::mutex building;
    std::atomic<const float*>& slot = published[SpanBits][RadixBits][RunBits];
    if (const float* table = slot.load(std::memory_order_acquire)) {
        return table;
    }
    const std::lock_guard<std::mutex> lock(building);
    TTable& table = tables[SpanBits][RadixBits][RunBits];
    if (!table) {
        table = BuildTwiddles(SpanBits, RadixBits, RunBits);
        slot.store(table.get(), std::memory_order_release);
    }
    return table.get();
}
