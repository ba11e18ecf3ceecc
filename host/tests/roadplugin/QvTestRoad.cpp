// A plug-in with a small road of measured data, for the command-line runner's tests: a source that
// sends blocks of two channels on a timer once its "Actions" say "Start", and a scope that shows
// every second block and fires "BufferDisplayed" for it. The source tells of its stops as the
// analog-input panel does (a stop asked for, an overrun, an error that ends it), and refuses a
// negative gain with a warning that says why. Its "Trouble" can also make a start fail with an error,
// refused or taken, or tell a warning while it goes on, also the one of blocks skipped after a stall.
// It raises a signal on the program, once, where a run's test needs one at a moment of its own: when
// "Raise" is written, or when the project loads or saves its "RaiseOnLoad" or "RaiseOnSave".
#include <csignal>

#include "framework/UQvMSSink.h"
#include "framework/UQvRkModule.h"
#include "framework/XqMeasureLinkEx.h"
#include "framework/XqMeasureSourceEx.h"
#include "framework/XqNamedProperties.h"
#include "platform/ui/application.h"
#include "platform/ui/timer.h"

class TQvTestSource : public TXqMeasureSourceEx {
    QV_CLASS(TQvTestSource, TXqMeasureSourceEx)
public:
    explicit TQvTestSource(TComponent* AOwner) : TXqMeasureSourceEx(AOwner) {
        FTimer = New<TTimer>(this);
        FTimer->SetEnabled(false);
        FTimer->SetInterval(5);
        FTimer->OnTimer = [this](TObject*) { SendBlock(); };
        ChannelListAdd("T.Module.A", "A", "V", -1, 1, {}, 0, GetNewChannelHandle(), false);
        ChannelListAdd("T.Module.B", "B", "V", -1, 1, {}, 0, GetNewChannelHandle(), false);
        SetControlSourceCapabilities({xqcscSupportsProperties});
        // Every write is taken, the panel enabled or not.
        using T = TQvTestSource;
        const TXqWrite always = TXqWrite::Always;
        RegisterNamedProperties(
            *this,
            {XqEnum("Actions", "Actions", {"None", "Start", "Stop"}, this, &T::FAction, &T::SetAction, always),
             XqValue("Block size", "BlockSize", xqvtInteger, this, &T::FBlockSize, &T::FBlockSize, always)
                 .WithUnit("samples")
                 .WithRange(1, 4096),
             XqValue("Gain", "Gain", xqvtDouble, this, &T::FGain, &T::SetGain, always),
             XqEnum("Trouble", "Trouble",
                    {"None", "Overrun", "Error", "Refused start", "Failed start", "Warning", "Skipped"}, this,
                    &T::FTrouble, &T::FTrouble, always),
             XqValue("Trouble after blocks", "TroubleAfter", xqvtInteger, this, &T::FTroubleAfter, &T::FTroubleAfter,
                     always),
             XqValue("Raise", "Raise", xqvtInteger, this, &T::FRaise, &T::SetRaise, always),
             XqValue("Await blocks", "AwaitBlocks", xqvtInteger, this, &T::FAwait, &T::AwaitBlocks, always),
             XqValue("Quit after blocks", "QuitAfter", xqvtInteger, this, &T::FQuitAfter, &T::SetQuitAfter, always)});
        EventAdd(1, xqecUserEvent, "ADBufferOverrun", "Buffer Overrun");
        EventAdd(2, xqecUserEvent, "ADQueueDone", "Queue Done");
    }
    static std::string GetDescription(TClass) { return "Test source"; }

