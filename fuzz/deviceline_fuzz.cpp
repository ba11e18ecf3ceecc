// The serial exchange with the signal-conditioning modules: the bus searches, adds, reads and
// configures modules over a pseudo-terminal whose far end answers the n-th command it receives with
// the n-th reply of the input, whatever its bytes (an empty reply is no answer), and hangs up when the
// replies run out. The input is an operation byte, an address byte, then the replies separated by zero
// bytes. A reply that begins with a byte 1 to 9 comes that many read time-outs late, and the replies
// after it come after it, as modules answer in the order they are asked (all well within the time
// after which the line gives up the readings it owes). A reply "=" is the module's own reading of
// the channel a reading command asks ("+AA.C00" for channel C at address AA; no answer to another
// command); where the input holds one, the other replies are kept from forming a reading of their own:
// a '>' that starts a reply or follows a carriage return, and is followed by a carriage return eight
// bytes on, becomes '<', so that every whole reading on the line is such a reading, while stray '>'
// stay (a reading's carriage return garbled as '>', a '>' before a reading). Whatever comes, the
// exchange neither crashes nor throws, what it found
// and read is a module of the tables with a finite reading, and no channel gets another one's reading
// as long as the far end kept within that time: a reading later than it may be taken for the channel
// asked next, so where the far end was held up too long (a busy machine) that one check is left out.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/UHVKDeweModule.h"
#include "fuzz/fuzzing.h"
#include "platform/core/sysutils.h"
#include "platform/os/serialport.h"

namespace {

constexpr int PortNumber = 41;
constexpr size_t MaxReplies = 64;
constexpr size_t MaxReplyBytes = 64;  // a reply fits the line's queue, so the far end never blocks
// Short time-outs keep an input quick; a reply that misses one is a late reply, which is fuzzed too.
constexpr THVKDeweTimings Timings{5, 5, 0, 0, 0};

enum TOperation : uint8_t {
    opFind = 1,
    opFindPAD = 2,
    opAdd = 4,
    opAddPAD = 8,
    opReadChannels = 16,
    opConfigure = 32,
    opReopen = 64,
};

constexpr char OwnReading[] = "=";
// The longest the far end may be held up between two looks at the line. A command is read at most
// that long after it came and its reply, at most 9 time-outs late, is written at most that long after
// it is due: within the time after which the line gives up the readings it owes, with a margin.
constexpr auto LongestStall = std::chrono::milliseconds(Timings.ReadTimeout * (DeweLateReadingReads - 9) / 3);

struct TReply {
    int Late = 0;  // read time-outs
    std::string Bytes;
};

TReply ReplyOf(std::string Piece) {
    TReply reply;
    if (!Piece.empty() && Piece[0] >= 1 && Piece[0] <= 9) {
        reply.Late = Piece[0];
        Piece.erase(0, 1);
    }
    reply.Bytes = std::move(Piece);
    return reply;
}

// The reading "=" gives for a channel.
std::string OwnReadingText(int Address, int Channel) {
    char text[32];  // room for any two ints
    std::snprintf(text, sizeof text, "+%02d.%d00", Address, Channel);
    return text;
}

// The far end of the line.
class TScriptedPeer {
public:
    explicit TScriptedPeer(std::vector<TReply> Replies)
        : FReplies(std::move(Replies)), FLastLook(std::chrono::steady_clock::now()) {
        FMaster = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (FMaster < 0 || grantpt(FMaster) != 0 || unlockpt(FMaster) != 0) FuzzFail("no pseudo-terminal");
        FDevice = ptsname(FMaster);
        FThread = std::thread([this] { Run(); });
    }
    ~TScriptedPeer() {
        FStop = true;
        FThread.join();
        if (FMaster >= 0) close(FMaster);
    }
    const std::string& Device() const { return FDevice; }
    // Whether every reply so far came within the time after which the line gives up a reading.
    bool KeptInTime() const { return FKeptInTime; }

private:
    void Run() {
        size_t next = 0;
        while (!FStop && FMaster >= 0) {
            const auto now = std::chrono::steady_clock::now();
            if (now - std::exchange(FLastLook, now) > LongestStall) FKeptInTime = false;
            SendDue();
            pollfd pfd{FMaster, POLLIN, 0};
            if (poll(&pfd, 1, 1) <= 0) continue;
            char buffer[256];
            const ssize_t n = read(FMaster, buffer, sizeof buffer);
            if (n <= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));  // nobody has the line open
                continue;
            }
            for (ssize_t i = 0; i < n && FMaster >= 0; ++i) {
                if (buffer[i] != '\r') {
                    FCommand += buffer[i];
                    continue;
                }
                if (FCommand.empty()) continue;
                const std::string command = std::exchange(FCommand, "");
                if (next == FReplies.size()) {
                    close(FMaster);
                    FMaster = -1;
                } else {
                    Answer(command, FReplies[next++]);
                }
            }
        }
    }

    void Answer(const std::string& Command, const TReply& Reply) {
        std::string bytes = Reply.Bytes;
        if (bytes == OwnReading) {
            // "#", the address and the channel
            int address, channel;
            bytes.clear();
            if (Command.size() == 4 && Command[0] == '#' &&
                TryStrToInt(std::string("$").append(Command, 1, 2), address) &&
                TryStrToInt(std::string("$").append(Command, 3, 1), channel))
                bytes = std::string(">").append(OwnReadingText(address, channel)).append("\r");
        }
        if (bytes.empty()) return;
        if (Reply.Late == 0 && FDue.empty()) {
            (void)!write(FMaster, bytes.data(), bytes.size());
        } else {
            auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(Reply.Late * Timings.ReadTimeout);
            if (!FDue.empty()) due = std::max(due, FDue.back().first);
            FDue.emplace_back(due, bytes);
        }
    }
    void SendDue() {
        const auto now = std::chrono::steady_clock::now();
        for (auto it = FDue.begin(); it != FDue.end();) {
            if (it->first > now) {
                ++it;
                continue;
            }
            (void)!write(FMaster, it->second.data(), it->second.size());
            it = FDue.erase(it);
        }
    }

    std::vector<TReply> FReplies;
    int FMaster = -1;
    std::string FDevice;
    std::string FCommand;
    std::vector<std::pair<std::chrono::steady_clock::time_point, std::string>> FDue;
    std::chrono::steady_clock::time_point FLastLook;
    std::atomic<bool> FKeptInTime{true};
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

