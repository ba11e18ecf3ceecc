// The serial modules' round robin under faults, on a simulated line of 9600 baud whose clock is the
// simulation's own, so that minutes of polling take moments and no figure depends on how busy the
// machine is. PAD modules at addresses 1 to N (up to 16), some channels of each polled round after round. Each
// faulty line is measured against a clean one of the same bus polled as long, and every bound comes
// from the line's model (framework/UHVKDeweLine.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/UHVKDeweModule.h"
#include "platform/core/debugout.h"
#include "platform/core/sysutils.h"

// A namespace of its own: the test files of a folder may be compiled as one.
namespace dewebus {

using TClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr TClock::duration ByteTime = 1042us;  // ten bits at 9600 baud
constexpr TClock::duration Turnaround = 2ms;   // from the end of a command to the start of its reply
constexpr THVKDeweTimings Timings;
constexpr TClock::duration T = std::chrono::milliseconds(Timings.ReadTimeout);
constexpr TClock::duration LateBound = T * DeweLateReadingReads;

std::string Hex2(int value) { return IntToHex(value, 2); }
// The reading of channel Channel of the module at Address: unique to the channel.
std::string ValueText(int Address, int Channel) {
    char text[16];
    std::snprintf(text, sizeof text, "+%02d.%d00", Address, Channel);
    return text;
}
double ValueOf(int Address, int Channel) { return Address + Channel / 10.0; }
double Seconds(TClock::duration Duration) { return std::chrono::duration<double>(Duration).count(); }
TClock::duration Times(TClock::duration Duration, double Factor) {
    return std::chrono::duration_cast<TClock::duration>(Duration * Factor);
}

// What one module does wrong.
struct TModuleFaults {
    TClock::duration Late{};    // every reply this much later than at once
    TClock::duration Jitter{};  // and up to this much more, at random
    bool ReadingsDead = false;  // answers no reading, its configuration yes
    int SilentChannel = -1;     // a channel that never answers
    int ErrorChannel = -1;      // a channel that answers with an error
    int LoseOneIn = 0;          // one reading in so many is lost
    // Outside the model:
    int RepeatOneIn = 0;        // one reply in so many is sent twice, one right after the other
    int AlsoAnswers = 0;        // answers the commands of this address too, as if it were that module
    // Whether it is plugged in, by the time since the line's faults began; always when empty.
    std::function<bool(TClock::duration)> Plugged;
};

// The far end of the line and its clock. Each module answers its commands in the order they came,
// the first byte of each reply within the line's bound; replies of different modules may pass each
// other; the line carries one byte at a time.
class TSimulatedLine {
public:
    explicit TSimulatedLine(unsigned Seed) : FRandom(Seed) {}

    TClock::time_point Now = TClock::time_point() + 1h;
    TClock::time_point FaultsFrom = Now;
    std::map<int, TModuleFaults> Faults;  // by address
    int GarbleOneIn = 0;                  // each byte of a reply: into '>', a carriage return or any non-digit
    int DropOneIn = 0;                    // each byte of a reply
    int StrayOneIn = 0;                   // a stray byte after a command
    TClock::duration StrayEvery{};        // stray bytes at random times, this far apart on average
    // Changes the reply to a command, once the faults began.
    std::function<void(const std::string& Command, std::string& Reply)> Tamper;
    bool Clean = true;  // no fault until the modules are found
    // Whether the first byte of every reply came within the line's bound after its command.
    bool KeptInTime = true;

