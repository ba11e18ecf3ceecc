/*
 * Exercises the chart control from its object model up to its layout. Channels go in as data
 * objects; a default layout or explicit calls then build bands, curves and axes, which are tied
 * together by index and by change handlers. Removing an object therefore has to renumber what
 * follows it and cut the handlers that point to it. The later tests run the layout pass on a
 * recording canvas and compare the resulting rectangles, gaps and axis settings with worked
 * numbers.
 */
#include "chart/UHVKGrafyxInterface.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "chart/UHVKCursorObject.h"
#include "chart/UHVKGrafyxUtils.h"
#include "chart/tests/ChartControlFixture.h"
#include "chart/tests/ChartDrawingHelpers.h"
#include "chart/tests/TestChartHost.h"
#include "platform/gfx/rasterdevice.h"
#include "platform/stream/component.h"
#include "platform/stream/typinfo.h"

// ---------------------------------------------------------------------------------------------
// The chart control's model

TEST(GrafyxUI, CreatedEmptyWithItsDefaults) {
    TChartFixture f;
    THVKGrafyxUI& c = *f.Chart;
    // A chart without an owner, to read the default size independently of the size the fixture
    // works with.
    std::unique_ptr<THVKGrafyxUI> alone(New<THVKGrafyxUI>(nullptr));
    EXPECT_EQ(alone->Width(), 280);
    EXPECT_EQ(alone->Height(), 220);
    EXPECT_EQ(c.BandCount() + c.SurfaceCount() + c.YAxisCount() + c.DataObjectCount(), 0);
    EXPECT_EQ(c.GapTop, 3.0f);
    EXPECT_EQ(c.GapLeft, 3.0f);
    EXPECT_EQ(c.BandGap, 1.5f);
    EXPECT_EQ(c.LegendGap, 0.5f);
    EXPECT_TRUE(c.ReduceFlicker && c.EnablePaint && c.AutoConfigXAxis && c.AutoConfigYAxis && c.YAxisShowValues);
    EXPECT_TRUE(c.FRedrawAll && c.FContentChanged && c.FBitmapPaintEnabled && c.DrawYAxisAssignment);
    EXPECT_FALSE(c.FZoomActive || c.ReduceFlickerForCursor || c.YMinFixed || c.HideInvisibleSurfaces);
    EXPECT_EQ(c.LegendAlignment, hvklalBottom);
    EXPECT_EQ(c.Color(), clBtnFace);
    EXPECT_EQ(c.BandColorShadow, clBtnShadow);
    EXPECT_EQ(c.XAxis()->Min, 0);
    EXPECT_EQ(c.XAxis()->Max, 10);
    EXPECT_EQ(c.XAxis()->Gap, 5);
    // Cursors are numbered from 1, so index 0 gives null, and only the first starts active.
    EXPECT_EQ(c.ActiveCursorIndex, 1);
    EXPECT_TRUE(c.GetCursorObjects(1)->Active);
    EXPECT_FALSE(c.GetCursorObjects(2)->Active || c.GetCursorObjects(1)->Visible);
    EXPECT_EQ(c.GetCursorObjects(0), nullptr);
    EXPECT_EQ(c.LegendBase(), 1);
    EXPECT_TRUE(c.ControlStyle.Contains(csOpaque));
    // The getters answer an index out of range, negative ones included, with null, so callers have
    // to test the result.
    EXPECT_EQ(c.BandGet(0), nullptr);
    EXPECT_EQ(c.SurfaceGet(-1), nullptr);
    EXPECT_EQ(c.YAxisGet(0), nullptr);
    EXPECT_EQ(c.DataObjectGet(0), nullptr);
    EXPECT_FALSE(c.SettingLoadFromFile("x") || c.SettingSaveToFile("x") || c.DataObjectsReadFromDSFFiles("x"));
}

