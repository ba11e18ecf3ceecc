// The oscilloscope's interactive side: the two reference cursors and their read-out, the mouse
// gestures on the chart, the toolbar buttons and printing.
#include <array>
#include <cmath>
#include <memory>

#include "chart/UHVKCursorObject.h"
#include "chart/UHVKDataObjects.h"
#include "chart/UHVKDrawSurface.h"
#include "chart/XqXAxis.h"
#include "chart/XqYAxis.h"
#include "framework/UFChannelVisibilities.h"
#include "framework/UFormAxisSetup.h"
#include "framework/XqMeasureLinkEx.h"
#include "platform/core/classes.h"
#include "platform/core/sysutils.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/printer.h"
#include "platform/ui/buttons.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/filedialogs.h"
#include "plugins/scope/UQvGrafyx.h"

namespace {
// UpdateCursorValues uses one index for this table and for its array of values, so the order here
// (x then y of cursor 1, then the same of cursor 2) must match the order there.
const char* const CursorPosNames[] = {"Cursor1XPos", "Cursor1YPos", "Cursor2XPos", "Cursor2YPos"};
// What a dB read-out shows when the value has no logarithm.
constexpr double NoDecibels = -200.0;

// DoOnAxisSetupClick compares the result of the axis setup form with these two values; any other
// result leaves the ranges as they were.
constexpr int ModalOk = 1;
constexpr int ModalSetDefaults = 5;

// A handle for which the chart returns no surface counts as hidden, so callers need no null check
// of their own.
bool VisibleSurface(const TQvGrafyxUI* Chart, int Index) {
    const THVKSurface* s = Chart->SurfaceGet(Index);
    return s && s->Visible;
}
}  // namespace

// The position in this list is what the dialogs work with, and position + 1 is the number in a
// curve's "YAxisVisible" property. The pointers are borrowed from the played file's reader or the
// chart, so the list must not be kept beyond a call that frees the curves.
std::vector<THVKDataObject*> TQvOscilloscope::Curves() const {
    std::vector<THVKDataObject*> curves;
    if (FPlayedFile && FPlayedReader) {
        for (int j = 0; j < FPlayedReader->GetDataObjectCount(); ++j) {
            curves.push_back(FPlayedReader->GetDataObject(static_cast<uint32_t>(j)));
        }
    } else {
        curves.assign(FChannelObjects.begin(), FChannelObjects.end());
    }
    return curves;
}

// ---------------------------------------------------------------------------------------------
// Cursors

void TQvOscilloscope::SetShowCursor(bool Value) {
    // The cursor setup runs even when the value is unchanged, so a repeated call reconnects the
    // cursors to curves that are visible now.
    FShowCursor = Value;
    InitializeCursorPanel();
}

// Can be called again at any time: it connects or releases both cursors first, then sets the
// handlers and the panel's units and labels from the connections that resulted.
void TQvOscilloscope::InitializeCursorPanel() {
    FCursorPanel->SetColor(FChart->Color());
    for (int k = 1; k <= 2; ++k) {
        THVKCursorObject* cursor = FChart->GetCursorObjects(k);
        int surface = -1;
        if (FShowCursor) {
            surface = cursor->SurfaceHandle;
            // A cursor stays on its curve while that is visible; otherwise it takes the visible
            // surface with the highest index. With surfaces 0 to 3 and 3 hidden, a cursor on 3
            // goes to 2. If none is visible the search ends at -1, which means no connection.
            if (!VisibleSurface(FChart, surface)) {
                surface = FChart->SurfaceCount() - 1;
                while (surface >= 0 && !VisibleSurface(FChart, surface)) --surface;
            }
        }
        FChart->ConnectCursorToSurface(k, surface);
    }
    FChart->GetCursorObjects(1)->OnCursorPos = [this](TObject* Sender) { DoOnCursorPos1(Sender); };
    FChart->GetCursorObjects(1)->SetIdentifier("1");
    FChart->GetCursorObjects(2)->OnCursorPos = [this](TObject* Sender) { DoOnCursorPos2(Sender); };
    FChart->GetCursorObjects(2)->SetIdentifier("2");
    FCursorPanel->OnSelectedCursorChanged = [this](TObject* Sender) { DoOnSelectedCursorIndexCHanged(Sender); };
    FCursorPanel->Decimals1 = FCursorDecimals;
    FCursorPanel->Decimals2 = FCursorDecimals;
    for (int k = 1; k <= 2; ++k) {
        // The handle is read back from the cursor instead of reusing the one chosen above, so
        // label and unit describe the surface the cursor really has.
        const int s = FChart->GetCursorObjects(k)->SurfaceHandle;
        if (VisibleSurface(FChart, s)) {
            const THVKSurface* surface = FChart->SurfaceGet(s);
            (k == 1 ? FCursorPanel->YUnit1 : FCursorPanel->YUnit2) = surface->YUnit;
            FCursorPanel->UpdateCurveLabel(k, surface->Description);
        } else {
            FCursorPanel->UpdateCurveLabel(k, "?");
            FChart->ConnectCursorToSurface(k, -1);
        }
    }
}

