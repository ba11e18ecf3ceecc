#include "framework/UQvMSSink.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/core/classes.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/picture.h"
#include "platform/ui/timer.h"

TStringList* ClassNames = nullptr;
TStringList* SourceClassNames = nullptr;

namespace {

TStringList* NewNameList() {
    auto* list = new TStringList;
    list->SetDuplicates(dupAccept);
    return list;
}

// Load-time set-up and unload of this unit.
struct TRegistrationUnit {
    TRegistrationUnit() {
        ClassNames = NewNameList();
        SourceClassNames = NewNameList();
        RegisterClass(TQvPanelTabPage::StaticClass());
    }
    ~TRegistrationUnit() {
        delete ClassNames;
        ClassNames = nullptr;
        delete SourceClassNames;
        SourceClassNames = nullptr;
    }
} RegistrationUnit;

void RegisterInto(TStringList* Names, std::initializer_list<TQvMSSinkClass> Classes) {
    for (const TQvMSSinkClass& c : Classes) {
        RegisterClass(c.Class);
        RegisterQvMSSinkClass(c);
    }
    if (!Names) return;
    for (const TQvMSSinkClass& c : Classes) Names->Add(c.Class->Name);
}

}  // namespace

void RegisterQvPanels(std::initializer_list<TQvMSSinkClass> Classes) { RegisterInto(ClassNames, Classes); }

void RegisterQvSources(std::initializer_list<TQvMSSinkClass> Classes) { RegisterInto(SourceClassNames, Classes); }

void StringlistToOleVariant(const TStrings* Strings, Variant& Value) {
    Value = 0;
    if (!Strings || Strings->Count() == 0) return;
    Value = VarArrayCreate({0, Strings->Count() - 1}, varOleStr);
    for (int i = 0; i < Strings->Count(); ++i) VarArrayPut(Value, Variant::FromOleStr(Strings->Get(i)), {i});
}

void OleVariantToStringList(const Variant& Value, TStrings* Strings) {
    if (!Strings) return;
    Strings->Clear();
    if (!VarIsArray(Value)) return;
    const int dims = VarArrayDimCount(Value);
    std::vector<int> index(static_cast<size_t>(dims));
    for (int d = 1; d <= dims; ++d) index[static_cast<size_t>(d - 1)] = VarArrayLowBound(Value, d);
    // In 64 bits: an upper bound at the Integer maximum must not overflow the step past it.
    for (int64_t i = VarArrayLowBound(Value, 1); i <= VarArrayHighBound(Value, 1); ++i) {
        index[0] = static_cast<int>(i);
        Strings->Add(VarToStr(VarArrayGet(Value, index)));
    }
}

// ---------------------------------------------------------------------------------------------
// TQvPanelTabPage

TQvPanelTabPage::TQvPanelTabPage(TComponent* AOwner)
    : TTabSheet(AOwner), FBackgroundImage(std::make_unique<TPicture>()) {
    ControlStyle.Include(csOpaque);
    FBackgroundImage->OnChange = [this](TObject*) { Invalidate(); };
}

TQvPanelTabPage::~TQvPanelTabPage() = default;

void TQvPanelTabPage::SetGridYSize(int Value) {
    FGridYSize = Value;
    Invalidate();
}

void TQvPanelTabPage::SetGridXSize(int Value) {
    FGridXSize = Value;
    Invalidate();
}

void TQvPanelTabPage::SetDesignGridColor(TColor Value) {
    FDesignGridColor = Value;
    Invalidate();
}

void TQvPanelTabPage::SetRuntimeColor(TColor Value) {
    FRuntimeColor = Value;
    Invalidate();
}

void TQvPanelTabPage::SetDesignBKColor(TColor Value) {
    FDesignBKColor = Value;
    Invalidate();
}

void TQvPanelTabPage::SetIsDesigning(bool Value) {
    FIsDesigning = Value;
    Invalidate();
}

void TQvPanelTabPage::SetShowGrid(bool Value) {
    FShowGrid = Value;
    Invalidate();
}

void TQvPanelTabPage::SetBackgroundImage(const TPicture* Value) { FBackgroundImage->Assign(Value); }

void TQvPanelTabPage::SetBackgroundPaintStyle(TBackgroundImagePaintStyle Value) {
    FBackgroundPaintStyle = Value;
    Invalidate();
}

void TQvPanelTabPage::Paint() { PaintPage(ControlCanvas()); }

void TQvPanelTabPage::PaintPage(TCanvas* Canvas) {
    const TRect clip = Canvas->ClipRect();
    Canvas->Brush()->SetStyle(bsSolid);
    if (!FIsDesigning) {
        Canvas->Brush()->SetColor(FRuntimeColor);
        Canvas->FillRect(clip);
        DrawBackgroundImage(Canvas);
        return;
    }
    Canvas->Brush()->SetColor(FDesignBKColor);
    Canvas->FillRect(clip);
    if (FGridXSize != 0 && FGridYSize != 0 && FShowGrid) DrawGrid(Canvas, clip);
}

