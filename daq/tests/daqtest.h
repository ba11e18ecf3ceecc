#pragma once
// What the tests of the acquisition modules share: a board file of their own, access to module
// properties by key, a message pump with a deadline and a timer service the test fires by hand.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>

#include "drivers/acqdrv/acqsim.h"
#include "framework/UQvRkModule.h"
#include "platform/core/tests/scratchfile.h"
#include "platform/ui/application.h"
#include "toolkit/UMMTimer.h"

namespace daqtest {

// Writes the board file and names it in the setting; removes both again.
class TBoardFile {
public:
    explicit TBoardFile(const std::string& Text) {
        Dir = ScratchFile("daqhub");
        std::filesystem::create_directories(Dir);
        Path = Dir / "boards.ini";
        std::ofstream(Path) << Text;
        setenv(BoardFileVariable, Path.c_str(), 1);
    }
    ~TBoardFile() {
        unsetenv(BoardFileVariable);
        std::filesystem::remove_all(Dir);
    }
    std::filesystem::path Dir;
    std::filesystem::path Path;
};

inline TXqPropertyItem* Item(TQvRkModule& Module, const std::string& Key) {
    for (const auto& p : Module.GetProperties())
        if (p->Name == Key) return p.get();
    return nullptr;
}

inline Variant Read(TQvRkModule& Module, const std::string& Key, bool List = false) {
    Variant v;
    TXqPropertyItem* item = Item(Module, Key);
    EXPECT_NE(item, nullptr) << Key;
    if (item) item->GetSet(item, true, List, v);
    return v;
}

inline int32_t Write(TQvRkModule& Module, const std::string& Key, const Variant& Value) {
    Variant v = Value;
    TXqPropertyItem* item = Item(Module, Key);
    EXPECT_NE(item, nullptr) << Key;
    return item ? item->GetSet(item, false, false, v) : -1;
}

inline std::vector<std::string> Texts(const Variant& v) { return VarArrayTexts(v); }

inline std::vector<std::string> Keys(TQvRkModule& Module) {
    std::vector<std::string> keys;
    for (const auto& p : Module.GetProperties()) keys.push_back(p->Name);
    return keys;
}

// Runs the message loop until done answers true or the time is up.
inline bool PumpUntil(const std::function<bool()>& done, int ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Application->ProcessMessages();
    return true;
}

// A timer service whose events fire when the test says so, and whose clock runs as the test says:
// a tick comes when the first event's delay has passed.
class TManualTimerService : public TMMTimerService {
public:
    struct TTimerEvent {
        uint32_t Delay;
        TMMTimerCallback Callback;
        uintptr_t User;
    };
    std::map<uint32_t, TTimerEvent> Events;
    uint32_t LastId = 0;
    uint32_t Now = 0;

    uint32_t GetDevCaps(uint32_t& MinPeriod, uint32_t& MaxPeriod) override {
        MinPeriod = 1;
        MaxPeriod = 100;
        return TIMERR_NOERROR;
    }
    uint32_t BeginPeriod(uint32_t) override { return TIMERR_NOERROR; }
    uint32_t EndPeriod(uint32_t) override { return TIMERR_NOERROR; }
    uint32_t SetEvent(uint32_t Delay, uint32_t, TMMTimerCallback Callback, uintptr_t User, bool) override {
        Events[++LastId] = TTimerEvent{Delay, Callback, User};
        return LastId;
    }
    uint32_t KillEvent(uint32_t Id) override { return Events.erase(Id) ? TIMERR_NOERROR : TIMERR_NOCANDO; }
    uint32_t GetTime() override { return Now; }

    // The clock moves on; no event fires.
    void Advance(uint32_t Milliseconds) { Now += Milliseconds; }
    // Every running timer ticks once, and the ticks are handled.
    void Fire() {
        const auto events = Events;
        for (const auto& [id, e] : events) e.Callback(id, e.User);
        Application->ProcessMessages();
    }
    // The first event's delay passes, then the timers tick.
    void Tick() {
        Advance(Delay());
        Fire();
    }
    uint32_t Delay() const { return Events.empty() ? 0 : Events.begin()->second.Delay; }
};

// Blocks as a receiver keeps them: copies of the values, the receiver frees the block.
struct TBlock {
    TRkShortdefs Headers;
    std::vector<std::vector<double>> Data;
    std::vector<double> Time;
    double StartTime = 0.0;
};

// A copy of a block's headers and values.
inline TBlock CopyBlock(const TRkShortdefs& headers, const TRkDataDoubleArray& data, const TRkDataDoubleArray& time,
                        double start) {
    TBlock b;
    b.Headers = headers;
    for (const auto& d : data) b.Data.emplace_back(d.Data, d.Data + d.Count);
    if (!time.empty()) b.Time.assign(time[0].Data, time[0].Data + time[0].Count);
    b.StartTime = start;
    return b;
}

inline TQvRkOnDataMethod Collect(std::vector<TBlock>& Blocks) {
    return [&Blocks](TObject*, const TRkShortdefs& headers, TRkDataDoubleArray& data, TRkDataDoubleArray& time,
                     double start) {
        Blocks.push_back(CopyBlock(headers, data, time, start));
        FreeDataDoubleArray(data);
        FreeDataDoubleArray(time);
    };
}

}  // namespace daqtest
