/*
 * Opens a board through the driver, keeps the modules made on it in a locked list and passes their
 * events on as its own. CreateSubsystem makes a module, binds its callbacks to this object and
 * adds it to the list; blocks then travel from the module through ForwardData to OnData. The list
 * owns the modules, so they are freed by DeleteSubsystem or by the destructor, which does so
 * before the board is closed. The sample source goes through the same steps without a driver
 * handle.
 */
#include "daq/UQvRkDevice.h"

#include <memory>
#include <numeric>

#include "daq/UQvRkSubsysAD.h"
#include "daq/UQvRkSubsysDout.h"
#include "daq/UQvRkSubsysSample.h"
#include "daq/UQvRkSubsyssampleDout.h"
#include "daq/xqTrellion.h"

namespace {

// The subsystem list for as long as it lives: taken once, given back on every path.
class TLockedList {
public:
    explicit TLockedList(TThreadList& List) : Items(*List.LockList()), FList(List) {}
    ~TLockedList() { FList.UnlockList(); }
    TQvRkModule* Module(int Index) const { return static_cast<TQvRkModule*>(Items.Items(Index)); }

    TList& Items;

private:
    TThreadList& FList;
};

}  // namespace

// A constructor that throws gets no destructor call, so the handler closes the board and clears
// the name itself before it raises again.
TQvRkDevice::TQvRkDevice(const std::string& BoardName, TComponent* Owner) : FBoardName(BoardName), FOwner(Owner) {
    if (BoardName.empty() || IsSampleSource()) return;
    try {
        CheckError(qzDaInitialize(BoardName, FBoard));
        std::array<int32_t, 6> counts{};
        GetDeviceCapabilities(counts);
    } catch (...) {
        if (FBoard != 0) qzDaTerminate(FBoard);
        FBoard = 0;
        FBoardName.clear();
        throw;
    }
}

TQvRkDevice::~TQvRkDevice() {
    {
        // The modules hold driver elements of this board, so they are deleted before qzDaTerminate
        // closes it.
        TLockedList list(FSubsystems);
        for (int i = 0; i < list.Items.Count(); ++i) delete list.Module(i);
        list.Items.Clear();
    }
    if (!IsSampleSource() && FBoard != 0) qzDaTerminate(FBoard);
}

bool TQvRkDevice::IsSampleSource() const { return FBoardName == rsSampleSource; }

void TQvRkDevice::GetDeviceCapabilities(std::array<int32_t, 6>& Counts) {
    Counts.fill(1);
    for (uint32_t i = 0; i < Counts.size(); ++i) {
        uint32_t count = 1;
        CheckError(qzDaGetDevCaps(FBoard, static_cast<TQZDC>(i), count));
        Counts[i] = static_cast<int32_t>(count);
    }
    // Reached when the six queries have succeeded; a query that raises leaves the earlier FCounts
    // as they were.
    FCounts = Counts;
}

int32_t TQvRkDevice::GetTotalSubsystemCount() {
    if (IsSampleSource()) return 1;
    std::array<int32_t, 6> counts{};
    GetDeviceCapabilities(counts);
    return std::accumulate(counts.begin(), counts.end(), 0);
}

int32_t TQvRkDevice::GetSubsystemCount(TQvRkSubSystemType Type) const {
    if (IsSampleSource()) return Type == rksusAd || Type == rksusDout ? 1 : 0;
    // The type minus rksusAd is the index into FCounts, so the types from rksusAd to rksusCT must
    // keep the driver's order.
    if (Type < rksusAd || Type > rksusCT) return 0;
    return FCounts[static_cast<size_t>(Type - rksusAd)];
}

int32_t TQvRkDevice::GetActiveSubsystemCount(TQvRkSubSystemType Type) {
    TLockedList list(FSubsystems);
    int32_t count = 0;
    for (int i = 0; i < list.Items.Count(); ++i)
        if (list.Module(i)->SubSystemType == Type) ++count;
    return count;
}

int32_t TQvRkDevice::GetActiveNumberOfSubsystems() {
    TLockedList list(FSubsystems);
    return list.Items.Count();
}