TEST(GrafyxUI, PublishedAndOnItsPalettePage) {
    for (const char* name : {"GapTop", "BandColor", "Color", "ReduceFlicker", "XAxis", "YAxisShowUnits",
                             "YAxisJoinIgnoreUnit", "EnablePaint", "ActiveCursorIndex", "ReduceFlickerForCursor",
                             "StripchartXAxisWidth", "LegendBase", "LegendAlignment", "YMinFixed",
                             "HideInvisibleSurfaces", "Align", "Font", "BorderStyle"}) {
        EXPECT_NE(GetPropInfo(THVKGrafyxUI::StaticClass(), name), nullptr) << name;
    }
    TChartFixture f;
    // Setting the property by text runs the same setter as code does, so the legend's style
    // changes along with the alignment.
    SetPropText(f.Chart, "LegendAlignment", "hvklalTop");
    EXPECT_EQ(f.Chart->LegendAlignment, hvklalTop);
    EXPECT_EQ(f.Chart->LegendGet()->LegendStyle, hvklsHorizontal);
    // A dotted name reaches into the sub-object.
    SetPropText(f.Chart, "XAxis.Max", "20");
    EXPECT_EQ(f.Chart->XAxis()->Max, 20);
    EXPECT_TRUE(GetPropInfo(THVKGrafyxUI::StaticClass(), "YMinFixed")->IsDefaultValue(f.Chart));
    // Registration has to run before the palette page is asked for its classes.
    UHVKGrafyxInterface::Register();
    const std::vector<TClass> page = PaletteClasses("Morvath");
    EXPECT_EQ(page, std::vector<TClass>{THVKGrafyxUI::StaticClass()});
}

TEST(GrafyxUI, DataObjectsAreListedOnceAndFreedByOwnership) {
    auto* caller = New<THVKDataObjectMemoryArray>(0, 1, 0, 1, 0, -1, 1, "V", "mine", false, -1);
    // Keeps the chart from freeing this object; the test deletes it at the end, after the chart is
    // gone.
    caller->OwnedByChart = false;
    {
        TChartFixture f;
        TCountingChannel* owned = f.Channel({1, 2, 3});
        EXPECT_EQ(f.Chart->DataObjectAdd(caller), 1);
        // Adding a listed object again returns its present index, 0, and the count stays at 2.
        EXPECT_EQ(f.Chart->DataObjectAdd(owned), 0);
        EXPECT_EQ(f.Chart->DataObjectCount(), 2);
        f.Chart->SettingCreateDefaultOneBandJoinedAxis();
        f.Chart->ClearAll();
        EXPECT_EQ(f.Chart->DataObjectCount() + f.Chart->BandCount() + f.Chart->SurfaceCount() + f.Chart->YAxisCount(), 0);
        // Added and bound once more, so the chart's destructor, and not only ClearAll, has to let
        // go of the object.
        f.Chart->DataObjectAdd(caller);
        f.Chart->SettingCreateDefaultOneBandJoinedAxis();
    }
    // the chart is gone; a change of the caller's object reaches nothing
    const double v[] = {4, 5};
    // A change notifies whoever is bound to the object; a handler left behind would call into the
    // destroyed chart.
    caller->SetDataArrayDouble(v, 2);
    delete caller;
}

TEST(GrafyxUI, BandsAreCreatedMovedAndDestroyed) {
    TChartFixture f;
    f.Bands(2);
    THVKBand* first = f.Chart->BandGet(0);
    THVKBand* second = f.Chart->BandGet(1);
    f.Chart->BandMove(0, 2);  // no band 2
    EXPECT_EQ(f.Chart->BandGet(0), first);
    f.Chart->BandMove(0, 1);
    EXPECT_EQ(f.Chart->BandGet(0), second);
    EXPECT_EQ(f.Chart->BandGet(1), first);
    // BandMove also lays the bands out anew: the one now first lies above the other.
    EXPECT_LT(second->BoundingRect.Bottom, first->BoundingRect.Top);
    // the curves of a destroyed band stay; their events no longer reach it
    THVKSurface* orphan = first->SurfaceGet(0);
    THVKYAxis* axis = f.Chart->YAxisGet(orphan->YAxisNumber);
    // After the move, index 1 is the band held in first, so that pointer must not be used from
    // here on. The curve and axis taken from it beforehand remain valid.
    f.Chart->BandDestroy(1);
    f.Chart->BandDestroy(5);
    EXPECT_EQ(f.Chart->BandCount(), 1);
    EXPECT_EQ(f.Chart->SurfaceCount(), 2);
    EXPECT_FALSE(orphan->OnChanged);
    EXPECT_FALSE(axis->OnChanged);
    // With a handler still set, these two changes would call into the destroyed band.
    orphan->SetChanged(true);
    axis->SetMin(-3);
    EXPECT_EQ(f.Chart->HelperFindSurfaceBand(orphan), -1);
    // Moving bands does not renumber the curves: the second band still holds curve 1.
    EXPECT_EQ(second->ContainsSurface(f.Chart->SurfaceGet(1)), true);
}