    // The master's bytes go out one after the other; each command is answered once its carriage
    // return is out.
    void Send(std::string_view Bytes) {
        for (const char c : Bytes) {
            FOutFree = std::max(Now, FOutFree) + ByteTime;
            if (c != '\r') {
                FCommand += c;
            } else if (!FCommand.empty()) {
                Answer(std::exchange(FCommand, ""), FOutFree);
            }
        }
    }
    // Up to Count of the bytes received within Within from now; the clock moves to the last of them,
    // or by Within when fewer came.
    std::string Take(size_t Count, TClock::duration Within) {
        const TClock::time_point until = Now + Within;
        Strays(until);
        std::string bytes;
        TClock::time_point last = Now;
        while (bytes.size() < Count && !FIncoming.empty() && FIncoming.begin()->first <= until) {
            bytes += FIncoming.begin()->second;
            last = std::max(last, FIncoming.begin()->first);
            FIncoming.erase(FIncoming.begin());
        }
        Now = bytes.size() == Count ? last : until;
        return bytes;
    }
    // What came before now is dropped, as a port's opening does.
    void Flush() {
        while (!FIncoming.empty() && FIncoming.begin()->first <= Now) FIncoming.erase(FIncoming.begin());
    }

private:
    bool OneIn(int N) { return N > 0 && std::uniform_int_distribution<int>(0, N - 1)(FRandom) == 0; }
    // The stray bytes of the line up to Until, once the faults began.
    void Strays(TClock::time_point Until) {
        if (Clean || StrayEvery <= TClock::duration::zero()) return;
        if (FNextStray < FaultsFrom) FNextStray = FaultsFrom;
        std::exponential_distribution<double> apart(1.0);
        while (FNextStray <= Until) {
            TClock::time_point at = FNextStray;
            while (FIncoming.count(at)) at += 1us;
            FIncoming.emplace(at, Junk());
            FNextStray += Times(StrayEvery, apart(FRandom));
        }
    }
    // Any byte that cannot be part of a value: a value garbled into another number is outside the
    // model (a reply carries no check).
    char Junk() {
        switch (std::uniform_int_distribution<int>(0, 2)(FRandom)) {
            case 0: return '>';
            case 1: return '\r';
            default:
                for (;;) {
                    const char c = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(FRandom));
                    if ((c < '0' || c > '9') && static_cast<unsigned char>(c) > ' ' &&
                        std::string_view("+-.,eE").find(c) == std::string_view::npos)
                        return c;
                }
        }
    }
    // The reply of the module at Module to Command, which asks Address.
    std::string ReplyTo(const std::string& Command, int Address, int Module) const {
        if (Command.size() != 4) return "";
        if (Command[0] == '$' && Command[3] == '2') return "!" + Hex2(Address) + "0B0600\r";
        if (Command[0] == '$' && Command[3] == 'M') return "!" + Hex2(Address) + "PAD-V8\r";
        if (Command[0] == '#' && Command[3] >= '0' && Command[3] <= '7')
            return ">" + ValueText(Module, Command[3] - '0') + "\r";
        return "";
    }
    void Answer(const std::string& Command, TClock::time_point End) {
        int address = -1;
        if (Command.size() < 3 || !TryStrToInt("$" + Command.substr(1, 2), address) || address < 1 || address > 16)
            return;
        // A module that answers this address too answers before or after it, at random.
        const bool impostor = !Clean && std::any_of(Faults.begin(), Faults.end(), [address](const auto& module) {
            return module.second.AlsoAnswers == address;
        });
        const bool impostorFirst = impostor && std::uniform_int_distribution<int>(0, 1)(FRandom) == 0;
        if (impostorFirst) AnswerForOthers(Command, End, address);
        AnswerAs(Command, End, address, address);
        if (!impostorFirst) AnswerForOthers(Command, End, address);
    }
    void AnswerForOthers(const std::string& Command, TClock::time_point End, int Address) {
        if (!Clean)
            for (const auto& [module, faults] : Faults)
                if (faults.AlsoAnswers == Address) AnswerAs(Command, End, Address, module);
    }
    // The reply of the module at Module to Command, which asks Address.
    void AnswerAs(const std::string& Command, TClock::time_point End, int Address, int Module) {
        const int address = Module;
        std::string reply = ReplyTo(Command, Address, Module);
        TModuleFaults faults;
        if (!Clean && Faults.count(address)) faults = Faults.at(address);
        if (!Clean) {
            const bool reading = Command[0] == '#';
            const int channel = reading ? Command[3] - '0' : -1;
            if (faults.Plugged && !faults.Plugged(End - FaultsFrom)) return;
            if (reading && (faults.ReadingsDead || channel == faults.SilentChannel || OneIn(faults.LoseOneIn))) return;
            if (reading && channel == faults.ErrorChannel) reply = "?" + Hex2(address) + "\r";
            if (Tamper) Tamper(Command, reply);
            if (OneIn(StrayOneIn)) Place(End + Times(T * 3, std::uniform_real_distribution<double>(0, 1)(FRandom)),
                                         std::string(1, Junk()), -1);
        }
        if (reply.empty()) return;
        TClock::duration late = faults.Late;
        if (faults.Jitter > TClock::duration::zero())
            late += Times(faults.Jitter, std::uniform_real_distribution<double>(0, 1)(FRandom));
        if (!Clean && OneIn(faults.RepeatOneIn)) reply += reply;
        const TClock::time_point start = Place(std::max(End + Turnaround + late, FModuleFree[address]), reply, address);
        KeptInTime = KeptInTime && (Address != Module || start + ByteTime - End <= LateBound);
    }
    // Puts Reply on the line at the first time from At where the line is free for all of it, garbled
    // and cut as the faults say; where it starts.
    TClock::time_point Place(TClock::time_point At, const std::string& Reply, int Address) {
        const TClock::duration span = ByteTime * static_cast<int>(Reply.size());
        for (bool moved = true; moved;) {
            moved = false;
            for (const auto& [from, to] : FBusy)
                if (from < At + span && to > At) {
                    At = to;
                    moved = true;
                }
        }
        while (!FBusy.empty() && FBusy.begin()->second < Now - LateBound) FBusy.erase(FBusy.begin());
        FBusy.emplace(At, At + span);
        if (Address >= 0) FModuleFree[Address] = At + span;
        TClock::time_point at = At;
        for (char c : Reply) {
            at += ByteTime;
            if (!Clean && OneIn(GarbleOneIn)) c = Junk();
            if (!Clean && OneIn(DropOneIn)) continue;
            FIncoming.emplace(at, c);
        }
        return At;
    }

