/*
 * Draws a number as seven-segment digits inside a bevelled frame, with an optional row of text
 * slots below that can be lit one by one. Property setters keep two derived states up to date: the
 * number picture from CalcFormat, and the segment polygons, display area and cell pitch from
 * CalcPolygons. DisplayCells turns the value into characters with that picture, and PaintText
 * draws those characters with the polygons. A full paint recalculates the polygons first, while a
 * new value or slot state is drawn directly on the canvas with the geometry already stored.
 */
#include "signal/XqPMeterInt.h"

#include <cmath>
#include <numbers>

#include "platform/core/classes.h"
#include "platform/core/sysutils.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/graphics.h"
#include "platform/stream/filer.h"
#include "signal/xqGaugeUtils.h"
#include "signal/xqVersion.h"

namespace {

// Lit segments per character from "." to "9": 0 top, 1 upper right, 2 middle, 3 lower right,
// 4 bottom, 5 lower left, 6 upper left, 7 decimal point.
constexpr std::array<uint8_t, 12> SegmentTable = {
    0b10000000,  // .
    0b00000100,  // /
    0b01111011,  // 0
    0b00001010,  // 1
    0b00110111,  // 2
    0b00011111,  // 3
    0b01001110,  // 4
    0b01011101,  // 5
    0b01111101,  // 6
    0b00001011,  // 7
    0b01111111,  // 8
    0b01011111,  // 9
};

// The segments a shown character lights; blanks and characters outside the table light none.
uint8_t SegmentsOf(char c) {
    // The table relies on the character order: '/' lies between '.' and '0', so its entry is free
    // to stand for the middle bar alone, which serves as the minus sign and the over-range mark.
    return c >= '.' && c <= '9' ? SegmentTable[static_cast<size_t>(c - '.')] : 0;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The object that marks a slot as lit.
TObject SlotLit;

}  // namespace

TXqPanelMeterInt::TXqPanelMeterInt(TComponent* AOwner)
    : TCustomPanel(AOwner), FSlots(std::make_unique<TStringList>()), FSlotFont(std::make_unique<TFont>()) {
    // Paint covers the whole client area itself, so the control can declare itself opaque.
    ControlStyle.Include(csOpaque);
    FSlotFont->SetName("Arial");
    FSlotFont->SetSize(8);
    FSlotFont->SetStyle(TFontStyles{fsBold});
    FSlotFont->SetColor(clBlack);
    SetWidth(117);
    SetHeight(50);
    SetColor(clBlack);
}

TXqPanelMeterInt::~TXqPanelMeterInt() = default;

std::string TXqPanelMeterInt::Version() const { return XqVersionText; }

std::string TXqPanelMeterInt::Copyright() const { return XqCopyrightText; }

TStrings* TXqPanelMeterInt::Slots() const { return FSlots.get(); }

// The range check sees the value as passed in, before a negative one loses its sign. The handler
// is called only when the code differs from the last one, including the return to 0 when the value
// is back in range.
void TXqPanelMeterInt::SetValue(double Value) {
    if (Value == FValue) {
        return;
    }
    FValue = Value;
    if (OnRangeCheck) {
        int code = 0;
        // The first match wins. On a positive-only meter with a minimum of 0, -5 reports -1; with
        // a minimum of -10 it reports -3.
        if (Value < FValueMin) {
            code = -1;
        } else if (Value > FValueMax) {
            code = -2;
        } else if (FSign == pmrOnlyPositive && Value < 0) {
            code = -3;
        }
        if (code != FRangeState) {
            FRangeState = code;
            OnRangeCheck(this, code);
        }
    }
    // Done after the event, so a handler still reads the negative value from the meter.
    if (FSign == pmrOnlyPositive && FValue < 0) {
        FValue = -FValue;
    }
    // Only the digits are redrawn, at once and without Invalidate; the frame and slots stay as
    // they are.
    PaintText(Canvas());
}

// Changing a limit does not run the range check; it is made when SetValue next gets a different
// value.
void TXqPanelMeterInt::SetValueMin(double Value) {
    if (XqStore(FValueMin, Value)) Invalidate();
}

void TXqPanelMeterInt::SetValueMax(double Value) {
    if (XqStore(FValueMax, Value)) Invalidate();
}

void TXqPanelMeterInt::SetBevelWidth(int Value) {
    if (XqStoreSize(FBevelWidth, Value)) Invalidate();
}

void TXqPanelMeterInt::SetBorderWidth(int Value) {
    if (XqStoreSize(FBorderWidth, Value)) Invalidate();
}

void TXqPanelMeterInt::SetBevelColor1(TColor Value) {
    if (XqStore(FBevelColor1, Value)) Invalidate();
}

void TXqPanelMeterInt::SetBevelColor2(TColor Value) {
    if (XqStore(FBevelColor2, Value)) Invalidate();
}

void TXqPanelMeterInt::SetBorderColor(TColor Value) {
    if (XqStore(FBorderColor, Value)) Invalidate();
}

void TXqPanelMeterInt::SetDisplayColor(TColor Value) {
    if (XqStore(FDisplayColor, Value)) Invalidate();
}

void TXqPanelMeterInt::SetDisplayAngle(double Value) {
    if (!XqStore(FDisplayAngle, Value)) {
        return;
    }
    // The polygons are rebuilt now rather than at the next Paint, because SetValue may draw with
    // them before then.
    CalcPolygons(Canvas());
    Invalidate();
}

void TXqPanelMeterInt::SetDigits(int Value) {
    if (Value < 1 || Value > MaxDigits || !XqStore(FDigits, Value)) {
        return;
    }
    CalcFormat();
    Invalidate();
}

void TXqPanelMeterInt::SetSign(TXqPanelMeterSign Value) {
    if (!XqStore(FSign, Value)) {
        return;
    }
    CalcFormat();
    Invalidate();
}

void TXqPanelMeterInt::SetSuppressZero(bool Value) {
    FSuppressZero = Value;
    CalcFormat();
    Invalidate();
}

void TXqPanelMeterInt::SetDecimalPoint(int Value) {
    // The position counts digits from the left, so 2 puts the point after the second digit.
    // Positions outside 0 to FDigits are ignored.
    if (Value == FDecimalPoint || Value < 0 || Value > FDigits) {
        return;
    }
    FDecimalPoint = Value;
    CalcFormat();
    Invalidate();
}

// Null empties the list, and the meter's own list is not assigned to itself. The polygons are
// recalculated because the first slot takes height away from the digits and removing the last one
// gives it back.
void TXqPanelMeterInt::SetSlots(const TStrings* Value) {
    if (Value == nullptr) {
        FSlots->Clear();
    } else if (Value != FSlots.get()) {
        FSlots->Assign(*Value);
    }
    CalcPolygons(Canvas());
    Invalidate();
}

void TXqPanelMeterInt::SetSlotFont(const TFont* Value) {
    if (Value != FSlotFont.get()) {
        FSlotFont->Assign(Value);
    }
    // The slot font's height limits the digit size, so the geometry has to follow it.
    CalcPolygons(Canvas());
    Invalidate();
}

void TXqPanelMeterInt::SetSlotVisible(int Index, bool Lit) {
    if (Index < 0 || Index >= FSlots->Count()) {
        return;
    }
    // The lit state lives in the list's object pointer: any non-null object means lit. SlotLit is
    // a shared static marker, so no slot owns anything that needs freeing.
    FSlots->SetObjects(Index, Lit ? &SlotLit : nullptr);
    PaintSlots(Canvas());
}

bool TXqPanelMeterInt::GetSlotVisible(int Index) const {
    return Index >= 0 && Index < FSlots->Count() && FSlots->Objects(Index) != nullptr;
}

// The digit pattern: leading zeros up to the point become blanks with SuppressZero; the positive
// part of a signed meter keeps a blank sign cell.
void TXqPanelMeterInt::CalcFormat() {
    // With 4 digits and the point at 3, the pattern is "000.0", or "  0.0" with SuppressZero. A
    // signed meter then gets " 000.0;-000.0", where the part after the semicolon formats negative
    // values.
    const int first = FSuppressZero ? FDecimalPoint : 1;
    std::string pattern(static_cast<size_t>(std::max(first - 1, 0)), ' ');
    for (int k = first; k <= FDigits; ++k) {
        pattern += '0';
        if (k == FDecimalPoint) {
            pattern += '.';
        }
    }
    FFormat = FSign == pmrOnlyPositive ? pattern : " " + pattern + ";-" + pattern;
}

// A signed meter has one extra cell in front for the minus.
int TXqPanelMeterInt::CellCount() const { return FDigits + (FSign == pmrNegative ? 1 : 0); }

// The formatted text keeps its last cells. When that cut would drop a digit or the minus sign, or
// the minus of a zero-suppressed negative value would overwrite a digit, the number does not fit
// and the over-range pattern is shown instead; so is a value the picture writes in exponent form.
// Characters outside the segment table (the letters of an infinite or undefined value) are blank
// cells, and a short text is set to the right, a minus staying in the sign cell.
std::vector<TXqPanelMeterCell> TXqPanelMeterInt::DisplayCells() const {
    const size_t count = static_cast<size_t>(CellCount());
    const std::vector<TXqPanelMeterCell> overrange(count, TXqPanelMeterCell{'/', false});
    if (FShowOverrangeDisplay) {
        return overrange;
    }
    const std::string text = FormatFloat(FFormat, FValue);
    // The finite test keeps the letters of an infinite or undefined value from being mistaken for
    // an exponent.
    if (std::isfinite(FValue) && text.find_first_of("Ee") != std::string::npos) {
        return overrange;
    }
    std::vector<TXqPanelMeterCell> cells;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i] == ',' ? '.' : text[i];
        TXqPanelMeterCell cell{c == '-' || (c >= '.' && c <= '9') ? c : ' ', false};
        // A point shares the cell of the character before it, so "12.34" takes four cells, with
        // Point set on the 2. A comma is treated the same way, for locales that use it as the
        // decimal separator.
        if (i + 1 < text.size() && (text[i + 1] == '.' || text[i + 1] == ',')) {
            cell.Point = true;
            ++i;
        }
        cells.push_back(cell);
    }
    // With SuppressZero the blanks stand between the minus and the digits, so a minus cut off on
    // the left can be put back in the first cell as long as no digit is there.
    const bool minusFirst = FSuppressZero && FValue < 0;
    if (cells.size() > count) {
        // For 5 cells, the text "-  12.5" makes 6, so the minus is dropped and then replaces the
        // leading blank, showing "- 12.5". The text "-  1234.5" makes 8; after the cut the first
        // cell holds the 1, and the over-range pattern appears.
        const size_t dropped = cells.size() - count;
        for (size_t i = 0; i < dropped; ++i) {
            const char c = cells[i].Ch;
            const bool putBack = c == '-' && minusFirst;
            if (IsDigit(c) || (c == '-' && !putBack)) {
                return overrange;
            }
        }
        cells.erase(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(dropped));
    }
    if (minusFirst && !cells.empty()) {
        if (IsDigit(cells[0].Ch)) {
            return overrange;
        }
        cells[0].Ch = '-';
    }
    if (cells.size() < count) {
        // Blanks go in after a leading minus, otherwise at the very front.
        const size_t at = !cells.empty() && cells[0].Ch == '-' ? 1 : 0;
        cells.insert(cells.begin() + static_cast<std::ptrdiff_t>(at), count - cells.size(), TXqPanelMeterCell{});
    }
    return cells;
}