TEST(GrafyxUI, BindingACurveToAnAxis) {
    TChartFixture f;
    f.Channel({1, 2}, "V", -5, 5);
    f.Chart->BandCreate();
    // Three axes, each starting out as 0 to 10, so a curve's YMax tells whether its range came
    // from the axis (10) or the data (5).
    for (int i = 0; i < 3; ++i) f.Chart->YAxisCreate();
    const int s = f.Chart->SurfaceCreate();
    f.Chart->SurfaceMoveToBand(s, 0);
    f.Chart->SurfaceAssignDataObjectYt(s, 0);
    THVKSurface* surface = f.Chart->SurfaceGet(s);
    EXPECT_EQ(surface->YMax, 5);  // without an axis the data object's range
    EXPECT_EQ(surface->YUnit, "V");
    EXPECT_EQ(surface->Description, "ch0");
    f.Chart->SurfaceAssignYAxis(s, 1);
    EXPECT_EQ(surface->YAxisNumber, 1);
    EXPECT_EQ(surface->YMax, 10);  // the axis's range
    // The range goes from axis to curve, but the unit goes the other way, from the curve to the
    // axis.
    EXPECT_EQ(f.Chart->YAxisGet(1)->YUnit, "V");
    f.Chart->SurfaceAssignYAxis(s, 1);  // the same axis: nothing
    EXPECT_EQ(f.Chart->YAxisCount(), 3);
    // the only user of axis 1 moves to axis 2: axis 1 goes and axis 2 becomes 1
    THVKYAxis* target = f.Chart->YAxisGet(2);
    // The number 2 is meant as of before the removal; afterwards the same axis is reached as 1, so
    // a caller must not keep axis numbers across this call.
    f.Chart->SurfaceAssignYAxis(s, 2);
    EXPECT_EQ(f.Chart->YAxisCount(), 2);
    EXPECT_EQ(surface->YAxisNumber, 1);
    EXPECT_EQ(f.Chart->YAxisGet(1), target);
    target->SetMax(7);  // bound to the band
    EXPECT_EQ(surface->YMax, 7);
    // An unknown axis and an unknown curve are both ignored, leaving the binding as it was.
    f.Chart->SurfaceAssignYAxis(s, 9);
    f.Chart->SurfaceAssignYAxis(4, 0);
    EXPECT_EQ(surface->YAxisNumber, 1);
}

TEST(GrafyxUI, JoiningEqualAxes) {
    // Equal ranges throughout, so only the units and the ignore flag decide whether the two curves
    // share an axis.
    struct {
        const char* unit1;
        const char* unit2;
        bool ignoreUnit;
        int axes;
    } cases[] = {{"V", "V", false, 1}, {"V", "A", false, 2}, {"V", "A", true, 1}};
    for (const auto& c : cases) {
        TChartFixture f;
        f.Channel({1, 2}, c.unit1, 0, 5);
        f.Channel({1, 2}, c.unit2, 0, 5);
        f.Chart->SetYAxisJoinIgnoreUnit(c.ignoreUnit);
        f.Chart->SettingCreateDefaultOneBandJoinedAxis();
        EXPECT_EQ(f.Chart->YAxisCount(), c.axes) << c.unit2 << c.ignoreUnit;
        EXPECT_TRUE(f.Chart->YAxisJoinGet());
        // Splitting gives each curve its own axis. Where the units had already kept them apart,
        // the count simply stays at 2.
        f.Chart->YAxisJoinSet(false);
        EXPECT_EQ(f.Chart->YAxisCount(), 2);
        EXPECT_NE(f.Chart->SurfaceGet(0)->YAxisNumber, f.Chart->SurfaceGet(1)->YAxisNumber);
        // the copy is the second curve's own, bound to the band
        f.Chart->YAxisGet(f.Chart->SurfaceGet(1)->YAxisNumber)->SetMax(9);
        EXPECT_EQ(f.Chart->SurfaceGet(1)->YMax, 9);
        EXPECT_EQ(f.Chart->SurfaceGet(0)->YMax, 5);
    }
}