// Keeps the replies other than the own readings from forming a whole reading, taking them as sent one
// right after the other whatever came between (which only ever keeps more of them from it).
void KeepFromReadings(std::vector<TReply>& Replies) {
    std::vector<char*> bytes;
    std::vector<bool> starts;
    for (TReply& reply : Replies)
        if (reply.Bytes != OwnReading)
            for (size_t i = 0; i < reply.Bytes.size(); ++i) {
                bytes.push_back(&reply.Bytes[i]);
                starts.push_back(i == 0);
            }
    for (size_t b = 0; b < bytes.size(); ++b) {
        if (*bytes[b] != '>' || !(starts[b] || (b > 0 && *bytes[b - 1] == '\r'))) continue;
        size_t end = b + 1;
        while (end < bytes.size() && *bytes[end] != '\r') ++end;
        if (end == b + 8) *bytes[b] = '<';
    }
}

void CheckModule(const THVKDeweModule* Module, bool PAD) {
    FuzzCheck(Module != nullptr, "a module of the list is missing");
    FuzzCheck(Module->Address() >= 0 && Module->Address() <= 32, "a module beyond the bus's addresses");
    FuzzCheck(Module->IsPAD() == PAD, "a module in the wrong list");
    const THVKDeweModuleType type = Module->ModuleType();
    FuzzCheck(type > dmtNone && type < DeweModuleTypeCount && (type >= padV8) == PAD, "a module of no type");
    const auto input = DeweInputRangeSpan[type];
    FuzzCheck(Module->InputRange() == dirNone ||
                  (Module->InputRange() >= input.First && Module->InputRange() <= input.Last),
              "an input range outside its type's");
    const auto filter = DeweFilterRangeSpan[type];
    FuzzCheck(Module->FilterRange() == firNone ||
                  (Module->FilterRange() >= filter.First && Module->FilterRange() <= filter.Last),
              "a filter range outside its type's");
    FuzzCheck(Module->ChannelCount() == (PAD ? (type == padRTD3 ? 3 : 8) : 0), "a wrong channel count");
}

void Exercise(THVKDeweModules& Bus, uint8_t Operations, int Address, bool OwnReadings, const TScriptedPeer& Peer) {
    if (Operations & opFind) Bus.FindModules();
    if (Operations & opFindPAD) Bus.FindPADModules();
    if (Operations & opAdd) Bus.AddModule(Address);
    if (Operations & opAddPAD) Bus.AddModulePAD(Address);
    for (int i = 0; i < Bus.GetModuleCount(); ++i) {
        THVKDeweModule* module = Bus.GetModule(i);
        CheckModule(module, false);
        if (Operations & opConfigure) {
            module->SetNextInputRange();
            module->SetPreviousFilterRange();
            module->SetRemote(!module->Remote());
            CheckModule(module, false);
        }
    }
    for (int i = 0; i < Bus.GetModuleCountPAD(); ++i) {
        THVKDeweModule* module = Bus.GetModulePAD(i);
        CheckModule(module, true);
        if (!(Operations & opReadChannels)) continue;
        for (int channel = -1; channel <= module->ChannelCount(); ++channel) {
            double value = NAN;
            const bool read = module->ReadPADChannel(channel, value);
            FuzzCheck(read ? std::isfinite(value) : std::isnan(value), "a reading that is no finite number");
            FuzzCheck(!read || !OwnReadings || !Peer.KeptInTime() ||
                          value == StrToFloat(OwnReadingText(module->Address(), channel)),
                      "a channel got another channel's reading");
        }
    }
    FuzzCheck(Bus.GetModule(Bus.GetModuleCount()) == nullptr && Bus.GetModulePAD(-1) == nullptr,
              "a module beyond the lists");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t given = std::min<size_t>(std::count(data + 2, data + size, 0) + 1, MaxReplies);
    std::vector<TReply> replies;
    for (std::string& piece : FuzzPieces(data + 2, size - 2, given)) {
        piece.resize(std::min(piece.size(), MaxReplyBytes));
        replies.push_back(ReplyOf(std::move(piece)));
    }
    const bool ownReadings =
        std::any_of(replies.begin(), replies.end(), [](const TReply& reply) { return reply.Bytes == OwnReading; });
    if (ownReadings) KeepFromReadings(replies);
    const uint8_t operations = data[0];
    const int address = data[1] % 40;  // a few beyond the bus too
    TScriptedPeer peer(std::move(replies));
    SetSerialPortDevice(PortNumber, peer.Device());
    {
        std::unique_ptr<THVKDeweModules> bus(New<THVKDeweModules>(Timings));
        if (bus->OpenComm(PortNumber)) {
            Exercise(*bus, operations, address, ownReadings, peer);
            if ((operations & opReopen) && bus->OpenComm(PortNumber)) Exercise(*bus, operations, address, ownReadings, peer);
        }
    }
    SetSerialPortDevice(PortNumber, "");
    return 0;
}