TRect TXqPanelMeterInt::DisplayRect() const {
    // Two bevels enclose the border, so the inset counts the bevel twice. Widths of 2 and 3 give
    // 7, which leaves 103 by 36 of a 117 by 50 client area.
    const int inset = 2 * FBevelWidth + FBorderWidth;
    const TRect r = ClientRect();
    return TRect{r.Left + inset, r.Top + inset, r.Right - inset, r.Bottom - inset};
}

void TXqPanelMeterInt::Paint() {
    TCustomPanel::Paint();
    PaintMeter(Canvas());
}

void TXqPanelMeterInt::PaintMeter(TCanvas* Canvas) {
    TRect r = ClientRect();
    // Each Frame3D call shrinks r to the area inside the frame just drawn, so the order runs from
    // the outside in. The inner bevel swaps the two colours, which makes the display look sunken
    // in a raised frame.
    Frame3D(Canvas, r, FBevelColor1, FBevelColor2, FBevelWidth);
    Frame3D(Canvas, r, FBorderColor, FBorderColor, FBorderWidth);
    Frame3D(Canvas, r, FBevelColor2, FBevelColor1, FBevelWidth);
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(Color());
    Canvas->FillRect(r);
    // Must come before the two calls below, which read FDisplay, FSegments and FCellPitch.
    CalcPolygons(Canvas);
    PaintText(Canvas);
    PaintSlots(Canvas);
}

