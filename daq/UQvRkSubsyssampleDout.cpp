/*
 * Sets up a simulated digital output whose value is output as soon as it is written, or left
 * stored while FWaitForAction is on.
 */
#include "daq/UQvRkSubsyssampleDout.h"

#include "platform/core/sysutils.h"

TQvRkSubsyssampleDout::TQvRkSubsyssampleDout(const std::string& BoardName, uint32_t, int32_t UniqueNo)
    : TQvRkDigitalOut(BoardName, UniqueNo, 0) {
    // Nine channels, 0 to 8, of 8 bits.
    FHighestChannel = 8;
    FActualChannel = 0;
    FResolution = 8;
    FBitmask.SetSize(8);
    RegisterOutputProperties("", "Wait for Action", "Digital output channel", "Digital output value",
                             [](int n) { return "Bit" + IntToStr(n) + " value"; }, 8);
}

void TQvRkSubsyssampleDout::SetActualValue(int32_t Value) {
    FActualValue = Value;
    if (!FWaitForAction) SetDigitalValue();
}

void TQvRkSubsyssampleDout::SetBitValue(int BitNumber, bool State) {
    // SetMaskBit's result decides whether the changed bits are output now.
    if (SetMaskBit(BitNumber, State)) SetDigitalValue();
}
