#pragma once
// Building blocks of a chart panel around the chart control: the chart control with its after-paint
// callback, the read-out panel of the two measurement cursors, the toolbar above the chart, the save
// dialog of a data file name, two small helpers, and the enumerations and texts of a chart panel's
// properties.
#include <functional>
#include <string>

#include "chart/UHVKGrafyxInterface.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"

class TCustomEdit;
class TEdit;
class TLabel;
class TRadioButton;
class TSpeedButton;
class THVKDataObject;

// The chart control with one callback after each completed paint, where a chart panel draws what
// it lays over the chart.
class TQvGrafyxUI : public THVKGrafyxUI {
    QV_CLASS(TQvGrafyxUI, THVKGrafyxUI)
public:
    explicit TQvGrafyxUI(TComponent* AOwner);

    TNotifyEvent OnAfterPaint;  // sender: the chart itself

    void Paint() override;
    // While held, the chart's invalidations are dropped: a live panel that shows a picture at the
    // display's next frame invalidates the chart then.
    void SetInvalidateHeld(bool Held) { FInvalidateHeld = Held; }
    void Invalidate() override;

private:
    bool FInvalidateHeld = false;
};

enum THVKSaveMethod { hvkSaveShowDialog, hvkSaveCreateName, hvkSaveUseName, hvkSaveUseNameWarning };
enum THVKDisplayStyle { hvkOneBand, hvkMultiBand, hvkFixedBand, hvkUninitialized };
QV_ENUM_IDENTS(THVKSaveMethod, hvkSaveShowDialog, hvkSaveCreateName, hvkSaveUseName, hvkSaveUseNameWarning)
QV_ENUM_IDENTS(THVKDisplayStyle, hvkOneBand, hvkMultiBand, hvkFixedBand, hvkUninitialized)

// Sender is the up-down of the cursor (1 or 2) whose curve is to change.
using THVKCurveChangeEvent = std::function<void(TObject* Sender, int Cursor, TUpDownDirection Direction)>;

// The read-out of the two measurement cursors: x and y of each, their differences and the reciprocal
// of the x difference, each with its engineering prefix and unit, and for each cursor the name of the
// curve it sits on with an up-down to move it to another curve. Docked to one side of the chart panel,
// in two rows (top, bottom) or one column (left, right), or hidden.
class TQvGrafyxCursorPanel : public TCustomPanel {
    QV_CLASS(TQvGrafyxCursorPanel, TCustomPanel)
public:
    // The owner must be a windowed control; it becomes the parent.
    explicit TQvGrafyxCursorPanel(TComponent* AOwner);

    TRadioButton* RBCursor1 = nullptr;  // tag 0
    TRadioButton* RBCursor2 = nullptr;  // tag 1
    TLabel* LX1 = nullptr;
    TLabel* LY1 = nullptr;
    TLabel* LX2 = nullptr;
    TLabel* LY2 = nullptr;
    TLabel* LCursor1 = nullptr;  // "Cursor 1: "
    TLabel* LCursor2 = nullptr;  // "Cursor 2: "
    TLabel* LDX = nullptr;
    TLabel* LDY = nullptr;
    TLabel* LFrequency = nullptr;
    int MarginX = 10;
    int MarginY = 10;
    // Digits after the decimal point: of cursor 1's values, and of cursor 2's and the differences.
    int Decimals1 = 4;
    int Decimals2 = 4;
    int MaxCurveEditWidth = 140;
    TUpDown* UDCurve1 = nullptr;  // tag 1
    TUpDown* UDCurve2 = nullptr;  // tag 2
    TEdit* ECurve1 = nullptr;     // the curve label of cursor 1
    TEdit* ECurve2 = nullptr;
    THVKCurveChangeEvent OnCurveChange;
    TNotifyEvent OnShow;
    TNotifyEvent OnWidthChanged;
    std::string XUnit;   // of the x values and the x difference
    std::string YUnit1;  // of cursor 1's y value
    std::string YUnit2;  // of cursor 2's y value and the y difference
    int SelectedCursor = 0;  // 0: cursor 1, 1: cursor 2
    TNotifyEvent OnSelectedCursorChanged;

    // Nothing when the panel is there already; then it docks (or hides) and lays its children out.
    void SetCursorPanelPosition(THVKLegendAlignment Position);
    THVKLegendAlignment GetCursorPanelPosition() const;
    // The values come divided by 10 to the power of their exponents, which choose the prefixes.
    // Never raises: a line that cannot be written shows "?".
    void SetValues(double X1, double Y1, int X1Exponent, int Y1Exponent, double X2, double Y2, int X2Exponent,
                   int Y2Exponent, THVKAxisScale XScale, const std::string& DateTimeFormat);
    // Cursor 1 or 2: the curve edit's text and the hints of the edit and its up-down.
    void UpdateCurveLabel(int Cursor, const std::string& Text);
    // 1 selects cursor 1, anything else cursor 2.
    void SetSelectedCursorIndex(int Index);