// Works out the polygons of the leftmost cell; PaintText shifts them for the others. The segment
// length u is the smaller of what the width and the height allow.
void TXqPanelMeterInt::CalcPolygons(TCanvas* Canvas) {
    FDisplay = DisplayRect();
    const double a = std::sin(FDisplayAngle * std::numbers::pi / 180);
    const int s = FSign == pmrNegative ? 1 : 0;
    const int wd = FDisplay.Width();
    const int hd = FDisplay.Height();
    // For 4 digits with a sign, no slant and 103 by 36 pixels, the width gives 103 / 8 / 1.066,
    // rounded to 12, and the height 36 / 3 = 12.
    int u = XqRoundPx(wd / (FDigits + 1 + FDigits / 2.0 + s) / (a + 1.066));
    int heightBound = XqRoundPx(hd / 3.0);
    if (FSlots->Count() > 0) {
        Canvas->Font()->Assign(FSlotFont.get());
        // Reserves the slot row at the bottom, with the same text height plus 9 that PaintSlots
        // uses to place it.
        heightBound = XqRoundPx((hd - Canvas->TextHeight("089") - 9) / 3.0);
    }
    u = std::min(u, heightBound);

    const double t = 0.24 * u;
    const int b = XqRoundPx(t / std::numbers::sqrt2);
    const int g = XqRoundPx(0.08 * u);
    const int B = XqRoundPx(t / 2.5);
    const int D = XqRoundPx(0.8 * t) / 2;
    const int ym = g + u + g / 2;
    const int F = 2 * g + u - D;
    const int x7 = 2 * g + u + u / 4 - 1;
    using P = TPoint;
    // Coordinates start at the cell's lower left with y pointing up. The order of the polygons
    // must match the bit order of SegmentTable, as PaintText pairs them by index.
    const std::array<std::vector<TPoint>, 8> cell = {{
        {P{g, 3 * g + 2 * u}, P{g + u, 3 * g + 2 * u}, P{g + u - b, 3 * g + 2 * u - b}, P{g + b, 3 * g + 2 * u - b}},
        {P{2 * g + u, 2 * g + u}, P{2 * g + u, 2 * g + 2 * u}, P{2 * g + u - b, 2 * g + 2 * u - b},
         P{2 * g + u - b, 2 * g + u + b}},
        {P{D, ym}, P{D + B, ym + B}, P{F - B, ym + B}, P{F, ym}, P{F - B, ym - B}, P{D + B, ym - B}},
        {P{2 * g + u, g}, P{2 * g + u, g + u}, P{2 * g + u - b, g + u - b}, P{2 * g + u - b, g + b}},
        {P{g, 0}, P{g + u, 0}, P{g + u - b, b}, P{g + b, b}},
        {P{0, g + u}, P{0, g}, P{b, g + b}, P{b, g + u - b}},
        {P{0, 2 * g + 2 * u}, P{0, 2 * g + u}, P{b, 2 * g + u + b}, P{b, 2 * g + 2 * u - b}},
        {P{x7, 0}, P{x7 + b, 0}, P{x7 + b, b}, P{x7, b}},
    }};
    const int width = XqRoundPx((a + 1.066) * (FDigits + FDigits / 2.0 + s) * u);
    const int left = wd / 2 - width / 2 + FDisplay.Left;
    const int baseline = 2 * u + 2 * g + FDisplay.Top + u / 2;
    for (size_t i = 0; i < cell.size(); ++i) {
        TSegment& segment = FSegments[i];
        segment.Count = static_cast<int>(cell[i].size());
        for (size_t j = 0; j < cell[i].size(); ++j) {
            const TPoint p = cell[i][j];
            // Slants the cell by moving each point right in proportion to its height, then turns y
            // to point down. At 30 degrees a is 0.5, so a point 20 pixels up moves 10 to the
            // right.
            segment.Points[j] = TPoint{p.X + XqRoundPx(a * p.Y) + left, baseline - p.Y};
        }
    }
    FCellPitch = XqRoundPx(1.6 * XqRoundPx((1 + a) * u));
}