void TQvOscilloscope::DoOnCursorPos1(TObject*) { UpdateCursorValues(); }
void TQvOscilloscope::DoOnCursorPos2(TObject*) { UpdateCursorValues(); }

// Recomputes both cursors whichever one moved, since the panel takes the values of both in one
// call. Each value is split into a number and a power of ten for display, then put together again
// for the stored cursor values.
void TQvOscilloscope::UpdateCursorValues() {
    if (!FCursorPanel) return;
    std::array<double, 2> x{}, y{};
    std::array<int, 2> xExp{}, yExp{};
    for (size_t k = 0; k < 2; ++k) {
        const THVKCursorObject* cursor = FChart->GetCursorObjects(static_cast<int>(k) + 1);
        const THVKSurface* surface = FChart->SurfaceGet(cursor->SurfaceHandle);
        const THVKYAxis* axis = surface ? FChart->YAxisGet(surface->YAxisNumber) : nullptr;
        // Without engineering units or without a surface both exponents stay 0 and the values are
        // shown unscaled. With an x decade of -3, a position of 0.0025 becomes 2.5 with exponent
        // -3.
        if (FUseEngUnits && surface) {
            xExp[k] = FChart->XAxis()->EngUnitDecade;
            yExp[k] = axis ? axis->EngUnitDecade : 0;
        }
        const double raw = cursor->GetCurrentYValue();
        x[k] = cursor->GetCurrentXValue() / std::pow(10.0, xExp[k]);
        y[k] = raw / std::pow(10.0, yExp[k]);
        // Decibels replace the scaled y value and are computed from the raw one, so the
        // engineering decade must be dropped. With a dBScale of 20, a raw value of 10 and a
        // reference of 1 give 20. A raw value of zero or less, a missing axis, a zero reference or
        // a result that is not finite leaves NoDecibels.
        if (FYAxisScale == axsdB) {
            yExp[k] = 0;
            y[k] = NoDecibels;
            if (raw > 0.0 && axis && axis->dBReference != 0.0) {
                const double dB = axis->dBScale * std::log10(raw / axis->dBReference);
                if (std::isfinite(dB)) y[k] = dB;
            }
        }
    }
    // Multiplying the exponent back in makes the stored values independent of the display decade:
    // 2.5 with exponent -3 is stored as 0.0025. On a dB axis the y values are stored in decibels.
    const std::array<double, 4> values = {x[0] * std::pow(10.0, xExp[0]), y[0] * std::pow(10.0, yExp[0]),
                                          x[1] * std::pow(10.0, xExp[1]), y[1] * std::pow(10.0, yExp[1])};
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i] != FCursorValues[i]) {
            // Stored before the event is fired, so that a listener reading the property in
            // response gets the new value.
            FCursorValues[i] = values[i];
            EventFirePropertyUpdated(CursorPosNames[i]);
        }
    }
    // A hidden panel skips just the display; the stored values and their events above are still
    // kept up to date.
    if (FCursorPanel->GetCursorPanelPosition() != hvklalHide) {
        FCursorPanel->SetValues(x[0], y[0], xExp[0], yExp[0], x[1], y[1], xExp[1], yExp[1],
                                FChart->XAxis()->AxisScale, FChart->XAxis()->DateTimeFormat);
    }
}

