#pragma once
// The digital-output module of a board: an output value, an output channel and its bits as keyed
// module properties, written to the board as a single value once output is started, and told to
// the owner panel, which mirrors the module's properties under the same keys.
//
// Also the part the simulated digital output shares with it: the value with its bit mask and the
// properties of value, channel, wait-for-action and bits.
#include <cstdint>
#include <functional>
#include <string>

#include "daq/xqTrellion.h"
#include "framework/UQvRkModule.h"
#include "platform/core/classes.h"
#include "platform/stream/componentref.h"

class TComponent;

class TQvRkDigitalOut : public TQvRkModule {
    QV_CLASS(TQvRkDigitalOut, TQvRkModule)
public:
    void CreateItemDefinitions(uint32_t&) override {}
    void InstallWnd() override {}

    int32_t GetActualChannel() const { return FActualChannel; }
    // Any channel up to the highest is stored, negative ones included.
    void SetActualChannel(int32_t Channel);
    int32_t GetActualValue() const { return FActualValue; }
    virtual void SetActualValue(int32_t Value) = 0;
    bool GetWaitForAction() const { return FWaitForAction; }
    void SetWaitForAction(bool Flag) { FWaitForAction = Flag; }
    virtual void SetDigitalValue() = 0;
    uint8_t Resolution() const { return FResolution; }
    int32_t HighestChannel() const { return FHighestChannel; }
    // Bit number 1 to 32 (others are ignored): the bit is set or cleared and the value follows the
    // whole mask.
    virtual void SetBitValue(int BitNumber, bool State) = 0;
    // Every bit within the mask's size follows the value; bits beyond it stay.
    void UpdateBitmask(int32_t Value);
    const TBits& Bitmask() const { return FBitmask; }

    bool SynchronousDigitalIO() const { return FSynchronousDigitalIO; }
    int32_t MaxDigitalIOListValue() const { return FMaxDigitalIOListValue; }
    bool Expansion2896() const { return FExpansion2896; }
    bool Expansion727() const { return FExpansion727; }

    int32_t OnWaitForAction(TXqPropertyItem* Item, bool get, bool enumList, Variant& value);
    int32_t OnDigitalChannel(TXqPropertyItem* Item, bool get, bool enumList, Variant& value);
    int32_t OnDigitalValue(TXqPropertyItem* Item, bool get, bool enumList, Variant& value);
    // The property of bit BitNumber - 1.
    int32_t OnBitValue(bool get, bool enumList, int BitNumber, Variant& value);

protected:
    TQvRkDigitalOut(const std::string& BoardName, int32_t UniqueNo, int32_t Element);

    // Whether a write of "ActualValue" is taken.
    virtual bool TakesValue(int32_t Value) const { return true; }
    // Sets bit BitNumber - 1 and makes the value the sum of the set bits; false for a bit number
    // outside 1 to 32.
    bool SetMaskBit(int BitNumber, bool State);
    // Registers the value, channel, wait-for-action and bit properties, each key behind KeyPrefix,
    // bits 0 to BitCount - 1.
    void RegisterOutputProperties(const std::string& KeyPrefix, const std::string& WaitDescription,
                                  const std::string& ChannelDescription, const std::string& ValueDescription,
                                  const std::function<std::string(int)>& BitDescription, int BitCount);

    std::string FBoardName;
    int32_t FHighestChannel = -1;
    int32_t FActualChannel = -1;
    int32_t FActualValue = 0;
    uint8_t FResolution = 0;
    TBits FBitmask;
    bool FWaitForAction = false;
    bool FSynchronousDigitalIO = false;
    int32_t FMaxDigitalIOListValue = -1;
    bool FExpansion2896 = false;
    bool FExpansion727 = false;
};

class TQvRkSubsysDout : public TQvRkDigitalOut {
    QV_CLASS(TQvRkSubsysDout, TQvRkDigitalOut)
public:
    // Opens the digital-output element of the board. Raises EQvRkTrellion when it cannot be opened
    // or set to single values; nothing stays open then. A subsystem without single values gives a
    // module without properties.
    TQvRkSubsysDout(TComponent* Owner, const std::string& BoardName, uint32_t BoardHandle, int32_t UniqueNo,
                    int32_t Element);
    ~TQvRkSubsysDout() override;

    uint32_t SubsystemHandle() const { return FSubsystem; }
    TComponent* Owner() const { return FOwner.Get(); }
    // "Dig" + element + "." for an owner of the earlier data-source class, else empty.
    const std::string& KeyPrefix() const { return FKeyPrefix; }

    // Output goes to the board only between the start and the stop action.
    void StartDigitalOut() { FOutputEnabled = true; }
    void StopDigitalOut() { FOutputEnabled = false; }
    bool OutputEnabled() const { return FOutputEnabled; }

    void SetActualValue(int32_t Value) override;
    // Outputs the value on the actual channel and tells the owner; nothing while output is stopped.
    // A refused output raises EQvRkTrellion before the owner hears of it.
    void SetDigitalValue() override;
    void SetBitValue(int BitNumber, bool State) override;
    // Reads the resolution from the driver; false when that fails.
    bool GetResolution();
    void GetActionEnumList(Variant& List) const { List = FActionList; }

    int32_t OnAction(TXqPropertyItem* Item, bool get, bool enumList, Variant& value);

protected:
    bool TakesValue(int32_t Value) const override { return Value >= 0; }

private:
    void Release();

    TComponentReference FOwner;
    uint32_t FBoard = 0;
    uint32_t FSubsystem = 0;
    TQvSubsystemCaps FCaps{};
    TQvSubsystemCapsEx FCapsEx{};
    bool FOutputEnabled = false;
    Variant FActionList;
    int32_t FLastAction = 0;
    std::string FKeyPrefix;
};
