/*
 * Implements THVKChartHost with plain vectors, so that bands, cursors and curves can run without
 * the chart control. A test adds channels and surfaces, then joins them with Bind, which sends a
 * surface's data requests to the NeedData of its channel. The objects are held through unique_ptr,
 * so pointers handed out stay valid while the vectors grow, and the Add methods append, which
 * keeps earlier indexes unchanged.
 */
#pragma once
// A chart for the tests of its parts: owned curves, data objects and y-axes by number, an event
// list, a canvas to scroll on, and a count of invalidations.
#include <memory>
#include <vector>

#include "chart/UHVKDataObjects.h"
#include "chart/UHVKDrawSurface.h"
#include "chart/UHVKGrafyxEventOverlay.h"
#include "chart/UHVKGrafyxInterface.h"
#include "chart/XqYAxis.h"
#include "platform/gfx/canvas.h"

class TTestChartHost : public THVKChartHost {
public:
    std::vector<std::unique_ptr<THVKSurface>> Surfaces;
    std::vector<std::unique_ptr<THVKDataObject>> DataObjects;
    std::vector<std::unique_ptr<THVKYAxis>> YAxes;
    THVKGrafyxEvents Events;
    bool JoinIgnoreUnit = false;
    // Null until the test sets it; it is borrowed, so the test keeps it alive while parts draw.
    TCanvas* Canvas = nullptr;
    int Invalidations = 0;

    int SurfaceCount() const override { return static_cast<int>(Surfaces.size()); }
    THVKSurface* SurfaceGet(int Index) const override {
        // An index out of range, such as -1 for none, answers null instead of reading past the
        // vector.
        return Index >= 0 && Index < SurfaceCount() ? Surfaces[static_cast<size_t>(Index)].get() : nullptr;
    }
    int DataObjectCount() const override { return static_cast<int>(DataObjects.size()); }
    THVKDataObject* DataObjectGet(int Index) const override {
        return Index >= 0 && Index < DataObjectCount() ? DataObjects[static_cast<size_t>(Index)].get() : nullptr;
    }
    int YAxisCount() const override { return static_cast<int>(YAxes.size()); }
    THVKYAxis* YAxisGet(int Index) const override {
        return Index >= 0 && Index < YAxisCount() ? YAxes[static_cast<size_t>(Index)].get() : nullptr;
    }
    // The interface asks for a mutable list from a const method, hence the cast.
    THVKGrafyxEvents* GetEvents() const override { return const_cast<THVKGrafyxEvents*>(&Events); }
    bool GetYAxisJoinIgnoreUnit() const override { return JoinIgnoreUnit; }
    TCanvas* GetDrawingCanvas() override { return Canvas; }
    // The same canvas as GetDrawingCanvas, so output meant for either ends up on one picture.
    TCanvas* GetFlickerCanvas() override { return Canvas; }
    void InvalidateChart() override { ++Invalidations; }

    THVKSurface* AddSurface() {
        Surfaces.push_back(std::make_unique<THVKSurface>(nullptr));
        return Surfaces.back().get();
    }
    int AddYAxis() {
        YAxes.emplace_back(New<THVKYAxis>());
        return YAxisCount() - 1;
    }
    // A memory channel of doubles, XStart, XStep; answers its index.
    int AddChannel(const std::vector<double>& Samples, double XStart = 0.0, double XStep = 1.0) {
        // The third argument lies one step past the last sample: five samples from 0 with step 1
        // give 5, while the last one is at 4.
        auto* o = New<THVKDataObjectMemoryArray>(XStart, XStep, XStart + XStep * Samples.size(), 1.0, 0.0, -10.0,
                                                 10.0, "V", "ch", false, -1);
        o->SetDataArrayDouble(Samples.data(), static_cast<uint32_t>(Samples.size()));
        DataObjects.emplace_back(o);
        return DataObjectCount() - 1;
    }
    // Binds a surface to channel Yt (and X for a pair) the way the chart does.
    void Bind(THVKSurface* S, int Yt, int X = -1) {
        // Not range-checked as in DataObjectGet: Yt must be an index that AddChannel returned.
        THVKDataObject* y = DataObjects[static_cast<size_t>(Yt)].get();
        S->DataObjectIndexYt = Yt;
        S->DataObjectIndexX = X;
        S->SetYtData(X < 0);
        // The callback keeps the bare pointer, so the data object must outlive the surface's last
        // request.
        S->OnNeedData = [y](TObject* Sender, uint32_t f, uint32_t t, const void*& p, uint32_t& gf, uint32_t& gt,
                            int& type, bool& more) { y->NeedData(Sender, f, t, p, gf, gt, type, more); };
        if (X >= 0) {
            THVKDataObject* x = DataObjects[static_cast<size_t>(X)].get();
            S->OnNeedXData = [x](TObject* Sender, uint32_t f, uint32_t t, const void*& p, uint32_t& gf,
                                 uint32_t& gt, int& type, bool& more) { x->NeedData(Sender, f, t, p, gf, gt, type, more); };
        }
        // The nominal x values come from the Yt channel even when an X channel is bound.
        S->SetXNominalMin(y->XStart);
        S->SetXNominalIncrement(y->XStep);
    }
};