    std::mt19937 FRandom;
    TClock::time_point FNextStray;
    TClock::time_point FOutFree;
    std::string FCommand;
    std::map<int, TClock::time_point> FModuleFree;
    std::map<TClock::time_point, TClock::time_point> FBusy;  // the replies on the line: from, to
    std::map<TClock::time_point, char> FIncoming;
};

class TSimulatedWire final : public THVKDeweWire {
public:
    explicit TSimulatedWire(TSimulatedLine& Line) : FLine(Line) {}
    bool Open(const std::string&, int ReadTimeoutMs, int) override {
        FReadTimeout = std::chrono::milliseconds(ReadTimeoutMs);
        FLine.Flush();
        FOpen = true;
        return true;
    }
    void Close() override { FOpen = false; }
    bool IsOpen() const override { return FOpen; }
    std::string LastError() const override { return ""; }
    bool Write(std::string_view Data) override {
        if (FOpen) FLine.Send(Data);
        return FOpen;
    }
    bool Read(size_t Count, std::string& Data) override { return Take(Count, FReadTimeout, Data); }
    bool ReadPending(size_t Count, std::string& Data) override { return Take(Count, {}, Data); }
    TClock::time_point Now() const override { return FLine.Now; }
    void Pause(int Milliseconds) override { FLine.Now += std::chrono::milliseconds(std::max(Milliseconds, 0)); }

private:
    bool Take(size_t Count, TClock::duration Within, std::string& Data) {
        Data = FOpen ? FLine.Take(Count, Within) : "";
        return FOpen;
    }

    TSimulatedLine& FLine;
    TClock::duration FReadTimeout{};
    bool FOpen = false;
};

using TChannel = std::pair<int, int>;  // address, channel

struct TFigures {
    int Reads = 0;
    int Wrong = 0;                  // another channel's value
    TClock::duration LongestGap{};  // between two reads, from the start to the first, from the last to the end
    std::vector<TClock::duration> Times;  // of the reads, from the start
};
using TRun = std::map<TChannel, TFigures>;

// Modules 1 to Modules found on the simulated line, channels 0 to Channels - 1 of each polled round
// after round.
class TBus {
public:
    TBus(int Modules, int Channels, unsigned Seed = 1) : FLine(Seed), FModules(Modules), FChannels(Channels) {
        FBus.reset(New<THVKDeweModules>(Timings, [this] { return std::make_unique<TSimulatedWire>(FLine); }));
        Reopen();
        FLine.Clean = false;
        FLine.FaultsFrom = FLine.Now;
    }
    TSimulatedLine& Line() { return FLine; }
    // Opens the line (anew) and adds the modules again, the line clean meanwhile.
    void Reopen() {
        const bool clean = std::exchange(FLine.Clean, true);
        ASSERT_TRUE(FBus->OpenComm(7));
        FBus->Clear();
        for (int address = 1; address <= FModules; ++address) ASSERT_TRUE(FBus->AddModulePAD(address)) << address;
        FLine.Clean = clean;
    }
    bool Read(const TChannel& Channel, double& Value) {
        THVKDeweModule* module = FBus->GetModulePAD(Channel.first - 1);
        return module && module->ReadPADChannel(Channel.second, Value);
    }
    // Polls for For of the line's clock, calling EachRound(round) before each round.
    TRun Poll(TClock::duration For, const std::function<void(long)>& EachRound = {}) {
        TRun run;
        const TClock::time_point start = FLine.Now;
        for (long round = 0; FLine.Now - start < For; ++round) {
            if (EachRound) EachRound(round);
            // A round of channels that are all left alone takes no time: the poller waits a while.
            if (round > 0 && FLine.Now == FRoundStart) FLine.Now += T;
            FRoundStart = FLine.Now;
            for (int address = 1; address <= FModules; ++address)
                for (int channel = 0; channel < FChannels; ++channel) {
                    double value = -1;
                    if (!Read({address, channel}, value)) continue;
                    TFigures& f = run[{address, channel}];
                    const TClock::duration at = FLine.Now - start;
                    f.Wrong += value != ValueOf(address, channel) && IsAChannelsValue(value);
                    f.LongestGap = std::max(f.LongestGap, at - (f.Times.empty() ? TClock::duration() : f.Times.back()));
                    f.Times.push_back(at);
                    ++f.Reads;
                }
        }
        for (int address = 1; address <= FModules; ++address)
            for (int channel = 0; channel < FChannels; ++channel) {
                TFigures& f = run[{address, channel}];
                f.LongestGap = std::max(f.LongestGap, (FLine.Now - start) - (f.Times.empty() ? TClock::duration() : f.Times.back()));
            }
        return run;
    }
    std::vector<TChannel> Channels(int ExceptModule = 0) const {
        std::vector<TChannel> channels;
        for (int address = 1; address <= FModules; ++address)
            for (int channel = 0; channel < FChannels; ++channel)
                if (address != ExceptModule) channels.emplace_back(address, channel);
        return channels;
    }

private:
    static bool IsAChannelsValue(double Value) {
        for (int address = 1; address <= 16; ++address)
            for (int channel = 0; channel < 8; ++channel)
                if (std::abs(Value - ValueOf(address, channel)) < 1e-9) return true;
        return false;
    }