// Needs the geometry from CalcPolygons. Unlit segments are painted too, in the background colour,
// which wipes what the previous value left lit.
void TXqPanelMeterInt::PaintText(TCanvas* Canvas) {
    const std::vector<TXqPanelMeterCell> cells = DisplayCells();
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Pen()->SetStyle(psSolid);
    for (size_t k = 0; k < cells.size(); ++k) {
        // The minus lies outside the segment table, so it borrows the middle bar of '/'.
        const char c = cells[k].Ch == '-' ? '/' : cells[k].Ch;
        uint8_t lit = SegmentsOf(c);
        if (cells[k].Point) {
            lit |= 0x80;
        }
        const int shift = static_cast<int>(k) * FCellPitch;
        for (size_t i = 0; i < FSegments.size(); ++i) {
            const TColor color = (lit >> i) & 1 ? FDisplayColor : Color();
            Canvas->Brush()->SetColor(color);
            Canvas->Pen()->SetColor(color);
            // Shifts a copy, because the stored polygons serve every cell.
            std::array<TPoint, 6> points = FSegments[i].Points;
            for (int j = 0; j < FSegments[i].Count; ++j) {
                points[static_cast<size_t>(j)].X += shift;
            }
            Canvas->Polygon(points.data(), FSegments[i].Count);
        }
    }
}