void TQvPanelTabPage::DrawGrid(TCanvas* Canvas, const TRect& Clip) {
    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Pen()->SetWidth(1);
    Canvas->Pen()->SetColor(FDesignGridColor);
    std::vector<TPoint> points;
    std::vector<int> counts;
    auto flush = [&] {
        if (counts.empty()) return;
        Canvas->PolyPolyline(points.data(), counts.data(), static_cast<int>(counts.size()));
        points.clear();
        counts.clear();
    };
    auto add = [&](TPoint from, TPoint to) {
        points.push_back(from);
        points.push_back(to);
        counts.push_back(2);
        if (static_cast<int>(counts.size()) == GridBatchLines) flush();
    };
    // A negative size gives an empty range: nothing is drawn in that direction.
    for (int k = Clip.Left / FGridXSize; k <= Clip.Right / FGridXSize; ++k) {
        add({k * FGridXSize, Clip.Top}, {k * FGridXSize, Clip.Bottom});
    }
    for (int k = Clip.Top / FGridYSize; k <= Clip.Bottom / FGridYSize; ++k) {
        add({Clip.Left, k * FGridYSize}, {Clip.Right, k * FGridYSize});
    }
    flush();
}

void TQvPanelTabPage::DrawBackgroundImage(TCanvas* Canvas) {
    TGraphic* image = FBackgroundImage->Graphic();
    if (!image || image->Empty()) return;
    const TRect client = ClientRect();
    const int w = image->Width();
    const int h = image->Height();
    switch (FBackgroundPaintStyle) {
        case bipsCenter:
            Canvas->Draw((client.Width() - w) / 2, (client.Height() - h) / 2, image);
            break;
        case bipsStretch:
            Canvas->StretchDraw(client, image);
            break;
        case bipsTile:
            // A graphic without an area (a metafile or icon kept as bytes) would never cover anything.
            if (w <= 0 || h <= 0) break;
            for (int64_t y = 0; y < client.Height(); y += h) {
                for (int64_t x = 0; x < client.Width(); x += w) {
                    Canvas->Draw(static_cast<int>(x), static_cast<int>(y), image);
                }
            }
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// TQvControlerPanelBase

TQvControlerPanelBase::TQvControlerPanelBase(TComponent* AOwner) : TGraphicControl(AOwner) {
    // Part of the panel: never streamed as a child of its own.
    FSelectionTimer = New<TTimer>(this);
    FSelectionTimer->SetSubComponent(true);
    FSelectionTimer->SetEnabled(false);
    FSelectionTimer->SetInterval(100);
    FSelectionTimer->OnTimer = [this](TObject* Sender) { DoOnSelectionTimer(Sender); };
}

TQvControlerPanelBase::~TQvControlerPanelBase() {
    delete FSelectionTimer;
    FSelectionTimer = nullptr;
}

std::string TQvControlerPanelBase::GetDescription(TClass Self) { return TQvMSSink::GetDescription(Self); }

void TQvControlerPanelBase::SetDesignMode(bool Value) {
    FDesignMode = Value;
    Invalidate();
}

void TQvControlerPanelBase::SetIsPinned(bool Value) {
    FIsPinned = Value;
    Invalidate();
}

void TQvControlerPanelBase::SetIsSelected(bool Value) {
    if (Value == FSelected) return;
    FSelected = Value;
    FAnimation.Reset();
    if (FSelectionTimer) FSelectionTimer->SetEnabled(Value);
    if (!Value) Invalidate();
}

void TQvControlerPanelBase::SetGridSpacingX(int Value) {
    if (Value > 0) FGridSpacingX = Value;
}

void TQvControlerPanelBase::SetGridSpacingY(int Value) {
    if (Value > 0) FGridSpacingY = Value;
}

bool TQvControlerPanelBase::IsInGrabber(const TPoint& P) const {
    return P.X >= Width() - 7 && P.X <= Width() && P.Y >= Height() - 7 && P.Y <= Height();
}

bool TQvControlerPanelBase::IsInPinner(const TPoint& P) const {
    const TRect r = ClientRect();
    return Rect(r.Right - 16, r.Top + 2, r.Right - 2, r.Top + 11).Contains(P);
}

void TQvControlerPanelBase::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    FLastShift = Shift;
    if (!FDesignMode) {
        TGraphicControl::MouseDown(Button, Shift, X, Y);
        return;
    }
    if (OnDesignMouseDown) OnDesignMouseDown(this, Shift);
    SetIsSelected(QvSelectionAfterClick(FSelected, Shift));
    if (OnSelected) OnSelected(this);
    if (Shift != TShiftState{ssLeft}) return;
    if (IsInPinner(TPoint{X, Y})) {
        FIsPinned = !FIsPinned;
        return;
    }
    if (FIsPinned) return;
    FGripResize = IsInGrabber(TPoint{X, Y});
    if (!FMoving) FColorBeforeMove = Color();
    FMoving = true;
    if (FGripResize) {
        FReference = TPoint{Width(), Height()};
        FMouseDown = TPoint{X, Y};
    } else {
        FReference = TPoint{Left(), Top()};
        FMouseDown = ClientToScreen(TPoint{X, Y});
    }
    SetColor(clBtnShadow);
    if (OnMoveStart) OnMoveStart(this);
}

void TQvControlerPanelBase::MouseMove(TShiftState Shift, int X, int Y) {
    if (!FDesignMode) {
        TGraphicControl::MouseMove(Shift, X, Y);
        return;
    }
    if (!FMoving) return;
    if (FGripResize) {
        int w = ClampToInt(int64_t{FReference.X} + X - FMouseDown.X);
        int h = ClampToInt(int64_t{FReference.Y} + Y - FMouseDown.Y);
        if (SnapToGrid) {
            w = (w / FGridSpacingX) * FGridSpacingX;
            h = (h / FGridSpacingY) * FGridSpacingY;
        }
        SetWidth(std::max(w, 20));
        SetHeight(std::max(h, 20));
        return;
    }
    const TPoint screen = ClientToScreen(TPoint{X, Y});
    int l = ClampToInt(int64_t{FReference.X} + screen.X - FMouseDown.X);
    int t = ClampToInt(int64_t{FReference.Y} + screen.Y - FMouseDown.Y);
    if (SnapToGrid) {
        l = (l / FGridSpacingX) * FGridSpacingX;
        t = (t / FGridSpacingY) * FGridSpacingY;
    }
    if (OnBeforeMove) OnBeforeMove(this, l, t, SubCoord(l, Left()), SubCoord(t, Top()));
    SetLeft(l);
    SetTop(t);
}

void TQvControlerPanelBase::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (FLastShift == TShiftState{ssRight}) {
        if (FDesignMode || FEnableRunTimePropPage) CallSetup();
        return;
    }
    if (!FDesignMode) {
        TGraphicControl::MouseUp(Button, Shift, X, Y);
        return;
    }
    const bool wasMoving = FMoving;
    if (FMoving && OnMoveEnd) OnMoveEnd(this);
    FMoving = false;
    // Only a move shows clBtnShadow; its end gives the control its own colour back.
    if (wasMoving) SetColor(FColorBeforeMove);
}