// Moves a cursor to the next visible curve, down meaning a higher surface index and up a lower
// one. Hidden surfaces are stepped over: from surface 1 with 2 hidden, down leads to 3.
void TQvOscilloscope::DoCurveChanged(TObject*, int Cursor, TUpDownDirection Direction) {
    if (!FShowCursor || (Cursor != 1 && Cursor != 2)) return;
    if (Direction != updUp && Direction != updDown) return;
    const THVKCursorObject* cursor = FChart->GetCursorObjects(Cursor);
    const int s = cursor->SurfaceHandle;
    const THVKSurface* current = FChart->SurfaceGet(s);
    // The pixel column is taken before reconnecting, while the old surface can still convert the x
    // value, so the cursor can be put back at the same place on the new curve.
    const int column = current ? current->XValToXKoo(cursor->GetCurrentXValue()) : 0;
    const int step = Direction == updDown ? 1 : -1;
    bool examined = false;
    int target = s;
    for (int i = s + step; i >= 0 && i < FChart->SurfaceCount(); i += step) {
        examined = true;
        if (VisibleSurface(FChart, i)) {
            target = i;
            break;
        }
    }
    // Nothing was examined when the cursor is already at the end of the list in that direction,
    // and then nothing changes. If surfaces were examined but all were hidden, target is still s
    // and just the read-out is refreshed.
    if (!examined) return;
    if (target != s) FChart->ConnectCursorToSurface(Cursor, target);
    FCursorPanel->Decimals1 = FCursorDecimals;
    FCursorPanel->Decimals2 = FCursorDecimals;
    FChart->CursorMouseMove(column);
    if (const THVKSurface* surface = FChart->SurfaceGet(target)) {
        (Cursor == 1 ? FCursorPanel->YUnit1 : FCursorPanel->YUnit2) = surface->YUnit;
        FCursorPanel->UpdateCurveLabel(Cursor, surface->Description);
    }
}

void TQvOscilloscope::DoOnSelectedCursorIndexCHanged(TObject*) {
    // The panel counts its cursors from 0 and the chart from 1, so a selection of 0 activates
    // cursor 1.
    FChart->SetActiveCursorIndex(FCursorPanel->SelectedCursor + 1);
}

// ---------------------------------------------------------------------------------------------
// Mouse

void TQvOscilloscope::HVKGrafyxMouseDown(TObject*, TMouseButton, TShiftState Shift, int X, int Y) {
    const TPoint point{X, Y};
    bool inBand = false;
    for (int b = 0; b < FChart->BandCount(); ++b) {
        const TRect& r = FChart->BandGet(b)->BoundingRect;
        // The right and bottom edges do not belong to the band, so a point on the border of two
        // adjoining bands is not counted for both.
        if (X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom) inBand = true;
    }
    FPanning = false;
    FCursorDrag = false;
    const THVKCursorObject* active = FChart->GetCursorObjects(FChart->ActiveCursorIndex);
    if ((active && active->IsHit(point)) || inBand) {
        if (!inBand) {
            FChart->CursorMouseMove(X);
            FCursorDrag = true;
        }
    } else {
        if (FChart->GetCursorObjects(1)->IsHit(point)) {
            FChart->SetActiveCursorIndex(1);
        } else if (FChart->GetCursorObjects(2)->IsHit(point)) {
            FChart->SetActiveCursorIndex(2);
        }
        FCursorPanel->SetSelectedCursorIndex(FChart->ActiveCursorIndex);
        FChart->CursorMouseMove(X);
        FCursorDrag = true;
    }
    // A press that took hold of a cursor starts neither a zoom nor a pan.
    if (FCursorDrag) return;
    // The shift state is compared as a whole set, so an additional key or button matches none of
    // the cases: right alone undoes the zoom, left alone starts a zoom rectangle, and left with
    // Ctrl starts a pan.
    if (Shift == TShiftState{ssRight}) {
        FChart->UnZoom();
        FRelayout = true;
        FZoomed = false;
        FGesture = false;
        RestoreBandScalings();
    } else if (Shift == TShiftState{ssLeft}) {
        // Sets the first corner of the zoom rectangle; HVKGrafyxMouseMove supplies the opposite
        // corner and HVKGrafyxMouseUp applies the zoom.
        FChart->SetZoomRect1(point);
        FZoomed = true;
        FGesture = true;
    } else if (Shift == TShiftState{ssLeft, ssCtrl}) {
        FPanning = true;
        FPanPoint = point;
        FGesture = true;
    }
}

void TQvOscilloscope::HVKGrafyxMouseMove(TObject*, TShiftState, int X, int Y) {
    if (FCursorDrag && FShowCursor) {
        FChart->CursorMouseMove(X);
    } else if (FGesture && !FPanning) {
        FChart->SetZoomRect2({X, Y});
    } else if (FPanning) {
        FChart->DoPan(FPanPoint, {X, Y});
        // The start point follows the mouse, so each call pans by the step since the last move. A
        // press at x 100 with moves to 110 and 125 pans from 100 to 110, then from 110 to 125;
        // without this line the second step would count the first again.
        FPanPoint = {X, Y};
    }
}

void TQvOscilloscope::HVKGrafyxKeyDown(TObject*, uint16_t& Key, TShiftState Shift) {
    // Other keys, and the arrows while no cursor is shown, are left untouched for whoever handles
    // them next.
    if (!FShowCursor || (Key != VK_LEFT && Key != VK_RIGHT)) return;
    FChart->CursorKeyPressed(Key, Shift);
    // Zero marks the key as handled, so the arrow does not also move the focus. It is cleared last
    // because the chart needs the key first.
    Key = 0;
}