    TSimulatedLine FLine;
    int FModules;
    int FChannels;
    std::unique_ptr<THVKDeweModules> FBus;
    TClock::time_point FRoundStart;
};

int WrongValues(const TRun& Run) {
    int wrong = 0;
    for (const auto& [channel, f] : Run) wrong += f.Wrong;
    return wrong;
}

// The longest gap of a clean round robin: one round.
TClock::duration Round(const TRun& Clean) {
    TClock::duration round{};
    for (const auto& [channel, f] : Clean) round = std::max(round, f.LongestGap);
    return round;
}

// Each of Channels got at least Share of its reads on a clean line and waited no longer than Gap
// between two reads; no channel got another's value. The figures are printed for the record.
void ExpectShare(const std::string& Name, const TRun& Faulty, const TRun& Clean, const std::vector<TChannel>& Channels,
                 double Share, TClock::duration Gap) {
    EXPECT_EQ(WrongValues(Faulty), 0) << Name;
    double least = 1;
    TClock::duration longest{};
    for (const TChannel& channel : Channels) {
        const TFigures& f = Faulty.at(channel);
        const double share = static_cast<double>(f.Reads) / Clean.at(channel).Reads;
        least = std::min(least, share);
        longest = std::max(longest, f.LongestGap);
        EXPECT_GE(share, Share) << Name << " " << channel.first << "." << channel.second;
        EXPECT_LE(f.LongestGap, Gap) << Name << " " << channel.first << "." << channel.second;
    }
    std::printf("%s: live channels at least %.1f %% of a clean line's reads, longest gap %.2f s (bound %.2f s), "
                "%d values of another channel\n",
                Name.c_str(), 100 * least, Seconds(longest), Seconds(Gap), WrongValues(Faulty));
}

// The longest a channel that answers waits while one module answers nothing: the model's gap and a
// round, with the questions to that module a round longer than the bound holds, and their exchanges.
TClock::duration LongestGap(const TRun& Clean) {
    const TClock::duration round = Round(Clean);
    return T * DeweLongestGapReads + round + (round / LateBound) * (T * DeweAnsweringReads + 20ms);
}
// The longest a channel that answers waits while one module answers late: two of its costs, and a
// round.
TClock::duration LateGap(const TRun& Clean) {
    const THVKDeweFaultCost cost = DeweFaultCosts[dfLateModule];
    return T * (2 * (cost.Read + cost.Others)) + Round(Clean);
}
// The longest a channel waits while Count polled channels meet Fault at every read.
TClock::duration FaultGap(THVKDeweFault Fault, int Count, const TRun& Clean) {
    const THVKDeweFaultCost cost = DeweFaultCosts[Fault];
    return T * (Count * (cost.Read + cost.Others)) + Round(Clean);
}

struct TSize {
    int Modules;
    int Channels;
};
const TSize Sizes[] = {{2, 2}, {4, 4}, {8, 4}, {8, 8}, {2, 8}, {16, 8}};
std::string NameOf(const TSize& Size) { return std::to_string(Size.Modules) + " x " + std::to_string(Size.Channels); }

// What the bus tells on the debugger output while it lives.
class TToldTexts {
public:
    TToldTexts() {
        SetDebugOutputListener([this](const std::string& Text) { FTexts.push_back(Text); });
    }
    ~TToldTexts() { SetDebugOutputListener(nullptr); }
    const std::vector<std::string>& Texts() const { return FTexts; }

private:
    std::vector<std::string> FTexts;
};

