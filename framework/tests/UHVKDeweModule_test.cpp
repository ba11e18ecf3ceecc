// The bus modules against modules that answer on the far end of a pseudo-terminal, in this order:
// the simulated modules and the fixtures; opening the bus and searching it; decoding the replies;
// adding modules, configuration and range steps; channel reads and their retries, replies that come
// late or name no channel, acknowledgements; modules that answer several time-outs late, are unplugged
// or never answer (DeweLateModuleTest); the decimal separator; ports that cannot be opened, are in use,
// vanish or are reopened.
#include "framework/UHVKDeweModule.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/exception.h"
#include "platform/core/sanitizer.h"
#include "platform/core/sysutils.h"
#include "platform/os/serialport.h"

namespace {

using TClock = std::chrono::steady_clock;

// The line's read time-out in these tests; a late reply comes half of it after the time-out, so the
// read that waits for it has given up and the discarding read after it has not; a later one comes
// after both. Wide enough that a loaded machine still answers in time; the thread sanitizer slows both
// ends of the line several times.
constexpr int ReadTimeout = QV_THREAD_SANITIZER ? 600 : 150;
constexpr int LateBy = ReadTimeout * 3 / 2;
constexpr int LaterBy = ReadTimeout * 5 / 2;
constexpr THVKDeweTimings FastTimings{ReadTimeout, 30, 5, 5, 2};
constexpr int PortNumber = 7;

enum TFaultKind { fkMissing, fkShort, fkGarbled, fkLate, fkLater, fkVanish };

struct TFault {
    TFaultKind Kind;
    std::string Text;  // fkGarbled: the reply sent instead
    size_t Keep = 5;   // fkShort: how many bytes of the reply are sent
};

std::string Hex2(int value) { return IntToHex(value, 2); }

// Modules as they answer on the far end of a pseudo-terminal: each command (up to its carriage return)
// gets the reply set for it, unless a fault is queued for that command.
class TModulePeer {
public:
    TModulePeer() {
        FMaster = posix_openpt(O_RDWR | O_NOCTTY);
        if (FMaster < 0 || grantpt(FMaster) != 0 || unlockpt(FMaster) != 0) return;
        FDevice = ptsname(FMaster);
        FThread = std::thread([this] { Run(); });
    }
    ~TModulePeer() {
        FStop = true;
        if (FThread.joinable()) FThread.join();
        if (FMaster >= 0) close(FMaster);
    }

    const std::string& Device() const { return FDevice; }

    // The reply to Command; for "##AA" it answers every configuration command to that address.
    void Answer(const std::string& Command, const std::string& Reply) {
        std::lock_guard<std::mutex> guard(FLock);
        FAnswers[Command] = Reply;
    }
    void AddDAQP(int address, const std::string& fields, const std::string& extra = "") {
        Answer("??" + Hex2(address), "!" + Hex2(address) + fields + "\r" + extra);
        Answer("##" + Hex2(address), "!" + Hex2(address));
    }
    void AddPAD(int address, const std::string& rangeCode, const std::string& name,
                const std::vector<std::string>& values) {
        Answer("$" + Hex2(address) + "2", "!" + Hex2(address) + rangeCode + "0600\r");
        Answer("$" + Hex2(address) + "M", "!" + Hex2(address) + name + "\r");
        for (size_t channel = 0; channel < values.size(); ++channel)
            Answer(std::string("#").append(Hex2(address)).append(std::to_string(channel)),
                   ">" + values[channel] + "\r");
    }
    void Fault(const std::string& Command, const TFault& fault) {
        std::lock_guard<std::mutex> guard(FLock);
        FFaults[Command].push_back(fault);
    }
    // Drops the faults queued for Command that no command met.
    void ClearFaults(const std::string& Command) {
        std::lock_guard<std::mutex> guard(FLock);
        FFaults.erase(Command);
    }
    // The next Count replies to Command are kept back. They go out, in the order they were due, as soon
    // as another command comes, before its reply (as a module that answers late may send them), or at
    // Release.
    void Hold(const std::string& Command, int Count) {
        std::lock_guard<std::mutex> guard(FLock);
        FHolds[Command] += Count;
    }
    void Release() {
        std::lock_guard<std::mutex> guard(FLock);
        SendHeld();
    }
    // Every reply to Command comes Milliseconds after the command. A module answers in the order it
    // was asked, so its replies to later commands come after it, while other modules' replies may come
    // first.
    void Delay(const std::string& Command, int Milliseconds) {
        std::lock_guard<std::mutex> guard(FLock);
        FDelays[Command] = Milliseconds;
    }
    // Bytes sent now, unasked.
    void Write(const std::string& Bytes) {
        std::lock_guard<std::mutex> guard(FLock);
        WriteLocked(Bytes);
    }

