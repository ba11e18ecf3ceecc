#pragma once
// TBSpline: the uniform cubic B-spline over control vertices built from a list of points. It either
// approximates the points or, in interpolated mode, passes through them; a knuckle point is taken
// three times and gives the curve a corner. Points are numbered from 1. TSplines keeps a list of them.
#include <vector>

#include "platform/core/exception.h"
#include "platform/gfx/color.h"
#include "platform/stream/component.h"

class TCanvas;

struct TVertex {
    float x = 0.0f;
    float y = 0.0f;
};

// The answers of KnownX and KnownY: Count entries from index 0, each a curve parameter and its point.
constexpr int CMaxKnownResults = 610;
struct T2DResults {
    int Count = 0;
    float Parameter[CMaxKnownResults];
    TVertex Point[CMaxKnownResults];
};

// Rows of the interpolation system; row and column r - 1 belong to control vertex r.
using TBSplineMatrix = std::vector<std::vector<float>>;

class TBSpline : public TObject {
    QV_CLASS(TBSpline, TObject)
public:
    TColor Color = clBlack;   // pen of Draw
    bool ShowPoints = false;  // Draw marks the points too

    virtual void FSetCapacity(int N);
    virtual TVertex FGetPoint(int Index);
    virtual void FSetPoint(int Index, const TVertex& V);
    // Control vertices 0 .. NumberOfVertices + 1; 0 and the last are the phantom vertices.
    virtual TVertex FGetVertex(int Index);
    virtual void FSetVertex(int Index, const TVertex& V);
    virtual bool FGetKnuckle(int Index);
    virtual void FSetKnuckle(int Index, bool Value);
    virtual void FInterpolate(TBSplineMatrix& Matrix);
    virtual void FFillMatrix(TBSplineMatrix& Matrix);
    virtual void AddPoint(const TVertex& V);
    // Widens Min and Max, as the caller set them, by every point.
    virtual void Extents(TVertex& Min, TVertex& Max);
    virtual void Clear();
    // The sums of the basis functions' derivatives at T, not scaled to T.
    virtual void FirstDerive(TVertex& P, double T);
    virtual void SecondDerive(TVertex& P, double T);
    // Every curve point whose x (or y) is the given one, in order of the parameter; true when found.
    virtual bool KnownX(float X, T2DResults& Results);
    virtual bool KnownY(float Y, T2DResults& Results);
    // The curve point at parameter T, 0 <= T <= 1.
    virtual void Value(TVertex& P, double T);
    virtual void Rebuild();

    int FGetNumberOfPoints() const { return FNumberOfPoints; }
    int FGetNumberOfVertices();
    void FSetFragments(int N);
    void FSetInterpolated(bool Value);
    void FSetBuild(bool Value);
    int Capacity() const { return FCapacity; }
    int Fragments() const { return FFragments; }
    bool Interpolated() const { return FInterpolated; }
    bool Build() const { return FBuild; }

    // Index 1 .. NumberOfPoints; V becomes point Index and the points from Index on move up.
    void InsertPoint(int Index, const TVertex& V);
    void DeletePoint(int Index);
    // The curve through Fragments + 1 parameters in Color; with ShowPoints a red circle per point.
    void Draw(TCanvas* Canvas);

protected:
    void FPhantomPoints();

private:
    [[noreturn]] void BoundsError(const char* Operation, int Index) const;
    void CheckPointIndex(const char* Operation, int Index) const;
    void DropVertices();
    // False with fewer than two points; otherwise the vertices are current.
    bool Ready();
    void GrowWhenFull();
    // KnownX (axis 0) and KnownY (axis 1).
    bool Known(int Axis, float Target, T2DResults& Results, const char* Who);

    int FNumberOfPoints = 0;
    int FCapacity = 0;
    std::vector<TVertex> FPoints;
    std::vector<TVertex> FVertices;
    std::vector<bool> FKnuckles;
    bool FBuild = false;
    int FNumberOfVertices = 0;
    bool FInterpolated = false;
    int FFragments = 100;
};

// A list of splines it refers to; Clear frees them, the destructor does not.
class TSplines : public TComponent {
    QV_CLASS(TSplines, TComponent)
public:
    explicit TSplines(TComponent* AOwner);

    int FGetCount() const { return static_cast<int>(FList.size()); }
    TBSpline* FGetSpline(int Index) const;
    void FSetSpline(int Index, TBSpline* Spline);
    int AddSpline(TBSpline* Spline);
    void InsertSpline(int Index, TBSpline* Spline);
    // Takes the spline out of the list without freeing it.
    void DeleteSpline(TBSpline* Spline);
    void Clear();

private:
    std::vector<TBSpline*> FList;
};
