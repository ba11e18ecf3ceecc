#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>
#include <vector>

#include "signal/XqVector.h"
#include "signal/xqFFT.h"

// The tables of a size are built at its first use, here by several threads at once.
TEST(XqFFTThreads, FirstUseFromSeveralThreadsGivesOneResult) {
    constexpr int Threads = 6;
    const int sizes[] = {15, 16};
    std::vector<float> samples(size_t{1} << 17);
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (float& s : samples) {
        s = dist(gen);
    }
    std::vector<std::vector<float>> results(Threads);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&, t] {
            TXQFFT fft(nullptr);
            fft.SetBits(sizes[t % 2]);
            TXqVector x(2 * fft.Size());
            std::copy_n(samples.begin(), x.Count, x.Data);
            TXqComplexVector v(fft.Size());
            fft.RealFFT(&x, &v, false);
            fft.ComplexFFT(&v, true);
            results[t].assign(v.RealPart->Data, v.RealPart->Data + v.Count);
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (int t = 2; t < Threads; ++t) {
        EXPECT_EQ(results[t], results[t % 2]) << t;
    }
}
