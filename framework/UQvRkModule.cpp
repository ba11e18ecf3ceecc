/*
 * Keeps a data-acquisition module's channels and property items in owning lists and passes its
 * blocks and change notices to whoever has set the callbacks. A write handler can leave a reason
 * through Refused, which the writer then collects once with TakeRefusal. The timer thread is
 * separate from the module: it sleeps on an event and runs its current handler after each wake-up,
 * with a lock guarding the handler against replacement from another thread.
 */
#include "framework/UQvRkModule.h"

#include <utility>

#include "platform/core/classes.h"
#include "platform/core/sysutils.h"

namespace {
const char* const SkippedBlocksStart = "skipped ";
const char* const SkippedBlocksEnd = " s of blocks after a stall";
}  // namespace

std::string QvSkippedBlocksWarning(double Seconds) {
    return SkippedBlocksStart + FormatFloat("0.00", Seconds) + SkippedBlocksEnd;
}

// Compares only the fixed start and end, so the seconds in between may have any value. Both
// functions use the same two constants, which keeps them in step when the wording changes.
bool QvIsSkippedBlocksWarning(const std::string& Warning) {
    return Warning.starts_with(SkippedBlocksStart) && Warning.ends_with(SkippedBlocksEnd);
}

TQvRkModule::~TQvRkModule() {
    FreeProperties();
    ChannelListClear();
}

void TQvRkModule::ChangedItems() {
    if (OnChangedItems) OnChangedItems(this);
}

void TQvRkModule::UpdateRegistration() {
    if (OnUpdateRegistration) OnUpdateRegistration(this);
}

void TQvRkModule::SendData(const TRkShortdefs& shortdefs, TRkDataDoubleArray& data, TRkDataDoubleArray& timechannel,
                           double starttime) {
    if (OnData) {
        OnData(this, shortdefs, data, timechannel, starttime);
        return;
    }
    FreeDataDoubleArray(data);
    FreeDataDoubleArray(timechannel);
}

void TQvRkModule::AddChannel(TXqMSExChannelInformation* Info) {
    if (Info) FModuleChannels.emplace_back(Info);
}

void TQvRkModule::ChannelListClear() { FModuleChannels.clear(); }

TXqMSExChannelInformation* TQvRkModule::GetChannelList(int Index) const {
    if (Index < 0 || Index >= GetChannelListCount()) ListIndexError(Index);
    return FModuleChannels[static_cast<size_t>(Index)].get();
}

// Copies field by field into the existing object, so pointers obtained from GetChannelList stay
// valid. An index outside the list is ignored here, whereas GetChannelList reports it as an error.
void TQvRkModule::UpdateChannelInformation(int Index, const TXqMSExChannelInformation& Info) {
    if (Index < 0 || Index >= GetChannelListCount()) return;
    TXqMSExChannelInformation& c = *FModuleChannels[static_cast<size_t>(Index)];
    c.Name = Info.Name;
    c.Unit = Info.Unit;
    c.Min = Info.Min;
    c.Max = Info.Max;
    c.Color = Info.Color;
    c.Handle = Info.Handle;
    c.Flags = Info.Flags;
    c.Gain = Info.Gain;
    c.AutoRange = Info.AutoRange;
    c.Input1 = Info.Input1;
    c.ScaleX1 = Info.ScaleX1;
    c.ScaleX2 = Info.ScaleX2;
    c.ScaleY1 = Info.ScaleY1;
    c.ScaleY2 = Info.ScaleY2;
    c.Scale = Info.Scale;
    c.Offset = Info.Offset;
}

// Affects only items already added, so it has to follow AddProperty and be repeated after
// FreeProperties.
void TQvRkModule::MarkReadOnly(const std::string& Name) {
    for (const auto& item : FProperties)
        if (item->Name == Name) item->ReadOnly = true;
}

void TQvRkModule::AddProperty(const std::string& Description, const std::string& Name, uint16_t VarType,
                              const Variant& Items, TXqPropertyGetSet GetSet) {
    auto item = std::make_unique<TXqPropertyItem>();
    item->Description = Description;
    item->Name = Name;
    item->VarType = VarType;
    item->Items = Items;
    item->GetSet = std::move(GetSet);
    FProperties.push_back(std::move(item));
}

void TQvRkModule::FreeProperties() { FProperties.clear(); }

std::string TQvRkModule::TakeRefusal() { return std::exchange(FRefusal, std::string()); }

int32_t TQvRkModule::Refused(std::string Reason) {
    FRefusal = std::move(Reason);
    return E_FAIL;
}

// ---------------------------------------------------------------------------------------------

THVKTimerThread::THVKTimerThread() : TThread(false) {}

// The thread uses the event, lock and handler of this object, so it must have ended before they
// are destroyed.
THVKTimerThread::~THVKTimerThread() {
    if (Started() && !Finished()) Terminate();
    if (Started()) WaitFor();
}

void THVKTimerThread::SetOnAsyncTimer(TThreadTimerNotifyEvent Handler) {
    std::lock_guard<std::mutex> g(FHandlerLock);
    FOnAsyncTimer = std::move(Handler);
}

void THVKTimerThread::Execute() {
    while (!Terminated()) {
        // The event resets itself on waking, so several sets during one handler run lead to a
        // single further run.
        const TWaitResult result = FEvent.WaitFor();
        if (result != wrSignaled) {
            throw Exception(Format("TimerThread: WaitResult = %d?", {static_cast<int>(result)}));
        }
        TThreadTimerNotifyEvent handler;
        {
            // The handler is copied under the lock but called after its release, so it may itself
            // call SetOnAsyncTimer without deadlock. A handler replaced meanwhile can still finish
            // its current call.
            std::lock_guard<std::mutex> g(FHandlerLock);
            handler = FOnAsyncTimer;
        }
        if (handler) handler();
    }
}
