#pragma once
// The transform kernels behind TXQFFT. Each instruction-set path (plain, AVX2, AVX-512) holds the same
// kernels; the fastest path the processor runs is chosen at first use, so a build runs on any x86-64.

enum class TXqFFTPath { Plain, Avx2, Avx512 };

// What a path needs of the processor (and of the operating system, which must save the registers).
struct TXqCpuFeatures {
    bool Avx2 = false;
    bool Fma = false;
    bool Avx512F = false;
};

TXqCpuFeatures XqCpuFeatures();  // of this processor
bool XqFFTPathRuns(TXqFFTPath Path, TXqCpuFeatures Cpu);
TXqFFTPath XqFFTBestPath(TXqCpuFeatures Cpu);  // the fastest path that Cpu runs
TXqFFTPath XqFFTActivePath();                  // the best path of this processor unless another was chosen
bool XqFFTUsePath(TXqFFTPath Path);            // false, changing nothing, when this processor cannot run Path

// The forward transform X[k] = Scale·Σ x[n]·e^(+2πi·nk/N) of N = 2^Bits points given as separate real
// and imaginary parts, into OutRe and OutIm (which may be Re and Im), through WorkRe and WorkIm of N
// floats each. Swapping the parts on both sides gives the transform with e^(−2πi·nk/N).
void XqFFTForward(int Bits, float Scale, const float* Re, const float* Im, float* WorkRe, float* WorkIm,
                  float* OutRe, float* OutIm);
// The same of N points packed as 2N samples, X[2n] the real and X[2n+1] the imaginary part of point n.
void XqFFTForwardPacked(int Bits, float Scale, const float* X, float* OutRe, float* OutIm);

// The split of a forward transform of packed real samples into the coefficients of the real transform
// (element 0 and the pairs (i, N − i), i = 1..N/2, with C = Cos[i] and S = Sin[i]); with Amplitudes,
// elements 1..N−1 then hold √(re² + im²) in the real part.
void XqFFTSplit(int N, const float* Cos, const float* Sin, float* Re, float* Im, bool Amplitudes);
// Re[i] := √(Re[i]² + Im[i]²) for i = From..To−1, computed in double precision.
void XqFFTMagnitudes(float* Re, const float* Im, int From, int To);

// The twiddles of a pass of radix R = 2^RadixBits (2 or 4) and span L = 2^SpanBits (up to 27): w^e, e =
// 1..R−1 (w = e^(2πi·j/L)), j = 0..L/R−1, in runs of 2^RunBits (at most L/R) values of j, the real and
// imaginary parts of each e in turn. Built once per process at first use, from any thread.
const float* XqFFTTwiddles(int SpanBits, int RadixBits, int RunBits);
