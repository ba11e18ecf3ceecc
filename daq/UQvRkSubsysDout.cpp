/*
 * Holds an output value with a bit mask of the same bits and puts it on one channel of a board
 * through the driver. Property writes reach the handlers of the base class, which call the virtual
 * setters; the board module's setters lead to SetDigitalValue, which writes to the driver first
 * and then tells the owner panel. A written value refreshes the mask when it is output, and a
 * changed bit rebuilds the value from the mask. Until StartDigitalOut has run, values are stored
 * but not sent.
 */
#include "daq/UQvRkSubsysDout.h"

#include <functional>

#include "daq/UQvRkSubsysAD.h"
#include "framework/XqControlSource.h"
#include "platform/core/sysutils.h"
#include "platform/stream/component.h"

using namespace std::placeholders;

// ---------------------------------------------------------------------------------------------
// The value, its bits and their properties

TQvRkDigitalOut::TQvRkDigitalOut(const std::string& BoardName, int32_t UniqueNo, int32_t Element)
    : FBoardName(BoardName) {
    SubSystemType = rksusDout;
    DeliversData = false;
    this->UniqueNo = UniqueNo;
    this->Element = Element;
}

void TQvRkDigitalOut::SetActualChannel(int32_t Channel) {
    // A channel above the highest leaves the old one in place. A negative one is stored, and
    // SetDigitalValue then skips the driver write but still tells the owner.
    if (Channel <= FHighestChannel) FActualChannel = Channel;
}

void TQvRkDigitalOut::UpdateBitmask(int32_t Value) {
    // Shifted as unsigned, so a negative value gives plain bits: -1 sets every bit of the mask, 5
    // sets bits 0 and 2.
    const uint32_t bits = static_cast<uint32_t>(Value);
    for (int i = 0; i < FBitmask.Size() && i < 32; ++i) FBitmask.SetBits(i, (bits >> i & 1u) != 0);
}

bool TQvRkDigitalOut::SetMaskBit(int BitNumber, bool State) {
    if (BitNumber < 1 || BitNumber > 32) return false;
    FBitmask.SetBits(BitNumber - 1, State);
    // The value is built anew from the mask instead of changing one bit in it: bits 0 and 2 set
    // give 1 + 4 = 5. With bit 31 set the signed result is negative.
    uint32_t value = 0;
    for (int i = 0; i < FBitmask.Size() && i < 32; ++i)
        if (FBitmask[i]) value |= 1u << i;
    FActualValue = static_cast<int32_t>(value);
    return true;
}

int32_t TQvRkDigitalOut::OnWaitForAction(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    if (get)
        value = enumList ? FalseTrueList() : Variant(FWaitForAction ? 1 : 0);
    else
        SetWaitForAction(value.AsBoolean());
    return 0;
}

int32_t TQvRkDigitalOut::OnDigitalChannel(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    if (get)
        value = enumList ? Null() : Variant(FActualChannel);
    else
        SetActualChannel(value.AsInteger());
    return 0;
}

int32_t TQvRkDigitalOut::OnDigitalValue(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    if (get) {
        value = enumList ? Null() : Variant(FActualValue);
        return 0;
    }
    const int32_t v = value.AsInteger();
    // A value that TakesValue turns down is dropped while the write still answers 0; the board
    // module takes none below 0.
    if (TakesValue(v)) SetActualValue(v);
    return 0;
}

int32_t TQvRkDigitalOut::OnBitValue(bool get, bool enumList, int BitNumber, Variant& value) {
    if (get) {
        value = enumList ? VarArrayOfTexts({"Low", "High"}) : Variant(FBitmask[BitNumber - 1] ? 1 : 0);
        return 0;
    }
    SetBitValue(BitNumber, value.AsInteger() != 0);
    return 0;
}