TEST(GrafyxUI, DestroyingADataObjectUnbindsItsCurves) {
    TChartFixture f;
    for (int i = 0; i < 3; ++i) f.Channel({1, 2, 3});
    f.Chart->SettingCreateDefaultMultipleBands();
    f.Show();
    // The first curve loses its index and its data callback, so it cannot ask for freed samples.
    // Object 2 moves down to 1, and the third curve's index must follow.
    f.Chart->DataObjectDestroy(0);
    EXPECT_EQ(f.Chart->DataObjectCount(), 2);
    THVKSurface* first = f.Chart->SurfaceGet(0);
    THVKSurface* third = f.Chart->SurfaceGet(2);
    EXPECT_EQ(first->DataObjectIndexYt, -1);
    EXPECT_FALSE(first->OnNeedData);
    EXPECT_EQ(third->DataObjectIndexYt, 1);
    // Painting with a curve that has no data object has to work too.
    f.Chart->Redraw(Rect(0, 0, f.Chart->Width(), f.Chart->Height()));
    // The result is dropped on purpose: reading clears the flag, so the true below can only come
    // from DataHasChanged.
    third->GetChanged();
    f.Chart->DataHasChanged(f.Chart->DataObjectGet(1));
    EXPECT_TRUE(third->GetChanged());
    f.Chart->DataObjectDestroy(7);
}


TEST(GrafyxUI, AnRVXFileBelongsToItsContainer) {
    TRVXFile file({"a", "b", "c"}, {"V", "V", "A"}, {{-10, 10}, {-10, 10}, {-10, 10}}, {{1, 2}, {3, 4}, {5, 6}}, 0.5);
    TChartFixture f;
    ASSERT_TRUE(f.Chart->DataObjectsReadFromRVXFile(file.Name));
    ASSERT_EQ(f.Chart->DataObjectCount(), 3);
    // The objects live in the file's container, so the chart must not delete them itself.
    EXPECT_FALSE(f.Chart->DataObjectGet(0)->OwnedByChart);
    EXPECT_EQ(f.Chart->DataObjectGet(2)->Unit, "A");
    f.Chart->SettingCreateDefaultOneBandJoinedAxis();
    // The two "V" channels have the same range and share an axis; the "A" channel needs its own.
    EXPECT_EQ(f.Chart->YAxisCount(), 2);
    f.Chart->DataObjectDestroy(1);  // the container frees it, once
    f.Chart->ClearAll();
    EXPECT_EQ(f.Chart->DataObjectCount(), 0);
    // A missing file raises an exception instead of returning false, and no half-read objects are
    // left in the list.
    EXPECT_THROW(f.Chart->DataObjectsReadFromRVXFile(file.Folder + "/missing.rvx"), EHVKFileMap);
    EXPECT_EQ(f.Chart->DataObjectCount(), 0);
}