    // Everything received, byte for byte.
    std::string Received() {
        std::lock_guard<std::mutex> guard(FLock);
        return FReceived;
    }
    std::vector<std::string> Commands() {
        std::vector<std::string> commands;
        std::string current;
        for (const char c : Received())
            if (c != '\r')
                current += c;
            else if (!current.empty())
                commands.push_back(std::exchange(current, ""));
        return commands;
    }
    int CountOf(const std::string& Command) {
        int n = 0;
        for (const std::string& c : Commands()) n += c == Command;
        return n;
    }
    void ClearLog() {
        std::lock_guard<std::mutex> guard(FLock);
        FReceived.clear();
    }
    // Whether the peer has let the line vanish within ten seconds (it reads on its own thread).
    bool AwaitVanished() {
        for (int i = 0; i < 2000; ++i) {
            {
                std::lock_guard<std::mutex> guard(FLock);
                if (FMaster < 0) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // Whether what was received ends with Tail within ten seconds: the peer reads on its own thread,
    // late on a busy machine.
    bool AwaitTail(const std::string& Tail) {
        for (int i = 0; i < 2000; ++i) {
            const std::string received = Received();
            if (received.size() >= Tail.size() && received.substr(received.size() - Tail.size()) == Tail) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

private:
    void Run() {
        std::string pending;
        while (!FStop) {
            pollfd pfd{FMaster, POLLIN, 0};
            if (poll(&pfd, 1, SendDue()) <= 0) continue;
            if (!(pfd.revents & POLLIN)) {
                // Nobody has the line open yet (or any more).
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            char buffer[256];
            const ssize_t n = read(FMaster, buffer, sizeof buffer);
            if (n <= 0) continue;
            {
                std::lock_guard<std::mutex> guard(FLock);
                FReceived.append(buffer, static_cast<size_t>(n));
            }
            pending.append(buffer, static_cast<size_t>(n));
            for (size_t end; (end = pending.find('\r')) != std::string::npos;) {
                const std::string command = pending.substr(0, end);
                pending.erase(0, end + 1);
                if (!command.empty() && !Respond(command)) return;
            }
        }
    }

    // False once the line has vanished.
    bool Respond(const std::string& command) {
        const std::string key = command.rfind("##", 0) == 0 ? command.substr(0, 4) : command;
        std::string reply;
        bool faulted = false;
        TFault fault{fkMissing, ""};
        {
            std::lock_guard<std::mutex> guard(FLock);
            if (const auto it = FAnswers.find(key); it != FAnswers.end()) reply = it->second;
            if (auto& faults = FFaults[key]; !faults.empty()) {
                fault = faults.front();
                faults.pop_front();
                faulted = true;
            }
            SendHeld(key);
        }
        if (faulted) {
            switch (fault.Kind) {
                case fkMissing: return true;
                case fkShort: reply = reply.substr(0, fault.Keep); break;
                case fkGarbled: reply = fault.Text; break;
                case fkLate: std::this_thread::sleep_for(std::chrono::milliseconds(LateBy)); break;
                case fkLater: std::this_thread::sleep_for(std::chrono::milliseconds(LaterBy)); break;
                case fkVanish: {
                    std::lock_guard<std::mutex> guard(FLock);
                    close(FMaster);
                    FMaster = -1;
                    return false;
                }
            }
        }
        std::lock_guard<std::mutex> guard(FLock);
        if (!reply.empty() && FHolds[key] > 0) {
            --FHolds[key];
            FHeld.emplace_back(key, reply);
            return true;
        }
        const std::string address = key.substr(key[0] == key[1] ? 2 : 1, 2);
        auto due = TClock::now() + std::chrono::milliseconds(FDelays[key]);
        for (const TDue& earlier : FDue)
            if (earlier.Address == address) due = std::max(due, earlier.At);
        if (!reply.empty() && due > TClock::now()) {
            FDue.push_back({due, address, reply});
            return true;
        }
        return WriteLocked(reply);
    }

    bool WriteLocked(const std::string& bytes) {
        return bytes.empty() || write(FMaster, bytes.data(), bytes.size()) >= 0;
    }
    // The held replies to other commands than Except.
    void SendHeld(const std::string& Except = "") {
        for (auto it = FHeld.begin(); it != FHeld.end();) {
            if (it->first == Except) {
                ++it;
                continue;
            }
            WriteLocked(it->second);
            it = FHeld.erase(it);
        }
    }
    // Sends the delayed replies that are due; how long the next one has to wait (at most 10 ms).
    int SendDue() {
        std::lock_guard<std::mutex> guard(FLock);
        int wait = 10;
        const auto now = TClock::now();
        for (auto it = FDue.begin(); it != FDue.end();) {
            if (it->At <= now) {
                WriteLocked(it->Reply);
                it = FDue.erase(it);
                continue;
            }
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(it->At - now).count();
            wait = std::min(wait, static_cast<int>(left));
            ++it;
        }
        return wait;
    }

    int FMaster = -1;
    std::string FDevice;
    std::thread FThread;
    std::atomic<bool> FStop{false};
    std::mutex FLock;
    std::map<std::string, std::string> FAnswers;
    std::map<std::string, std::deque<TFault>> FFaults;
    std::map<std::string, int> FHolds;
    std::vector<std::pair<std::string, std::string>> FHeld;  // command, reply
    std::map<std::string, int> FDelays;
    // Replies on their way, in the order they go out at the same time.
    struct TDue {
        TClock::time_point At;
        std::string Address;
        std::string Reply;
    };
    std::vector<TDue> FDue;
    std::string FReceived;
};

class DeweModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(FPeer.Device().empty());
        SetSerialPortDevice(PortNumber, FPeer.Device());
        FBus.reset(New<THVKDeweModules>(FastTimings));
    }
    void TearDown() override {
        FBus.reset();
        SetSerialPortDevice(PortNumber, "");
    }
    // Opens the line; the peer's log then starts after the carriage returns that wake the bus, which
    // are the last bytes the opening sends.
    void Open() {
        FPeer.ClearLog();
        ASSERT_TRUE(FBus->OpenComm(PortNumber)) << FBus->PortError();
        ASSERT_TRUE(FPeer.AwaitTail("\r\r"));
        FPeer.ClearLog();
    }
    // Module 5, a PAD-V8 whose channels read Values, found on the opened line; nullptr when it was not.
    THVKDeweModule* OpenWithPAD(const std::vector<std::string>& Values) {
        FPeer.AddPAD(5, "0B", "PAD-V8", Values);
        Open();
        return FBus->AddModulePAD(5) ? FBus->GetModulePAD(FBus->GetModuleCountPAD() - 1) : nullptr;
    }
    // Channel 2 of Pad read with Faults queued for its command: whether it was read, with its value
    // (2.5), and in how many attempts. A late reply is taken by its own attempt where this thread was
    // held up longer than the reply was late (a busy machine), so with Late the attempts are at most
    // Attempts, and the faults no attempt met are dropped.
    void ExpectChannel2(THVKDeweModule* Pad, const std::vector<TFault>& Faults, bool Read, int Attempts,
                        bool Late = false) {
        for (const TFault& fault : Faults) FPeer.Fault("#052", fault);
        FPeer.ClearLog();
        double value = -1;
        EXPECT_EQ(Pad->ReadPADChannel(2, value), Read);
        EXPECT_EQ(value, Read ? 2.5 : -1.0);
        if (Late) {
            EXPECT_LE(FPeer.CountOf("#052"), Attempts);
            FPeer.ClearFaults("#052");
        } else {
            EXPECT_EQ(FPeer.CountOf("#052"), Attempts);
        }
    }

    TModulePeer FPeer;
    std::unique_ptr<THVKDeweModules> FBus;
};

std::string StatusCommands(int from, int to) {
    std::string bytes;
    for (int address = from; address <= to; ++address) bytes += "??" + Hex2(address) + "\r";
    return bytes;
}

}  // namespace

TEST_F(DeweModuleTest, OpeningWakesTheBusWithTwoCarriageReturns) {
    ASSERT_TRUE(FBus->OpenComm(PortNumber));
    EXPECT_TRUE(FBus->PortOpen());
    EXPECT_EQ(FBus->PortError(), "");
    EXPECT_TRUE(FPeer.AwaitTail("\r\r"));
    EXPECT_EQ(FPeer.Received(), "\r\r");
}

TEST_F(DeweModuleTest, SearchOverAllAddressesFindsExactlyTheTwoModules) {
    FPeer.AddDAQP(0x10, "0502741", "0199\r");  // a charge module's longer reply
    FPeer.AddDAQP(0x20, "0003031");
    Open();
    EXPECT_TRUE(FBus->FindModules());
    EXPECT_EQ(FPeer.Received(), StatusCommands(0, 32));
    ASSERT_EQ(FBus->GetModuleCount(), 2);
    EXPECT_EQ(FBus->GetModuleCountPAD(), 0);
    EXPECT_EQ(FBus->GetModule(2), nullptr);
    EXPECT_EQ(FBus->GetModule(-1), nullptr);

    const THVKDeweModule* charge = FBus->GetModule(0);
    EXPECT_EQ(charge->Address(), 0x10);
    EXPECT_EQ(charge->ModuleType(), daqpCHARGE);
    EXPECT_EQ(charge->InputRange(), dirCHARGE40dB);
    EXPECT_EQ(charge->FilterRange(), firCHARGE10kHz);
    EXPECT_FALSE(charge->Remote());
    EXPECT_FALSE(charge->IsPAD());
    EXPECT_EQ(charge->GetModuleTypeString(), "DAQP-Charge");
    EXPECT_EQ(charge->GetInputRangeString(), "40dB");
    EXPECT_EQ(charge->GetFilterRangeString(), "10kHz");
    EXPECT_EQ(charge->GetInputRangeValue(), 100.0);

    const THVKDeweModule* volts = FBus->GetModule(1);
    EXPECT_EQ(volts->Address(), 0x20);
    EXPECT_EQ(volts->ModuleType(), daqpV);
    EXPECT_EQ(volts->InputRange(), dirV1V);
    EXPECT_EQ(volts->FilterRange(), firV100Hz);
    EXPECT_TRUE(volts->Remote());
    EXPECT_EQ(volts->ChannelCount(), 0);

    // A new search starts from an empty list. Modules whose reply is short, garbled or missing are
    // skipped; a late reply arrives while the next address is asked, and names its own address, so it
    // is not taken for a module there.
    for (const int address : {0x03, 0x0C, 0x0E, 0x18}) FPeer.AddDAQP(address, "0003031");
    FPeer.Fault("??03", {fkLate, ""});
    FPeer.Fault("??0C", {fkShort, ""});
    FPeer.Fault("??0E", {fkGarbled, "#0E000303\r\r\r"});
    FPeer.Fault("??18", {fkMissing, ""});
    EXPECT_TRUE(FBus->FindModules());
    ASSERT_EQ(FBus->GetModuleCount(), 2);
    EXPECT_EQ(FBus->GetModule(0)->Address(), 0x10);
    EXPECT_EQ(FBus->GetModule(1)->Address(), 0x20);
}

TEST_F(DeweModuleTest, PADSearchFindsExactlyTheTwoModulesAndReadsTheirChannels) {
    FPeer.AddPAD(0x05, "0B", "PAD-V8", {"+00.125", "+01.250", "+02.500", "+03.750", "-04.000", "+05.000",
                                         "+06.000", "+07.000"});
    FPeer.AddPAD(0x14, "23", "6013", {"+021.50", "+022.50", "-023.50"});
    FPeer.AddDAQP(0x07, "0003031");  // answers the DAQP status only
    Open();
    EXPECT_TRUE(FBus->FindPADModules());
    EXPECT_EQ(FPeer.CountOf("$052"), 1);
    EXPECT_EQ(FPeer.CountOf("$05M"), 1);
    EXPECT_EQ(FPeer.CountOf("$14M"), 1);
    EXPECT_EQ(FPeer.Commands().size(), 33u + 2u);
    ASSERT_EQ(FBus->GetModuleCountPAD(), 2);
    EXPECT_EQ(FBus->GetModuleCount(), 0);
    EXPECT_EQ(FBus->GetModulePAD(2), nullptr);

    THVKDeweModule* v8 = FBus->GetModulePAD(0);
    EXPECT_EQ(v8->Address(), 5);
    EXPECT_EQ(v8->ModuleType(), padV8);
    EXPECT_EQ(v8->InputRange(), dirPDV8_500mV);
    EXPECT_EQ(v8->ChannelCount(), 8);
    EXPECT_TRUE(v8->IsPAD());
    EXPECT_EQ(v8->GetModuleTypeString(), "PAD-V8");
    EXPECT_EQ(v8->GetInputRangeValue(), 0.5);
    const double expectedV8[] = {0.125, 1.25, 2.5, 3.75, -4.0, 5.0, 6.0, 7.0};
    for (int channel = 0; channel < 8; ++channel) {
        double value = 0;
        EXPECT_TRUE(v8->ReadPADChannel(channel, value)) << channel;
        EXPECT_EQ(value, expectedV8[channel]) << channel;
    }

    THVKDeweModule* rtd = FBus->GetModulePAD(1);
    EXPECT_EQ(rtd->Address(), 0x14);
    EXPECT_EQ(rtd->ModuleType(), padRTD3);
    EXPECT_EQ(rtd->InputRange(), dirPDRTD3_0_600_a1);
    EXPECT_EQ(rtd->GetInputRangeString(), "Pt100 0..600°C a=0.00385");
    EXPECT_EQ(rtd->ChannelCount(), 3);
    const double expectedRtd[] = {21.5, 22.5, -23.5};
    for (int channel = 0; channel < 3; ++channel) {
        double value = 0;
        EXPECT_TRUE(rtd->ReadPADChannel(channel, value)) << channel;
        EXPECT_EQ(value, expectedRtd[channel]) << channel;
    }
    EXPECT_EQ(FPeer.CountOf("#140"), 1);
}

TEST(DeweDecodeTest, StatusReplies) {
    struct TCase {
        std::string Reply;
        bool Result;
        THVKDeweModuleType Type;
        THVKDeweModuleInputRange Input;
        THVKDeweModuleFilterRange Filter;
        bool Remote;
    };
    const TCase cases[] = {
        {"!0300030311\r", true, daqpV, dirV1V, firV100Hz, true},
        {"!0300030301\r", true, daqpV, dirV1V, firV100Hz, false},
        {"!030700041\r", true, daqpTRG, dirTRGA, firTRG10Hz, true},
        {"!030705001\r", true, daqpTRG, dirTRGF, firTRG1kHz, true},
        {"!0304FF0400\r", true, daqpDMM, dirNone, firDMM10Hz, false},
        {"!0302050400\r", true, daqpBRIDGE, dirBRIDGE0_1mV, firBRIDGE10Hz, false},
        {"!0306000000\r", true, daqpUV, dirUV25mV, firUV20kHz, false},
        {"!0305037F11", true, daqpCHARGE, dirCHARGE60dB, firCHARGE20kHz, false},
        {"!030805051\r", true, daqpFreq, dirFREQ100Hz, firFREQ100Hz, false},
        {"!0303000311\r", false, dmtNone, dirNone, firNone, false},  // no module has type 03
        {"?0300030311\r", false, dmtNone, dirNone, firNone, false},
        {"!030003031", false, dmtNone, dirNone, firNone, false},
        // noise: a field that is not hexadecimal is no status
        {"!02ZZ01021\r", false, dmtNone, dirNone, firNone, false},
        {"!03ZZ030311\r", false, dmtNone, dirNone, firNone, false},
        {"!0300G30311\r", false, dmtNone, dirNone, firNone, false},
        {"!030003 311\r", false, dmtNone, dirNone, firNone, false},
        {"!03+5030311\r", false, dmtNone, dirNone, firNone, false},
        {"!03000303X1\r", false, dmtNone, dirNone, firNone, false},
        {"!0305037FX1", true, daqpCHARGE, dirCHARGE60dB, firCHARGE20kHz, false},  // no remote flag read
    };
    for (const TCase& c : cases) {
        THVKDeweModuleType type = padRTD3;
        THVKDeweModuleInputRange input = dirPDTH8_K;
        THVKDeweModuleFilterRange filter = firFREQ1kHz;
        bool remote = true;
        EXPECT_EQ(THVKDeweModules::DecodeState(c.Reply, imtStandard, type, input, filter, remote), c.Result)
            << c.Reply;
        EXPECT_EQ(type, c.Type) << c.Reply;
        EXPECT_EQ(input, c.Input) << c.Reply;
        EXPECT_EQ(filter, c.Filter) << c.Reply;
        EXPECT_EQ(remote, c.Remote) << c.Reply;
    }
}

TEST(DeweDecodeTest, PADReplies) {
    struct TCase {
        std::string Config, Name;
        bool Result;
        THVKDeweModuleType Type;
        THVKDeweModuleInputRange Input;
        int Channels;
    };
    const TCase cases[] = {
        {"!050B0600\r", "!05PAD-V8\r", true, padV8, dirPDV8_500mV, 8},
        {"!050F0600\r", "!05PAD-VTH\r", true, padVTH8, dirPDVTH8_K, 8},
        {"!050F0600\r", "!05PAD-VTH8", false, dmtNone, dirNone, 0},  // cut before its carriage return
        {"!050F0600\r", "!05PAD-TH8\r", true, padTH8, dirPDTH8_K, 8},
        {"!05290600\r", "!056013\r", true, padRTD3, dirPDRTD3_Ni120, 3},
        {"!05010600\r", "!05PAD-V8\r", true, padV8, dirNone, 8},
        {"!05ZZ0600\r", "!05PAD-V8\r", true, padV8, dirNone, 8},
        {"!050B0600\r", "!05pad-v8\r", false, dmtNone, dirNone, 0},
        {"!050B0600\r", "!05PAD-V88\r", false, dmtNone, dirNone, 0},
        {"!050B060\r", "!05PAD-V8\r", false, dmtNone, dirNone, 0},
        {"!050B06000\r", "!05PAD-V8\r", false, dmtNone, dirNone, 0},
        {"$050B0600\r", "!05PAD-V8\r", false, dmtNone, dirNone, 0},
        {"!050B06000", "!05PAD-V8\r", false, dmtNone, dirNone, 0},
        {"!050B0600\r", "!05", false, dmtNone, dirNone, 0},
        {"!050B0600\r", "!\r056013", false, dmtNone, dirNone, 0},
    };
    for (const TCase& c : cases) {
        THVKDeweModuleType type = daqpV;
        THVKDeweModuleInputRange input = dirV1V;
        int channels = 5;
        EXPECT_EQ(THVKDeweModules::DecodeStatePAD(c.Config, c.Name, type, input, channels), c.Result) << c.Name;
        EXPECT_EQ(type, c.Type) << c.Name;
        EXPECT_EQ(input, c.Input) << c.Name;
        EXPECT_EQ(channels, c.Channels) << c.Name;
    }
}

TEST_F(DeweModuleTest, AddingOneModuleTriesThreeTimes) {
    FPeer.AddDAQP(3, "0003031");
    FPeer.AddPAD(5, "0B", "PAD-V8", {});
    Open();
    struct TCase {
        std::vector<TFault> Faults;
        bool Found;
        int Attempts;
        int AttemptsPAD;  // a PAD attempt does not flush first, so a late reply spoils the next one too
    };
    const std::vector<TCase> cases = {
        {{}, true, 1, 1},
        {{{fkLate, ""}}, true, 2, 3},
        {{{fkShort, ""}}, true, 2, 2},
        {{{fkGarbled, "!0303000311\r"}}, true, 2, 2},
        {{{fkMissing, ""}, {fkMissing, ""}}, true, 3, 3},
        {{{fkMissing, ""}, {fkShort, ""}, {fkGarbled, "!0400030311\r"}}, false, 3, 3},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        for (const std::string command : {"??03", "$052"}) {
            for (const TFault& fault : cases[i].Faults) FPeer.Fault(command, fault);
        }
        FPeer.ClearLog();
        const int before = FBus->GetModuleCount();
        EXPECT_EQ(FBus->AddModule(3), cases[i].Found) << i;
        EXPECT_EQ(FPeer.CountOf("??03"), cases[i].Attempts) << i;
        EXPECT_EQ(FPeer.Received().substr(0, 6), "\r??03\r") << i;
        ASSERT_EQ(FBus->GetModuleCount(), before + (cases[i].Found ? 1 : 0)) << i;
        if (cases[i].Found) {
            EXPECT_EQ(FBus->GetModule(before)->ModuleType(), daqpV) << i;
        }

        const int beforePAD = FBus->GetModuleCountPAD();
        EXPECT_EQ(FBus->AddModulePAD(5), cases[i].Found) << i;
        EXPECT_EQ(FPeer.CountOf("$052"), cases[i].AttemptsPAD) << i;
        ASSERT_EQ(FBus->GetModuleCountPAD(), beforePAD + (cases[i].Found ? 1 : 0)) << i;
        if (cases[i].Found) {
            EXPECT_EQ(FBus->GetModulePAD(beforePAD)->ModuleType(), padV8) << i;
        }
    }
    // Adding keeps what was found before; addresses beyond the bus are not asked.
    EXPECT_EQ(FBus->GetModuleCount(), 5);
    FPeer.ClearLog();
    EXPECT_FALSE(FBus->AddModule(33));
    EXPECT_FALSE(FBus->AddModulePAD(-1));
    EXPECT_EQ(FPeer.Received(), "");
    FBus->Clear();
    EXPECT_EQ(FBus->GetModuleCount(), 0);
    EXPECT_EQ(FBus->GetModuleCountPAD(), 0);
}

// A noisy reply is skipped like a missing one: the search goes on, and adding the module tries again.
TEST_F(DeweModuleTest, AStatusFieldThatIsNotHexadecimalIsSkipped) {
    FPeer.AddDAQP(2, "0003031");
    FPeer.AddDAQP(5, "0003031");
    FPeer.AddDAQP(7, "0003031");
    FPeer.Fault("??05", {fkGarbled, "!05ZZ01021\r"});
    Open();
    EXPECT_TRUE(FBus->FindModules());
    ASSERT_EQ(FBus->GetModuleCount(), 2);
    EXPECT_EQ(FBus->GetModule(0)->Address(), 2);
    EXPECT_EQ(FBus->GetModule(1)->Address(), 7);
    EXPECT_EQ(FPeer.CountOf("??20"), 1);

    FPeer.Fault("??05", {fkGarbled, "!05ZZ01021\r"});
    FPeer.ClearLog();
    EXPECT_TRUE(FBus->AddModule(5));
    EXPECT_EQ(FPeer.CountOf("??05"), 2);
    EXPECT_EQ(FBus->GetModule(2)->Address(), 5);
}

TEST_F(DeweModuleTest, ConfigurationIsSentAndKeptOnlyWhenAcknowledged) {
    FPeer.AddDAQP(3, "0003031");
    FPeer.AddDAQP(0x10, "0502740", "0199\r");
    FPeer.AddDAQP(0x11, "0802030", "\r");
    Open();
    ASSERT_TRUE(FBus->AddModule(3));
    ASSERT_TRUE(FBus->AddModule(0x10));
    ASSERT_TRUE(FBus->AddModule(0x11));
    THVKDeweModule* volts = FBus->GetModule(0);
    THVKDeweModule* charge = FBus->GetModule(1);
    THVKDeweModule* freq = FBus->GetModule(2);

    struct TStep {
        std::function<void()> Action;
        std::string Sent;  // what goes on the line ("" for nothing)
        THVKDeweModuleInputRange Input;
        THVKDeweModuleFilterRange Filter;
        bool Remote;
    };
    const std::vector<TStep> steps = {
        {[&] { volts->SetInputRange(dirV10V); }, "##0301031\r", dirV10V, firV100Hz, true},
        {[&] { volts->SetRemote(false); }, "##0301030\r", dirV10V, firV100Hz, false},
        {[&] {
             FPeer.Fault("##03", {fkMissing, ""});
             volts->SetFilterRange(firV10Hz);
         },
         "##0301040\r", dirV10V, firV100Hz, false},
        {[&] {
             FPeer.Fault("##03", {fkShort, "", 2});
             volts->SetFilterRange(firV10Hz);
         },
         "##0301040\r", dirV10V, firV100Hz, false},
        {[&] { volts->SetNextFilterRange(); }, "##0301020\r", dirV10V, firV1kHz, false},
        {[&] { volts->SetPreviousFilterRange(); }, "##0301030\r", dirV10V, firV100Hz, false},
        {[&] { volts->SetNextInputRange(); }, "##0300030\r", dirV50V, firV100Hz, false},
        {[&] { volts->SetNextInputRange(); }, "", dirV50V, firV100Hz, false},  // the first listed range
        {[&] { volts->SetPreviousInputRange(); }, "##0301030\r", dirV10V, firV100Hz, false},
        {[&] { volts->SetInputRange(dirV0_01V); }, "##0305030\r", dirV0_01V, firV100Hz, false},
        {[&] { volts->SetPreviousInputRange(); }, "", dirV0_01V, firV100Hz, false},  // the last listed
        {[&] { volts->SetFilterRange(firV50kHz); }, "##0305000\r", dirV0_01V, firV50kHz, false},
        {[&] { volts->SetNextFilterRange(); }, "", dirV0_01V, firV50kHz, false},
        {[&] { volts->UpdateConfigurationPAD(dirPDV8_1V); }, "", dirV0_01V, firV50kHz, false},
        {[&] { volts->UpdateConfiguration(static_cast<THVKDeweModuleInputRange>(200), firV10Hz, true); }, "",
         dirV0_01V, firV50kHz, false},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        FPeer.ClearLog();
        steps[i].Action();
        EXPECT_EQ(FPeer.Received(), steps[i].Sent) << i;
        EXPECT_EQ(volts->InputRange(), steps[i].Input) << i;
        EXPECT_EQ(volts->FilterRange(), steps[i].Filter) << i;
        EXPECT_EQ(volts->Remote(), steps[i].Remote) << i;
    }

    FPeer.ClearLog();
    charge->UpdateConfiguration(dirCHARGE0dB, firCHARGE1kHz, true);
    freq->UpdateConfiguration(dirFREQ1kHz, firFREQ10kHz, false);
    EXPECT_EQ(FPeer.Received(), "##10000F01991\r##110402" "10\r");
    EXPECT_EQ(charge->InputRange(), dirCHARGE0dB);
    EXPECT_EQ(charge->FilterRange(), firCHARGE1kHz);
    EXPECT_TRUE(charge->Remote());
    EXPECT_EQ(freq->InputRange(), dirFREQ1kHz);
    EXPECT_EQ(freq->FilterRange(), firFREQ10kHz);
}

TEST_F(DeweModuleTest, RangeStepsStayInsideTheTypeAndPADTypesHaveNoFilter) {
    FPeer.AddDAQP(4, "00FF031");  // an input code the type does not know
    FPeer.AddPAD(5, "0B", "PAD-V8", {});
    Open();
    ASSERT_TRUE(FBus->AddModule(4));
    ASSERT_TRUE(FBus->AddModulePAD(5));
    THVKDeweModule* unknown = FBus->GetModule(0);
    THVKDeweModule* pad = FBus->GetModulePAD(0);
    ASSERT_EQ(unknown->InputRange(), dirNone);
    EXPECT_EQ(unknown->GetInputRangeString(), "Unassigned");
    FPeer.ClearLog();
    unknown->SetNextInputRange();
    unknown->SetPreviousInputRange();
    pad->SetNextFilterRange();
    pad->SetPreviousFilterRange();
    EXPECT_EQ(FPeer.Received(), "");
    EXPECT_EQ(unknown->InputRange(), dirNone);
    EXPECT_EQ(pad->FilterRange(), firNone);
}

TEST_F(DeweModuleTest, ChannelReadsRetryOnceAndNeverReportAWrongValue) {
    THVKDeweModule* pad =
        OpenWithPAD({"+00.000", "+01.000", "+02.500", "+03.750", "+04.000", "+05.000", "+06.000", "+07.000"});
    ASSERT_NE(pad, nullptr);
    struct TCase {
        std::vector<TFault> Faults;
        bool Read;
        int Attempts;
        bool Late = false;
    };
    const std::vector<TCase> cases = {
        {{}, true, 1},
        {{{fkShort, ""}}, true, 2},  // the first five bytes only, then the whole reply
        {{{fkShort, ""}, {fkShort, "", 7}}, false, 2},
        {{{fkGarbled, ">+0x.500\r"}}, true, 2},
        {{{fkGarbled, ">"}}, true, 2},
        // no whole reading: its carriage return garbled as '>', a stray '>' before it
        {{{fkGarbled, ">+02.500>"}}, true, 2},
        {{{fkGarbled, ">>+02.500\r"}}, true, 2},
        {{{fkLate, ""}}, true, 2, true},
        {{{fkLate, ""}, {fkLate, ""}}, true, 2, true},  // the first reply, late for its read, answers the retry
        // no readings: numbers that are none
        {{{fkGarbled, ">NAN    \r"}}, true, 2},
        {{{fkGarbled, ">+INF   \r"}, {fkGarbled, ">-INF   \r"}}, false, 2},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectChannel2(pad, cases[i].Faults, cases[i].Read, cases[i].Attempts, cases[i].Late);
        double value = -1;
        // Whatever came late for channel 2 is not taken for channel 3.
        EXPECT_TRUE(pad->ReadPADChannel(3, value)) << i;
        EXPECT_EQ(value, 3.75) << i;
    }

    FPeer.ClearLog();
    double value = -1;
    EXPECT_FALSE(pad->ReadPADChannel(8, value));
    EXPECT_FALSE(pad->ReadPADChannel(-1, value));
    EXPECT_EQ(value, -1.0);
    EXPECT_EQ(FPeer.Received(), "");
}

// A channel reading or an acknowledgement that comes after its exchange gave up, later than its read
// and the discarding read after it, is dropped before the next command goes out.
TEST_F(DeweModuleTest, RepliesLaterThanTwoReadsAreNotTakenForTheNextCommand) {
    FPeer.AddPAD(5, "0B", "PAD-V8", {"+00.000", "+01.000", "+02.500", "+03.750"});
    FPeer.AddDAQP(3, "0003031");
    FPeer.AddDAQP(4, "0003031");
    Open();
    ASSERT_TRUE(FBus->AddModulePAD(5));
    ASSERT_TRUE(FBus->AddModule(3));
    ASSERT_TRUE(FBus->AddModule(4));
    THVKDeweModule* pad = FBus->GetModulePAD(0);
    THVKDeweModule* first = FBus->GetModule(0);
    THVKDeweModule* second = FBus->GetModule(1);

    FPeer.Fault("#052", {fkLater, ""});
    FPeer.Fault("#052", {fkLater, ""});
    double value = -1;
    const bool read = pad->ReadPADChannel(2, value);
    EXPECT_EQ(value, read ? 2.5 : -1.0);
    EXPECT_TRUE(pad->ReadPADChannel(3, value));
    EXPECT_EQ(value, 3.75);

    FPeer.Fault("##03", {fkLater, ""});
    first->SetRemote(false);
    EXPECT_TRUE(first->Remote());
    // The second module does not answer twice; the first one's acknowledgement confirms neither.
    for (int i = 0; i < 2; ++i) {
        FPeer.Fault("##04", {fkMissing, ""});
        second->SetRemote(false);
        EXPECT_TRUE(second->Remote()) << i;
    }
    second->SetRemote(false);
    EXPECT_FALSE(second->Remote());
}

// A reading names no channel. A channel 2 reading that did not come (none, an error, another module's
// status instead) is owed until it does, however late within the time that gives it up. Meanwhile
// channel 2 is asked at once, since any of its replies answers it, while channel 3 waits: for the owed
// readings, which are not taken for it when they come late, until the module answered its
// configuration query (it answers in order, so none of its readings is on its way after that); then
// it is read, its own value, so a lost reply costs channel 2's readings only. A line opened anew on the
// same device owes the same, and there too a channel that answered none of its readings does not keep
// the module's other channels from being read.
TEST_F(DeweModuleTest, AReadingStillOwedKeepsOtherChannelsWaitingForIt) {
    THVKDeweModule* pad = OpenWithPAD({"+00.000", "+01.000", "+02.500", "+03.750"});
    ASSERT_NE(pad, nullptr);
    const std::pair<std::vector<TFault>, bool> cases[] = {
        {{{fkMissing, ""}}, true},
        {{{fkMissing, ""}, {fkMissing, ""}}, false},
        {{{fkGarbled, "?05\r"}}, true},
        {{{fkGarbled, "!0500030311\r"}}, true},
    };
    for (const auto& [faults, read] : cases) ExpectChannel2(pad, faults, read, 2);
    FPeer.ClearLog();
    double value = -1;
    EXPECT_TRUE(pad->ReadPADChannel(3, value));
    EXPECT_EQ(value, 3.75);
    EXPECT_EQ(FPeer.CountOf("#053"), 1);

    FPeer.Delay("#052", 5 * ReadTimeout);
    ExpectChannel2(pad, {}, false, 2);
    FPeer.Delay("#052", 0);
    value = -1;
    EXPECT_TRUE(pad->ReadPADChannel(3, value));
    EXPECT_EQ(value, 3.75);

    ExpectChannel2(pad, {{fkMissing, ""}, {fkMissing, ""}}, false, 2);
    pad = OpenWithPAD({"+00.000", "+01.000", "+02.500", "+03.750"});
    ASSERT_NE(pad, nullptr);
    FPeer.ClearLog();
    value = -1;
    EXPECT_TRUE(pad->ReadPADChannel(3, value));
    EXPECT_EQ(value, 3.75);
    EXPECT_EQ(FPeer.Commands(), (std::vector<std::string>{"$052", "#053"}));
}

// Channel 2's replies come only when the module is asked something else, before that answer. Asked
// again, channel 2 is answered; once the held replies came, they are taken for channel 2, never for
// channel 3.
TEST_F(DeweModuleTest, ReadingsHeldBackForTheNextCommandNeverAnswerIt) {
    THVKDeweModule* pad = OpenWithPAD({"+00.000", "+01.000", "+02.500", "+03.750"});
    ASSERT_NE(pad, nullptr);
    FPeer.Hold("#052", 2);
    double value = -1;
    EXPECT_FALSE(pad->ReadPADChannel(2, value));
    EXPECT_EQ(FPeer.CountOf("#052"), 2);
    EXPECT_TRUE(pad->ReadPADChannel(2, value));
    EXPECT_EQ(value, 2.5);
    EXPECT_EQ(FPeer.CountOf("#053"), 0);
    FPeer.Release();
    EXPECT_TRUE(pad->ReadPADChannel(3, value));
    EXPECT_EQ(value, 3.75);
}

// An acknowledgement names its module: another module's late one, or the asked module's error reply,
// confirms nothing.
TEST_F(DeweModuleTest, OnlyTheAskedModulesAcknowledgementStoresItsSettings) {
    FPeer.AddDAQP(3, "0003031");
    FPeer.AddDAQP(4, "0003031");
    Open();
    ASSERT_TRUE(FBus->AddModule(3));
    ASSERT_TRUE(FBus->AddModule(4));
    THVKDeweModule* first = FBus->GetModule(0);
    THVKDeweModule* second = FBus->GetModule(1);
    // Module 3 acknowledges only once module 4, which does not answer, was asked.
    FPeer.Hold("##03", 1);
    first->SetRemote(false);
    EXPECT_TRUE(first->Remote());
    FPeer.Fault("##04", {fkMissing, ""});
    second->SetRemote(false);
    EXPECT_TRUE(second->Remote());
    EXPECT_EQ(FPeer.CountOf("##0403030"), 1);
    FPeer.Fault("##04", {fkGarbled, "?04"});
    second->SetRemote(false);
    EXPECT_TRUE(second->Remote());
    second->SetRemote(false);
    EXPECT_FALSE(second->Remote());
}

// Short time-outs: these cases assert which value reaches which channel, not that one does.
constexpr int ShortTimeout = 10;
constexpr THVKDeweTimings ShortTimings{ShortTimeout, 30, 5, 5, 2};

class DeweLateModuleTest : public DeweModuleTest {
protected:
    void SetUp() override {
        DeweModuleTest::SetUp();
        FBus.reset(New<THVKDeweModules>(ShortTimings));
    }
    // The PAD module at Address, added as the next of the list; nullptr when it was not. The modules
    // answer their identification at once, but a short time-out may miss it on a busy machine.
    THVKDeweModule* AddAtLast(int Address) {
        const int count = FBus->GetModuleCountPAD();
        for (int attempt = 0; attempt < 20 && FBus->GetModuleCountPAD() == count; ++attempt)
            FBus->AddModulePAD(Address);
        return FBus->GetModulePAD(count);
    }

    // One poll of a round robin: a channel of the PAD module at an address, and its value (NAN for a
    // module that does not answer).
    struct TPoll {
        int Address;
        int Channel;
        double Value;
    };
    // A new bus with PAD modules 5 and 6, module 5 answering readings with Values5, module 6 with 6.0
    // and 6.1; false when they were not both found.
    bool OpenWithFiveAndSix(const std::vector<std::string>& Values5) {
        FBus.reset(New<THVKDeweModules>(ShortTimings));
        FPeer.AddPAD(5, "0B", "PAD-V8", Values5);
        FPeer.AddPAD(6, "0B", "PAD-V8", {"+06.000", "+06.100"});
        Open();
        return AddAtLast(5) && AddAtLast(6);
    }
    // Whether, polling Order round after round, a round comes in which every channel that answers was
    // read, within far more rounds than the line waits for a lost reply. Every value read is the
    // channel's own.
    bool ARoundReadsAll(const std::vector<TPoll>& Order) {
        std::map<int, THVKDeweModule*> modules;
        for (int i = 0; i < FBus->GetModuleCountPAD(); ++i)
            modules[FBus->GetModulePAD(i)->Address()] = FBus->GetModulePAD(i);
        for (int round = 0; round < 50; ++round) {
            bool all = true;
            for (const TPoll& poll : Order) {
                double value = -1;
                const bool read = modules[poll.Address]->ReadPADChannel(poll.Channel, value);
                if (read) {
                    EXPECT_EQ(value, poll.Value) << poll.Address << "." << poll.Channel << " round " << round;
                }
                all = all && (read || std::isnan(poll.Value));
            }
            if (all) return true;
        }
        return false;
    }
};

// Every reply to a channel comes several time-outs late, on its own schedule, so that a retry may take
// its first attempt's reply while its own is on the way, and replies of two channels cross.
TEST_F(DeweLateModuleTest, EveryChannelGetsItsOwnValueHoweverLateTheModuleAnswers) {
    const double expected[] = {0, 1, 2.5, 3.75};
    FPeer.AddPAD(5, "0B", "PAD-V8", {"+00.000", "+01.000", "+02.500", "+03.750"});
    Open();
    THVKDeweModule* pad = AddAtLast(5);
    ASSERT_NE(pad, nullptr);
    // How many time-outs late channel 2's and channel 3's replies come, in tenths.
    const std::pair<int, int> lateness[] = {{35, 35}, {35, 0}, {55, 25}, {95, 15}, {0, 45}};
    for (const auto& [late2, late3] : lateness) {
        FPeer.Delay("#052", late2 * ShortTimeout / 10);
        FPeer.Delay("#053", late3 * ShortTimeout / 10);
        for (int round = 0; round < 2; ++round) {
            for (const int channel : {2, 3}) {
                double value = -1;
                if (pad->ReadPADChannel(channel, value)) {
                    EXPECT_EQ(value, expected[channel]) << late2 << " " << late3 << " channel " << channel;
                } else {
                    EXPECT_EQ(value, -1.0);
                }
            }
        }
    }
}

// Module 5 is unplugged once found: its readings never come. That does not keep module 6 from being
// read for good, nor on the line opened anew: once longer than any module answers passed since module 5
// was asked, module 6's channels are read again, each with its own value.
TEST_F(DeweLateModuleTest, AModuleThatNeverAnswersDoesNotKeepTheOthersFromBeingRead) {
    FPeer.AddPAD(5, "0B", "PAD-V8", {"+00.000", "+01.000", "+02.500"});
    FPeer.AddPAD(6, "0B", "PAD-V8", {"+06.000", "+06.100"});
    Open();
    THVKDeweModule* dead = AddAtLast(5);
    THVKDeweModule* alive = AddAtLast(6);
    ASSERT_NE(dead, nullptr);
    ASSERT_NE(alive, nullptr);
    for (const char* command : {"#050", "#051", "#052"}) FPeer.Answer(command, "");
    // Channel's value, once the module was read within far more attempts than the silence takes.
    const auto readAtLast = [](THVKDeweModule* Module, int Channel) {
        double value = -1;
        for (int attempt = 0; attempt < 100 && !Module->ReadPADChannel(Channel, value); ++attempt) {
        }
        return value;
    };
    for (const bool reopen : {false, true}) {
        SCOPED_TRACE(reopen);
        double value = -1;
        EXPECT_FALSE(dead->ReadPADChannel(2, value));
        EXPECT_EQ(value, -1.0);
        if (reopen) {
            // The modules of the earlier line do not talk on this one.
            ASSERT_TRUE(FBus->OpenComm(PortNumber)) << FBus->PortError();
            alive = AddAtLast(6);
            ASSERT_NE(alive, nullptr);
        }
        EXPECT_EQ(readAtLast(alive, 1), 6.1);
        EXPECT_EQ(readAtLast(alive, 0), 6.0);
        EXPECT_FALSE(dead->ReadPADChannel(1, value));
        EXPECT_EQ(value, -1.0);
        EXPECT_EQ(readAtLast(alive, 1), 6.1);
    }
}

// Module 5 loses one reply to channel 0 and answers its retry. Whatever order the channels are polled
// in, the other channels wait for the lost reply only until the line gives it up: a round reads every
// channel, each its own value (on a loaded machine a reply may miss the short time-out of a round, not
// of every round).
TEST_F(DeweLateModuleTest, ALostReplyKeepsARoundRobinWaitingOnlyForABoundedTime) {
    const std::vector<TPoll> orders[] = {
        {{5, 0, 5.0}, {6, 0, 6.0}, {6, 1, 6.1}},
        {{6, 0, 6.0}, {5, 0, 5.0}, {6, 1, 6.1}},
        {{5, 0, 5.0}, {5, 1, 5.1}, {6, 1, 6.1}},
    };
    for (const std::vector<TPoll>& order : orders) {
        SCOPED_TRACE(order[0].Address * 10 + order[0].Channel);
        ASSERT_TRUE(OpenWithFiveAndSix({"+05.000", "+05.100"}));
        FPeer.Fault("#050", {fkMissing, ""});
        EXPECT_TRUE(ARoundReadsAll(order));
        EXPECT_GE(FPeer.CountOf("#050"), 2);
    }
}

// Module 5 answers no reading. Whatever order the channels are polled in, module 6 waits only until
// the line gives up module 5's readings: module 5 is then left alone for a while, so that a round reads
// both channels of module 6, however often module 5 is asked between them.
TEST_F(DeweLateModuleTest, AModuleThatNeverAnswersCostsARoundRobinOnlyItsOwnReadings) {
    const std::vector<TPoll> orders[] = {
        {{6, 0, 6.0}, {5, 0, NAN}, {6, 1, 6.1}},
        {{5, 0, NAN}, {6, 0, 6.0}, {5, 1, NAN}, {6, 1, 6.1}},
    };
    for (const std::vector<TPoll>& order : orders) {
        SCOPED_TRACE(order[0].Address);
        ASSERT_TRUE(OpenWithFiveAndSix({}));
        EXPECT_TRUE(ARoundReadsAll(order));
        EXPECT_GE(FPeer.CountOf("#050"), 1);
    }
    // Plugged in again, module 5 is read again once it has been left alone for that while.
    FPeer.AddPAD(5, "0B", "PAD-V8", {"+05.000", "+05.100"});
    double value = -1;
    for (int attempt = 0; attempt < 1000 && !FBus->GetModulePAD(0)->ReadPADChannel(1, value); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(value, 5.1);
}

TEST_F(DeweModuleTest, ChannelValuesFollowTheDecimalSeparator) {
    FPeer.AddPAD(5, "0B", "PAD-V8", {"+01.250", "+02,500"});
    FPeer.AddDAQP(3, "0003031");
    Open();
    ASSERT_TRUE(FBus->AddModulePAD(5));
    ASSERT_TRUE(FBus->AddModule(3));
    THVKDeweModule* pad = FBus->GetModulePAD(0);
    double value = 0;
    EXPECT_TRUE(pad->ReadPADChannel(1, value));
    EXPECT_EQ(value, 2.5);
    {
        TFormatSettingsGuard comma(',');
        EXPECT_TRUE(pad->ReadPADChannel(0, value));
        EXPECT_EQ(value, 1.25);
    }
    // A DAQP module has no channels to read.
    FPeer.ClearLog();
    EXPECT_FALSE(FBus->GetModule(0)->ReadPADChannel(0, value));
    EXPECT_EQ(FPeer.Received(), "");
}

TEST_F(DeweModuleTest, APortThatCannotBeOpenedLeavesTheBusClosed) {
    SetSerialPortDevice(98, "/nonexistent/ttyQ");
    EXPECT_FALSE(FBus->OpenComm(98));
    SetSerialPortDevice(98, "");
    EXPECT_FALSE(FBus->PortOpen());
    EXPECT_NE(FBus->PortError().find("COM98: /nonexistent/ttyQ"), std::string::npos) << FBus->PortError();
    EXPECT_FALSE(FBus->FindModules());
    EXPECT_FALSE(FBus->FindPADModules());
    EXPECT_FALSE(FBus->AddModule(3));
    EXPECT_FALSE(FBus->AddModulePAD(3));
    EXPECT_FALSE(FBus->OpenComm(0));
    EXPECT_NE(FBus->PortError().find("COM0"), std::string::npos);
    EXPECT_EQ(FPeer.Received(), "");
}

// A second bus on the port another one holds is refused, and says why; once the first has closed it,
// the second opens it.
TEST_F(DeweModuleTest, ASecondBusOnAPortInUseIsRefusedAndTold) {
    Open();
    std::unique_ptr<THVKDeweModules> second(New<THVKDeweModules>(FastTimings));
    EXPECT_FALSE(second->OpenComm(PortNumber));
    EXPECT_FALSE(second->PortOpen());
    EXPECT_NE(second->PortError().find("in use"), std::string::npos) << second->PortError();
    EXPECT_TRUE(FBus->PortOpen());
    FBus.reset();
    EXPECT_TRUE(second->OpenComm(PortNumber)) << second->PortError();
}

// A serial port that counts the writes and reads made after a command that contains Mark; AfterMark
// runs once that command is written (a test awaits there what the peer does with it).
class TCountingWire final : public THVKDeweWire {
public:
    TCountingWire(std::string Mark, int& Writes, int& Reads, std::function<void()> AfterMark = {})
        : FWire(NewDeweSerialWire()), FMark(std::move(Mark)), FWrites(Writes), FReads(Reads),
          FAfterMark(std::move(AfterMark)) {}
    bool Open(const std::string& Device, int ReadTimeout, int WriteTimeout) override {
        return FWire->Open(Device, ReadTimeout, WriteTimeout);
    }
    void Close() override { FWire->Close(); }
    bool IsOpen() const override { return FWire->IsOpen(); }
    std::string LastError() const override { return FWire->LastError(); }
    bool Write(std::string_view Data) override {
        FWrites += FMarked;
        const bool marking = !FMarked && Data.find(FMark) != std::string_view::npos;
        FMarked = FMarked || marking;
        const bool written = FWire->Write(Data);
        if (marking && FAfterMark) FAfterMark();
        return written;
    }
    bool Read(size_t Count, std::string& Data) override {
        FReads += FMarked;
        return FWire->Read(Count, Data);
    }
    bool ReadPending(size_t Count, std::string& Data) override { return FWire->ReadPending(Count, Data); }
    std::chrono::steady_clock::time_point Now() const override { return FWire->Now(); }
    void Pause(int Milliseconds) override { FWire->Pause(Milliseconds); }

private:
    std::unique_ptr<THVKDeweWire> FWire;
    std::string FMark;
    bool FMarked = false;
    int& FWrites;
    int& FReads;
    std::function<void()> FAfterMark;
};

TEST_F(DeweModuleTest, AVanishedLineEndsTheSearchAtOnceWithItsReason) {
    int writes = 0, reads = 0;
    // The peer reads on its own thread: the bus goes on only once the line has vanished, as a line
    // that vanishes under the command does, however late the peer's thread runs.
    FBus.reset(New<THVKDeweModules>(FastTimings, [&] {
        return std::make_unique<TCountingWire>("??06", writes, reads, [&] { EXPECT_TRUE(FPeer.AwaitVanished()); });
    }));
    FPeer.AddDAQP(2, "0003031");
    FPeer.AddPAD(3, "0B", "PAD-V8", {"+01.000"});
    Open();
    ASSERT_TRUE(FBus->AddModulePAD(3));
    FPeer.Fault("??06", {fkVanish, ""});
    EXPECT_FALSE(FBus->FindModules());
    // The rest of the addresses are not asked, nor waited for one by one: one read, for the reply of
    // the command the line vanished on.
    EXPECT_EQ(writes, 0);
    EXPECT_LE(reads, 1);
    ASSERT_EQ(FBus->GetModuleCount(), 1);
    EXPECT_EQ(FBus->GetModule(0)->Address(), 2);
    EXPECT_FALSE(FBus->PortOpen());
    EXPECT_NE(FBus->PortError().find("COM7: " + FPeer.Device()), std::string::npos) << FBus->PortError();
    double value = -1;
    EXPECT_FALSE(FBus->GetModulePAD(0)->ReadPADChannel(0, value));
    EXPECT_EQ(value, -1.0);
    EXPECT_FALSE(FBus->FindPADModules());
    EXPECT_EQ(FBus->GetModuleCountPAD(), 1);
}

TEST_F(DeweModuleTest, ModulesOfALineThatWasReopenedDoNotTalkOnTheNewOne) {
    FPeer.AddPAD(3, "0B", "PAD-V8", {"+01.000"});
    Open();
    ASSERT_TRUE(FBus->AddModulePAD(3));
    TModulePeer other;
    other.AddPAD(3, "0B", "PAD-V8", {"+09.000"});
    SetSerialPortDevice(PortNumber, other.Device());
    ASSERT_TRUE(FBus->OpenComm(PortNumber));
    other.ClearLog();
    double value = -1;
    EXPECT_FALSE(FBus->GetModulePAD(0)->ReadPADChannel(0, value));
    EXPECT_EQ(value, -1.0);
    EXPECT_EQ(other.Received(), "");
    ASSERT_TRUE(FBus->AddModulePAD(3));
    EXPECT_TRUE(FBus->GetModulePAD(1)->ReadPADChannel(0, value));
    EXPECT_EQ(value, 9.0);
}