bool TQvRkDevice::GetSubsystemByHandle(uint32_t UniqueNo, TQvRkModule*& Module) {
    TLockedList list(FSubsystems);
    for (int i = 0; i < list.Items.Count(); ++i) {
        // Handles are compared with the UniqueNo that CreateSubsystem gave out, not with a
        // position, so they stay valid when other modules are deleted.
        if (static_cast<uint32_t>(list.Module(i)->UniqueNo) == UniqueNo) {
            Module = list.Module(i);
            return true;
        }
    }
    return false;
}

bool TQvRkDevice::GetSubsystemByIndex(int Index, TQvRkModule*& Module) {
    TLockedList list(FSubsystems);
    if (Index < 0 || Index >= list.Items.Count()) return false;
    Module = list.Module(Index);
    return true;
}

void TQvRkDevice::DeleteSubsystem(int Index) {
    TLockedList list(FSubsystems);
    TQvRkModule* module = list.Module(Index);
    // The entry leaves the list before the module is freed, all under one lock, so nobody who
    // takes the lock finds a dangling pointer.
    list.Items.Delete(Index);
    delete module;
}

TQvRkModule* TQvRkDevice::CreateSubsystem(uint32_t FirstChannelNo, TQvRkSubSystemType Type, int32_t Element,
                                          bool SingleValue) {
    std::unique_ptr<TQvRkModule> module;
    try {
        if (Type == rksusAd) {
            // Counted up before the module is made: an attempt that fails uses up its number, and
            // no later module gets it again.
            ++FUniqueCounter;
            if (IsSampleSource()) {
                module.reset(New<TQvRkSubsysSample>(FBoardName, FBoard, FUniqueCounter, SingleValue));
            } else {
                // The board must have the element; the module opens it again for itself.
                HDASS probe = 0;
                if (qzDaGetDASS(FBoard, QZSS_AD, static_cast<uint32_t>(Element), probe) != QZNOERROR) return nullptr;
                qzDaReleaseDASS(probe);
                module.reset(New<TQvRkSubsysAD>(FBoardName, FBoard, FUniqueCounter, Element, SingleValue));
            }
            // CreateItemDefinitions advances its argument past the channels it numbered; the copy
            // takes that, and the caller's number stays as passed.
            uint32_t first = FirstChannelNo;
            module->CreateItemDefinitions(first);
        } else if (Type == rksusDout) {
            ++FUniqueCounter;
            if (IsSampleSource())
                module.reset(New<TQvRkSubsyssampleDout>(FBoardName, FBoard, FUniqueCounter));
            else
                module.reset(New<TQvRkSubsysDout>(FOwner.Get(), FBoardName, FBoard, FUniqueCounter, Element));
        } else {
            return nullptr;
        }
        TLockedList list(FSubsystems);
        // The callbacks capture this object, which is sound because it owns the module and deletes
        // it in its destructor.
        module->OnData = [this](TObject* Sender, const TRkShortdefs& Shortdefs, TRkDataDoubleArray& Data,
                                TRkDataDoubleArray& TimeChannel, double StartTime) {
            ForwardData(Sender, Shortdefs, Data, TimeChannel, StartTime);
        };
        module->OnError = [this](TObject* Sender, const std::string& Text) {
            if (OnError) OnError(Sender, Text);
        };
        module->OnChangedItems = [this](TObject*) {
            if (OnChangedItems) OnChangedItems(this);
        };
        module->OnRefreshNeeded = [this](TObject*) {
            if (OnRefreshNeeded) OnRefreshNeeded(this);
        };
        // The unique_ptr gives up the module after Add has succeeded, so an Add that raises still
        // frees it.
        list.Items.Add(module.get());
        return module.release();
    } catch (...) {
        return nullptr;
    }
}

void TQvRkDevice::ForwardData(TObject* Sender, const TRkShortdefs& Shortdefs, TRkDataDoubleArray& Data,
                              TRkDataDoubleArray& TimeChannel, double StartTime) {
    const auto* module = dynamic_cast<const TQvRkModule*>(Sender);
    // With a receiver, the buffers in Data and TimeChannel become the receiver's to free.
    if (module && module->DeliversData && OnData) {
        OnData(this, Shortdefs, Data, TimeChannel, StartTime);
        return;
    }
    // Nobody takes the block: its buffers go here.
    FreeDataDoubleArray(Data);
    FreeDataDoubleArray(TimeChannel);
}