TEST(GrafyxUI, ANewXAxisIsBoundAndTheOldOneFreed) {
    TChartFixture f;
    f.Bands(1);
    THVKXAxis* axis = New<THVKXAxis>();
    f.Chart->SetXAxis(axis);
    // Freeing the old axis without comparing it to the new one would delete the very axis being
    // set.
    f.Chart->SetXAxis(axis);  // the same again: it stays
    axis->SetMin(2);
    axis->SetMax(4);
    EXPECT_EQ(f.Chart->SurfaceGet(0)->XCurrentMin, 2);
    EXPECT_EQ(f.Chart->SurfaceGet(0)->XCurrentMax, 4);
    EXPECT_EQ(f.Chart->BandGet(0)->Grid->XMax, 4);
    // a logarithmic x-axis turns the curves and grid logarithmic in x, a linear one back
    axis->SetAxisScale(axsLog);
    // The first half of the scale name stands for x, the second for y.
    EXPECT_EQ(f.Chart->SurfaceGet(0)->GridScale, hvkgsLogLin);
    EXPECT_EQ(f.Chart->BandGet(0)->Grid->GridScale, hvkgsLogLin);
    axis->SetAxisScale(axsLin);
    EXPECT_EQ(f.Chart->SurfaceGet(0)->GridScale, hvkgsLinLin);
    int changes = 0;
    // Counts only calls whose sender is the chart, not the axis. It is set after the earlier
    // changes, so exactly one call is expected.
    f.Chart->OnXAxisChanged = [&](TObject* s) { changes += s == f.Chart; };
    axis->SetMin(1);
    EXPECT_EQ(changes, 1);
}

TEST(GrafyxUI, GridScaleOfABand) {
    TChartFixture f;
    f.Bands(1);
    // The scale is written through to the band's y-axis and to the x-axis. As the chart has just
    // one x-axis, setting a band's scale changes x for the whole chart.
    f.Chart->BandSetGridScale(0, hvkgsLogdB);
    EXPECT_EQ(f.Chart->YAxisGet(0)->AxisScale, axsdB);
    EXPECT_EQ(f.Chart->XAxis()->AxisScale, axsLog);
    EXPECT_EQ(f.Chart->SurfaceGet(0)->GridScale, hvkgsLogdB);
    EXPECT_EQ(f.Chart->BandGet(0)->Grid->GridScale, hvkgsLogdB);
    f.Chart->BandSetGridScale(0, hvkgsLinLog);
    EXPECT_EQ(f.Chart->YAxisGet(0)->AxisScale, axsLog);
    EXPECT_EQ(f.Chart->XAxis()->AxisScale, axsLin);
    f.Chart->BandSetGridScale(3, hvkgsLogLog);
}

TEST(GrafyxUI, LegendListsTheXAxisAndTheCurvesInBandOrder) {
    TChartFixture f;
    f.Bands(3);
    f.Chart->XAxis()->SetDescription("time");
    f.Chart->XAxis()->SetXUnit("s");
    f.Chart->SurfaceGet(1)->InLegend = false;
    f.Chart->SurfaceGet(2)->OwnLabel = true;
    f.Chart->SurfaceGet(2)->LineNumber = 7;
    // The band order becomes ch1, ch2, ch0. With ch1 kept out of the legend, the entries are the
    // x-axis, ch2 and ch0.
    f.Chart->BandMove(0, 2);
    f.Chart->HelperRebuildLegend();
    THVKLegend* legend = f.Chart->LegendGet();
    ASSERT_EQ(legend->LegendCount(), 3);
    EXPECT_EQ(legend->LegendGet(0)->Name, "time [s]");
    // The x-axis entry is text only; a clear pen shows no line sample.
    EXPECT_EQ(legend->LegendGet(0)->PenStyle, psClear);
    EXPECT_EQ(legend->LegendGet(1)->Name, "ch2 [V]");
    EXPECT_EQ(legend->LegendGet(2)->Name, "ch0 [V]");
    // Automatic numbers start at LegendBase, 1. Neither the curve left out nor the one with its
    // own label uses one up, so ch0 gets 1 although it is listed last.
    EXPECT_EQ(f.Chart->SurfaceGet(0)->LineNumber, 1);
    EXPECT_EQ(f.Chart->SurfaceGet(2)->LineNumber, 7);
}

// ---------------------------------------------------------------------------------------------
// Layout pass and default layouts