void TQvControlerPanelBase::Paint() {
    if (!FDesignMode) return;
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    const int R = r.Right;
    const int B = r.Bottom;
    TRect frame = r;
    Frame3D(c, frame, clBtnHighlight, clBtnShadow, 1);

    c->Brush()->SetStyle(bsSolid);
    TRect captionBar = Rect(r.Left, r.Top, r.Right, r.Top + 11);
    c->Brush()->SetColor(clNavy);
    c->FillRect(captionBar);
    Frame3D(c, captionBar, clBtnHighlight, clBtnShadow, 1);
    TRect strip = Rect(r.Left, r.Bottom - 10, r.Right, r.Bottom);
    c->Brush()->SetColor(clSilver);
    c->FillRect(strip);
    Frame3D(c, strip, clBtnHighlight, clBtnShadow, 1);

    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetWidth(1);
    auto line = [c](TColor color, int x1, int y1, int x2, int y2) {
        c->Pen()->SetColor(color);
        c->MoveTo(x1, y1);
        c->LineTo(x2, y2);
    };
    for (int i = 0; i < 3; ++i) line(clSilver, R - 8 + 3 * i, B - 2, R - 1, B - 9 + 3 * i);
    line(clGray, R - 7, B - 2, R - 1, B - 8);
    line(clGray, R - 4, B - 2, R - 1, B - 5);

    TRect pin = Rect(r.Right - 14 - 1, r.Top + 4 - 1, r.Right - 4 + 1, r.Top + 9 + 1);
    c->Brush()->SetColor(FIsPinned ? clNavy : clBtnFace);
    c->FillRect(pin);
    if (FIsPinned) Frame3D(c, pin, clBtnShadow, clBtnHighlight, 1);
    else Frame3D(c, pin, clBtnHighlight, clBtnShadow, 1);

    c->SetFont(Font());
    c->SetBkMode(bkTransparent);
    c->TextOut(3, 1, Caption());
}

void TQvControlerPanelBase::DoOnSelectionTimer(TObject*) {
    if (!FDesignMode || !FSelected) return;
    try {
        FAnimation.Advance();
        TCanvas* c = Canvas();
        FAnimation.PrepareCanvas(c);
        const TRect r = ClientRect();
        const TPoint outline[] = {{r.Left, r.Top},
                                  {r.Right - 1, r.Top},
                                  {r.Right - 1, r.Bottom - 1},
                                  {r.Left, r.Bottom - 1},
                                  {r.Left, r.Top}};
        c->Polyline(outline, 5);
    } catch (const Exception&) {
    }
}

// ---------------------------------------------------------------------------------------------
// THVKDragObject

THVKDragObject::THVKDragObject(TControl* Control, const TBitmap* Bitmap) : FControl(Control) {
    if (!Bitmap) throw Exception("Unassigned image");
    FDragImage = std::make_unique<TBitmap>();
    FDragImage->Assign(Bitmap);
    FHotSpot = TPoint{Bitmap->Width() / 2, Bitmap->Height() / 2};
}

THVKDragObject::~THVKDragObject() = default;
