#pragma once
// One opened board with the subsystem modules made on it: its element counts, the modules in a
// locked list that the board object owns, and the forwarding of their blocks, errors and
// notifications with the board object as sender. It is the only maker of digital-output modules.
#include <array>
#include <cstdint>
#include <string>

#include "framework/UQvRkModule.h"
#include "platform/core/threads.h"
#include "platform/stream/componentref.h"

class TComponent;

class TQvRkDevice : public TObject {
    QV_CLASS(TQvRkDevice, TObject)
public:
    // Opens the board and reads its element counts; an empty name and "SampleSource" open nothing.
    // Raises EQvRkTrellion when the board cannot be opened or counted; nothing stays open then.
    TQvRkDevice(const std::string& BoardName, TComponent* Owner);
    ~TQvRkDevice() override;

    uint32_t BoardHandle() const { return FBoard; }
    const std::string& BoardName() const { return FBoardName; }
    TComponent* Owner() const { return FOwner.Get(); }

    // The six element counts in driver order (AD, DA, DIN, DOUT, SRL, CT), each preset to 1 and
    // read from the driver; they are kept as the board's counts. Raises EQvRkTrellion.
    void GetDeviceCapabilities(std::array<int32_t, 6>& Counts);
    int32_t GetTotalSubsystemCount();
    int32_t GetSubsystemCount(TQvRkSubSystemType Type) const;
    int32_t GetActiveSubsystemCount(TQvRkSubSystemType Type);
    int32_t GetActiveNumberOfSubsystems();
    // The locked list of the modules (TQvRkModule*), which the board object owns.
    TThreadList& GetSubsystemList() { return FSubsystems; }
    bool GetSubsystemByHandle(uint32_t UniqueNo, TQvRkModule*& Module);
    bool GetSubsystemByIndex(int Index, TQvRkModule*& Module);
    // Frees the module at Index; EListError outside the list.
    void DeleteSubsystem(int Index);
    // A new module of the type on the element, its channel descriptions made from FirstChannelNo,
    // bound to the board's forwarding and kept in the list; nullptr when it cannot be made.
    TQvRkModule* CreateSubsystem(uint32_t FirstChannelNo, TQvRkSubSystemType Type, int32_t Element, bool SingleValue);

    TQvRkOnDataMethod OnData;
    TNotifyEvent OnRefreshNeeded;
    TNotifyEvent OnChangedItems;
    TQvRkOnErrorMethod OnError;

private:
    bool IsSampleSource() const;
    void ForwardData(TObject* Sender, const TRkShortdefs& Shortdefs, TRkDataDoubleArray& Data,
                     TRkDataDoubleArray& TimeChannel, double StartTime);

    uint32_t FBoard = 0;
    std::string FBoardName;
    TThreadList FSubsystems;
    std::array<int32_t, 6> FCounts{};
    int32_t FUniqueCounter = 0;
    TComponentReference FOwner;
};
