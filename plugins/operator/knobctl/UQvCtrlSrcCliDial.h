#pragma once
// The dial panel: a rotary knob filling the panel whose value an operator turns; every change goes
// to the numeric properties it is connected to and fires "ValueChanged", and a change of a connected
// property turns the knob without being written back.
#include <cstdint>
#include <string>

#include "framework/UQvSourceControlClient.h"
#include "plugins/operator/QvOperatorPanel.h"
#include "signal/Xqdial.h"

class TFont;

// The library's resources.
TResourceModule KnobctlResources();

class TQvCtrlSrcCliDial : public TQvSourceControlClient {
    QV_CLASS(TQvCtrlSrcCliDial, TQvSourceControlClient)
public:
    explicit TQvCtrlSrcCliDial(TComponent* AOwner);
    ~TQvCtrlSrcCliDial() override;

    static std::string GetDescription(TClass Self);
    static bool GetClassIcon(TClass Self, TBitmap*& Bitmap);
    static std::string GetDependencies(TClass Self);

    void CallSetup() override;
    // Numeric properties that are no colour.
    bool CanClientHandle(TQvControlSourcePropListItem* Item, uint32_t VarType, const std::string& Units) override;
    bool CanClientAdd(TQvControlSourcePropListItem* Item, uint32_t VarType, const std::string& Units) override;
    // A change of a connected property turns the knob; nothing is written back.
    void DoOnEventlinkValueUpdated(TObject* Sender, uint32_t Handle) override;
    void DefineProperties(TFiler* Filer) override;

    TXqDial* Dial() const { return FDial; }

    // Published.
    double ScaleAngle1() const;
    void SetScaleAngle1(double Value);
    double ScaleAngle2() const;
    void SetScaleAngle2(double Value);
    double ValueMin() const;
    void SetValueMin(double Value);
    double ValueMax() const;
    void SetValueMax(double Value);
    double Value() const;
    void SetValue(double Value);
    // The kept gap, which the dial gets again on every resize and change of the showing state.
    double ValueGap() const { return FValueGap; }
    void SetValueGap(double Value);
    double ValueStepWidth() const;
    void SetValueStepWidth(double Value);
    int RingWidth() const;
    void SetRingWidth(int Value);
    int ValueDecimals() const;
    void SetValueDecimals(int Value);
    int TickInner() const;
    void SetTickInner(int Value);
    int TickOuter() const;
    void SetTickOuter(int Value);
    int IndicatorInner() const;
    void SetIndicatorInner(int Value);
    int IndicatorOuter() const;
    void SetIndicatorOuter(int Value);
    TColor BackGroundColor() const;
    // The dial's and the panel's colour.
    void SetBackGroundColor(TColor Value);
    TColor BevelColor() const;
    void SetBevelColor(TColor Value);
    TColor InnerColor() const;
    void SetInnerColor(TColor Value);
    TColor RingColor() const;
    void SetRingColor(TColor Value);
    TColor IndicatorColor() const;
    void SetIndicatorColor(TColor Value);
    bool Ticks() const;
    void SetTicks(bool Value);
    bool Labels() const;
    void SetLabels(bool Value);
    TXqDialIndicator IndicatorStyle() const;
    void SetIndicatorStyle(TXqDialIndicator Value);
    TFont* LabelFont() const;
    void SetLabelFont(const TFont* Value);

protected:
    void Resize() override;
    void DoShow() override;

private:
    void DialValueChanged(TObject* Sender);
    void ApplyGap();
    void ReadDialProperties(TReader& Reader);
    void WriteDialProperties(TWriter& Writer);

    TXqDial* FDial = nullptr;
    double FValueGap = 1.0;
    int32_t FReentry = 0;
    bool FGuard = false;
};
