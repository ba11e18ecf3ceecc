// A data source of 16 channels sends blocks of 1024 samples through its virtual-channel table, which
// adds three channels: the sum of channels 0 and 1, a polynomial of degree 6 of channel 2 and the
// spectrum of channel 3; one link receives the extended block. Timed per block: the table's SendData
// (building the extended block, computing the three channels, the source's SendData, which frees
// every buffer). Against it: the same three channels computed in a plain loop into buffers that
// already exist, with the same FFT engine. Last line: the ratio of the two times per block.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "framework/XqMeasureLinkEx.h"
#include "framework/XqMeasureSourceEx.h"
#include "framework/XqVirtualChannelTable.h"
#include "platform/core/program.h"
#include "signal/XqVector.h"
#include "signal/xqFFT.h"

namespace {

constexpr int CChannels = 16;
constexpr int CSamples = 1024;
constexpr int CBlocks = 5000;
constexpr int CRuns = 5;
constexpr std::array<double, 7> CPoly{0.1, 1.0, 0.01, 0.001, 1e-4, 1e-5, 1e-6};

double Seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double Sample(int Channel, int i) { return 5.0 * std::sin(0.01 * (Channel + 1) * i) + 0.1 * Channel; }

// The three channels as a plain program computes them.
struct TPlain {
    TXQFFT Engine{nullptr};
    TXqVector Real{CSamples};  // twice the engine size of 512
    TXqComplexVector Complex{CSamples / 2};
    std::vector<double> Sum = std::vector<double>(CSamples);
    std::vector<double> Poly = std::vector<double>(CSamples);
    std::vector<double> Spectrum = std::vector<double>(CSamples / 2 - 2);

    TPlain() { Engine.SetBits(9); }
    void Compute(const std::vector<std::vector<double>>& In) {
        for (int i = 0; i < CSamples; ++i) Sum[i] = In[0][i] + In[1][i];
        for (int i = 0; i < CSamples; ++i) {
            const long double x = In[2][i];
            long double v = CPoly[6];
            for (int k = 5; k >= 0; --k) v = v * x + CPoly[k];
            Poly[i] = std::fabs(v) <= 1.7976931348623157e308L ? static_cast<double>(v) : NoValue;
        }
        for (int i = 0; i < CSamples; ++i) Real.Data[i] = static_cast<float>(In[3][i]);
        Engine.RealFFT(&Real, &Complex, false);
        for (size_t i = 0; i < Spectrum.size(); ++i) Spectrum[i] = Complex.RealPart->Data[i + 2];
    }
};

double Deviation(const std::vector<double>& A, const std::vector<double>& B) {
    if (A.size() != B.size()) return 1e30;
    double d = 0.0;
    for (size_t i = 0; i < A.size(); ++i) d = std::max(d, std::fabs(A[i] - B[i]));
    return d;
}

int Main() {
    TXqMeasureSourceEx source(nullptr);
    for (int c = 0; c < CChannels; ++c) {
        const std::string name = "AD" + std::to_string(c);
        source.ChannelListAdd(name, name, "Volt", -10, 10, {msexArrayData, msexADChannel}, 0,
                              source.GetNewChannelHandle(), true);
    }
    TXqVirtualChannelTable table;
    table.SetXqMeasureSource(&source);
    table.AddChannel("Sum", "Math", "Sum", "Volt", -20, 20, 0, 1, 0, xqvtSum, 0, 1, 0, 1, {}, 0);
    table.AddChannel("Poly", "Math", "Poly", "Volt", -20, 20, 2, -1, 0, xqvtPolyLin, 0, 1, 0, 1, CPoly, 0);
    table.AddChannel("FFT", "Math", "FFT", "Volt", 0, 10, 3, -1, 0, xqvtFFT, 0, 1, 0, 1, {}, wnRectangle);

    std::vector<std::vector<double>> input(CChannels, std::vector<double>(CSamples));
    for (int c = 0; c < CChannels; ++c) {
        for (int i = 0; i < CSamples; ++i) input[c][i] = Sample(c, i);
    }
    std::vector<std::vector<double>> received(3);
    long long receivedSamples = 0;
    TXqMeasureLinkEx display(nullptr);
    display.OnNewData = [&](TObject*, const TRkShortdefs&, const TRkDataDoubleArray& d, const TRkDataDoubleArray&,
                            double) {
        for (const TRkDataDouble& e : d) receivedSamples += e.Count;
        for (size_t k = 0; k < 3; ++k) {
            const TRkDataDouble& e = d[CChannels + k];
            received[k].assign(e.Data, e.Data + e.Count);
        }
    };
    display.SetXqMeasureSourceEx(&source);

    TRkShortdefs headers(CChannels);
    for (int c = 0; c < CChannels; ++c) headers[c].Channel = c;
    TRkDataDoubleArray data(CChannels), time(1);
    double table_best = 1e30;
    for (int run = 0; run < CRuns; ++run) {
        double spent = 0.0;
        for (int b = 0; b < CBlocks; ++b) {
            for (int c = 0; c < CChannels; ++c) {
                data[c] = AllocDataDouble(CSamples);
                std::copy(input[c].begin(), input[c].end(), data[c].Data);
            }
            time[0] = AllocDataDouble(CSamples);
            const double t0 = Seconds();
            table.SendData(nullptr, headers, data, time, 0.0);
            spent += Seconds() - t0;
        }
        table_best = std::min(table_best, spent / CBlocks);
    }

    TPlain plain;
    double plain_best = 1e30;
    for (int run = 0; run < CRuns; ++run) {
        const double t0 = Seconds();
        for (int b = 0; b < CBlocks; ++b) plain.Compute(input);
        plain_best = std::min(plain_best, (Seconds() - t0) / CBlocks);
    }

    const double deviation = std::max({Deviation(received[0], plain.Sum), Deviation(received[1], plain.Poly),
                                       Deviation(received[2], plain.Spectrum)});
    std::printf("block: %d channels x %d samples, virtual: sum, polynomial, FFT\n", CChannels, CSamples);
    std::printf("virtual_channels_block_time: %.3f us\n", table_best * 1e6);
    std::printf("plain_loop_block_time: %.3f us\n", plain_best * 1e6);
    std::printf("largest_deviation: %g\n", deviation);
    std::printf("ratio: %.3f\n", table_best / plain_best);
    return receivedSamples > 0 && deviation == 0.0 ? 0 : 1;
}
}  // namespace

int main() { return RunProgram("bench_virtual_channels", Main); }
