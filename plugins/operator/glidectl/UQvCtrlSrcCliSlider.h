#pragma once
// The slider panel: a slider gauge filling the panel whose value an operator sets; each change goes
// to the numeric properties it is connected to and fires "ValueChanged", and a change of a connected
// property moves the slider without being written back.
#include <cstdint>
#include <string>

#include "framework/UQvSourceControlClient.h"
#include "platform/ui/stdctrls.h"
#include "plugins/operator/QvOperatorPanel.h"
#include "signal/XqLinearScale.h"
#include "signal/xqCommon.h"

class TFont;
class TXqSlider;

// The library's resources.
TResourceModule GlidectlResources();

class TQvCtrlSrcCliSlider : public TQvSourceControlClient {
    QV_CLASS(TQvCtrlSrcCliSlider, TQvSourceControlClient)
public:
    explicit TQvCtrlSrcCliSlider(TComponent* AOwner);
    ~TQvCtrlSrcCliSlider() override;

    static std::string GetDescription(TClass Self);
    static bool GetClassIcon(TClass Self, TBitmap*& Bitmap);
    static std::string GetDependencies(TClass Self);

    void CallSetup() override;
    // Numeric properties that are no colour.
    bool CanClientHandle(TQvControlSourcePropListItem* Item, uint32_t VarType, const std::string& Units) override;
    bool CanClientAdd(TQvControlSourcePropListItem* Item, uint32_t VarType, const std::string& Units) override;
    // A change of a connected property moves the slider; nothing is written back.
    void DoOnEventlinkValueUpdated(TObject* Sender, uint32_t Handle) override;
    void DefineProperties(TFiler* Filer) override;

    TXqSlider* Slider() const { return FSlider; }
    // The value last written to the connections or last taken from one.
    double LastValue() const { return FLastValue; }

    // Published.
    TScrollBarKind Kind() const;
    void SetKind(TScrollBarKind Value);
    TLabelingStyle TextStyle() const;
    void SetTextStyle(TLabelingStyle Value);
    TLabelingOrientation TextOrietation() const;
    void SetTextOrietation(TLabelingOrientation Value);
    double ValueMin() const;
    // Moves a value below the new lower end onto it (and so to the connections).
    void SetValueMin(double Value);
    double ValueMax() const;
    // Moves a value above the new upper end onto it (and so to the connections).
    void SetValueMax(double Value);
    double Value() const;
    void SetValue(double Value);
    double ValueGap() const;
    // The label spacing, kept and applied again on every resize.
    void SetValueGap(double Value);
    double ValueStepWidth() const;
    void SetValueStepWidth(double Value);
    int ValueAccuracy() const;
    void SetValueAccuracy(int Value);
    int ButtonWidth() const;
    void SetButtonWidth(int Value);
    int ButtonHeight() const;
    void SetButtonHeight(int Value);
    bool ButtonTransparent() const;
    void SetButtonTransparent(bool Value);
    TColor ButtonColor() const;
    void SetButtonColor(TColor Value);
    TColor RangeColor() const;
    void SetRangeColor(TColor Value);
    TColor BkgColor() const;
    void SetBkgColor(TColor Value);
    TFont* LabelFont() const;
    // The slider's label font and its font.
    void SetLabelFont(const TFont* Value);
    TSiPrefixesId LabelScientificUnitPosfix() const;
    void SetLabelScientificUnitPosfix(TSiPrefixesId Value);
    std::string LabelTextPosfix() const;
    void SetLabelTextPosfix(const std::string& Value);

protected:
    void Resize() override;
    void Paint() override;

private:
    void SliderValueChanged(TObject* Sender);
    void ReadSliderEx(TReader& Reader);
    void WriteSliderEx(TWriter& Writer);

    TXqSlider* FSlider = nullptr;
    double FValueGap = 0;
    bool FGuard = false;
    double FLastValue = 0;
};