void TQvRkDigitalOut::RegisterOutputProperties(const std::string& KeyPrefix, const std::string& WaitDescription,
                                               const std::string& ChannelDescription,
                                               const std::string& ValueDescription,
                                               const std::function<std::string(int)>& BitDescription,
                                               int BitCount) {
    RegisterModuleProperty(*this, KeyPrefix + "WaitForAction", WaitDescription, xqvtEnumeration,
                           std::bind(&TQvRkDigitalOut::OnWaitForAction, this, _1, _2, _3, _4));
    RegisterModuleProperty(*this, KeyPrefix + "ActualChannel", ChannelDescription, xqvtInteger,
                           std::bind(&TQvRkDigitalOut::OnDigitalChannel, this, _1, _2, _3, _4));
    RegisterModuleProperty(*this, KeyPrefix + "ActualValue", ValueDescription, xqvtInteger,
                           std::bind(&TQvRkDigitalOut::OnDigitalValue, this, _1, _2, _3, _4));
    for (int n = 0; n < BitCount; ++n)
        RegisterModuleProperty(*this, KeyPrefix + "DigitalOutBit" + IntToStr(n), BitDescription(n), xqvtEnumeration,
                               [this, n](TXqPropertyItem*, bool get, bool enumList, Variant& value) {
                                   // Keys count bits from 0, the bit methods from 1, hence n + 1;
                                   // OnBitValue takes the 1 off again for the mask.
                                   return OnBitValue(get, enumList, n + 1, value);
                               });
}

// ---------------------------------------------------------------------------------------------
// The digital-output module of a board

namespace {

// The data-source panel class of earlier projects, whose keys carry the element.
const char* const EarlierOwnerClass = "TQvRkMeasureSource";

// How many bit properties a resolution gives: groups of 4, 4, 8, 8 and 8 bits.
int BitPropertyCount(uint32_t Resolution) {
    // The resolution is rounded up to the end of its group: 12 bits give 16 properties, 25 give
    // 32, and fewer than 4 give none.
    if (Resolution < 4) return 0;
    if (Resolution <= 4) return 4;
    if (Resolution <= 8) return 8;
    if (Resolution <= 16) return 16;
    if (Resolution <= 24) return 24;
    return 32;
}

}  // namespace

TQvRkSubsysDout::TQvRkSubsysDout(TComponent* Owner, const std::string& BoardName, uint32_t BoardHandle,
                                 int32_t UniqueNo, int32_t Element)
    : TQvRkDigitalOut(BoardName, UniqueNo, Element), FOwner(Owner), FBoard(BoardHandle) {
    const bool earlierOwner = Owner && Owner->ClassName() == EarlierOwnerClass;
    // Element 0 of such an owner gets keys like "Dig0.ActualValue". SetDigitalValue puts the same
    // prefix before the keys it looks up in the owner.
    if (earlierOwner) FKeyPrefix = "Dig" + IntToStr(Element) + ".";
    try {
        CheckError(qzDaGetDASS(BoardHandle, QZSS_DOUT, static_cast<uint32_t>(Element), FSubsystem));
        GetSubSystemCapabilities(BoardHandle, FSubsystem, FCaps);
        // The subsystem handle stays open on this way out and is released by the destructor; no
        // channel, action list or property is set up.
        if (FCaps[QZSSC_SUP_SINGLEVALUE] == 0) return;
        FBitmask.SetSize(8);
        FHighestChannel = static_cast<int32_t>(FCaps[QZSSC_NUMCHANNELS]) - 1;
        // Channel 0 is chosen in advance when the board has one; otherwise the channel stays -1
        // and the driver is not written to.
        if (FHighestChannel >= 0) FActualChannel = 0;
        FSynchronousDigitalIO = FCaps[QZSSC_SUP_SYNCHRONOUS_DIGITALIO] != 0;
        FMaxDigitalIOListValue =
            FSynchronousDigitalIO ? static_cast<int32_t>(FCaps[QZSSC_MAX_DIGITALIOLIST_VALUE]) : -1;
        FExpansion2896 = FCaps[QZSSC_SUP_EXP2896] != 0;
        FExpansion727 = FCaps[QZSSC_SUP_EXP727] != 0;
        GetExtendedSubsystemCapabilities(BoardHandle, FSubsystem, FCapsEx);
        // The data flow is set before qzDaConfig, which puts the settings made so far into force.
        CheckError(qzDaSetDataFlow(FSubsystem, QZ_DF_SINGLEVALUE));
        CheckError(qzDaConfig(FSubsystem));
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the handle has to
        // be released here.
        Release();
        throw;
    }

    // The position of a text is its action number in OnAction: 0 outputs the value, 1 starts, 2
    // stops. Both lists have to keep that order.
    FActionList = earlierOwner ? VarArrayOfTexts({"Set bitmask", "Start dig. output", "Stop dig. output"})
                               : VarArrayOfTexts({"Output data", "Start", "Stop"});
    RegisterModuleProperty(*this, "Dout Actions", earlierOwner ? "Dig. out Actions" : "Actions", xqvtEnumeration,
                           std::bind(&TQvRkSubsysDout::OnAction, this, _1, _2, _3, _4));
    // When the driver gives no resolution, the module gets its other properties but none for bits.
    const int bits = GetResolution() ? BitPropertyCount(FResolution) : 0;
    // Every bit that has a property is in the mask, so each reads 0 or 1 and follows the value.
    if (bits > FBitmask.Size()) FBitmask.SetSize(bits);
    // The earlier class's descriptions carry the prefix like its keys (an empty one for the others).
    RegisterOutputProperties(
        FKeyPrefix, FKeyPrefix + "Wait for Action",
        FKeyPrefix + (earlierOwner ? "Digital output channel" : "Output channel"),
        FKeyPrefix + (earlierOwner ? "Digital output value" : "Output value"),
        [&](int n) { return FKeyPrefix + "Bit" + IntToStr(n); }, bits);
}

