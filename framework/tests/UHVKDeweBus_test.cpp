// The serial modules' round robin under faults, on a simulated line: PAD modules 5 and 6, two channels
// read of each, on a line of 9600 baud whose clock is the simulation's own, so that minutes of polling
// take moments and no figure depends on how busy the machine is. Each faulty line is measured against
// a clean one polled as long.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/UHVKDeweModule.h"
#include "platform/core/sysutils.h"

// A namespace of its own: the test files of a folder may be compiled as one.
namespace dewebus {

using TClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr TClock::duration ByteTime = 1042us;   // ten bits at 9600 baud
constexpr TClock::duration Turnaround = 2ms;    // from the end of a command to the start of its reply
constexpr THVKDeweTimings Timings;
constexpr TClock::duration ReadTimeout = std::chrono::milliseconds(Timings.ReadTimeout);
constexpr TClock::duration LongestGap = ReadTimeout * DeweLongestGapReads;
constexpr TClock::duration Revived = ReadTimeout * DeweQuietReads + LongestGap;
static_assert(Revived <= 30s);

std::string Hex2(int value) { return IntToHex(value, 2); }

// The far end of the line and its clock. The modules answer each command in the order they came, one
// reply after the other.
class TSimulatedLine {
public:
    TClock::time_point Now = TClock::time_point() + 1h;
    // The reply to each command (such as "#050"); a command without one is not answered.
    std::map<std::string, std::string> Answers;
    // How many of the next replies to a command are lost.
    std::map<std::string, int> Lost;
    // How much later than at once a command is answered.
    std::map<std::string, TClock::duration> Late;

    void AddPAD(int Address, const std::vector<std::string>& Values) {
        Answers["$" + Hex2(Address) + "2"] = "!" + Hex2(Address) + "0B0600\r";
        Answers["$" + Hex2(Address) + "M"] = "!" + Hex2(Address) + "PAD-V8\r";
        for (size_t channel = 0; channel < Values.size(); ++channel)
            Answers["#" + Hex2(Address) + std::to_string(channel)] = ">" + Values[channel] + "\r";
    }
    // Module 5 answers none of its readings.
    void MuteReadings() {
        Answers.erase("#050");
        Answers.erase("#051");
    }
    // The module answers nothing.
    void Unplug(int Address) {
        for (const std::string prefix : {"$", "#"})
            for (auto it = Answers.lower_bound(prefix + Hex2(Address)); it != Answers.end() &&
                                                                      it->first.rfind(prefix + Hex2(Address), 0) == 0;)
                it = Answers.erase(it);
    }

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
        std::string bytes;
        TClock::time_point last = Now;
        while (bytes.size() < Count && !FIncoming.empty() && FIncoming.front().first <= until) {
            bytes += FIncoming.front().second;
            last = std::max(last, FIncoming.front().first);
            FIncoming.pop_front();
        }
        Now = bytes.size() == Count ? last : until;
        return bytes;
    }
    // What came before now is dropped, as a port's opening does.
    void Flush() {
        while (!FIncoming.empty() && FIncoming.front().first <= Now) FIncoming.pop_front();
    }

private:
    void Answer(const std::string& Command, TClock::time_point End) {
        const auto it = Answers.find(Command);
        if (it == Answers.end()) return;
        if (Lost[Command] > 0) {
            --Lost[Command];
            return;
        }
        TClock::time_point at = std::max(End + Turnaround + Late[Command], FInFree);
        for (const char c : it->second) FIncoming.emplace_back(at += ByteTime, c);
        FInFree = at;
    }