void TQvOscilloscope::HVKGrafyxMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    FCursorDrag = false;
    FPanning = false;
    if (!FGesture) return;
    FChart->DoZoom();
    FZoomed = true;
    FChart->Invalidate();
}

void TQvOscilloscope::HVKGrafyxDblClick(TObject* Sender) {
    // The first press of a double click may already have begun a drag or a zoom, so that state is
    // dropped before the click is passed on.
    FCursorDrag = false;
    FGesture = false;
    FPanning = false;
    FChart->FZoomActive = false;
    FChart->Invalidate();
    DoDdlClickOnDesigneTime(Sender);
}

// ---------------------------------------------------------------------------------------------
// Toolbar

void TQvOscilloscope::DoOnAutoscaleClick(TObject*) {
    // The button's state decides. The value is then written through the named property, so a click
    // takes the same path as a write from the host.
    FAutoscale = FToolbar->BAutoscale->Down();
    TXqPropertyHandle handle = 0;
    if (GetPropertyHandle("AutoScale", handle)) SetPropertyValue(nullptr, handle, Variant(FAutoscale));
}

void TQvOscilloscope::DoOnDefaultClick(TObject* Sender) {
    // The button must be released first, because DoOnAutoscaleClick reads the new setting from it.
    FToolbar->BAutoscale->SetDown(false);
    DoOnAutoscaleClick(Sender);
}

void TQvOscilloscope::DoCaptureScaleClick(TObject*) { DoCaptureScale(); }

void TQvOscilloscope::DoOnCrossClick(TObject*) {
    THVKLegendAlignment position = hvklalHide;
    if (FToolbar->BCursorPanel->Down()) {
        // The panel returns to where it was last shown; if no such position is known, it goes to
        // the top.
        position = FLastCursorPanelPosition == hvklalHide ? hvklalTop : FLastCursorPanelPosition;
    }
    FCursorPanel->SetCursorPanelPosition(position);
    FRelayout = true;
    if (position != hvklalHide) {
        FChart->UnZoom();
        // Called after the panel has its position and the zoom is undone, so the cursors connect
        // to the chart as it will be shown.
        SetShowCursor(true);
    } else {
        SetShowCursor(false);
        FormatYAxisOnFlickerCanvas();
        FChart->Invalidate();
    }
    FToolbar->SetTop(0);
    EventFirePropertyUpdated("CursorPanelPosition");
}

// Stores nothing itself; the event tells listeners to read the hold state again.
void TQvOscilloscope::DoOnHoldClick(TObject*) { EventFirePropertyUpdated("DisplayHold"); }

void TQvOscilloscope::DoOnAxisSetupClick(TObject*) {
    const std::vector<THVKDataObject*> curves = Curves();
    const std::unique_ptr<TFormAxisSetup> form(New<TFormAxisSetup>(this));
    THVKXAxis* axis = FChart->XAxis();
    // Entry 0 of the three lists is the x axis, so curve i is found at i + 1 when the form is read
    // back. The lists must grow together to keep that match.
    form->Names.push_back("X-Axis");
    form->MinValues.push_back(axis->Min);
    form->MaxValues.push_back(axis->Max);
    for (const THVKDataObject* o : curves) {
        form->Names.push_back(o->Name);
        form->MinValues.push_back(o->YMin);
        form->MaxValues.push_back(o->YMax);
    }
    const int result = form->ShowModal();
    const bool live = !FPlayedFile;
    if (result == ModalOk) {
        // The overrides are kept by selected-channel position, that of the channel a curve shows.
        if (live) CoverMinMaxOverrides();
        for (size_t i = 0; i < curves.size(); ++i) {
            curves[i]->YMin = form->MinValues[i + 1];
            curves[i]->YMax = form->MaxValues[i + 1];
            if (!live || i >= FObjectPositions.size()) continue;
            // With two curves showing selected channels 0 and 2, the range of the second curve
            // goes to FMinMax[2], not FMinMax[1].
            const auto position = static_cast<size_t>(FObjectPositions[i]);
            if (position < FMinMax.size()) FMinMax[position] = {curves[i]->YMin, curves[i]->YMax};
        }
        BandLayout();
        // With a time channel in use, the x range typed into the form is ignored. Otherwise it
        // becomes the fixed x range and replaces any zoom.
        if (!FUseTimeChannel) {
            FZoomed = false;
            FFixedXRange = true;
            FXAxisMin = form->MinValues[0];
            FXAxisMax = form->MaxValues[0];
            SetXAxisRange(FXAxisMin, FXAxisMax);
        }
        FormatYAxis();
        FChart->Invalidate();
    } else if (result == ModalSetDefaults && live) {
        // Drops the y overrides and gives each curve its channel's own range again; a curve whose
        // channel the link no longer knows keeps its present range. The x range is no longer
        // fixed. For a played file this button changes nothing.
        FMinMax.clear();
        for (size_t k = 0; k < FChannelObjects.size(); ++k) {
            if (const TXqMSExChannelInformation* info = FLink->GetChannelList(FObjectPositions[k])) {
                FChannelObjects[k]->YMin = info->Min;
                FChannelObjects[k]->YMax = info->Max;
            }
        }
        FFixedXRange = false;
        BandLayout();
        FormatYAxis();
        FChart->Invalidate();
    }
}