// Each channel of Module read again within Bound after each time it was plugged back in (it is plugged
// in for Period of every two); the longest such wait.
TClock::duration ReadAgainAfterPlugIns(const TRun& Figures, int Module, int Channels, TClock::duration Period,
                                       TClock::duration For, TClock::duration Bound, const std::string& Name) {
    TClock::duration longest{};
    for (int channel = 0; channel < Channels; ++channel) {
        const std::vector<TClock::duration>& times = Figures.at({Module, channel}).Times;
        for (TClock::duration plugged = 2 * Period; plugged + Bound < For; plugged += 2 * Period) {
            const auto next = std::lower_bound(times.begin(), times.end(), plugged);
            const TClock::duration wait = next == times.end() ? For - plugged : *next - plugged;
            longest = std::max(longest, wait);
            EXPECT_LE(wait, Bound) << Name << ": " << Module << "." << channel << " plugged in at " << Seconds(plugged)
                                   << " s";
        }
    }
    return longest;
}

// A module that answers nothing costs the others one wait per back-off: whatever the bus, every other
// channel keeps at least 80 % of its reads and never waits longer than the model's longest gap. So
// does a module whose readings, or one channel, never come or come as errors.
TEST(DeweBusTest, AModuleThatDoesNotAnswerCostsTheOthersLittle) {
    struct TCase {
        const char* Name;
        std::function<void(TModuleFaults&)> Fault;
        bool OthersOfItsModule;  // whether its other channels are measured too
        int SilentChannels;      // how many of its channels fail on their own: each costs the others a wait
    };
    const TCase cases[] = {
        {"unplugged", [](TModuleFaults& f) { f.Plugged = [](TClock::duration) { return false; }; }, false, 0},
        {"readings dead", [](TModuleFaults& f) { f.ReadingsDead = true; }, false, -1},
        {"one channel dead", [](TModuleFaults& f) { f.SilentChannel = 0; }, true, 1},
        {"one channel in error", [](TModuleFaults& f) { f.ErrorChannel = 0; }, true, 1},
    };
    for (const TSize& size : Sizes) {
        const TRun clean = TBus(size.Modules, size.Channels).Poll(150s);
        for (const TCase& c : cases) {
            TBus bus(size.Modules, size.Channels);
            c.Fault(bus.Line().Faults[1]);
            const TRun figures = bus.Poll(150s);
            std::vector<TChannel> live = bus.Channels(1);
            for (int channel = 1; c.OthersOfItsModule && channel < size.Channels; ++channel) live.emplace_back(1, channel);
            const int silent = c.SilentChannels < 0 ? size.Channels : c.SilentChannels;
            ExpectShare(std::to_string(size.Modules) + " x " + std::to_string(size.Channels) + " " + c.Name, figures,
                        clean, live, 0.8, silent ? FaultGap(dfSilentChannel, silent, clean) : LongestGap(clean));
        }
    }
}

// Replies lost now and then cost little: one in 500 of a module's readings, two in a row once, one in
// 50. A module whose every reply comes late costs the others the time the line waits for it, and never
// gives them its readings.
TEST(DeweBusTest, LostAndLateRepliesCostLittle) {
    const TRun clean = TBus(8, 8).Poll(300s);
    struct TCase {
        const char* Name;
        std::function<void(TSimulatedLine&)> Fault;
        double Share;
        bool Late;  // every reply late: the faulty module's channels are not measured, each costs a wait
    };
    const TCase cases[] = {
        {"one in 500 lost", [](TSimulatedLine& line) { line.Faults[1].LoseOneIn = 500; }, 0.95, false},
        {"one in 50 lost", [](TSimulatedLine& line) { line.Faults[1].LoseOneIn = 50; }, 0.8, false},
        {"late by 1.5 read time-outs", [](TSimulatedLine& line) { line.Faults[1].Late = T * 3 / 2; }, 0, true},
        {"late by 5 read time-outs", [](TSimulatedLine& line) { line.Faults[1].Late = T * 5; }, 0.8, true},
        {"late by 15 read time-outs", [](TSimulatedLine& line) { line.Faults[1].Late = T * 15; }, 0.8, true},
        {"late by 0 to 5 read time-outs", [](TSimulatedLine& line) { line.Faults[1].Jitter = T * 5; }, 0.8, true},
        {"late by 19.95 read time-outs", [](TSimulatedLine& line) { line.Faults[1].Late = T * 1995 / 100; }, 0.8, true},
    };
    for (const TCase& c : cases) {
        TBus bus(8, 8);
        c.Fault(bus.Line());
        const TRun figures = bus.Poll(300s);
        EXPECT_TRUE(bus.Line().KeptInTime) << c.Name;
        // A module read within its read's two attempts costs a wait per channel; a later one is left
        // alone as a whole.
        const TModuleFaults& late = bus.Line().Faults[1];
        const bool readInTime = late.Late <= T * 3 / 2 && late.Jitter == TClock::duration();
        ExpectShare(c.Name, figures, clean, bus.Channels(c.Late ? 1 : 0), c.Share,
                    readInTime ? FaultGap(dfLateReading, 8, clean) : LateGap(clean));
    }
}