    int BlockSize() const { return FBlockSize; }
    void SetBlockSize(int Value) { FBlockSize = Value; }
    // Only while the panel itself is read or written: the writer also tries the values on an object
    // of its own.
    int RaiseOnLoad() const { return FRaiseOnLoad; }
    void SetRaiseOnLoad(int Signal) {
        FRaiseOnLoad = Signal;
        if (ComponentState().Contains(csLoading)) RaiseOnce(Signal);
    }
    int RaiseOnSave() const {
        if (ComponentState().Contains(csWriting)) RaiseOnce(FRaiseOnSave);
        return FRaiseOnSave;
    }
    void SetRaiseOnSave(int Signal) { FRaiseOnSave = Signal; }

private:
    bool SetAction(int Value) {
        if (Value == 1 && (FTrouble == 3 || FTrouble == 4)) {
            EventFire(0, xqecErrorSeriousLevel, "no clock");
            return FTrouble != 3;
        }
        FAction = Value;
        if (Value == 1) {
            FSent = 0;
            FTimer->SetEnabled(true);
        }
        if (Value == 2) Stop("Queue Stopped");
        return true;
    }
    std::string SetGain(double Value) {
        if (Value < 0.0) return "a gain is 0 or above";
        FGain = Value;
        return {};
    }
    void SetRaise(int Signal) {
        FRaise = Signal;
        RaiseOnce(FRaise);
    }
    void SetQuitAfter(int Count) {
        FQuitAfter = Count;
        QuitWhenDone();
    }
    // Handles messages until Count blocks came since the start, or refuses the write (a safety net, far
    // beyond any machine's pace).
    std::string AwaitBlocks(int Count) {
        FAwait = Count;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (FSent < Count) {
            if (std::chrono::steady_clock::now() >= end) return std::to_string(Count) + " blocks did not come within 60 s";
            Application->ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return {};
    }
    void QuitWhenDone() {
        if (FQuitAfter > 0 && FSent >= FQuitAfter) Application->Terminate();
    }
    // Stops as a queue that is done: its event, then an error with the text.
    void Stop(const std::string& Text) {
        FTimer->SetEnabled(false);
        EventFire(2, xqecUserEvent, "");
        EventFire(0, xqecErrorSeriousLevel, Text);
    }
    void SendBlock() {
        TRkShortdefs headers(2);
        TRkDataDoubleArray data{AllocDataDouble(FBlockSize), AllocDataDouble(FBlockSize)};
        TRkDataDoubleArray time{AllocDataDouble(FBlockSize)};
        for (int i = 0; i < FBlockSize; ++i) data[0].Data[i] = FGain * i;
        SendData(headers, data, time, 0.0);
        ++FSent;
        QuitWhenDone();
        if (FTrouble == 0 || FSent != FTroubleAfter) return;
        if (FTrouble == 5) {
            EventFire(0, xqecErrorWarningLevel, "a setting was refused");
        } else if (FTrouble == 6) {
            EventFire(0, xqecErrorWarningLevel, QvSkippedBlocksWarning(1.5));
        } else if (FTrouble == 1) {
            FTimer->SetEnabled(false);
            EventFire(1, xqecUserEvent, "its buffers ran full");
        } else {
            EventFire(0, xqecErrorSeriousLevel, "read failed");
            Stop("Queue Stopped");
        }
    }
    // The first signal of the program's is raised; a second one would end it.
    static void RaiseOnce(int Signal) {
        static bool raised = false;
        if (Signal == 0 || raised) return;
        raised = true;
        std::raise(Signal);
    }
    TTimer* FTimer = nullptr;
    int FAction = 0;
    int FRaise = 0;
    int FRaiseOnLoad = 0;
    int FRaiseOnSave = 0;
    int FBlockSize = 100;
    double FGain = 1.0;
    int FTrouble = 0;
    int FTroubleAfter = 0;
    int FSent = 0;
    int FAwait = 0;
    int FQuitAfter = 0;
};

PUBLISHED(TQvTestSource, TXqMeasureSourceEx,
          PROPERTY("BlockSize", &TQvTestSource::BlockSize, &TQvTestSource::SetBlockSize, Default(100)),
          PROPERTY("RaiseOnLoad", &TQvTestSource::RaiseOnLoad, &TQvTestSource::SetRaiseOnLoad, Default(0)),
          PROPERTY("RaiseOnSave", &TQvTestSource::RaiseOnSave, &TQvTestSource::SetRaiseOnSave, Default(0)));

class TQvTestScope : public TQvMSSink {
    QV_CLASS(TQvTestScope, TQvMSSink)
public:
    explicit TQvTestScope(TComponent* AOwner) : TQvMSSink(AOwner), FLink(this) {
        FLink.OnNewData = [this](TObject*, const TRkShortdefs&, const TRkDataDoubleArray&, const TRkDataDoubleArray&,
                                 double) {
            if (++FBlocks % 2 == 0) EventFire(0, xqecUserEvent, "");
        };
        EventAdd(0, xqecUserEvent, "BufferDisplayed", "Buffer Displayed");
    }
    static std::string GetDescription(TClass) { return "Test scope"; }
    TXqMeasureSourceEx* GetMeasureSource() override { return FLink.Source(); }
    void SetMeasureSource(TXqMeasureSourceEx* Source) override { FLink.SetXqMeasureSourceEx(Source); }

private:
    TXqMeasureLinkEx FLink;
    int FBlocks = 0;
};

namespace {
const bool registered = [] {
    RegisterQvPanels<TQvTestSource, TQvTestScope>();
    return true;
}();
}  // namespace