void TXqPanelMeterInt::PaintSlots(TCanvas* Canvas) {
    if (FSlots->Count() == 0) {
        return;
    }
    Canvas->Font()->Assign(FSlotFont.get());
    const int h = Canvas->TextHeight("089");
    // The boxes are h + 6 high, which leaves 3 pixels free below them.
    const int y = FDisplay.Bottom - h - 9;
    int x = FDisplay.Left + 3;
    // In the designer all slots show as lit, so their texts can be seen while the form is laid
    // out.
    const bool designing = ComponentState().Contains(csDesigning);
    Canvas->Brush()->SetStyle(bsSolid);
    for (int i = 0; i < FSlots->Count(); ++i) {
        const std::string& text = FSlots->Strings(i);
        const int w = Canvas->TextWidth(text) + 6;
        const bool lit = designing || GetSlotVisible(i);
        // An unlit slot is filled with the background colour, which removes its text, and it still
        // takes its width, so the other slots keep their places.
        Canvas->Brush()->SetColor(lit ? FDisplayColor : Color());
        Canvas->FillRect(TRect{x, y, x + w, y + h + 6});
        if (lit) {
            Canvas->SetBkMode(bkTransparent);
            Canvas->TextOut(x + 3, y + 3, text);
        }
        x += w + 3;
    }
}