// The figures of the line's table at 4 x 4, 8 x 8 and 16 x 8, each against a line without the fault
// polled as long, with no channel given another's value:
// - a dead module leaves every other channel at least 80 % of its reads, each read again within the
//   longest gap; so with a stray byte a second on the line, against that line without the dead module;
// - a module 5 read time-outs late costs the others at most twice as much before it is left alone;
// - one byte in 100 garbled, with module 1 answering 1.5 read time-outs late, reads every channel at
//   least once in every 30 s;
// - module 1, 1.5 read time-outs late, unplugged and plugged back every 5 or 7 s, has each of its
//   channels read again within DeweReturnReads T and a round after each plug-in, and the others keep
//   80 % of their reads;
// - one reading in 500 lost leaves every channel at least 95 % of its reads;
// - a module that repeats one reply in 20, or one that answers another's address as well, gives no
//   channel another's value, and the bus tells once, naming the address, that its replies do not
//   follow the protocol.
TEST(DeweBusTest, TheFiguresOfTheLinesTableHoldAtEverySize) {
    const auto never = [](TClock::duration) { return false; };
    // Long enough for every back-off to have run many times over.
    constexpr TClock::duration For = 150s;
    for (const TSize& size : {TSize{4, 4}, TSize{8, 8}, TSize{16, 8}}) {
        const std::string name = NameOf(size) + " ";
        const auto bus = [&size](unsigned Seed = 1) {
            return std::make_unique<TBus>(size.Modules, size.Channels, Seed);
        };
        const TRun clean = bus()->Poll(For);
        ExpectShare(name + "clean", clean, clean, bus()->Channels(), 1, Round(clean));
        {
            auto dead = bus();
            dead->Line().Faults[1].Plugged = never;
            ExpectShare(name + "dead", dead->Poll(For), clean, dead->Channels(1), 0.8, LongestGap(clean));
        }
        {
            auto noisy = bus();
            noisy->Line().StrayEvery = 1s;
            const TRun strays = noisy->Poll(For);
            auto dead = bus();
            dead->Line().StrayEvery = 1s;
            dead->Line().Faults[1].Plugged = never;
            ExpectShare(name + "dead, a stray byte a second", dead->Poll(For), strays, dead->Channels(1), 0.8,
                        LongestGap(strays));
        }
        {
            auto late = bus();
            late->Line().Faults[1].Late = T * 5;
            const TRun figures = late->Poll(For);
            EXPECT_TRUE(late->Line().KeptInTime);
            ExpectShare(name + "5 T late", figures, clean, late->Channels(1), 0.8, LateGap(clean));
        }
        {
            auto garbled = bus(7);
            garbled->Line().GarbleOneIn = 100;
            garbled->Line().Faults[1].Late = T * 3 / 2;
            ExpectShare(name + "garble", garbled->Poll(4 * For), clean, garbled->Channels(), 0, 30s);
        }
        {
            auto slow = bus();
            slow->Line().Faults[1].Late = T * 3 / 2;
            const TRun reference = slow->Poll(For);
            for (const TClock::duration period : {5s, 7s}) {
                auto unplugged = bus();
                unplugged->Line().Faults[1].Late = T * 3 / 2;
                unplugged->Line().Faults[1].Plugged = [period](TClock::duration since) {
                    return since / period % 2 == 0;
                };
                const TRun figures = unplugged->Poll(For);
                const std::string what = name + "unplugged every " + std::to_string(period / 1s) + " s";
                ExpectShare(what, figures, reference, unplugged->Channels(1), 0.8, LongestGap(reference));
                const TClock::duration bound = T * DeweReturnReads + Round(reference);
                const TClock::duration longest =
                    ReadAgainAfterPlugIns(figures, 1, size.Channels, period, For, bound, what);
                std::printf("%s: module 1's channels read again at most %.2f s after a plug-in (bound %.2f s)\n",
                            what.c_str(), Seconds(longest), Seconds(bound));
            }
        }
        {
            auto lossy = bus();
            lossy->Line().Faults[1].LoseOneIn = 500;
            ExpectShare(name + "lossy", lossy->Poll(For), clean, lossy->Channels(), 0.95, LongestGap(clean));
        }
        // A read spoilt by a repeated reply is not given, and costs its channel a round; one of an
        // address that two modules answer is never given: the others are not measured there.
        struct TStray {
            const char* Name;
            std::function<void(TSimulatedLine&)> Fault;
            double Share;
        };
        const TStray strays[] = {
            {"one reply in 20 repeated", [](TSimulatedLine& line) { line.Faults[1].RepeatOneIn = 20; }, 0.8},
            {"two answers to address 1", [](TSimulatedLine& line) { line.Faults[2].AlsoAnswers = 1; }, 0},
        };
        for (const TStray& stray : strays) {
            TToldTexts told;
            auto faulty = bus();
            stray.Fault(faulty->Line());
            const TRun figures = faulty->Poll(For);
            ExpectShare(name + stray.Name, figures, clean, faulty->Channels(stray.Share > 0 ? 0 : 1), stray.Share,
                        stray.Share > 0 ? 2 * Round(clean) + FaultGap(dfStrayReply, size.Channels, clean) : 300s);
            ASSERT_EQ(told.Texts().size(), 1u) << name << stray.Name;
            EXPECT_EQ(told.Texts()[0], "COM7: the replies of module 01 do not follow the protocol\n");
        }
    }
}