void TQvOscilloscope::DoOnVisibleClick(TObject*) {
    const std::vector<THVKDataObject*> curves = Curves();
    const std::unique_ptr<TFChannelVisibilities> form(New<TFChannelVisibilities>(this));
    // The lower left corner of the button in screen coordinates, so the list opens directly
    // beneath it.
    const TPoint corner = FToolbar->BVisible->ClientToScreen({0, FToolbar->BVisible->Height()});
    form->SetLeft(corner.X);
    form->SetTop(corner.Y);
    // Curve index of each list entry: x channels are not listed.
    std::vector<size_t> entries;
    std::vector<bool> shown;
    for (size_t i = 0; i < curves.size(); ++i) {
        if (curves[i]->IsXChannel) continue;
        // Live curves take their state from the override of the channel they show, whereas curves
        // of a played file have just their own flag.
        const bool visible = FPlayedFile || i >= FObjectPositions.size()
                                 ? curves[i]->Visible
                                 : FVisibilities[static_cast<size_t>(FObjectPositions[i])];
        form->CLBVisibilities->Items()->Add(curves[i]->Name);
        form->CLBVisibilities->SetChecked(static_cast<int>(entries.size()), visible);
        entries.push_back(i);
        shown.push_back(visible);
    }
    // The result is not looked at, so the ticks are applied however the form is closed.
    form->ShowModal();
    for (size_t e = 0; e < entries.size(); ++e) {
        const bool checked = form->CLBVisibilities->Checked(static_cast<int>(e));
        // Unchanged entries are skipped, so they cause no property write and no event.
        if (checked == shown[e]) continue;
        const size_t i = entries[e];
        curves[i]->Visible = checked;
        // Numbered by curve, not by list row: if curve 0 is an x channel, row 0 stands for curve 1
        // and its property is "YAxisVisible2".
        const std::string property = "YAxisVisible" + std::to_string(i + 1);
        if (!FPlayedFile) {
            if (i < FObjectPositions.size()) FVisibilities[static_cast<size_t>(FObjectPositions[i])] = checked;
            EventFirePropertyUpdated(property);
        } else {
            // The overrides belong to the selected live channels, so for a played file the change
            // goes through the property and leaves them alone.
            TXqPropertyHandle handle = 0;
            if (GetPropertyHandle(property, handle)) SetPropertyValue(nullptr, handle, Variant(checked));
        }
    }
    AfterVisibilityChange();
}

void TQvOscilloscope::DoOnPrintClick(TObject*) {
    const std::unique_ptr<TPrintDialog> dialog(New<TPrintDialog>(this));
    if (!dialog->Execute()) return;
    TPrinter* printer = Printer();
    const std::string description = ObjectDescription();
    // The title has to be set before BeginDoc, which starts the print job under that name.
    printer->SetTitle(description + " - " + FormatDateTime("yyyy_mm_dd_hh_nn_ss", Now()));
    printer->BeginDoc();
    try {
        const double w = printer->PageWidth();
        const double h = printer->PageHeight();
        auto at = [](double v) { return static_cast<int>(Round(v)); };
        // Margins are shares of the page, so they fit any paper size and resolution. A page of
        // 1000 by 2000 gives a chart from 100, 300 to 900, 1800, with the heading at a height of
        // 200 above it.
        const TRect area{at(w * 10 / 100), at(h * 15 / 100), at(w * 90 / 100), at(h * 90 / 100)};
        printer->Canvas()->TextOut(area.Left, at(h * 10 / 100), description + " - " + FormatDateTime("c", Now()));
        FChart->Print(printer->Canvas(), area, false);
    } catch (...) {
        // The job is closed on failure too, since the printer would otherwise remain in the middle
        // of a document; the exception then goes on to the caller.
        printer->EndDoc();
        throw;
    }
    printer->EndDoc();
}
