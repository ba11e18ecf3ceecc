#pragma once
// From a curve's samples to the points drawn: one point per sample, or, where many samples share a
// pixel column, the least and the greatest of them as a pair of points in that column.
#include <algorithm>
#include <limits>

namespace hvkcolumns {

// Whether a column computed in double lies in the integer range.
inline bool IsIntColumn(double c) {
    return c >= std::numeric_limits<int>::min() && c <= std::numeric_limits<int>::max();
}

// One point per sample first .. last: (col(i), row(data[i])); a column beyond the integer range ends
// the gathering, and what was gathered is still drawn.
template <class Gatherer, class T, class Col, class Row>
void GatherSamples(Gatherer& points, const T* data, int first, int last, const Col& col, const Row& row) {
    for (int i = first; i <= last; ++i) {
        const double c = col(i);
        if (!IsIntColumn(c)) break;
        points.Add(static_cast<int>(c), row(static_cast<double>(data[i])));
    }
}

// Two lanes of doubles: a branch-free min/max step on a pair is one instruction each.
using TLanes = double __attribute__((vector_size(16)));

// The minimum and maximum of data[k .. j] merged into mn and mx, both comparisons of "if v < Min ...
// else if v > Max" as one branch-free step: a value below Min is never above Max, and a column opened
// by NaN keeps it. Four running lanes, merged the same way, keep the comparisons independent of each
// other.
template <class T>
void ScanMinMax(const T* data, int k, int j, double& mn, double& mx) {
    TLanes mnA = {mn, mn}, mnB = mnA, mxA = {mx, mx}, mxB = mxA;
    for (; k + 3 <= j; k += 4) {
        const TLanes a = {static_cast<double>(data[k]), static_cast<double>(data[k + 1])};
        const TLanes b = {static_cast<double>(data[k + 2]), static_cast<double>(data[k + 3])};
        mnA = a < mnA ? a : mnA;
        mxA = a > mxA ? a : mxA;
        mnB = b < mnB ? b : mnB;
        mxB = b > mxB ? b : mxB;
    }
    double lanesMin[4] = {mnA[0], mnA[1], mnB[0], mnB[1]}, lanesMax[4] = {mxA[0], mxA[1], mxB[0], mxB[1]};
    for (; k <= j; ++k) {
        const double v = static_cast<double>(data[k]);
        lanesMin[0] = v < lanesMin[0] ? v : lanesMin[0];
        lanesMax[0] = v > lanesMax[0] ? v : lanesMax[0];
    }
    for (int l = 1; l < 4; ++l) {
        lanesMin[0] = lanesMin[l] < lanesMin[0] ? lanesMin[l] : lanesMin[0];
        lanesMax[0] = lanesMax[l] > lanesMax[0] ? lanesMax[l] : lanesMax[0];
    }
    mn = lanesMin[0];
    mx = lanesMax[0];
}

// The last sample of the run from open that shares column c, the run's last sample guessed at guess
// (>= open). Columns are monotone in i, so the guess is walked from in doubling steps, forwards while
// still in the column and backwards while past it, and the bracket found is halved.
template <class Col>
int RunEnd(const Col& col, double c, int open, int guess, int last) {
    int lo, hi;  // col(lo) == c, col(hi) != c or hi == last + 1
    if (col(guess) == c) {
        lo = guess;
        hi = last + 1;
        for (long step = 1; static_cast<long>(lo) + step <= last; step *= 2) {
            const int t = static_cast<int>(lo + step);
            if (col(t) != c) {
                hi = t;
                break;
            }
            lo = t;
        }
    } else {
        hi = guess;
        lo = open;
        for (long step = 1; static_cast<long>(hi) - step > open; step *= 2) {
            const int t = static_cast<int>(hi - step);
            if (col(t) == c) {
                lo = t;
                break;
            }
            hi = t;
        }
    }
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        (col(mid) == c ? lo : hi) = mid;
    }
    return lo;
}

// The per-column reduction over samples first .. last. col(i) gives the column of sample i as a whole
// number in double; row(v) the row of a value. Columns are monotone in i, so the samples of one column
// form a run that is found by a few column evaluations around the length of the run before, and the
// run itself is a plain min/max scan.
template <class Gatherer, class T, class Col, class Row>
void ReduceColumns(Gatherer& points, const T* data, int first, int last, const Col& col, const Row& row) {
    int open = first;  // the sample that opened the current column
    double c = col(open);
    if (!IsIntColumn(c)) return;
    double mn = static_cast<double>(data[open]);
    double mx = mn;
    double start = mn;
    int runLength = 1;
    for (;;) {
        const int guess = static_cast<int>(std::min<long>(last, static_cast<long>(open) + std::max(0, runLength - 1)));
        const int j = RunEnd(col, c, open, guess, last);
        ScanMinMax(data, open + 1, j, mn, mx);
        int rMin = row(mn), rMax = row(mx);
        if (start > mn) std::swap(rMin, rMax);
        points.AddPair(static_cast<int>(c), rMin, rMax);
        if (j >= last - 1) return;  // the sample last, when it opens a column, is not drawn
        runLength = j - open + 1;
        open = j + 1;
        c = col(open);
        if (!IsIntColumn(c)) return;
        mn = mx = start = static_cast<double>(data[open]);
    }
}

}  // namespace hvkcolumns
