#pragma once
// A panel of seven radio buttons that chooses how a buffer is reduced to one value.
#include "platform/ui/extctrls.h"

class TRadioButton;

// Codes of the reductions, in the order of the buttons.
enum : int {
    DataReductionFirstValue = 0,
    DataReductionLastValue = 1,
    DataReductionAverage = 2,
    DataReductionMinimum = 3,
    DataReductionMaximum = 4,
    DataReductionRMS = 5,
    DataReductionStandardDeviation = 6,
};

class TDataReduction : public TPanel {
    QV_CLASS(TDataReduction, TPanel)
public:
    explicit TDataReduction(TComponent* AOwner);

    TRadioButton* FRBDataReductionFirstValue = nullptr;
    TRadioButton* FRBDataReductionLastValue = nullptr;
    TRadioButton* FRBDataReductionAverage = nullptr;
    TRadioButton* FRBDataReductionMinimum = nullptr;
    TRadioButton* FRBDataReductionMaximum = nullptr;
    TRadioButton* FRBDataReductionRMS = nullptr;
    TRadioButton* FRBDataReductionStandardDerivation = nullptr;

    // The code of the first checked button; 0 when none is checked.
    int GetSelectedDataReduction() const;
    // Checks the button of Code (0 to 6); other codes change nothing.
    void SelectDataReduction(int Code);

private:
    TRadioButton* Button(int Code) const;
};
