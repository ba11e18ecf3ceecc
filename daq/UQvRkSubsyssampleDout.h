#pragma once
// The digital-output module of the simulated board "SampleSource": the value, channel,
// wait-for-action and bit properties of a board's digital output under the same keys, without a
// driver, an owner or actions; it only keeps the value and its bits consistent.
#include <cstdint>
#include <string>

#include "daq/UQvRkSubsysDout.h"

class TQvRkSubsyssampleDout : public TQvRkDigitalOut {
    QV_CLASS(TQvRkSubsyssampleDout, TQvRkDigitalOut)
public:
    // The driver handle is not used.
    TQvRkSubsyssampleDout(const std::string& BoardName, uint32_t DriverHandle, int32_t UniqueNo);

    // Outputs at once unless bit writes wait for an action.
    void SetActualValue(int32_t Value) override;
    // Only the bits follow the value.
    void SetDigitalValue() override { UpdateBitmask(FActualValue); }
    void SetBitValue(int BitNumber, bool State) override;
    bool GetResolution() const { return true; }
};
