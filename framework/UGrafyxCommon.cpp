/*
 * Supplies what the chart panels share: texts, toolbar pictures, a chart control with a paint
 * hook, the cursor read-out panel, the toolbar and a few helper functions. The pictures are
 * encoded and registered as resources during static initialization, and the toolbar later loads
 * them by name. The cursor panel keeps no position of its own but derives it from its alignment;
 * position and curve label changes both end in FormatCursorPanel, which lays out all children and
 * finishes with Resize. The panel reports user actions through its event handlers.
 */
#include "framework/UGrafyxCommon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "chart/UHVKDataObjects.h"
#include "chart/UHVKGrafyxUtils.h"
#include "framework/XqMeasIntfEx.h"
#include "platform/core/exception.h"
#include "platform/core/fileutils.h"
#include "platform/core/sysutils.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/graphics.h"
#include "platform/os/resources.h"
#include "platform/ui/buttons.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/OpenDlgForm.h"
#include "toolkit/UHVKTransparentMessageBox.h"

const char* const _rsGrafyxProperty1 = "Legend position";
const char* const _rsGrafyxProperty2 = "Display style";
const char* const _rsGrafyxProperty3 = "Y-axis scale";
const char* const _rsGrafyxProperty4 = "Auto scale";
const char* const _rsGrafyxProperty5 = "Band color";
const char* const _rsGrafyxProperty6 = "Background color";
const char* const _rsGrafyxProperty7 = "Cursor panel position";
const char* const _rsGrafyxProperty8 = "Show cursor";
const char* const _rsGrafyxProperty9 = "Trigger type";
const char* const _rsGrafyxProperty10 = "Trigger buffer size";
const char* const _rsGrafyxProperty11 = "Trigger level";
const char* const _rsGrafyxProperty12 = "Trigger single shot";
const char* const _rsGrafyxProperty13 = "Trigger channel";
const char* const _rsGrafyxProperty14 = "Pre-trigger";
const char* const _rsGrafyxProperty15 = "Save method";
const char* const _rsGrafyxProperty16 = "File name";
const char* const _rsGrafyxProperty17 = "Show trigger state";
const char* const _rsGrafyxProperty18 = "Use engineering units";
const char* const _rsGrafyxPropXAxisScale = "X-axis scale";
const char* const _rsGrafyxCursorDecimals = "Cursor decimals";
const char* const _rsXAxisMinVal = "X-Axis min value";
const char* const _rsXAxisMaxVal = "X-Axis max value";
const char* const _rsYAxisOffsetVal = "Y-Axis offset value";
const char* const _rsYAxisScaleVal = "Y-Axis scale value";
const char* const _rsYAxisOffsetActive = "Y-Axis offset value active band";
const char* const _rsYAxisScaleActive = "Y-Axis scale value active band";
const char* const _rsActiveBand = "Active band";
const char* const _rsChangeXAxis = "Change X-Axis";
const char* const _rsResetXAxis = "Reset X-Axis";
const char* const _rsREARMTRIGGER = "Rearm trigger";
const char* const _rsCAPTURESCALE = "Capture scale";
const char* const _rsRESET = "Reset display";
const char* const _rsSAVEBUFFER = "Save buffer";
const char* const _rsDisplayStyle_E1 = "One band";
const char* const _rsDisplayStyle_E2 = "Multiple bands";
const char* const _CursorPanelPosition_E1 = "Hide";
const char* const _CursorPanelPosition_E2 = "Top";
const char* const _CursorPanelPosition_E3 = "Bottom";
const char* const _CursorPanelPosition_E4 = "Left";
const char* const _CursorPanelPosition_E5 = "Right";
const char* const _rsTRIGGER_TYPE_E1 = "Positive";
const char* const _rsTRIGGER_TYPE_E2 = "Negative";
const char* const _rsTRIGGER_TYPE_E3 = "Off";
const char* const _rsYAxisScale_E1 = "linear";
const char* const _rsYAxisScale_E2 = "logarithmic";
const char* const _rsYAxisScale_E3 = "dB";
const char* const _rsSaveMethod_E1 = "Show Dialog";
const char* const _rsSaveMethod_E2 = "Create name";
const char* const _rsSaveMethod_E3 = "Use name";
const char* const _rsSaveMethod_E4 = "Use name with overwrite warning";

