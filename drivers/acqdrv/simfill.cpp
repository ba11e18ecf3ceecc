#include "drivers/acqdrv/simfill.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace acqsim {

int64_t Code(const TRun& Run, const TRun::TEntry& Entry, double Volts) {
    const double v = Volts * Entry.Gain;
    const double full = std::ldexp(1.0, static_cast<int>(Run.Bits));
    double code;
    double lo, hi;
    if (Run.TwosComplement) {
        code = Entry.Range.High != 0.0 ? v / Entry.Range.High * (full / 2) : 0.0;
        lo = -full / 2;
        hi = full / 2 - 1;
    } else {
        const double span = Entry.Range.High - Entry.Range.Low;
        code = span != 0.0 ? (v - Entry.Range.Low) / span * full : 0.0;
        lo = 0;
        hi = full - 1;
    }
    if (!(code >= lo)) code = lo;  // NaN included
    if (code > hi) code = hi;
    return static_cast<int64_t>(std::llround(code));
}

namespace {

constexpr double Eps = std::numeric_limits<double>::epsilon();

// The samples of one entry between two seeds from the exact value: the recurrence's error, and so the
// margin round a rounding edge within which a sample is taken exactly, grows with them.
constexpr uint32_t SeedEvery = 16384;

// The code of sample K by the signal's own formula, which the fill reproduces.
int64_t ExactCode(const TRun& Run, const TRun::TEntry& Entry, uint64_t K) {
    return Code(Run, Entry, Entry.Signal.Value(static_cast<double>(K) / Run.Clock));
}

// The converter of one entry as a linear map from volts to codes, with the ends it keeps to; Code
// gives the same codes but at the roundings of its own steps.
struct TConverter {
    double Scale = 0.0;
    double Shift = 0.0;
    double Low = 0.0;
    double High = 0.0;
    double Full = 1.0;
    bool Constant = false;  // a range that gives one code whatever the input

