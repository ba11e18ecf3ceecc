#pragma once
// A small self-painted indicator lamp: an on or off colour in one of eight shapes, flashing while on
// when asked, and switched by a number compared against a limit or a range.
#include <memory>
#include <string>

#include "platform/gfx/color.h"
#include "platform/stream/typinfo.h"
#include "platform/ui/extctrls.h"

class TCanvas;
class TTimer;

enum TXqLedStyle {
    lesCircle,
    lesRectangle,
    lesArrowLeft,
    lesArrowRight,
    lesArrowUp,
    lesArrowDown,
    lesArrowLeftRight,
    lesArrowUpDown
};
QV_ENUM_IDENTS(TXqLedStyle, lesCircle, lesRectangle, lesArrowLeft, lesArrowRight, lesArrowUp, lesArrowDown,
               lesArrowLeftRight, lesArrowUpDown)

enum TXqLEDCompare { cmpOver, cmpUnder, cmpInRange, cmpOutOfRange };
QV_ENUM_IDENTS(TXqLEDCompare, cmpOver, cmpUnder, cmpInRange, cmpOutOfRange)

// Whether x switches the lamp on under Compare with that limit and range.
template <class T>
bool XqLedCompare(TXqLEDCompare Compare, T x, T Limit, T RangeLower, T RangeUpper) {
    switch (Compare) {
        case cmpOver: return x > Limit;
        case cmpUnder: return x < Limit;
        case cmpInRange: return RangeLower <= x && x <= RangeUpper;
        case cmpOutOfRange: return x < RangeLower || x > RangeUpper;
    }
    return false;
}

class TXqLedInt : public TCustomPanel {
    QV_CLASS(TXqLedInt, TCustomPanel)
public:
    explicit TXqLedInt(TComponent* AOwner);
    ~TXqLedInt() override;

    std::string Version() const;
    std::string Copyright() const;
    void SetNothing(const std::string& Value) {}

    TColor ColorInactive() const { return FColorInactive; }
    void SetColorInactive(TColor Value);
    TColor ColorActive() const { return FColorActive; }
    void SetColorActive(TColor Value);
    bool Flashing() const { return FFlashing; }
    void SetFlashing(bool Value);
    int FlashInterval() const { return FFlashInterval; }
    void SetFlashInterval(int Value);
    TXqLedStyle Style() const { return FStyle; }
    void SetStyle(TXqLedStyle Value);
    bool Value() const { return FValue; }
    void SetValue(bool Value);
    TXqLEDCompare Compare() const { return FCompare; }
    void SetCompare(TXqLEDCompare Value);
    double Limit() const { return FLimit; }
    void SetLimit(double Value);
    double RangeLower() const { return FRangeLower; }
    void SetRangeLower(double Value);
    double RangeUpper() const { return FRangeUpper; }
    void SetRangeUpper(double Value);

    // Stores x as the last value and switches the lamp by Compare.
    void UpdateValue(float x);
    // The flash timer's event: while on, the lamp colour toggles.
    void Flash();

    // The colour the lamp shows now, and the flash timer.
    TColor LampColor() const { return FLampColor; }
    TTimer* FlashTimer() const { return FTimer.get(); }

    // The lamp in its style and current colour, on any canvas of the control's size.
    void LedPaint(TCanvas* Canvas);
    void Loaded() override;

protected:
    void Paint() override;

private:
    void RunTimer(bool Enabled);
    TColor StateColor() const { return FValue ? FColorActive : FColorInactive; }

    TColor FColorInactive = clSilver;
    TColor FColorActive = clRed;
    bool FFlashing = false;
    int FFlashInterval = 1000;
    TXqLedStyle FStyle = lesCircle;
    bool FValue = false;
    TXqLEDCompare FCompare = cmpOver;
    double FLimit = 0;
    double FRangeLower = 0;
    double FRangeUpper = 0;
    TColor FLampColor = clSilver;
    double FLastValue = 0;
    std::unique_ptr<TTimer> FTimer;
};
