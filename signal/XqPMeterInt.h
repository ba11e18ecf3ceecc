#pragma once
// A self-painted digital panel meter: a number in slanted seven-segment digits inside a bevelled
// frame, with an optional sign cell, range checking with a callback, an over-range display and a row
// of small text labels ("slots") that can be lit one by one.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/types.h"
#include "platform/gfx/color.h"
#include "platform/stream/typinfo.h"
#include "platform/ui/extctrls.h"

class TCanvas;
class TFont;
class TStrings;
class TStringList;
class TFiler;
class TReader;
class TWriter;

enum TXqPanelMeterSign { pmrNegative, pmrOnlyPositive };
QV_ENUM_IDENTS(TXqPanelMeterSign, pmrNegative, pmrOnlyPositive)

// Range states: 0 inside, −1 below ValueMin, −2 above ValueMax, −3 negative on a positive-only meter.
using TXqRangeCheck = std::function<void(TObject* Sender, int Range)>;

// One digit cell as shown: its character ("/" the middle bar, blank all dark) and its point.
struct TXqPanelMeterCell {
    char Ch = ' ';
    bool Point = false;
    bool operator==(const TXqPanelMeterCell&) const = default;
};

class TXqPanelMeterInt : public TCustomPanel {
    QV_CLASS(TXqPanelMeterInt, TCustomPanel)
public:
    explicit TXqPanelMeterInt(TComponent* AOwner);
    ~TXqPanelMeterInt() override;

    std::string Version() const;
    std::string Copyright() const;
    void SetNothing(const std::string& Value) {}

    // The meter's own frame widths (they stand in for the panel's).
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int Value);
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int Value);
    int Digits() const { return FDigits; }
    // More cells than any display shows are refused, so the digit pattern stays short.
    static constexpr int MaxDigits = 255;
    void SetDigits(int Value);  // 1..MaxDigits
    int DecimalPoint() const { return FDecimalPoint; }
    void SetDecimalPoint(int Value);  // 0..Digits
    double Value() const { return FValue; }
    void SetValue(double Value);
    double ValueMin() const { return FValueMin; }
    void SetValueMin(double Value);
    double ValueMax() const { return FValueMax; }
    void SetValueMax(double Value);
    double DisplayAngle() const { return FDisplayAngle; }
    void SetDisplayAngle(double Value);
    TColor BevelColor1() const { return FBevelColor1; }
    void SetBevelColor1(TColor Value);
    TColor BevelColor2() const { return FBevelColor2; }
    void SetBevelColor2(TColor Value);
    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor Value);
    TColor DisplayColor() const { return FDisplayColor; }
    void SetDisplayColor(TColor Value);
    TStrings* Slots() const;
    void SetSlots(const TStrings* Value);
    TXqPanelMeterSign Sign() const { return FSign; }
    void SetSign(TXqPanelMeterSign Value);
    TFont* SlotFont() const { return FSlotFont.get(); }
    void SetSlotFont(const TFont* Value);
    bool SuppressZero() const { return FSuppressZero; }
    void SetSuppressZero(bool Value);
    TXqRangeCheck OnRangeCheck;

    bool ShowOverrangeDisplay() const { return FShowOverrangeDisplay; }
    void SetShowOverrangeDisplay(bool Value) { FShowOverrangeDisplay = Value; }
    void SetSlotVisible(int Index, bool Lit);
    bool GetSlotVisible(int Index) const;
    // The FormatFloat picture of the digits.
    const std::string& FormatText() const { return FFormat; }
    // The cells the digits show, left to right: the formatted value (or the over-range pattern),
    // limited to the display's cells.
    std::vector<TXqPanelMeterCell> DisplayCells() const;

    // The frames, the display area, the digits and the slots, on any canvas of the control's size.
    void PaintMeter(TCanvas* Canvas);
    void PaintText(TCanvas* Canvas);
    void PaintSlots(TCanvas* Canvas);
    void DefineProperties(TFiler* Filer) override;

protected:
    void Paint() override;

private:
    struct TSegment {
        std::array<TPoint, 6> Points{};
        int Count = 0;
    };
    void CalcFormat();
    void CalcPolygons(TCanvas* Canvas);
    TRect DisplayRect() const;
    int CellCount() const;
    void ReadRange(TReader& Reader);
    void WriteRange(TWriter& Writer);

    int FBevelWidth = 2;
    int FBorderWidth = 3;
    int FDigits = 4;
    int FDecimalPoint = 1;
    double FValue = 0;
    double FValueMin = -1.999;
    double FValueMax = 1.999;
    double FDisplayAngle = 5.0;
    TColor FBevelColor1 = clBtnHighlight;
    TColor FBevelColor2 = clBtnShadow;
    TColor FBorderColor = clBtnFace;
    TColor FDisplayColor = clLime;
    std::unique_ptr<TStringList> FSlots;
    TXqPanelMeterSign FSign = pmrNegative;
    std::unique_ptr<TFont> FSlotFont;
    bool FSuppressZero = false;
    bool FShowOverrangeDisplay = false;
    int FRangeState = 0;
    std::string FFormat = " 0.000;-0.000";
    TRect FDisplay;
    int FCellPitch = 0;
    std::array<TSegment, 8> FSegments{};
};