TEST(GrafyxUI, BandPositionsByWeight) {
    TChartFixture f;
    f.Bands(2);
    const struct {
        int w1, w2;
        int b1Top, b1Bottom, b2Top, b2Bottom;
    } cases[] = {{1, 3, 0, 95, 115, 400}, {0, 0, 0, 190, 210, 400}, {2, 2, 0, 190, 210, 400}};
    for (const auto& c : cases) {
        f.Chart->BandGet(0)->HeightWeight = c.w1;
        f.Chart->BandGet(1)->HeightWeight = c.w2;
        f.Chart->ReformatBands(Rect(10, 0, 300, 400), 20);
        EXPECT_EQ(f.Chart->BandGet(0)->BoundingRect, Rect(10, c.b1Top, 300, c.b1Bottom)) << c.w1;
        EXPECT_EQ(f.Chart->BandGet(1)->BoundingRect, Rect(10, c.b2Top, 300, c.b2Bottom)) << c.w1;
    }
    TChartFixture one;
    one.Bands(1);
    int top = 0, bottom = 0;
    // A single band fills the rectangle with no gap taken off. Mind the order of the outputs:
    // bottom comes before top.
    one.Chart->CalcBandPosition(Rect(0, 3, 10, 398), 1, 7, bottom, top, 20, 1);
    EXPECT_EQ(top, 3);
    EXPECT_EQ(bottom, 398);
}

// No band is lower than what shows its curve and two labels: the bands that do not fit so are left out,
// and the chart says which at the foot of the band area; a chart high enough shows all.
TEST(GrafyxUI, BandsThatDoNotFitWithTwoLabelsAreLeftOutAndTold) {
    TChartFixture f(400, 300);
    f.Bands(16);
    TRecordingCanvas rc;
    f.Chart->HelperFormatYAxis(&rc.Canvas);
    const int th = rc.Canvas.TextHeight("0789,.");
    const int shown = f.Chart->BandsShown();
    // Some bands must fit and some must not, or one branch of the loop below would go unchecked.
    ASSERT_GT(shown, 0);
    ASSERT_LT(shown, 16);
    for (int b = 0; b < 16; ++b) {
        const TRect r = f.Chart->BandGet(b)->BoundingRect;
        if (b < shown) {
            EXPECT_GE(r.Height(), f.Chart->YAxisGet(b)->LabelledHeight(th)) << b;
            EXPECT_GT(f.Chart->YAxisGet(b)->LabelledHeight(th), 2 * th) << b;
        } else {
            // A band left out still exists; its empty rectangle is what marks it as not shown.
            EXPECT_EQ(r.Height(), 0) << b;
        }
    }
    f.Chart->DoPaint(&rc.Canvas);
    const std::vector<std::string> texts = rc.TextStrings();
    // The note counts bands from 1, so index shown becomes shown + 1: with 5 bands shown it begins
    // "Bands 6 to 16".
    const std::string note = "Bands " + std::to_string(shown + 1) + " to 16 are not shown: the chart is too low for them";
    EXPECT_NE(std::find(texts.begin(), texts.end(), note), texts.end()) << note;

    f.Chart->SetBounds(0, 0, 400, 2000);
    // The layout is run again for the new height, and bands left out before get their rectangles
    // back.
    f.Chart->HelperFormatYAxis(&rc.Canvas);
    EXPECT_EQ(f.Chart->BandsShown(), 16);
    EXPECT_GE(f.Chart->BandGet(15)->BoundingRect.Height(), f.Chart->YAxisGet(15)->LabelledHeight(th));
}

