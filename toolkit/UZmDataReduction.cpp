/*
 * Builds a panel of radio buttons from a table and translates between the checked button and an
 * integer code. The code is simply the position in the table, so the table, the field list in the
 * constructor and the array in Button must keep the same order.
 */
#include "toolkit/UZmDataReduction.h"

#include "platform/ui/stdctrls.h"

namespace {

struct TReductionButton {
    const char* Name;
    const char* Caption;
    int Top;
};

// The row index is both the reduction code and the tab order. Inserting or moving a row changes
// the meaning of codes that callers hold.
const TReductionButton ReductionButtons[] = {
    {"FRBDataReductionFirstValue", "First value in buffer", 8},
    {"FRBDataReductionLastValue", "Last value in buffer", 32},
    {"FRBDataReductionAverage", "Average of buffer", 56},
    {"FRBDataReductionMinimum", "Minimum of buffer", 80},
    {"FRBDataReductionMaximum", "Maximum of buffer", 104},
    {"FRBDataReductionRMS", "RMS of buffer", 128},
    {"FRBDataReductionStandardDerivation", "Standard deviation of buffer", 152},
};

constexpr int ReductionCount = sizeof(ReductionButtons) / sizeof(ReductionButtons[0]);

}  // namespace

TDataReduction::TDataReduction(TComponent* AOwner) : TPanel(AOwner) {
    SetBounds(32, 32, 313, 217);
    SetAnchors(TAnchors{akLeft, akTop, akRight});
    SetBevelOuter(bvNone);
    TRadioButton** fields[] = {&FRBDataReductionFirstValue, &FRBDataReductionLastValue, &FRBDataReductionAverage,
                               &FRBDataReductionMinimum,    &FRBDataReductionMaximum,   &FRBDataReductionRMS,
                               &FRBDataReductionStandardDerivation};
    for (int code = 0; code < ReductionCount; ++code) {
        // The panel is the owner and frees the buttons, so the fields are plain pointers.
        auto* button = New<TRadioButton>(this);
        button->SetName(ReductionButtons[code].Name);
        button->SetParent(this);
        button->SetBounds(0, ReductionButtons[code].Top, 313, 17);
        button->SetCaption(ReductionButtons[code].Caption);
        button->SetTabOrder(code);
        *fields[code] = button;
    }
}

TRadioButton* TDataReduction::Button(int Code) const {
    TRadioButton* const buttons[] = {FRBDataReductionFirstValue, FRBDataReductionLastValue,
                                     FRBDataReductionAverage,    FRBDataReductionMinimum,
                                     FRBDataReductionMaximum,    FRBDataReductionRMS,
                                     FRBDataReductionStandardDerivation};
    // Codes outside 0 to 6 give null, which SelectDataReduction relies on.
    return Code >= 0 && Code < ReductionCount ? buttons[Code] : nullptr;
}

int TDataReduction::GetSelectedDataReduction() const {
    for (int code = 0; code < ReductionCount; ++code)
        if (Button(code)->Checked()) return code;
    // With no button checked the first value is reported.
    return DataReductionFirstValue;
}

void TDataReduction::SelectDataReduction(int Code) {
    // An unknown code leaves the selection as it is. Checking one radio button clears its siblings
    // on the same parent.
    if (TRadioButton* button = Button(Code)) button->SetChecked(true);
}