    void Resize() override;

protected:
    // A change of the panel's showing state (its own visibility, a parent's, the form's) tells OnShow
    // first; the platform's own handling follows even when OnShow raised.
    void ShowingChanged() override;

private:
    void RadioClick(TObject* Sender);
    void UpDownChangingEx(TObject* Sender, bool& AllowChange, int NewValue, TUpDownDirection Direction);
    void FormatCursorPanel();
    void SetUpLabel(TLabel* Label);
    void FormatChannelEdit();
    // "?"-lines of a cursor whose group failed.
    void CursorFailed(const std::string& Caption, TLabel* X, TLabel* Y, int XExponent, int YExponent,
                      const std::string& YUnit);
    void WriteCursor(double& X, double Y, int XExponent, int YExponent, int Decimals, const std::string& YUnit,
                     THVKAxisScale XScale, const std::string& DateTimeFormat, TLabel* LabelX, TLabel* LabelY);
};

// The strip of ten flat bitmap buttons above the chart. The chart panel sets the click callbacks of
// the first eight and reads their down state.
class TQvGrafyxToolbar : public TCustomPanel {
    QV_CLASS(TQvGrafyxToolbar, TCustomPanel)
public:
    explicit TQvGrafyxToolbar(TComponent* AOwner);

    TSpeedButton* BAxisSetup = nullptr;
    TSpeedButton* BAutoscale = nullptr;
    TSpeedButton* BCaptureScale = nullptr;
    TSpeedButton* BDefault = nullptr;
    TSpeedButton* BCursorPanel = nullptr;
    TSpeedButton* BPrint = nullptr;
    TSpeedButton* BHold = nullptr;
    TSpeedButton* BVisible = nullptr;
    TSpeedButton* BForward = nullptr;
    TSpeedButton* BBackward = nullptr;
};

// Texts of a chart panel's property descriptions, enumeration items and pop-up menu.
extern const char* const _rsGrafyxProperty1;
extern const char* const _rsGrafyxProperty2;
extern const char* const _rsGrafyxProperty3;
extern const char* const _rsGrafyxProperty4;
extern const char* const _rsGrafyxProperty5;
extern const char* const _rsGrafyxProperty6;
extern const char* const _rsGrafyxProperty7;
extern const char* const _rsGrafyxProperty8;
extern const char* const _rsGrafyxProperty9;
extern const char* const _rsGrafyxProperty10;
extern const char* const _rsGrafyxProperty11;
extern const char* const _rsGrafyxProperty12;
extern const char* const _rsGrafyxProperty13;
extern const char* const _rsGrafyxProperty14;
extern const char* const _rsGrafyxProperty15;
extern const char* const _rsGrafyxProperty16;
extern const char* const _rsGrafyxProperty17;
extern const char* const _rsGrafyxProperty18;
extern const char* const _rsGrafyxPropXAxisScale;
extern const char* const _rsGrafyxCursorDecimals;
extern const char* const _rsXAxisMinVal;
extern const char* const _rsXAxisMaxVal;
extern const char* const _rsYAxisOffsetVal;
extern const char* const _rsYAxisScaleVal;
extern const char* const _rsYAxisOffsetActive;
extern const char* const _rsYAxisScaleActive;
extern const char* const _rsActiveBand;
extern const char* const _rsChangeXAxis;
extern const char* const _rsResetXAxis;
extern const char* const _rsREARMTRIGGER;
extern const char* const _rsCAPTURESCALE;
extern const char* const _rsRESET;
extern const char* const _rsSAVEBUFFER;
extern const char* const _rsDisplayStyle_E1;
extern const char* const _rsDisplayStyle_E2;
extern const char* const _CursorPanelPosition_E1;
extern const char* const _CursorPanelPosition_E2;
extern const char* const _CursorPanelPosition_E3;
extern const char* const _CursorPanelPosition_E4;
extern const char* const _CursorPanelPosition_E5;
extern const char* const _rsTRIGGER_TYPE_E1;
extern const char* const _rsTRIGGER_TYPE_E2;
extern const char* const _rsTRIGGER_TYPE_E3;
extern const char* const _rsYAxisScale_E1;
extern const char* const _rsYAxisScale_E2;
extern const char* const _rsYAxisScale_E3;
extern const char* const _rsSaveMethod_E1;
extern const char* const _rsSaveMethod_E2;
extern const char* const _rsSaveMethod_E3;
extern const char* const _rsSaveMethod_E4;

// The framed save dialog of a data file name: the chosen name without its extension, or FileName when
// the dialog was cancelled or the name could not be taken (which a message box reports).
std::string SelectRVXSaveFileName(TComponent* Owner, const std::string& InitialDir, const std::string& FileName);
// The part of a dotted component path after its second "." (after its only one; the path itself
// without any).
std::string GetNameFromFullPath(const std::string& Path);
// The N-th (from 0) of the chart's data objects that are not x channels, or nullptr.
THVKDataObject* YAxisDataObjectGet(int N, const TQvGrafyxUI* Chart);