TEST(GrafyxUI, AxisAutoConfiguration) {
    TChartFixture f;
    std::unique_ptr<THVKXAxis> axis(New<THVKXAxis>());  // not the chart's, which configures itself
    THVKXAxis* x = axis.get();
    const struct {
        double min, max;
        THVKAxisScale scale;
        double gap;
        int decimals;
    } cases[] = {{0, 10, axsLin, 1, 0}, {0, 2.5, axsLin, 0.25, 2}, {0, 0.125, axsDateTime, 1000.0 / 86400, 0},
                 {0, 20, axsLin, 2.5, 1}};
    for (const auto& c : cases) {
        // Set before configuring, because the scale decides whether the step is sought in plain
        // units or in seconds.
        x->SetAxisScale(c.scale);
        f.Chart->DoAutoConfigXAxis(x, c.min, c.max);
        EXPECT_NEAR(x->Gap, c.gap, 1e-12) << c.max;
        EXPECT_EQ(x->Decimals, c.decimals) << c.max;
    }
    x->SetAxisScale(axsLin);
    f.Chart->DoAutoConfigXAxis(x, 0.001, 0.005);
    EXPECT_EQ(x->EngUnitDecade, -3);
    f.Chart->SetXAxisUseEngineeringUnits(true);
    f.Chart->DoAutoConfigXAxis(x, 0.001, 0.005);
    EXPECT_EQ(x->Decimals, 1);  // 4 decimals less the decade

    THVKYAxis y;
    f.Chart->DoAutoConfigYAxis(&y, 10, 0);
    // The sign of the gap follows the direction of the axis, here from 10 down to 0.
    EXPECT_EQ(y.Gap, -1);
    // spans that are not finite leave gap and decimals alone
    y.SetGap(3);
    f.Chart->DoAutoConfigYAxis(&y, 0, std::numeric_limits<double>::quiet_NaN());
    f.Chart->DoAutoConfigYAxis(&y, 0, 0);
    x->SetGap(4);
    // Both limits are finite, but their difference of 2e308 overflows a double to infinity.
    f.Chart->DoAutoConfigXAxis(x, -1e308, 1e308);
    f.Chart->DoAutoConfigXAxis(x, 5, 5);
    EXPECT_EQ(y.Gap, 3);
    EXPECT_EQ(x->Gap, 4);
}

TEST(GrafyxUI, LayoutPassPlacesLegendAxesAndBands) {
    TChartFixture f(600, 400);
    f.Channel({1, 2}, "V");
    f.Channel({1, 2}, "A");
    f.Chart->SettingCreateDefaultOneBandJoinedAxis();  // two axes in one band
    TRecordingCanvas rc;
    for (THVKLegendAlignment a : {hvklalHide, hvklalTop, hvklalBottom, hvklalLeft, hvklalRight}) {
        rc.Canvas.Font()->SetHeight(-10);  // text 12 high, "0" 6 wide; the axes leave their own
        f.Chart->LegendAlignment = a;
        f.Chart->HelperFormatYAxis(&rc.Canvas);
        const TRect area = f.Chart->FBandArea;
        const TRect legend = f.Chart->LegendGet()->GetBoundingRect();
        const TRect band = f.Chart->BandGet(0)->BoundingRect;
        const THVKYAxis* inner = f.Chart->YAxisGet(f.Chart->SurfaceGet(0)->YAxisNumber);
        const THVKYAxis* outer = f.Chart->YAxisGet(f.Chart->SurfaceGet(1)->YAxisNumber);
        EXPECT_EQ(band, area) << a;
        // Gaps are multiples of the text size: GapTop 3 x 12 = 36 and LegendGap 0.5 x 12 = 6.
        // Across, GapLeft 3 x 6 = 18 and LegendGap 0.5 x 6 = 3.
        EXPECT_EQ(area.Top, a == hvklalTop ? legend.Bottom + 6 : 36) << a;
        EXPECT_EQ(f.Chart->XAxis()->BoundingRect.Top, area.Bottom) << a;
        EXPECT_EQ(inner->GetDrawRect().Right, area.Left - (a == hvklalLeft ? 3 : 0)) << a;
        // Axes of one band are stacked leftwards: the first curve's axis is next to the band, and
        // the second ends where the first begins.
        EXPECT_EQ(outer->GetDrawRect().Right, inner->GetDrawRect().Left) << a;
        EXPECT_EQ(outer->GetDrawRect().Left, a == hvklalLeft ? legend.Right : 18) << a;
        if (a == hvklalBottom) {
            EXPECT_EQ(legend.Bottom, 400 - 36);
        }
        if (a == hvklalRight) {
            EXPECT_EQ(legend.Right, 600 - 18);
        }
    }
    // The running mark must be cleared once the pass is over.
    EXPECT_FALSE(f.Chart->FLayoutRunning);
}

