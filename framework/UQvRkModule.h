#pragma once
// The base of the data-acquisition modules: their property items and channel descriptions, the
// callbacks through which a module reports to the panel that owns it, and the block counter; and the
// worker thread of single-value read-out.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/XqControlSource.h"
#include "framework/XqMeasData.h"
#include "platform/core/threads.h"

enum TQvRkSubSystemType { rksusNone, rksusAd, rksusDa, rksusDin, rksusDout, rksusSRL, rksusCT, rksusFrequency };
enum TQvDataFlow { dafDefault, dafContinuous, dafSingleValue, dafConnectContinous, dafConnectBurst };
enum TQvEncoding { encBinary, enc2scomp };

// A block from a module. The callee takes over the buffers (it passes them on, and the chain frees them).
using TQvRkOnDataMethod = std::function<void(TObject* Sender, const TRkShortdefs& shortdefs, TRkDataDoubleArray& data,
                                             TRkDataDoubleArray& timechannel, double starttime)>;
using TQvRkOnErrorMethod = std::function<void(TObject* Sender, const std::string& error)>;
using TThreadTimerNotifyEvent = std::function<void()>;

// The warning of a module that skipped blocks after a stall, so that their data is lost, and whether
// a warning is that one.
std::string QvSkippedBlocksWarning(double Seconds);
bool QvIsSkippedBlocksWarning(const std::string& Warning);

class TQvRkModule : public TObject {
    QV_CLASS(TQvRkModule, TObject)
public:
    TQvRkModule() = default;
    ~TQvRkModule() override;

    TNotifyEvent OnChangedItems;
    TNotifyEvent OnRefreshNeeded;
    TNotifyEvent OnUpdateRegistration;
    TQvRkOnDataMethod OnData;
    TQvRkOnErrorMethod OnError;
    // Something the module left undone while it goes on (blocks it skipped), told as a warning.
    TQvRkOnErrorMethod OnWarning;
    bool WndInstalled = false;
    bool NoChangeNotify = false;
    bool Sampling = false;
    int32_t BlockCounter = 0;
    // Set by the modules: the subsystem they serve, the number their creator gave them, the
    // subsystem's element on the board, and whether they deliver data blocks.
    TQvRkSubSystemType SubSystemType = rksusNone;
    int32_t UniqueNo = 0;
    int32_t Element = 0;
    bool DeliversData = false;

    // The module (re)builds its channel descriptions and property items; each new channel gets the
    // handle NextHandle, which is counted up.
    virtual void CreateItemDefinitions(uint32_t& NextHandle) = 0;
    // The module creates its message window (once).
    virtual void InstallWnd() = 0;

    void ChangedItems();
    void UpdateRegistration();
    // Hands the block to OnData; without one the block's buffers are freed here, so none is lost.
    void SendData(const TRkShortdefs& shortdefs, TRkDataDoubleArray& data, TRkDataDoubleArray& timechannel,
                  double starttime);

    void AddChannel(TXqMSExChannelInformation* Info);  // the module owns it from now on
    void ChannelListClear();
    TXqMSExChannelInformation* GetChannelList(int Index) const;  // EListError outside the list
    int GetChannelListCount() const { return static_cast<int>(FModuleChannels.size()); }
    void UpdateChannelInformation(int Index, const TXqMSExChannelInformation& Info);

    void AddProperty(const std::string& Description, const std::string& Name, uint16_t VarType, const Variant& Items,
                     TXqPropertyGetSet GetSet);
    const std::vector<std::unique_ptr<TXqPropertyItem>>& GetProperties() const { return FProperties; }
    void FreeProperties();

    // Why the module refused the last write it gave a reason for, for whoever wrote it; empty after
    // the taking, and when the module gave none.
    std::string TakeRefusal();
    // The property of that name only tells what the module is (a count, a position): it is read only.
    void MarkReadOnly(const std::string& Name);
    // A write handler's answer to a value the module does not take: E_FAIL, with the reason kept.
    int32_t Refused(std::string Reason);

private:
    std::string FRefusal;
    std::vector<std::unique_ptr<TXqPropertyItem>> FProperties;
    std::vector<std::unique_ptr<TXqMSExChannelInformation>> FModuleChannels;
};

// Sleeps on an auto-reset event and calls OnAsyncTimer (on this worker thread) each time the event is
// set. Made with New<THVKTimerThread>(), it starts running at once.
class THVKTimerThread : public TThread {
    QV_CLASS(THVKTimerThread, TThread)
public:
    THVKTimerThread();
    // Ends a thread that may still wait: terminates it, wakes it and waits for it.
    ~THVKTimerThread() override;

    void SetOnAsyncTimer(TThreadTimerNotifyEvent Handler);
    TEvent& Event() { return FEvent; }

protected:
    void Execute() override;
    // Terminate wakes a waiting thread; it calls OnAsyncTimer once more before it ends.
    void TerminatedSet() override { FEvent.SetEvent(); }

private:
    TEvent FEvent{false, false};
    std::mutex FHandlerLock;
    TThreadTimerNotifyEvent FOnAsyncTimer;
};