void TXqPanelMeterInt::DefineProperties(TFiler* Filer) {
    TCustomPanel::DefineProperties(Filer);
    // Streams four numbers as one list under the name "Range"; the final true has them written
    // without a condition.
    Filer->DefineProperty(
        "Range", [this](TReader& r) { ReadRange(r); }, [this](TWriter& w) { WriteRange(w); }, true);
}

// Value, ValueMin, ValueMax and DisplayAngle, stored as read.
void TXqPanelMeterInt::ReadRange(TReader& Reader) {
    Reader.ReadListBegin();
    // The fields are filled directly, bypassing the setters, so loading raises no range event and
    // paints nothing. The values are told apart only by position, so the order must match
    // WriteRange.
    XqReadFloats(Reader, {&FValue, &FValueMin, &FValueMax, &FDisplayAngle});
    Reader.ReadListEnd();
}

void TXqPanelMeterInt::WriteRange(TWriter& Writer) {
    Writer.WriteListBegin();
    for (double value : {FValue, FValueMin, FValueMax, FDisplayAngle}) {
        Writer.WriteFloat(value);
    }
    Writer.WriteListEnd();
}

// Streaming leaves out a property equal to its Default, so each default here has to agree with the
// value a new meter starts with; otherwise a saved form would load differently.
PUBLISHED(TXqPanelMeterInt, TCustomPanel,
    PROPERTY("Version", &TXqPanelMeterInt::Version, &TXqPanelMeterInt::SetNothing),
    PROPERTY("Copyright", &TXqPanelMeterInt::Copyright, &TXqPanelMeterInt::SetNothing),
    PROPERTY("BevelWidth", &TXqPanelMeterInt::BevelWidth, &TXqPanelMeterInt::SetBevelWidth, Default(2)),
    PROPERTY("BorderWidth", &TXqPanelMeterInt::BorderWidth, &TXqPanelMeterInt::SetBorderWidth, Default(3)),
    PROPERTY("Digits", &TXqPanelMeterInt::Digits, &TXqPanelMeterInt::SetDigits, Default(4)),
    PROPERTY("DecimalPoint", &TXqPanelMeterInt::DecimalPoint, &TXqPanelMeterInt::SetDecimalPoint, Default(1)),
    PROPERTY("Value", &TXqPanelMeterInt::Value, &TXqPanelMeterInt::SetValue),
    PROPERTY("ValueMin", &TXqPanelMeterInt::ValueMin, &TXqPanelMeterInt::SetValueMin),
    PROPERTY("ValueMax", &TXqPanelMeterInt::ValueMax, &TXqPanelMeterInt::SetValueMax),
    PROPERTY("DisplayAngle", &TXqPanelMeterInt::DisplayAngle, &TXqPanelMeterInt::SetDisplayAngle),
    PROPERTY("BevelColor1", &TXqPanelMeterInt::BevelColor1, &TXqPanelMeterInt::SetBevelColor1, Idents("TColor"),
             Default(clBtnHighlight)),
    PROPERTY("BevelColor2", &TXqPanelMeterInt::BevelColor2, &TXqPanelMeterInt::SetBevelColor2, Idents("TColor"),
             Default(clBtnShadow)),
    PROPERTY("BorderColor", &TXqPanelMeterInt::BorderColor, &TXqPanelMeterInt::SetBorderColor, Idents("TColor"),
             Default(clBtnFace)),
    PROPERTY("DisplayColor", &TXqPanelMeterInt::DisplayColor, &TXqPanelMeterInt::SetDisplayColor,
             Idents("TColor"), Default(clLime)),
    PROPERTY("Slots", &TXqPanelMeterInt::Slots, &TXqPanelMeterInt::SetSlots),
    PROPERTY("Sign", &TXqPanelMeterInt::Sign, &TXqPanelMeterInt::SetSign, Default(pmrNegative)),
    PROPERTY("SlotFont", &TXqPanelMeterInt::SlotFont, &TXqPanelMeterInt::SetSlotFont),
    PROPERTY("SuppressZero", &TXqPanelMeterInt::SuppressZero, &TXqPanelMeterInt::SetSuppressZero, Default(false)));