TEST(GrafyxUI, DefaultLayouts) {
    TChartFixture f;
    f.Channel({1, 2}, "V", 0, 5);
    f.Channel({1, 2}, "A", 0, 5)->Visible = false;
    f.Channel({1, 2, 3, 4}, "V", -1, 1);
    f.Chart->SettingCreateDefaultOneBandOneAxis();
    EXPECT_EQ(f.Chart->BandCount(), 1);
    EXPECT_EQ(f.Chart->SurfaceCount(), 3);
    EXPECT_EQ(f.Chart->YAxisCount(), 2);  // one for "V", one for "A"
    // The shared "V" axis covers both of its channels: 0 to 5 and -1 to 1 make -1 to 5.
    EXPECT_EQ(f.Chart->YAxisGet(0)->Min, -1);
    EXPECT_EQ(f.Chart->YAxisGet(0)->Max, 5);
    EXPECT_EQ(f.Chart->XAxis()->Max, 4);
    // From here on the invisible "A" channel gets neither a curve nor a band.
    f.Chart->SetHideInvisibleSurfaces(true);
    f.Chart->SettingCreateDefaultMultipleBands();
    EXPECT_EQ(f.Chart->BandCount(), 2);
    EXPECT_EQ(f.Chart->SurfaceCount(), 2);
    EXPECT_EQ(f.Chart->XAxis()->Max, 4);
    // Switched off so that the gap checked below is not the automatic one.
    f.Chart->AutoConfigXAxis = false;
    f.Chart->SetIsStripcharting(true);
    f.Chart->SetStripchartXAxisWidth(1.5);
    f.Chart->SettingCreateDefaultOneBandJoinedAxis();
    EXPECT_EQ(f.Chart->SurfaceCount(), 2);
    // While stripcharting, the axis takes the set width instead of the data's length of 4, and the
    // gap is a fifth of it: 1.5 / 5 = 0.3.
    EXPECT_EQ(f.Chart->XAxis()->Max, 1.5);
    EXPECT_EQ(f.Chart->XAxis()->Gap, 0.3);
}

TEST(GrafyxUI, AnXChannelThatIsNoneEndsTheCurves) {
    TChartFixture f;
    f.Channel(Ramp(5, 0, 4))->IsXChannel = true;
    f.Channel({1, 2, 3, 4, 5})->XChannelIndex = 0;
    f.Channel({1, 2, 3, 4, 5});
    // Creation stops at this channel, so the valid one after it gets no curve either. Only
    // channels 1 and 2 are drawn, the first against x channel 0.
    f.Channel({1, 2, 3, 4, 5})->XChannelIndex = 2;  // not an x channel
    f.Channel({1, 2, 3, 4, 5});
    f.Chart->SettingCreateDefaultOneBandJoinedAxis();
    ASSERT_EQ(f.Chart->SurfaceCount(), 2);
    EXPECT_FALSE(f.Chart->SurfaceGet(0)->YtData);
    EXPECT_EQ(f.Chart->SurfaceGet(0)->DataObjectIndexX, 0);
    EXPECT_EQ(f.Chart->SurfaceGet(1)->DataObjectIndexYt, 2);
    f.Chart->SettingCreateDefaultMultipleBands();
    // The band for channel 3 exists before its x channel is rejected; channel 4 no longer gets
    // one.
    EXPECT_EQ(f.Chart->BandCount(), 3);  // the third band stays empty
    EXPECT_EQ(f.Chart->SurfaceCount(), 2);
    TChartFixture xOnly;
    xOnly.Channel({1})->IsXChannel = true;
    xOnly.Chart->SettingCreateDefaultOneBandJoinedAxis();
    // The band is created even when there is no channel to draw in it.
    EXPECT_EQ(xOnly.Chart->BandCount(), 1);
    EXPECT_EQ(xOnly.Chart->SurfaceCount(), 0);
}