namespace {

const char* const rsX = "x = ";
const char* const rsY = "y = ";
const char* const rsDX = "dx = ";
const char* const rsDY = "dy = ";
const char* const rsCursor1 = "Cursor 1: ";
const char* const rsCursor2 = "Cursor 2: ";
const char* const rsSaveDataFile = "Save data file";
const char* const rsRVXExt = "*.rvx";
// The part before the bar is what the user reads, the part after it is the pattern that filters
// the files.
const char* const rsRVXFilter = "Qv file format (*.rvx)|*.rvx";
const char* const rsError = "Error";
const char* const rsCannotSave = "Cannot save project. Either the path is invalid or the project file is read-only!";

// The widest text a value line is made for.
const char* const WidestValue = "749.98765489E-44";

// ---------------------------------------------------------------------------------------------
// Toolbar glyphs: 16 x 16 pictures in the 16 standard colours, kept as 4-bit bitmap resources of
// this library. Fuchsia is the background, which the buttons leave transparent.

struct TGlyphArt {
    // The key under which the picture is registered; the toolbar's table must use the same
    // spelling.
    const char* Name;
    std::array<const char*, 16> Rows;
};

// A new toolbar picture needs an entry here and its name in the toolbar constructor's table. The
// encoder relies on 16 letters in each row.
const TGlyphArt GlyphArt[] = {
    {"TB_AXIS",
     {"................",
      "..k.............",
      ".kkk............",
      "kkkkk...........",
      "..k.............",
      ".kk.............",
      "..k.......rr....",
      ".kk......r..r...",
      "..k.....r....r..",
      ".kk..r.r......r.",
      "..k.r.r.........",
      ".kkr............",
      "..kkkkkkkkkkkkk.",
      "...k.k.k.k.k.kkk",
      ".............k..",
      "................"}},
    {"TB_AUTOSCALE",
     {"................",
      "...b............",
      "..bbb...........",
      ".bbbbb..........",
      "...b............",
      "...b.....g......",
      "...b....g.g.....",
      "...b...g...g....",
      "...b..g.....g...",
      "...b.g.......g..",
      "...b..........g.",
      "...b............",
      ".bbbbb..........",
      "..bbb...........",
      "...b............",
      "................"}},
    {"TB_CAPTURESCALE",
     {"................",
      ".kkkk......kkkk.",
      ".k............k.",
      ".k............k.",
      "................",
      "....rr.....rr...",
      "...r..r...r..r..",
      "..r....r.r....r.",
      "........r.......",
      "................",
      "................",
      ".k............k.",
      ".k............k.",
      ".kkkk......kkkk.",
      "................",
      "................"}},
    {"TB_DEFAULTSCALE",
     {"................",
      ".......k........",
      "......kkk.......",
      ".....kk.kk......",
      "....kk...kk.....",
      "...kk.....kk....",
      "..kk.......kk...",
      ".kkkkkkkkkkkkk..",
      "..k.........k...",
      "..k..mmm....k...",
      "..k..m.m.ss.k...",
      "..k..m.m.ss.k...",
      "..k..m.m....k...",
      "..k..m.m....k...",
      "..kkkkkkkkkkk...",
      "................"}},
    {"TB_CROSS",
     {"................",
      ".......k........",
      ".......k........",
      ".......k........",
      ".......k........",
      "......rrr.......",
      ".....r...r......",
      "kkkkkr.k.rkkkkk.",
      ".....r...r......",
      "......rrr.......",
      ".......k........",
      ".......k........",
      ".......k........",
      ".......k........",
      "................",
      "................"}},
    {"TB_PRINT",
     {"................",
      "....kkkkkkkk....",
      "....kwwwwwwk....",
      "....kwkkkkwk....",
      "....kwwwwwwk....",
      "..kkkkkkkkkkkk..",
      ".ksssssssssssssk",
      ".kssssssssssslsk",
      ".ksssssssssssssk",
      ".kkkkkkkkkkkkkkk",
      ".kdddddddddddddk",
      ".kkkkkkkkkkkkkkk",
      "...kwwwwwwwwk...",
      "...kwkkkkkkwk...",
      "...kkkkkkkkkk...",
      "................"}},
    {"TB_HOLD",
     {"................",
      "................",
      "...kkkk..kkkk...",
      "...knnk..knnk...",
      "...knnk..knnk...",
      "...knnk..knnk...",
      "...knnk..knnk...",
      "...knnk..knnk...",
      "...knnk..knnk...",
      "...knnk..knnk...",
      "...knnk..knnk...",
      "...knnk..knnk...",
      "...knnk..knnk...",
      "...kkkk..kkkk...",
      "................",
      "................"}},
    {"TB_VISIBLE",
     {"................",
      "................",
      "................",
      "......kkkk......",
      "....kk....kk....",
      "...k..bbbb..k...",
      "..k..bbkkbb..k..",
      ".k...bkkkkb...k.",
      "..k..bbkkbb..k..",
      "...k..bbbb..k...",
      "....kk....kk....",
      "......kkkk......",
      "................",
      "................",
      "................",
      "................"}},
    {"TB_FORWARD",
     {"................",
      "................",
      "....k...........",
      "....kk..........",
      "....knk.........",
      "....knnk........",
      "....knnnk.......",
      "....knnnnk......",
      "....knnnnk......",
      "....knnnk.......",
      "....knnk........",
      "....knk.........",
      "....kk..........",
      "....k...........",
      "................",
      "................"}},
    {"TB_BACKWARD",
     {"................",
      "................",
      "...........k....",
      "..........kk....",
      ".........knk....",
      "........knnk....",
      ".......knnnk....",
      "......knnnnk....",
      "......knnnnk....",
      ".......knnnk....",
      "........knnk....",
      ".........knk....",
      "..........kk....",
      "...........k....",
      "................",
      "................"}},
};

// The 16 standard colours as RGB, and the letters the pictures name them by.
constexpr std::array<uint32_t, 16> Palette16 = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                                0x008080, 0x808080, 0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00,
                                                0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
// A letter's position is its colour index, so the order must match Palette16: "k" is 0 (black),
// "r" is 9 (0xFF0000) and "." is 13 (fuchsia, the background).
constexpr const char* PaletteLetters = "kmgonptdsrlyb.aw";

// Writes the low byte first, as bitmap files need it, whatever the byte order of the machine: the
// value 246 in 4 bytes becomes F6 00 00 00. At most 4 bytes make sense for the 32-bit value.
void PutLE(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The bytes of a 4-bit bitmap file of a picture (rows top first, one palette letter per pixel).
std::vector<uint8_t> EncodeGlyph(const TGlyphArt& Art) {
    constexpr uint32_t Size = 16;
    constexpr uint32_t RowBytes = Size / 2;  // already a multiple of 4
    // File header, info header and 16 palette entries of 4 bytes: 14 + 40 + 64 = 118. With 16 rows
    // of 8 bytes the whole file has 118 + 128 = 246 bytes.
    constexpr uint32_t Offset = 14 + 40 + 16 * 4;
    std::vector<uint8_t> out;
    out.reserve(Offset + RowBytes * Size);
    out.push_back('B');
    out.push_back('M');
    PutLE(out, Offset + RowBytes * Size, 4);
    PutLE(out, 0, 4);
    PutLE(out, Offset, 4);
    PutLE(out, 40, 4);
    PutLE(out, Size, 4);
    PutLE(out, Size, 4);
    PutLE(out, 1, 2);
    PutLE(out, 4, 2);
    PutLE(out, 0, 4);
    PutLE(out, RowBytes * Size, 4);
    PutLE(out, 0, 4);
    PutLE(out, 0, 4);
    PutLE(out, 16, 4);
    PutLE(out, 0, 4);
    for (uint32_t rgb : Palette16) PutLE(out, rgb, 4);  // blue, green, red, 0
    // The height in the header is positive, which means bottom-up rows, so the last picture row is
    // written first.
    for (int y = Size - 1; y >= 0; --y) {
        const char* row = Art.Rows[y];
        for (uint32_t x = 0; x < Size; x += 2) {
            // Two pixels share a byte, the left one in the high half: "kr" gives 0x09 and ".k"
            // gives 0xD0. A letter missing from the palette falls back to 13, the background.
            const auto index = [&](char c) {
                const char* p = std::strchr(PaletteLetters, c);
                return static_cast<uint8_t>(p ? p - PaletteLetters : 13);
            };
            out.push_back(static_cast<uint8_t>(index(row[x]) << 4 | index(row[x + 1])));
        }
    }
    return out;
}

// The one static object of this type registers all pictures before main in a normally linked
// program, so they are there before a toolbar is built.
struct TGrafyxGlyphs {
    TGrafyxGlyphs() {
        for (const TGlyphArt& art : GlyphArt) RegisterResource(FramekitResources(), RT_BITMAP, art.Name, EncodeGlyph(art));
    }
} GrafyxGlyphs;

}  // namespace

// ---------------------------------------------------------------------------------------------
// TQvGrafyxUI

TQvGrafyxUI::TQvGrafyxUI(TComponent* AOwner) : THVKGrafyxUI(AOwner) {}

void TQvGrafyxUI::Paint() {
    // The chart is drawn first, so that what the handler draws lies on top of it.
    THVKGrafyxUI::Paint();
    if (OnAfterPaint) OnAfterPaint(this);
}

void TQvGrafyxUI::Invalidate() {
    // A request made while the flag is set is dropped, not queued. Whoever clears the flag must
    // call this again if the chart has changed in the meantime.
    if (!FInvalidateHeld) THVKGrafyxUI::Invalidate();
}

// ---------------------------------------------------------------------------------------------
// TQvGrafyxCursorPanel

namespace {

std::string ReadOut(double Value, int Decimals) { return FloatToStrF(Value, ffFixed, 7, Decimals); }

template <class T>
T* Child(TQvGrafyxCursorPanel* Panel) {
    // The panel is the owner as well as the parent, so the child's lifetime is tied to it.
    T* c = New<T>(Panel);
    c->SetParent(Panel);
    return c;
}

}  // namespace

TQvGrafyxCursorPanel::TQvGrafyxCursorPanel(TComponent* AOwner) : TCustomPanel(AOwner) {
    auto* parent = dynamic_cast<TWinControl*>(AOwner);
    // The cast also gives null for a null owner, so that raises the same exception as an owner
    // without a window.
    if (!parent) throw EInvalidOperation("A cursor panel needs a windowed control as its owner");
    SetParent(parent);
    SetParentFont(false);
    SetHeight(50);
    SetBevelInner(bvLowered);
    SetBevelOuter(bvRaised);
    SetBevelWidth(1);
    SetBorderWidth(0);
    SetParentColor(true);
    SetCaption("");
    SetAlign(alNone);

    RBCursor1 = Child<TRadioButton>(this);
    RBCursor2 = Child<TRadioButton>(this);
    // The radios count from 0 and the up-downs below from 1. RadioClick copies its tag straight
    // into SelectedCursor, while an up-down's tag goes to OnCurveChange as the cursor number; the
    // two must not be mixed.
    RBCursor1->SetTag(0);
    RBCursor2->SetTag(1);
    for (TRadioButton* r : {RBCursor1, RBCursor2}) {
        r->SetCaption("");
        // The caption is empty, so a square as wide as the button is high is enough for the
        // circle. The captions are separate labels.
        r->SetBounds(MarginX, MarginY - 1, r->Height(), r->Height());
        r->OnClick = [this](TObject* Sender) { RadioClick(Sender); };
    }
    LX1 = Child<TLabel>(this);
    LY1 = Child<TLabel>(this);
    LX2 = Child<TLabel>(this);
    LY2 = Child<TLabel>(this);
    LCursor1 = Child<TLabel>(this);
    LCursor1->SetCaption(rsCursor1);
    LCursor2 = Child<TLabel>(this);
    LCursor2->SetCaption(rsCursor2);
    LDX = Child<TLabel>(this);
    LDY = Child<TLabel>(this);
    LFrequency = Child<TLabel>(this);
    LFrequency->SetVisible(false);
    UDCurve1 = Child<TUpDown>(this);
    UDCurve2 = Child<TUpDown>(this);
    UDCurve1->SetTag(1);
    UDCurve2->SetTag(2);
    for (TUpDown* u : {UDCurve1, UDCurve2}) {
        // Only the direction of a click is passed on, not the position. Wrapping keeps both
        // directions usable at the ends of the up-down's own range.
        u->Wrap = true;
        u->OnChangingEx = [this](TObject* Sender, bool& Allow, int NewValue, TUpDownDirection Direction) {
            UpDownChangingEx(Sender, Allow, NewValue, Direction);
        };
    }
    ECurve1 = Child<TEdit>(this);
    // Must stay the last child to be made: Resize takes a set ECurve2 as the sign that all the
    // others exist.
    ECurve2 = Child<TEdit>(this);
    for (TEdit* e : {ECurve1, ECurve2}) {
        e->SetReadOnly(true);
        e->SetWidth(30);
        e->SetParentColor(true);
    }
    RBCursor2->SetTop(2 * MarginY + LX2->Height() - 1);
}

void TQvGrafyxCursorPanel::SetCursorPanelPosition(THVKLegendAlignment Position) {
    // The current position is read back from the alignment, so asking for the same one again costs
    // no new layout.
    if (Position == GetCursorPanelPosition()) return;
    switch (Position) {
        case hvklalTop: SetAlign(alTop); break;
        case hvklalBottom: SetAlign(alBottom); break;
        case hvklalLeft: SetAlign(alLeft); break;
        case hvklalRight: SetAlign(alRight); break;
        default: SetAlign(alNone); break;
    }
    SetVisible(Position != hvklalHide);
    // Comes after the alignment is set, because the layout reads the position from it.
    FormatCursorPanel();
}

THVKLegendAlignment TQvGrafyxCursorPanel::GetCursorPanelPosition() const {
    switch (Align()) {
        case alTop: return hvklalTop;
        case alBottom: return hvklalBottom;
        case alLeft: return hvklalLeft;
        case alRight: return hvklalRight;
        default: return hvklalHide;
    }
}

void TQvGrafyxCursorPanel::WriteCursor(double& X, double Y, int XExponent, int YExponent, int Decimals,
                                       const std::string& YUnit, THVKAxisScale XScale,
                                       const std::string& DateTimeFormat, TLabel* LabelX, TLabel* LabelY) {
    if (XScale == axsDateTime) {
        // X is a reference, so the scaling reaches SetValues, which computes the x difference from
        // it afterwards. It is scaled before the text is made, so the caller sees the scaled value
        // even if FormatDateTime throws.
        X = X * std::pow(10.0, XExponent);
        LabelX->SetCaption(rsX + FormatDateTime(DateTimeFormat, X));
    } else {
        LabelX->SetCaption(rsX + ReadOut(X, Decimals) + " " + HVKEngUnitString(XExponent) + XUnit);
    }
    LabelY->SetCaption(rsY + ReadOut(Y, Decimals) + " " + HVKEngUnitString(YExponent) + YUnit);
}

// Writes both labels, since an exception from the x text leaves WriteCursor before it reaches the
// y label. A "?" stands for the number, and the unit stays.
void TQvGrafyxCursorPanel::CursorFailed(const std::string& Caption, TLabel* X, TLabel* Y, int XExponent,
                                        int YExponent, const std::string& YUnit) {
    X->SetCaption(Caption + rsX + "?" + " " + HVKEngUnitString(XExponent) + XUnit);
    Y->SetCaption(std::string(rsY) + "?" + " " + HVKEngUnitString(YExponent) + YUnit);
}

void TQvGrafyxCursorPanel::SetValues(double X1, double Y1, int X1Exponent, int Y1Exponent, double X2, double Y2,
                                     int X2Exponent, int Y2Exponent, THVKAxisScale XScale,
                                     const std::string& DateTimeFormat) {
    // Only the date-time text of an x value can fail (a value outside the calendar); the number
    // texts always come out, as "NAN" or "INF" at worst.
    try {
        WriteCursor(X1, Y1, X1Exponent, Y1Exponent, Decimals1, YUnit1, XScale, DateTimeFormat, LX1, LY1);
    } catch (const Exception&) {
        CursorFailed(rsCursor1, LX1, LY1, X1Exponent, Y1Exponent, YUnit1);
    }
    // A separate try for each cursor: a date that cannot be shown for cursor 1 does not keep
    // cursor 2 from being written.
    try {
        WriteCursor(X2, Y2, X2Exponent, Y2Exponent, Decimals2, YUnit2, XScale, DateTimeFormat, LX2, LY2);
    } catch (const Exception&) {
        CursorFailed(rsCursor2, LX2, LY2, X2Exponent, Y2Exponent, YUnit2);
    }
    const int xExponent = std::min(X2Exponent, X1Exponent);
    // The x difference has no sign, while the y difference below keeps the sign of cursor 2 minus
    // cursor 1. Both use the decimals of cursor 2.
    const double dx = std::fabs(X2 - X1);
    LDX->SetCaption(rsDX + ReadOut(dx, Decimals2) + " " + HVKEngUnitString(xExponent) + XUnit);
    LDY->SetCaption(rsDY + ReadOut(Y2 - Y1, Decimals2) + " " + HVKEngUnitString(std::min(Y2Exponent, Y1Exponent)) +
                    YUnit2);
    // Inverting the difference inverts its exponent: cursors at 2 and 6 with exponent -3 are 4 ms
    // apart, which gives 1 / 4 = 0.25 with exponent 3, so 250 Hz. Equal positions show "?" instead
    // of dividing by zero.
    if (X1 != X2) {
        LFrequency->SetCaption(rsDX + ReadOut(1.0 / dx, Decimals2) + " " + HVKEngUnitString(-xExponent) + "Hz");
    } else {
        LFrequency->SetCaption(std::string(rsDX) + "? " + "Hz");
    }
}

void TQvGrafyxCursorPanel::UpdateCurveLabel(int Cursor, const std::string& Text) {
    TEdit* edit = Cursor == 1 ? ECurve1 : Cursor == 2 ? ECurve2 : nullptr;
    TUpDown* upDown = Cursor == 1 ? UDCurve1 : UDCurve2;
    // A cursor number other than 1 or 2 changes no text, though the layout still runs. The hints
    // carry the full text for the case that the edit is too narrow for it.
    if (edit) {
        edit->SetText(Text);
        edit->SetHint(Text);
        edit->SetShowHint(true);
        upDown->SetHint(Text);
        upDown->SetShowHint(true);
    }
    FormatCursorPanel();
}

void TQvGrafyxCursorPanel::SetSelectedCursorIndex(int Index) {
    // The argument counts from 1, the field from 0: 1 selects cursor 1, and any other value
    // selects cursor 2. The field is set before the button, so a click handler run by SetChecked
    // would already find the new selection.
    SelectedCursor = Index == 1 ? 0 : 1;
    (SelectedCursor == 0 ? RBCursor1 : RBCursor2)->SetChecked(true);
}

void TQvGrafyxCursorPanel::RadioClick(TObject* Sender) {
    SelectedCursor = static_cast<int>(static_cast<TComponent*>(Sender)->Tag());
    if (OnSelectedCursorChanged) OnSelectedCursorChanged(this);
}

void TQvGrafyxCursorPanel::UpDownChangingEx(TObject* Sender, bool& AllowChange, int, TUpDownDirection Direction) {
    // The handler gets the up-down itself as sender, not the panel, along with the cursor number 1
    // or 2 from its tag. The change is allowed whatever the handler did.
    if (OnCurveChange) OnCurveChange(Sender, static_cast<int>(static_cast<TComponent*>(Sender)->Tag()), Direction);
    AllowChange = true;
}

void TQvGrafyxCursorPanel::ShowingChanged() {
    // The handler runs before the base class acts on the change. If it throws, the base still has
    // to run, or the control would miss the change; only then does the exception go on.
    try {
        if (OnShow) OnShow(this);
    } catch (...) {
        TCustomPanel::ShowingChanged();
        throw;
    }
    TCustomPanel::ShowingChanged();
}

// Gives the label a fixed width, that of the widest value text plus 8 pixels, so that the columns
// do not move as values change. Auto-size has to be off, or a new caption would set the width
// again.
void TQvGrafyxCursorPanel::SetUpLabel(TLabel* Label) {
    Label->SetAutoSize(false);
    Label->SetWidth(ScreenTextExtent(Font(), WidestValue).cx + 8);
    Label->SetLayout(tlCenter);
}

void TQvGrafyxCursorPanel::FormatChannelEdit() {
    const int width = std::max(ScreenTextExtent(ECurve1->Font(), ECurve1->Text()).cx,
                               ScreenTextExtent(ECurve2->Font(), ECurve2->Text()).cx) +
                      8;
    if (width > ECurve1->Width() && width < MaxCurveEditWidth) {
        ECurve1->SetWidth(width);
        ECurve2->SetWidth(width);
    }
}

void TQvGrafyxCursorPanel::FormatCursorPanel() {
    for (TLabel* l : {LY1, LX1, LY2, LX2, LDX, LDY, LFrequency}) SetUpLabel(l);
    FormatChannelEdit();
    // Without anchors, a change of the panel's size during the layout does not move or stretch
    // these four. They get them back at the end.
    for (TControl* c : std::initializer_list<TControl*>{ECurve1, ECurve2, UDCurve1, UDCurve2}) c->SetAnchors({});
    ECurve1->SetWidth(30);
    ECurve2->SetWidth(30);
    UDCurve1->SetLeft(ECurve1->Left() + ECurve1->Width() + 2);
    UDCurve2->SetLeft(ECurve2->Left() + ECurve2->Width() + 2);

    const THVKLegendAlignment position = GetCursorPanelPosition();
    // A hidden panel needs no layout. The anchors stay cleared until the next visible layout sets
    // them again.
    if (position == hvklalHide) return;
    if (position == hvklalTop || position == hvklalBottom) {
        SetHeight(2 * MarginY + 2 * ECurve1->Height());
        // Places one cursor's line from left to right, each control starting where the one before
        // it ends. The radio sits one pixel higher than the labels.
        const auto row = [this](int Top, TRadioButton* Radio, TLabel* Caption, TLabel* X, TLabel* Y, TLabel* Diff) {
            Radio->SetBounds(MarginX, Top - 1, Radio->Height(), Radio->Height());
            int left = MarginX + Radio->Width();
            Caption->SetBounds(left, Top, Caption->Width(), Caption->Height());
            // Both lines advance by the width of the second caption, whatever their own caption's
            // width, so that the value columns of the two lines start at the same x.
            left += LCursor2->Width();
            for (TLabel* l : {X, Y, Diff}) {
                l->SetBounds(left, Top, l->Width(), l->Height());
                left += l->Width();
            }
        };
        row(MarginY, RBCursor1, LCursor1, LX1, LY1, LDX);
        row(2 * MarginY + LX1->Height(), RBCursor2, LCursor2, LX2, LY2, LDY);
        // All value labels have the same width after SetUpLabel, so the end of LDX is also the end
        // of LDY and one left edge serves both edits.
        const int editLeft = LDX->Left() + LDX->Width();
        ECurve1->SetBounds(editLeft, MarginY, ECurve1->Width(), ECurve1->Height());
        ECurve2->SetBounds(editLeft, ECurve1->Height() + MarginY, ECurve2->Width(), ECurve2->Height());
        LFrequency->SetVisible(false);
    } else {
        const int h = LX1->Height();
        if (LX1->Width() < ECurve1->Width()) {
            SetWidth(ECurve1->Width() + 2 * MarginX + UDCurve1->Width());
            if (OnWidthChanged) OnWidthChanged(this);
        } else {
            // Leaves a margin on either side of the widest control. With labels 120 wide, an
            // up-down of 16 and a MarginX of 4, the first step gives 124 and the panel becomes 128
            // wide.
            const int width = std::max(LX1->Width(), UDCurve1->Width()) + MarginX;
            SetWidth(std::max(width, LY1->Width()) + MarginX);
        }
        const std::pair<TControl*, int> tops[] = {
            {LCursor1, MarginY},       {LX1, MarginY + h},      {LY1, MarginY + 2 * h},
            {ECurve1, MarginY + MarginY / 2 + 3 * h},           {LCursor2, MarginY + 6 * h},
            {LX2, MarginY + 7 * h},    {LY2, MarginY + 8 * h},  {ECurve2, MarginY + MarginY / 2 + 9 * h},
            {LDX, MarginY + 12 * h},   {LDY, MarginY + 13 * h}, {LFrequency, MarginY + 14 * h}};
        for (const auto& [control, top] : tops) control->SetBounds(MarginX, top, control->Width(), control->Height());
        // Each radio goes before its caption, within the caption's line: the value line follows one
        // line lower.
        for (const auto& [radio, caption] : {std::pair{RBCursor1, LCursor1}, std::pair{RBCursor2, LCursor2}}) {
            // Has to follow the loop above, which put the captions at the left margin; each
            // caption now moves right by the width of its radio.
            radio->SetBounds(MarginX, caption->Top(), h, h);
            caption->SetLeft(MarginX + h);
        }
        LFrequency->SetVisible(true);
    }
    // A new layout keeps the selection, in either layout: switching cursor 1 on here would take the
    // selection away from cursor 2 each time a curve label changes.
    (SelectedCursor == 0 ? RBCursor1 : RBCursor2)->SetChecked(true);
    // Stretches the edits and places the up-downs while no anchors are set. The anchors come after
    // it, so that they hold the distances of the finished layout.
    Resize();
    ECurve1->SetAnchors({akLeft, akTop, akRight});
    ECurve2->SetAnchors({akLeft, akTop, akRight});
    UDCurve1->SetAnchors({akTop, akRight});
    UDCurve2->SetAnchors({akTop, akRight});
}

void TQvGrafyxCursorPanel::Resize() {
    TCustomPanel::Resize();
    // Size changes in the constructor can lead here before the children exist.
    if (!ECurve2) return;  // children not made yet
    const std::pair<TEdit*, TUpDown*> pairs[] = {{ECurve1, UDCurve1}, {ECurve2, UDCurve2}};
    // The 8 pixels are the gap of 2 before the up-down and 6 left to the panel's edge. In a panel
    // 200 wide, with the edit at 100 and an up-down of 16, the edit gets 200 - 100 - 16 - 8 = 76;
    // the up-down then goes to 178 and ends at 194. A panel too narrow gives 0, not a negative
    // width.
    const auto stretch = [&] {
        for (const auto& [edit, upDown] : pairs)
            edit->SetWidth(std::max(0, Width() - edit->Left() - upDown->Width() - 8));
    };
    for (const auto& [edit, upDown] : pairs) upDown->SetBounds(upDown->Left(), edit->Top(), upDown->Width(), edit->Height());
    stretch();
    // True only if neither edit has room left. The up-downs are then placed from the panel's right
    // edge, with the same 6 pixels of distance, instead of from the edits.
    const bool noEdits = ECurve1->Width() == 0 && ECurve2->Width() == 0;
    // Never left of where its edit begins: in a row layout the values stand there, which an up-down at
    // the right edge of a narrow panel would cover; it goes past the edge instead.
    for (const auto& [edit, upDown] : pairs)
        upDown->SetLeft(noEdits ? std::max(Width() - upDown->Width() - 6, edit->Left())
                                : edit->Left() + edit->Width() + 2);
    stretch();
}

// ---------------------------------------------------------------------------------------------
// TQvGrafyxToolbar

TQvGrafyxToolbar::TQvGrafyxToolbar(TComponent* AOwner) : TCustomPanel(AOwner) {
    SetHeight(26);
    SetAlign(alTop);
    SetBevelOuter(bvSpace);
    // One line per button, with the toolbar field it fills as a member pointer. A group index of
    // its own together with AllowAllUp makes a button that stays down until clicked again; index 0
    // makes a plain push button. Left alone decides the place on the bar, so the order of the
    // lines does not matter for it.
    struct TButtonRow {
        TSpeedButton* TQvGrafyxToolbar::*Field;
        const char* Name;
        int Left;
        const char* Glyph;
        const char* Hint;
        int GroupIndex;
        bool AllowAllUp;
        bool Visible;
    };
    static const TButtonRow rows[] = {
        {&TQvGrafyxToolbar::BAxisSetup, "BAxisSetup", 2, "TB_AXIS", "Axis setup", 0, false, true},
        {&TQvGrafyxToolbar::BAutoscale, "BAutoscale", 26, "TB_AUTOSCALE", "Autoscale", 1, true, true},
        {&TQvGrafyxToolbar::BCaptureScale, "BCaptureScale", 49, "TB_CAPTURESCALE", "Capture scale", 0, false, true},
        {&TQvGrafyxToolbar::BDefault, "BDefault", 73, "TB_DEFAULTSCALE", "Default scale", 0, false, true},
        {&TQvGrafyxToolbar::BCursorPanel, "BCursorPanel", 97, "TB_CROSS", "Cursor panel", 2, true, true},
        {&TQvGrafyxToolbar::BPrint, "BPrint", 121, "TB_PRINT", "Print", 0, false, true},
        {&TQvGrafyxToolbar::BHold, "BHold", 169, "TB_HOLD", "Hold", 3, true, true},
        {&TQvGrafyxToolbar::BVisible, "BVisible", 145, "TB_VISIBLE", "Channel visibilities", 0, true, true},
        {&TQvGrafyxToolbar::BForward, "BForward", 217, "TB_FORWARD", "Scroll forward", 0, false, false},
        {&TQvGrafyxToolbar::BBackward, "BBackward", 193, "TB_BACKWARD", "Scroll backward", 0, false, false},
    };
    for (const TButtonRow& row : rows) {
        TSpeedButton* b = New<TSpeedButton>(this);
        this->*row.Field = b;
        b->SetName(row.Name);
        b->SetParent(this);
        b->SetBounds(row.Left, 2, 23, 22);
        b->SetFlat(true);
        b->SetHint(row.Hint);
        b->SetShowHint(true);
        b->SetGroupIndex(row.GroupIndex);
        b->SetAllowAllUp(row.AllowAllUp);
        b->SetVisible(row.Visible);
        std::vector<uint8_t> bytes;
        // Finds the pictures that GrafyxGlyphs registered. A name without a picture leaves the
        // button in place and working, just without an image.
        if (FindResource(FramekitResources(), RT_BITMAP, row.Glyph, bytes)) {
            TBitmap glyph;
            glyph.LoadFromBytes(bytes.data(), bytes.size());
            b->SetGlyph(&glyph);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Functions

std::string SelectRVXSaveFileName(TComponent* Owner, const std::string& InitialDir, const std::string& FileName) {
    std::string result = FileName;
    // Only an accepted, non-empty choice replaces the result, and it loses its extension:
    // "run.rvx" comes back as "run". After Cancel the given name is returned untouched, so the
    // caller cannot tell Cancel from choosing the same name again.
    try {
        std::string chosen = FileName;
        std::string description;
        if (TQvFileDialogs::Execute(Owner, FDTSave, rsSaveDataFile, rsRVXExt, rsRVXFilter, InitialDir,
                                    TOpenOptions{ofOverwritePrompt, ofHideReadOnly}, chosen, description, nullptr) &&
            !chosen.empty())
            result = ChangeFileExt(chosen, "");
    } catch (const Exception&) {
        // A failure is reported here and does not reach the caller, who gets the name that was
        // passed in.
        TransparentMessageBox(nullptr, rsError, rsCannotSave, "", "", rsMsgButtonContinue, "", 2);
        result = FileName;
    }
    return result;
}

// Drops everything up to and with the second dot, or the first if there is only one: "A.B.C.D"
// gives "C.D", "A.B" gives "B" and "A" stays "A". A path that ends with that dot gives an empty
// name.
std::string GetNameFromFullPath(const std::string& Path) {
    const size_t first = Path.find('.');
    if (first == std::string::npos) return Path;
    const size_t second = Path.find('.', first + 1);
    return Path.substr((second == std::string::npos ? first : second) + 1);
}

// Counts from 0 over the objects that are not x channels, skipping empty places. With the objects
// X, a and b, N = 0 gives a and N = 1 gives b; N = 2 runs off the end and gives null, as do a
// negative N and a null chart.
THVKDataObject* YAxisDataObjectGet(int N, const TQvGrafyxUI* Chart) {
    if (!Chart || N < 0) return nullptr;
    int seen = 0;
    for (int i = 0; i < Chart->DataObjectCount(); ++i) {
        THVKDataObject* o = Chart->DataObjectGet(i);
        // The counter stands last in the condition, so it moves on only for objects that passed
        // the tests before it.
        if (o && !o->IsXChannel && seen++ == N) return o;
    }
    return nullptr;
}