// A module that answers again after not answering for a while, or whose readings come again, is read
// again within the model's bound, every channel.
TEST(DeweBusTest, AModuleAnsweringAgainIsReadAgain) {
    for (const bool unplugged : {true, false}) {
        for (const TSize& size : Sizes) {
            TBus bus(size.Modules, size.Channels);
            const TClock::duration round = Round(TBus(size.Modules, size.Channels).Poll(10s));
            bool answering = false;
            if (unplugged)
                bus.Line().Faults[1].Plugged = [&answering](TClock::duration) { return answering; };
            else
                bus.Line().Faults[1].ReadingsDead = true;
            bus.Poll(60s);
            answering = true;
            bus.Line().Faults[1].ReadingsDead = false;
            const TRun figures = bus.Poll(60s);
            EXPECT_EQ(WrongValues(figures), 0);
            for (int channel = 0; channel < size.Channels; ++channel) {
                const TFigures& f = figures.at({1, channel});
                ASSERT_FALSE(f.Times.empty()) << unplugged << " " << channel;
                EXPECT_LE(f.Times.front(), T * (unplugged ? DeweReturnReads : DeweRevivedReads) + round)
                    << (unplugged ? "unplugged " : "readings dead ") << size.Modules << " x " << size.Channels
                    << ": 1." << channel;
            }
        }
    }
}

// A reading whose carriage return comes garbled as '>' (">+01.000>"), or any other such reply, from a
// module answering 1.2 read time-outs late and in order, is no reading: no channel gets another's value,
// and every channel goes on being read.
TEST(DeweBusTest, AReplyThatIsNoWholeReadingIsNoReading) {
    const TRun clean = TBus(3, 2).Poll(40s);
    const std::vector<std::string> garbled = {">+01.000>", ">+01.000>>", ">>+01.000\r", ">+01.000\r>", ">+01.1",
                                              "\r>+01.000\r"};
    for (const std::string& reply : garbled) {
        for (const int every : {10, 0}) {
            TBus bus(3, 2);
            bus.Line().Faults[1].Late = T * 6 / 5;
            long reads = 0;
            bus.Line().Tamper = [&](const std::string& command, std::string& text) {
                if (command != "#010") return;
                ++reads;
                // Odd ones: the first attempt's replies, which the retry takes.
                if (every ? reads % every == 1 : reads == 21) text = reply;
            };
            const TRun figures = bus.Poll(40s);
            std::string name = reply;
            for (char& c : name) c = c == '\r' ? '|' : c;
            EXPECT_EQ(WrongValues(figures), 0) << name << " every " << every;
            for (const TChannel& channel : bus.Channels())
                EXPECT_LE(figures.at(channel).LongestGap, LongestGap(clean))
                    << name << " every " << every << ": " << channel.first << "." << channel.second;
        }
    }
}

// The line closed and opened again, while it owes readings of a module that lost two in a row: every
// channel is read as on a clean line after that.
TEST(DeweBusTest, ALineReopenedRecovers) {
    const TRun clean = TBus(2, 2).Poll(30s);
    TBus bus(2, 2);
    bus.Poll(5s);
    int lost = 2;
    bus.Line().Tamper = [&lost](const std::string& command, std::string& reply) {
        if (command == "#010" && lost > 0 && lost--) reply.clear();
    };
    double value = -1;
    EXPECT_FALSE(bus.Read({1, 0}, value));
    bus.Reopen();
    ExpectShare("reopened", bus.Poll(30s), clean, bus.Channels(), 0.9, LongestGap(clean));
}

