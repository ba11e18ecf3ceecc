/*
 * Builds a uniform cubic B-spline from a point list, then evaluates, searches and draws it. The
 * control vertices are derived on demand: a change to points, knuckles or mode calls DropVertices,
 * and the next evaluation goes through Ready to Rebuild, which copies the points, solves for
 * interpolating vertices if asked and adds a phantom vertex at each end. Value and the two
 * derivatives weight these vertices; Known and Draw work through Value. The list class at the end
 * holds plain pointers and frees them only in Clear.
 */
#include "chart/UBSplines.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/core/sysutils.h"
#include "platform/gfx/canvas.h"

namespace {

constexpr int CCapacityStep = 25;
// Draw keeps its pixels in a fixed array of this size plus one, so FSetFragments has to cap the
// count here.
constexpr int CMaxFragments = 600;
constexpr int CMinInterpolated = 3;
// With more vertices than this Rebuild skips the solve, and the curve approximates its points even
// though Interpolated still returns true.
constexpr int CMaxInterpolated = 249;
constexpr int CMaxMatrixRows = 250;
constexpr int CScanSteps = 150;
constexpr int CMaxRefinements = 81;

float& Coordinate(TVertex& v, int axis) { return axis == 0 ? v.x : v.y; }

// The lowest vertex index that can carry weight at u (vertices below it lie two or more away).
int FirstVertexAt(double u) { return TruncClamp(u - 1.0, 0, std::numeric_limits<int>::max() - 4, 0); }

// The basis function of the uniform cubic B-spline at distance e = |i - u| from vertex i.
double Weight(double e) {
    if (!(e < 2.0)) return 0.0;
    if (e >= 1.0) return (2.0 - e) * (2.0 - e) * (2.0 - e) / 6.0;
    // Both pieces give 1/6 at e = 1, and at a whole u the weights are 1/6, 2/3, 1/6, which add up
    // to 1.
    return 2.0 / 3.0 - e * e + e * e * e / 2.0;
}

// x is the signed offset i - u, not the distance that Weight takes, since the slope changes sign
// at the vertex.
double FirstDerivative(double x) {
    if (x > -2.0 && x <= -1.0) return (x + 2.0) * (x + 2.0) / 2.0;
    if (x >= -1.0 && x <= 0.0) return -2.0 * x - 1.5 * x * x;
    if (x > 0.0 && x <= 1.0) return -2.0 * x + 1.5 * x * x;
    if (x > 1.0 && x < 2.0) return -(2.0 - x) * (2.0 - x) / 2.0;
    return 0.0;
}

double SecondDerivative(double x) {
    if (x >= -2.0 && x <= -1.0) return x + 2.0;
    if (x > -1.0 && x <= 0.0) return -2.0 - 3.0 * x;
    if (x > 0.0 && x <= 1.0) return 3.0 * x - 2.0;
    if (x > 1.0 && x <= 2.0) return 2.0 - x;
    return 0.0;
}

// The sum of basis(i - u) x vertex i over the vertices near u. Only the vertices 0 .. n + 1 exist: a
// parameter beyond the curve's end weights none past them.
template <class Basis>
TVertex BasisSum(const std::vector<TVertex>& vertices, int n, double u, const Basis& basis) {
    const int d = FirstVertexAt(u);
    double x = 0.0, y = 0.0;
    for (int i = std::min(d, n + 1); i <= std::min(d + 3, n + 1); ++i) {
        const double w = basis(i - u);
        if (w == 0.0) continue;  // a vertex without weight is not read
        x += w * vertices[i].x;
        y += w * vertices[i].y;
    }
    return TVertex{static_cast<float>(x), static_cast<float>(y)};
}

bool Between(float v, float a, float b) { return (a <= v && v <= b) || (b <= v && v <= a); }

// A curve point as a pixel, rounded; kept off the ends of the integer range so marks around it fit.
TPoint Pixel(const TVertex& v) {
    constexpr int lo = std::numeric_limits<int>::min() + 2, hi = std::numeric_limits<int>::max() - 2;
    return TPoint{RoundClamp(v.x, lo, hi, 0), RoundClamp(v.y, lo, hi, 0)};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Storage

[[noreturn]] void TBSpline::BoundsError(const char* Operation, int Index) const {
    const char* dot = std::strcmp(Operation, "FGetKnuckle") == 0 ? "" : ".";
    throw Exception("List index out of bounds in " + ClassName() + dot + Operation + ". (" + IntToStr(Index) + ").");
}

void TBSpline::CheckPointIndex(const char* Operation, int Index) const {
    if (Index < 1 || Index > FNumberOfPoints) BoundsError(Operation, Index);
}

// Releases the vertices, including any edits made through FSetVertex. FNumberOfVertices keeps its
// last value until Rebuild counts again.
void TBSpline::DropVertices() {
    FVertices.clear();
    FVertices.shrink_to_fit();
    FBuild = false;
}

// Both arrays are FCapacity long; the slots past FNumberOfPoints are spare. Shrinking below the
// point count cuts off the last points, and only then do the vertices go out of date.
void TBSpline::FSetCapacity(int N) {
    N = std::max(N, 0);
    FPoints.resize(N);
    FKnuckles.resize(N, false);
    FCapacity = N;
    if (FNumberOfPoints > N) {
        FNumberOfPoints = N;
        DropVertices();
    }
}

void TBSpline::GrowWhenFull() {
    if (FNumberOfPoints == FCapacity) FSetCapacity(FCapacity + CCapacityStep);
}

TVertex TBSpline::FGetPoint(int Index) {
    CheckPointIndex("FGetPoint", Index);
    return FPoints[Index - 1];
}

void TBSpline::FSetPoint(int Index, const TVertex& V) {
    CheckPointIndex("FSetPoint", Index);
    FPoints[Index - 1] = V;
    DropVertices();
}

TVertex TBSpline::FGetVertex(int Index) {
    if (!FBuild) Rebuild();
    if (Index < 0 || Index > FNumberOfVertices + 1) BoundsError("FGetVertex", Index);
    if (FNumberOfPoints < 2 || Index >= static_cast<int>(FVertices.size())) return TVertex{};
    return FVertices[Index];
}

void TBSpline::FSetVertex(int Index, const TVertex& V) {
    if (Index < 0 || Index > FNumberOfVertices + 1) BoundsError("FSetVertex", Index);
    // Vertices that are not built have nothing to edit: the next rebuild makes them afresh anyway.
    if (Index < static_cast<int>(FVertices.size())) FVertices[Index] = V;
}

bool TBSpline::FGetKnuckle(int Index) {
    CheckPointIndex("FGetKnuckle", Index);
    // The ends never act as knuckles, but the stored flag stays: one set on the last point takes
    // effect once AddPoint puts another after it.
    if (Index == 1 || Index == FNumberOfPoints) return false;
    return FKnuckles[Index - 1];
}

void TBSpline::FSetKnuckle(int Index, bool Value) {
    CheckPointIndex("FSetKnuckle", Index);
    FKnuckles[Index - 1] = Value;
    DropVertices();
}

int TBSpline::FGetNumberOfVertices() {
    if (!FBuild) Rebuild();
    return FNumberOfVertices;
}

void TBSpline::FSetFragments(int N) { FFragments = std::min(N, CMaxFragments); }

void TBSpline::FSetInterpolated(bool Value) {
    if (Value == FInterpolated) return;
    FInterpolated = Value;
    DropVertices();
}

void TBSpline::FSetBuild(bool Value) {
    // Built means the vertices are current, so claiming it before they were made makes them.
    if (!Value) {
        DropVertices();
    } else if (!FBuild) {
        Rebuild();
    }
}

void TBSpline::AddPoint(const TVertex& V) {
    GrowWhenFull();
    FPoints[FNumberOfPoints] = V;
    FKnuckles[FNumberOfPoints] = false;
    ++FNumberOfPoints;
    DropVertices();
}

void TBSpline::InsertPoint(int Index, const TVertex& V) {
    if (Index < 1 || Index > FNumberOfPoints) throw Exception("Index out of range");
    GrowWhenFull();
    // GrowWhenFull left at least one spare slot, so the element popped after the insert is not a
    // point, and both arrays keep the length FCapacity.
    FPoints.insert(FPoints.begin() + (Index - 1), V);
    FPoints.pop_back();
    FKnuckles.insert(FKnuckles.begin() + (Index - 1), false);
    FKnuckles.pop_back();
    ++FNumberOfPoints;
    DropVertices();
}

void TBSpline::DeletePoint(int Index) {
    if (Index < 1 || Index > FNumberOfPoints) return;
    FPoints.erase(FPoints.begin() + (Index - 1));
    FPoints.emplace_back();
    FKnuckles.erase(FKnuckles.begin() + (Index - 1));
    FKnuckles.push_back(false);
    --FNumberOfPoints;
    DropVertices();
    // Removing the last remaining point resets colour, mode and fragment count as well.
    if (FNumberOfPoints == 0) Clear();
}

void TBSpline::Clear() {
    Color = clBlack;
    DropVertices();
    ShowPoints = false;
    FNumberOfPoints = 0;
    FNumberOfVertices = 0;
    FSetCapacity(0);
    FInterpolated = false;
    FFragments = 100;
}

void TBSpline::Extents(TVertex& Min, TVertex& Max) {
    for (int i = 0; i < FNumberOfPoints; ++i) {
        const TVertex& p = FPoints[i];
        Min.x = std::min(Min.x, p.x);
        Min.y = std::min(Min.y, p.y);
        Max.x = std::max(Max.x, p.x);
        Max.y = std::max(Max.y, p.y);
    }
}

// ---------------------------------------------------------------------------------------------
// Control vertices

void TBSpline::Rebuild() {
    // The count follows the points even where they are too few for a curve, so no count of an
    // earlier curve outlives its points.
    int count = 0;
    // Four points with the second a knuckle give 1 + 3 + 1 + 1 = 6 vertices, stored at 1 to 6,
    // with 0 and 7 left for the phantoms.
    for (int i = 1; i <= FNumberOfPoints; ++i) count += FGetKnuckle(i) ? 3 : 1;
    FNumberOfVertices = count;
    if (FNumberOfPoints < 2) {
        FBuild = true;
        return;
    }
    FVertices.assign(count + 2, TVertex{});
    int v = 1;
    for (int i = 1; i <= FNumberOfPoints; ++i) {
        const int copies = FGetKnuckle(i) ? 3 : 1;
        for (int c = 0; c < copies; ++c) FVertices[v++] = FPoints[i - 1];
    }
    if (FInterpolated && count >= CMinInterpolated && count <= CMaxInterpolated) {
        TBSplineMatrix matrix(count, std::vector<float>(count, 0.0f));
        // The vertices still hold the points here: FFillMatrix compares them to find triples, and
        // FInterpolate takes them as the right-hand side and overwrites them with the solution.
        // The phantoms derive from that solution, so they come last.
        FFillMatrix(matrix);
        FInterpolate(matrix);
    }
    FBuild = true;
    FPhantomPoints();
}

void TBSpline::FFillMatrix(TBSplineMatrix& Matrix) {
    const int n = FNumberOfVertices;
    if (n < CMinInterpolated || n > CMaxMatrixRows) return;
    auto identity = [&](int r) {
        std::fill(Matrix[r - 1].begin(), Matrix[r - 1].end(), 0.0f);
        Matrix[r - 1][r - 1] = 1.0f;
    };
    // The phantoms make the curve start at vertex 1 and end at vertex n, so these two simply have
    // to equal their points.
    identity(1);
    identity(n);
    for (int r = 2; r <= n - 1; ++r) {
        // Each inner row asks that the curve at u = r, (V[r-1] + 4 V[r] + V[r+1]) / 6, hits point
        // r.
        Matrix[r - 1][r - 2] = 1.0f / 6.0f;
        Matrix[r - 1][r - 1] = 2.0f / 3.0f;
        Matrix[r - 1][r] = 1.0f / 6.0f;
    }
    auto same = [](const TVertex& a, const TVertex& b) {
        return std::fabs(a.x - b.x) <= 1e-5f && std::fabs(a.y - b.y) <= 1e-5f;
    };
    for (int k = 3; k < n - 1;) {
        // Three equal vertices in a row come from a knuckle or from three equal points. Identity
        // rows hold them at the point, so they stay together and the curve keeps its corner.
        if (same(FVertices[k - 1], FVertices[k]) && same(FVertices[k], FVertices[k + 1])) {
            identity(k - 1);
            identity(k);
            identity(k + 1);
            k += 2;
        } else {
            k += 1;
        }
    }
}

// Gaussian elimination without a pivot search: in the inner rows of FFillMatrix the diagonal
// outweighs the rest, 2/3 against 1/6 + 1/6, so no pivot becomes zero. Matrix is overwritten, and
// it must be tridiagonal on entry, because the back substitution reads only the element right of
// the diagonal.
void TBSpline::FInterpolate(TBSplineMatrix& Matrix) {
    const int n = FNumberOfVertices;
    if (n < CMinInterpolated || n > CMaxInterpolated) return;
    // Elimination below the diagonal, both coordinates at once; rows without an entry in the
    // column are left as they are.
    for (int c = 0; c < n - 1; ++c) {
        const std::vector<float>& pivot = Matrix[c];
        for (int r = c + 1; r < n; ++r) {
            std::vector<float>& row = Matrix[r];
            if (row[c] == 0.0f) continue;
            const float f = row[c] / pivot[c];
            for (int k = c; k < n; ++k) row[k] -= f * pivot[k];
            FVertices[r + 1].x -= f * FVertices[c + 1].x;
            FVertices[r + 1].y -= f * FVertices[c + 1].y;
        }
    }
    // The system is tridiagonal, so after the elimination each row holds its diagonal and the
    // element right of it.
    TVertex& last = FVertices[n];
    last.x /= Matrix[n - 1][n - 1];
    last.y /= Matrix[n - 1][n - 1];
    for (int r = n - 2; r >= 0; --r) {
        TVertex& v = FVertices[r + 1];
        const TVertex& next = FVertices[r + 2];
        v.x = (v.x - Matrix[r][r + 1] * next.x) / Matrix[r][r];
        v.y = (v.y - Matrix[r][r + 1] * next.y) / Matrix[r][r];
    }
}

void TBSpline::FPhantomPoints() {
    const int n = FNumberOfVertices;
    if (n < 2 || static_cast<int>(FVertices.size()) < n + 2) return;
    // Mirrors vertex 2 at vertex 1, so that the curve starts exactly there: x values 2 and 5 give
    // -1, and (-1 + 4 * 2 + 5) / 6 = 2.
    FVertices[0] = TVertex{2 * FVertices[1].x - FVertices[2].x, 2 * FVertices[1].y - FVertices[2].y};
    FVertices[n + 1] = TVertex{2 * FVertices[n].x - FVertices[n - 1].x, 2 * FVertices[n].y - FVertices[n - 1].y};
}

// ---------------------------------------------------------------------------------------------
// The curve

bool TBSpline::Ready() {
    if (FNumberOfPoints < 2) return false;
    if (!FBuild) Rebuild();
    return true;
}

void TBSpline::Value(TVertex& P, double T) {
    P = TVertex{};
    if (!Ready()) return;
    // T = 0 maps to vertex 1 and T = 1 to vertex n; with 5 vertices T = 0.5 gives u = 3. Outside
    // this range some vertices near u do not exist, so the weights no longer add up to 1.
    const float u = static_cast<float>(T * (FNumberOfVertices - 1) + 1.0);
    P = BasisSum(FVertices, FNumberOfVertices, u, [](double x) { return Weight(std::fabs(x)); });
}

void TBSpline::FirstDerive(TVertex& P, double T) {
    P = TVertex{};
    if (Ready()) P = BasisSum(FVertices, FNumberOfVertices, T * (FNumberOfVertices - 1) + 1.0, FirstDerivative);
}

void TBSpline::SecondDerive(TVertex& P, double T) {
    P = TVertex{};
    if (Ready()) P = BasisSum(FVertices, FNumberOfVertices, T * (FNumberOfVertices - 1) + 1.0, SecondDerivative);
}

bool TBSpline::KnownX(float X, T2DResults& Results) {
    return Known(0, X, Results, "Max. number of results exceeded in TBSpline.KnownX");
}

bool TBSpline::KnownY(float Y, T2DResults& Results) {
    return Known(1, Y, Results, "Max. number of results exceeded in TBSpline.KnownY");
}

// Samples the curve at 150 steps and, in each step whose ends enclose Target, narrows the crossing
// down by false position. Each such step stores one result, so a sample exactly on Target is met
// from both sides.
bool TBSpline::Known(int Axis, float Target, T2DResults& Results, const char* Who) {
    Results.Count = 0;
    // Fewer than two points make no curve, so nothing lies on it.
    if (!Ready()) return false;
    auto store = [&](double T) {
        if (Results.Count == CMaxKnownResults) throw Exception(Who);
        TVertex p;
        Value(p, T);
        Coordinate(p, Axis) = Target;
        Results.Parameter[Results.Count] = static_cast<float>(T);
        Results.Point[Results.Count] = p;
        ++Results.Count;
    };
    if (FNumberOfPoints == 2) {
        // Two points make a straight curve from the first to the second.
        const float a = Coordinate(FPoints[0], Axis), b = Coordinate(FPoints[1], Axis);
        // With a = 2, b = 6 and Target = 3 the parameter is 0.25; when a and b practically
        // coincide, the middle stands for the whole stretch.
        if (Between(Target, a, b)) store(std::fabs(b - a) >= 1e-6f ? (double(Target) - a) / (double(b) - a) : 0.5);
        return Results.Count > 0;
    }
    TVertex prev = FPoints[0];
    for (int i = 1; i <= CScanSteps; ++i) {
        TVertex cur;
        Value(cur, double(i) / CScanSteps);
        if (Between(Target, Coordinate(prev, Axis), Coordinate(cur, Axis))) {
            double tLo = double(i - 1) / CScanSteps, tHi = double(i) / CScanSteps;
            TVertex lo = prev, hi = cur;
            double T = tLo;
            for (int evaluation = 1;; ++evaluation) {
                const float cl = Coordinate(lo, Axis), ch = Coordinate(hi, Axis);
                // The crossing is estimated on a straight line between the bracket's ends: values
                // 2 and 4 with Target 2.5 put T a quarter of the way in. A flat bracket is halved
                // instead, as the division would blow up.
                T = std::fabs(cl - ch) < 1e-6f ? (tLo + tHi) / 2.0
                                                : tLo + (double(Target) - cl) / (double(ch) - cl) * (tHi - tLo);
                T = std::clamp(T, tLo, tHi);
                TVertex p;
                Value(p, T);
                const float c = Coordinate(p, Axis);
                // The error is relative, so a target of 200 is met within 0.002; for a target of 0
                // it has to be absolute.
                const double error = Target == 0.0f ? std::fabs(c - Target) : std::fabs((Target - c) / Target);
                if (error < 1e-5 || evaluation >= CMaxRefinements) break;
                const bool rising = cl <= Target && Target <= ch;
                // True when the crossing lies before T: the curve rises and is already above
                // Target, or falls and is already at or below it.
                if (rising == (Target < c)) {
                    tHi = T;
                    hi = p;
                } else {
                    tLo = T;
                    lo = p;
                }
            }
            store(T);
        }
        prev = cur;
    }
    return Results.Count > 0;
}

void TBSpline::Draw(TCanvas* Canvas) {
    if (!Canvas || FFragments < 1) return;
    TPoint points[CMaxFragments + 1];
    for (int i = 0; i <= FFragments; ++i) {
        TVertex v;
        Value(v, double(i) / FFragments);
        points[i] = Pixel(v);
    }
    Canvas->Pen()->SetColor(Color);
    Canvas->Polyline(points, FFragments + 1);
    if (!ShowPoints) return;
    Canvas->Pen()->SetColor(clRed);
    // Keeps the circles unfilled. Pen and brush stay changed for the caller.
    Canvas->Brush()->SetStyle(bsClear);
    for (int i = 0; i < FNumberOfPoints; ++i) {
        const TPoint p = Pixel(FPoints[i]);
        Canvas->Ellipse(p.X - 2, p.Y - 2, p.X + 2, p.Y + 2);
    }
}

// ---------------------------------------------------------------------------------------------
// TSplines

TSplines::TSplines(TComponent* AOwner) : TComponent(AOwner) {}

TBSpline* TSplines::FGetSpline(int Index) const {
    return Index >= 0 && Index < FGetCount() ? FList[Index] : nullptr;
}

void TSplines::FSetSpline(int Index, TBSpline* Spline) {
    if (Index >= 0 && Index < FGetCount()) FList[Index] = Spline;
}

int TSplines::AddSpline(TBSpline* Spline) {
    FList.push_back(Spline);
    return FGetCount() - 1;
}

void TSplines::InsertSpline(int Index, TBSpline* Spline) {
    // An index equal to the count appends; others outside the list are ignored.
    if (Index >= 0 && Index <= FGetCount()) FList.insert(FList.begin() + Index, Spline);
}

void TSplines::DeleteSpline(TBSpline* Spline) {
    auto it = std::find(FList.begin(), FList.end(), Spline);
    // Only the first match is blanked, but the erase then removes every null entry, including
    // those stored earlier, and later indexes move down.
    if (it != FList.end()) *it = nullptr;
    std::erase(FList, nullptr);
}

void TSplines::Clear() {
    // Frees each entry, so a spline may be listed only once and must come from new; null entries
    // do no harm.
    for (TBSpline* s : FList) delete s;
    FList.clear();
}