    // The code of Real (a code before its ends and rounding) into Code; false where Real lies within
    // Margin of a rounding edge, whose side only the exact formula tells.
    bool Round(double Real, double Margin, int64_t& Result) const {
        const double clamped = std::min(std::max(Real, Low), High);
        // Shifted above 0, so the conversion truncates downwards; within 0 .. 2 Full + 1, which an
        // int64_t holds for the converter's 32 bits at most.
        const double shifted = clamped + (Full + 0.5);
        const auto whole = static_cast<int64_t>(shifted);
        const double fraction = shifted - static_cast<double>(whole);
        if (!(fraction > Margin && fraction < 1.0 - Margin)) return false;
        Result = whole - static_cast<int64_t>(Full);
        return true;
    }
};

TConverter ConverterOf(const TRun& Run, const TRun::TEntry& Entry) {
    TConverter c;
    c.Full = std::ldexp(1.0, static_cast<int>(Run.Bits));
    if (Run.TwosComplement) {
        c.Constant = Entry.Range.High == 0.0;
        if (!c.Constant) c.Scale = Entry.Gain / Entry.Range.High * (c.Full / 2);
        c.Low = -c.Full / 2;
        c.High = c.Full / 2 - 1;
    } else {
        const double span = Entry.Range.High - Entry.Range.Low;
        c.Constant = span == 0.0;
        if (!c.Constant) {
            c.Scale = Entry.Gain / span * c.Full;
            c.Shift = -Entry.Range.Low / span * c.Full;
        }
        c.High = c.Full - 1;
    }
    return c;
}

template <class Word>
void Put(uint8_t* At, int64_t Code) {
    const auto word = static_cast<Word>(Code);  // the low bits, as the converter's word holds them
    std::memcpy(At, &word, sizeof word);
}

// Samples K, K + Step, ... of one entry, Count of them, to Out, Out + Stride, ...
struct TStretch {
    uint8_t* Out;
    size_t Stride;
    uint64_t K;
    uint64_t Step;
    uint32_t Count;
};

template <class Word>
void FillExact(const TRun& Run, const TRun::TEntry& Entry, const TStretch& s) {
    for (uint32_t m = 0; m < s.Count; ++m) Put<Word>(s.Out + m * s.Stride, ExactCode(Run, Entry, s.K + m * s.Step));
}

// A sine by the rotation of its phase from the exact value at the stretch's first sample.
template <class Word>
void FillSine(const TRun& Run, const TRun::TEntry& Entry, const TConverter& c, const TStretch& s) {
    const TSignal& signal = Entry.Signal;
    const double arg = 2.0 * std::numbers::pi * signal.Frequency * (static_cast<double>(s.K) / Run.Clock);
    const double delta = 2.0 * std::numbers::pi * signal.Frequency * (static_cast<double>(s.Step) / Run.Clock);
    const double amplitude = signal.Amplitude * c.Scale;  // codes per unit of the sine
    const double base = signal.Offset * c.Scale + c.Shift;
    // How far the rotated phase may lie from the phase the formula takes at a sample (each rounded in
    // its own way, the rotation's steps adding theirs), and the codes' roundings in both ways of reckoning.
    const double count = s.Count;
    const double span = std::fabs(arg) + count * std::fabs(delta);
    const double phaseError = 2 * Eps * (4 * std::fabs(arg) + 4 * span + count * (4 * std::fabs(delta) + 8) + 8);
    const double magnitude = std::fabs(amplitude) + std::fabs(signal.Offset * c.Scale) + std::fabs(c.Shift);
    const double margin = 32 * Eps * magnitude + std::fabs(amplitude) * (phaseError + 4 * Eps) + 4 * Eps * c.Full;
    if (!(margin < 0.25)) return FillExact<Word>(Run, Entry, s);
    double cosine = std::cos(arg), sine = std::sin(arg);
    const double turnCos = std::cos(delta), turnSin = std::sin(delta);
    for (uint32_t m = 0; m < s.Count; ++m) {
        int64_t code;
        if (!c.Round(sine * amplitude + base, margin, code)) code = ExactCode(Run, Entry, s.K + m * s.Step);
        Put<Word>(s.Out + m * s.Stride, code);
        const double turned = cosine * turnCos - sine * turnSin;
        sine = sine * turnCos + cosine * turnSin;
        cosine = turned;
    }
}

// A square wave by its phase in cycles, stepped from the exact value at the stretch's first sample.
template <class Word>
void FillSquare(const TRun& Run, const TRun::TEntry& Entry, const TStretch& s) {
    const TSignal& signal = Entry.Signal;
    const double cycles = signal.Frequency * (static_cast<double>(s.K) / Run.Clock);
    const double step = signal.Frequency * (static_cast<double>(s.Step) / Run.Clock);
    const double turn = step - std::floor(step);
    const double count = s.Count;
    const double margin = 2 * Eps * (8 * std::fabs(cycles) + count * (8 * std::fabs(step) + 4) + 8);
    if (!(margin < 0.05)) return FillExact<Word>(Run, Entry, s);
    const int64_t high = Code(Run, Entry, signal.Offset + signal.Amplitude);
    const int64_t low = Code(Run, Entry, signal.Offset + -signal.Amplitude);
    double phase = cycles - std::floor(cycles);
    for (uint32_t m = 0; m < s.Count; ++m) {
        const bool edge = phase < margin || phase > 1.0 - margin || std::fabs(phase - 0.5) < margin;
        Put<Word>(s.Out + m * s.Stride,
                  edge ? ExactCode(Run, Entry, s.K + m * s.Step) : phase < 0.5 ? high : low);
        phase += turn;
        if (phase >= 1.0) phase -= 1.0;
    }
}

template <class Word>
void FillEntry(const TRun& Run, const TRun::TEntry& Entry, const TConverter& c, const TStretch& s) {
    if (Entry.Signal.Kind == TSignal::Dc || c.Constant) {
        const int64_t code = ExactCode(Run, Entry, s.K);
        for (uint32_t m = 0; m < s.Count; ++m) Put<Word>(s.Out + m * s.Stride, code);
    } else if (Entry.Signal.Kind == TSignal::Sine) {
        FillSine<Word>(Run, Entry, c, s);
    } else {
        FillSquare<Word>(Run, Entry, s);
    }
}

template <class Word>
void FillWords(const TRun& Run, uint8_t* Data, uint64_t First, uint32_t Count) {
    const size_t n = Run.Entries.size();
    for (size_t j = 0; j < n; ++j) {
        // The first sample of entry j from First on.
        const size_t offset = (j + n - static_cast<size_t>(First % n)) % n;
        if (offset >= Count) continue;
        const TRun::TEntry& entry = Run.Entries[j];
        const TConverter converter = ConverterOf(Run, entry);
        const auto samples = static_cast<uint32_t>((Count - offset + n - 1) / n);
        for (uint32_t done = 0; done < samples; done += SeedEvery) {
            const TStretch stretch{Data + (offset + static_cast<size_t>(done) * n) * sizeof(Word), n * sizeof(Word),
                                   First + offset + static_cast<uint64_t>(done) * n, n,
                                   std::min(SeedEvery, samples - done)};
            FillEntry<Word>(Run, entry, converter, stretch);
        }
    }
}

}  // namespace

int64_t SampleCode(const TRun& Run, uint64_t K) { return ExactCode(Run, Run.Entries[K % Run.Entries.size()], K); }

void Fill(const TRun& Run, uint8_t* Data, uint32_t Width, uint64_t First, uint32_t Count) {
    if (Width == 2) {
        FillWords<uint16_t>(Run, Data, First, Count);
    } else {
        FillWords<uint32_t>(Run, Data, First, Count);
    }
}

}  // namespace acqsim