// Random fault schedules on buses of 2 to 16 modules of 2 to 8 channels, each with a fixed seed: bytes
// garbled (into '>', carriage returns, anything that cannot be part of a value), dropped and stray,
// stray bytes at any time, replies lost, late within the bound (some by nearly all of it) and passing
// each other, modules unplugged for a while, channels silent or in error. As long as every module
// keeps within the model's bound, no channel ever gets another's value, and every channel of a module
// that answers within its read's two attempts is read. Outside the model, a module that repeats
// replies, and one that answers another's address as well, give no channel another's value either.
TEST(DeweBusTest, NoChannelEverGetsAnothersValue) {
    for (unsigned seed = 1; seed <= 48; ++seed) {
        std::mt19937 random(seed);
        const auto pick = [&random](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
        const int modules = pick(2, 16);
        const int channels = pick(2, 8);
        TBus bus(modules, channels, seed);
        TSimulatedLine& line = bus.Line();
        line.GarbleOneIn = pick(0, 1) ? pick(30, 300) : 0;
        line.DropOneIn = pick(0, 1) ? pick(50, 500) : 0;
        line.StrayOneIn = pick(0, 1) ? pick(20, 200) : 0;
        line.StrayEvery = pick(0, 2) == 0 ? Times(1s, pick(1, 30) / 10.0) : TClock::duration();
        std::vector<TChannel> silent;  // and those of modules answering later than that
        for (int address = 1; address <= modules; ++address) {
            TModuleFaults& f = line.Faults[address];
            f.Late = Times(T, pick(0, 30) / 10.0);
            f.Jitter = Times(T, pick(0, 40) / 10.0);
            f.LoseOneIn = pick(0, 1) ? pick(20, 500) : 0;
            if (pick(0, 5) == 0) f.SilentChannel = pick(0, channels - 1);
            if (pick(0, 5) == 0) f.ErrorChannel = pick(0, channels - 1);
            if (pick(0, 4) == 0) {
                const TClock::duration from = Times(10s, pick(0, 10)), to = from + Times(1s, pick(1, 40));
                f.Plugged = [from, to](TClock::duration since) { return since < from || since >= to; };
            }
            // Up to the last byte time the bound leaves after the turnaround.
            if (pick(0, 7) == 0) {
                f.Late = Times(T, pick(1900, 1996) / 100.0);
                f.Jitter = {};
            }
            // Outside the model, detected where the second reply follows the first right behind: a
            // module that answers at once and repeats a reply now and then, and two modules that
            // answer one address at once.
            if (pick(0, 7) == 0) {
                f.RepeatOneIn = pick(5, 50);
                f.Late = f.Jitter = {};
            }
            if (address > 1 && pick(0, 9) == 0) {
                f.AlsoAnswers = pick(1, address - 1);
                for (TModuleFaults* both : {&f, &line.Faults[f.AlsoAnswers]}) both->Late = both->Jitter = {};
                // Where only one of them answers, its answer is the address's: nothing tells them apart.
                TModuleFaults& owner = line.Faults[f.AlsoAnswers];
                owner.LoseOneIn = 0;
                owner.SilentChannel = owner.ErrorChannel = -1;
                owner.Plugged = {};
                // Nor where the first answer went wrong and the retry's first answer is the other's.
                line.GarbleOneIn = line.DropOneIn = line.StrayOneIn = 0;
                line.StrayEvery = {};
            }
        }
        // Two answers to one address are told apart only where the second follows the first right
        // behind: no other module's late reply comes between them.
        const bool impostor = std::any_of(line.Faults.begin(), line.Faults.end(),
                                          [](const auto& m) { return m.second.AlsoAnswers > 0; });
        for (auto& [address, f] : line.Faults)
            if (impostor) f.Late = f.Jitter = {};
        for (int address = 1; address <= modules; ++address) {
            const TModuleFaults& f = line.Faults[address];
            const bool answeredTwice = std::any_of(line.Faults.begin(), line.Faults.end(), [address](const auto& m) {
                return m.second.AlsoAnswers == address;
            });
            for (int channel = 0; channel < channels; ++channel)
                if (channel == f.SilentChannel || channel == f.ErrorChannel || f.Late + f.Jitter > T * 3 / 2 ||
                    answeredTwice)
                    silent.emplace_back(address, channel);
        }
        const TRun figures = bus.Poll(120s);
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + std::to_string(modules) + " x " + std::to_string(channels));
        ASSERT_TRUE(line.KeptInTime);
        EXPECT_EQ(WrongValues(figures), 0);
        for (const TChannel& channel : bus.Channels())
            if (std::find(silent.begin(), silent.end(), channel) == silent.end()) {
                EXPECT_GT(figures.at(channel).Reads, 0) << channel.first << "." << channel.second;
            }
    }
}

}  // namespace dewebus