    TClock::time_point FOutFree, FInFree;
    std::string FCommand;
    std::deque<std::pair<TClock::time_point, char>> FIncoming;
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
const TChannel Polled[] = {{5, 0}, {5, 1}, {6, 0}, {6, 1}};

struct TFigures {
    int Reads = 0;
    int Wrong = 0;
    TClock::duration LongestGap{};  // between two reads, or from the start to the first
    TClock::time_point First{}, Last{};
};

// Modules 5 and 6 found on the simulated line, polled round after round: 5.0, 5.1, 6.0, 6.1.
class TRoundRobin {
public:
    TRoundRobin() {
        FLine.AddPAD(5, {"+05.000", "+05.100"});
        FLine.AddPAD(6, {"+06.000", "+06.100"});
        FBus.reset(New<THVKDeweModules>(Timings, [this] { return std::make_unique<TSimulatedWire>(FLine); }));
        Reopen();
    }
    TSimulatedLine& Line() { return FLine; }
    THVKDeweModules& Bus() { return *FBus; }
    // Opens the line (anew) and adds the modules again.
    void Reopen() {
        ASSERT_TRUE(FBus->OpenComm(7));
        FBus->Clear();
        ASSERT_TRUE(FBus->AddModulePAD(5));
        ASSERT_TRUE(FBus->AddModulePAD(6));
    }
    bool Read(const TChannel& Channel, double& Value) {
        for (int i = 0; i < FBus->GetModuleCountPAD(); ++i)
            if (FBus->GetModulePAD(i)->Address() == Channel.first)
                return FBus->GetModulePAD(i)->ReadPADChannel(Channel.second, Value);
        return false;
    }
    // Polls for For of the line's clock, calling EachRound(round) before each round; the figures of
    // every channel over that time.
    std::map<TChannel, TFigures> Poll(TClock::duration For, const std::function<void(long)>& EachRound = {}) {
        std::map<TChannel, TFigures> figures;
        const TClock::time_point start = FLine.Now;
        for (long round = 0; FLine.Now - start < For; ++round) {
            if (EachRound) EachRound(round);
            for (const TChannel& channel : Polled) {
                double value = -1;
                if (!Read(channel, value)) continue;
                TFigures& f = figures[channel];
                f.Wrong += value != channel.first + channel.second / 10.0;
                ++f.Reads;
                f.LongestGap = std::max(f.LongestGap, FLine.Now - (f.Reads == 1 ? start : f.Last));
                if (f.Reads == 1) f.First = FLine.Now;
                f.Last = FLine.Now;
            }
        }
        for (auto& [channel, f] : figures)
            if (f.Reads > 0) f.LongestGap = std::max(f.LongestGap, FLine.Now - f.Last);
        return figures;
    }

private:
    TSimulatedLine FLine;
    std::unique_ptr<THVKDeweModules> FBus;
};

double Seconds(TClock::duration Duration) { return std::chrono::duration<double>(Duration).count(); }

// The reads of a clean line polled for For.
std::map<TChannel, TFigures> Clean(TClock::duration For) { return TRoundRobin().Poll(For); }

// Each of Channels got at least Share of its reads on a clean line, none another's value, and none
// waited longer than the line's longest gap; the figures are printed for the record.
void ExpectShare(const char* Name, const std::map<TChannel, TFigures>& Faulty, const std::map<TChannel, TFigures>& Clean,
                 const std::vector<TChannel>& Channels, double Share) {
    for (const TChannel& channel : Polled) EXPECT_EQ(Faulty.count(channel) ? Faulty.at(channel).Wrong : 0, 0) << Name;
    for (const TChannel& channel : Channels) {
        const TFigures f = Faulty.count(channel) ? Faulty.at(channel) : TFigures();
        const double share = static_cast<double>(f.Reads) / Clean.at(channel).Reads;
        std::printf("%s: %d.%d %.1f %% of a clean line's reads, longest gap %.2f s\n", Name, channel.first,
                    channel.second, 100 * share, Seconds(f.LongestGap));
        EXPECT_GE(share, Share) << Name << " " << channel.first << "." << channel.second;
        EXPECT_LE(f.LongestGap, LongestGap) << Name << " " << channel.first << "." << channel.second;
    }
}

// Module 5 answers nothing, or none of its readings, or one channel never or with an error: every
// channel that answers keeps most of its reads and never waits longer than the longest gap.
TEST(DeweBusTest, AModuleThatDoesNotAnswerCostsTheOthersLittle) {
    const std::map<TChannel, TFigures> clean = Clean(75s);
    struct TCase {
        const char* Name;
        std::function<void(TSimulatedLine&)> Fault;
        std::vector<TChannel> Live;
    };
    const TCase cases[] = {
        {"unplugged", [](TSimulatedLine& line) { line.Unplug(5); }, {{6, 0}, {6, 1}}},
        {"readings dead", [](TSimulatedLine& line) { line.MuteReadings(); }, {{6, 0}, {6, 1}}},
        {"one channel dead", [](TSimulatedLine& line) { line.Answers.erase("#050"); }, {{5, 1}, {6, 0}, {6, 1}}},
        {"one channel in error", [](TSimulatedLine& line) { line.Answers["#050"] = "?05\r"; }, {{5, 1}, {6, 0}, {6, 1}}},
    };
    for (const TCase& c : cases) {
        TRoundRobin bus;
        c.Fault(bus.Line());
        const auto figures = bus.Poll(75s);
        ExpectShare(c.Name, figures, clean, c.Live, 0.8);
    }
}

// Replies lost now and then cost little: one in 500 rounds, two in a row once, one in 50 of module 5's
// readings. Module 5's readings coming late, every one of them, cost the others the time the line
// waits for them (every round), and never give them module 5's readings.
TEST(DeweBusTest, LostAndLateRepliesCostLittle) {
    const std::map<TChannel, TFigures> clean = Clean(150s);
    unsigned seed = 12345;
    struct TCase {
        const char* Name;
        std::function<void(TSimulatedLine&, long)> EachRound;
        std::vector<TChannel> Kept;
        double Share;
    };
    const TCase cases[] = {
        {"one in 500 lost", [](TSimulatedLine& line, long round) { line.Lost["#050"] += round % 500 == 499; },
         {{5, 0}, {5, 1}, {6, 0}, {6, 1}}, 0.9},
        {"two in a row lost", [](TSimulatedLine& line, long round) { line.Lost["#050"] += round == 40 ? 2 : 0; },
         {{5, 0}, {5, 1}, {6, 0}, {6, 1}}, 0.9},
        {"2 % lost",
         [&seed](TSimulatedLine& line, long) {
             for (const char* command : {"#050", "#051"}) {
                 seed = seed * 1103515245u + 12345u;
                 line.Lost[command] += line.Lost[command] == 0 && (seed >> 16) % 1000 < 20;
             }
         },
         {{6, 0}, {6, 1}}, 0.8},
        {"late by 1.5 read time-outs", [](TSimulatedLine& line, long) { line.Late["#050"] = ReadTimeout * 3 / 2; },
         {{6, 0}, {6, 1}}, 0},
        {"late by 15 read time-outs", [](TSimulatedLine& line, long) { line.Late["#050"] = ReadTimeout * 15; },
         {{6, 0}, {6, 1}}, 0},
    };
    for (const TCase& c : cases) {
        TRoundRobin bus;
        const auto figures = bus.Poll(150s, [&](long round) { c.EachRound(bus.Line(), round); });
        ExpectShare(c.Name, figures, clean, c.Kept, c.Share);
    }
}

// A module that answers again after not answering for a while is read again within the longest a
// channel is left alone and one wait, every channel: within 30 s.
TEST(DeweBusTest, AModuleAnsweringAgainIsReadAgain) {
    for (const bool unplugged : {true, false}) {
        TRoundRobin bus;
        const auto answers = bus.Line().Answers;
        if (unplugged)
            bus.Line().Unplug(5);
        else
            bus.Line().MuteReadings();
        bus.Poll(60s);
        bus.Line().Answers = answers;
        const TClock::time_point back = bus.Line().Now;
        const auto figures = bus.Poll(60s);
        for (const TChannel& channel : {TChannel{5, 0}, TChannel{5, 1}}) {
            ASSERT_TRUE(figures.count(channel)) << unplugged;
            std::printf("%s module answering again: %d.%d read again after %.2f s\n",
                        unplugged ? "unplugged" : "readings dead", channel.first, channel.second,
                        Seconds(figures.at(channel).First - back));
            EXPECT_LE(figures.at(channel).First - back, Revived) << unplugged;
            EXPECT_EQ(figures.at(channel).Wrong, 0);
        }
    }
}

// The line closed and opened again, while it owes readings of a module that lost two in a row: every
// channel is read as on a clean line after that.
TEST(DeweBusTest, ALineReopenedRecovers) {
    const std::map<TChannel, TFigures> clean = Clean(30s);
    TRoundRobin bus;
    bus.Poll(5s);
    bus.Line().Lost["#050"] = 2;
    double value = -1;
    EXPECT_FALSE(bus.Read({5, 0}, value));
    bus.Reopen();
    const auto figures = bus.Poll(30s);
    ExpectShare("reopened", figures, clean, {{5, 0}, {5, 1}, {6, 0}, {6, 1}}, 0.9);
}

}  // namespace dewebus