TQvRkSubsysDout::~TQvRkSubsysDout() { Release(); }

void TQvRkSubsysDout::Release() {
    // A handle of 0 stands for not open. It is set back to 0 afterwards, so a second call does
    // nothing.
    if (FSubsystem != 0) qzDaReleaseDASS(FSubsystem);
    FSubsystem = 0;
}

bool TQvRkSubsysDout::GetResolution() {
    uint32_t bits = 0;
    if (qzDaGetResolution(FSubsystem, bits) != QZNOERROR) return false;
    // Limited to 255 before it is narrowed to a byte; a larger number would otherwise wrap to a
    // small one.
    FResolution = static_cast<uint8_t>(std::min<uint32_t>(bits, 255));
    return true;
}

void TQvRkSubsysDout::SetActualValue(int32_t Value) {
    FActualValue = Value;
    SetDigitalValue();
}

void TQvRkSubsysDout::SetBitValue(int BitNumber, bool State) {
    // With wait-for-action set, the bit only changes mask and value, and the action with number 0
    // sends them later. SetActualValue does not look at that flag.
    if (SetMaskBit(BitNumber, State) && !FWaitForAction) SetDigitalValue();
}

void TQvRkSubsysDout::SetDigitalValue() {
    if (!FOutputEnabled) return;
    UpdateBitmask(FActualValue);
    if (FActualChannel >= 0 && FActualChannel <= FHighestChannel)
        CheckError(qzDaPutSingleValue(FSubsystem, FActualValue, static_cast<uint32_t>(FActualChannel), 1.0));
    // The owner may be gone or of another class; the output has been made by then and nobody is
    // told.
    auto* owner = dynamic_cast<TXqControlSource*>(FOwner.Get());
    if (!owner) return;
    auto tell = [&](const std::string& key) {
        TXqPropertyHandle handle = 0;
        if (owner->GetPropertyHandle(FKeyPrefix + key, handle)) owner->EventFire(handle, xqecControlSourceUpdated, "");
    };
    tell("ActualValue");
    // All 32 keys are tried whatever the resolution; a bit for which the owner has no property is
    // passed over, since no handle is found for it.
    for (int i = 0; i < 32; ++i) tell("DigitalOutBit" + IntToStr(i));
}

int32_t TQvRkSubsysDout::OnAction(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    if (get) {
        value = enumList ? FActionList : Variant(FLastAction);
        return 0;
    }
    const int action = ActionNumber(value, {{"Start dig. output", 1}, {"Start", 1}, {"Stop dig. output", 2}, {"Stop", 2}});
    // Start only opens the way to the board and sends nothing itself: the value goes out with the
    // next action 0 or the next written value, or with a bit when it need not wait.
    if (action == 0) SetDigitalValue();
    if (action == 1) StartDigitalOut();
    if (action == 2) StopDigitalOut();
    FLastAction = action;
    return 0;
}
