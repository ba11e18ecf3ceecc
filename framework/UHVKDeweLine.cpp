#include "framework/UHVKDeweLine.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <thread>

#include "platform/core/sysutils.h"
#include "platform/os/serialport.h"

namespace {

// ">", the seven characters of the value and the carriage return.
constexpr size_t ReadingBytes = 9;
// More than any reply of a module.
constexpr size_t MaxReplyBytes = 64;
// More than a line's driver queue holds.
constexpr size_t PendingBytes = 4096;
// How many reads of a whole read time-out a line gets to keep quiet after a reply that did not come
// as it should, before the next command.
constexpr int DrainReads = 4;

// The value of a whole reading reply, with either decimal separator. A value that is no finite number
// ("NAN", "+INF") is no reading.
bool ReadingOf(const std::string& Reply, double& Value) {
    if (Reply.size() != ReadingBytes || Reply[0] != '>' || Reply.back() != '\r') return false;
    std::string text = Reply.substr(1, 7);
    const char separator = FormatSettings.DecimalSeparator;
    for (char& c : text)
        if (separator == ',' && c == '.')
            c = ',';
        else if (separator == '.' && c == ',')
            c = '.';
    return TryStrToFloat(text, Value) && std::isfinite(Value);
}

bool HexDigits(const std::string& Text, size_t From, size_t Count) {
    for (size_t i = From; i < From + Count; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(Text[i]))) return false;
    return true;
}

// The two queries whose replies name their module: its configuration ("$AA2") and its name ("$AAM").
constexpr char ConfigurationKind = '2';
constexpr char NameKind = 'M';

// The module and kind of query a whole reply answers: "!", the address, six hexadecimal digits and
// the carriage return for the configuration; "!", the address, the start of a PAD module's name and a
// carriage return for the name. Address -1 for any other reply.
std::pair<int, char> QueryAnsweredBy(const std::string& Reply) {
    if (Reply.size() < 8 || Reply.size() > 16 || Reply[0] != '!' || Reply.back() != '\r' || !HexDigits(Reply, 1, 2))
        return {-1, 0};
    const int address = StrToInt(std::string("$").append(Reply, 1, 2));
    if (Reply.size() == 10 && HexDigits(Reply, 3, 6)) return {address, ConfigurationKind};
    if (Reply.compare(3, 4, "PAD-") == 0 || Reply.compare(3, 4, "6013") == 0) return {address, NameKind};
    return {-1, 0};
}

// The module and kind a query command ("$", the address, "2" or "M", the carriage return) asks;
// address -1 for any other command.
std::pair<int, char> QueryOf(const std::string& Command) {
    if (Command.size() != 5 || Command[0] != '$' || (Command[3] != ConfigurationKind && Command[3] != NameKind) ||
        Command[4] != '\r' || !HexDigits(Command, 1, 2))
        return {-1, 0};
    return {StrToInt(std::string("$").append(Command, 1, 2)), Command[3]};
}

std::string Query(int Address, char Kind) { return std::string("$").append(IntToHex(Address, 2)).append(1, Kind).append("\r"); }

class TSerialWire final : public THVKDeweWire {
public:
    bool Open(const std::string& Device, int ReadTimeout, int WriteTimeout) override {
        return FPort.Open(Device, 9600, {ReadTimeout, WriteTimeout});
    }
    void Close() override { FPort.Close(); }
    bool IsOpen() const override { return FPort.IsOpen(); }
    std::string LastError() const override { return FPort.LastError(); }
    bool Write(std::string_view Data) override { return FPort.Write(Data); }
    bool Read(size_t Count, std::string& Data) override { return FPort.Read(Count, Data); }
    bool ReadPending(size_t Count, std::string& Data) override { return FPort.ReadPending(Count, Data); }
    std::chrono::steady_clock::time_point Now() const override { return std::chrono::steady_clock::now(); }
    void Pause(int Milliseconds) override {
        if (Milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
    }

private:
    TSerialPort FPort;
};

}  // namespace

std::unique_ptr<THVKDeweWire> NewDeweSerialWire() { return std::make_unique<TSerialWire>(); }

THVKDeweLine::THVKDeweLine(std::unique_ptr<THVKDeweWire> Wire, std::string Device, int ReadTimeout)
    : FWire(std::move(Wire)),
      FDevice(std::move(Device)),
      FReadTimeout(std::chrono::milliseconds(ReadTimeout)),
      FLateBound(std::chrono::milliseconds(ReadTimeout) * DeweLateReadingReads) {}

bool THVKDeweLine::Send(const std::string& Command) { return Settle() && Write(Command); }

bool THVKDeweLine::Read(size_t Count, std::string& Data) {
    if (!FWire->Read(Count, Data)) return false;
    if (Data.empty()) {
        // A whole read without a byte: the line is quiet, and what came of a reply is all of it.
        FUnsettled = false;
        EndReply(false);
    }
    Received(Data);
    return true;
}

void THVKDeweLine::Flush(size_t Count) {
    std::string discarded;
    Read(Count, discarded);
}

void THVKDeweLine::GiveUp(size_t Count) {
    std::string discarded;
    if (Read(Count, discarded) && !discarded.empty()) FUnsettled = true;
}

bool THVKDeweLine::ReadChannel(int Address, int Channel, double& Value) {
    const std::string command = std::string("#").append(IntToHex(Address, 2)).append(IntToHex(Channel, 1)).append("\r");
    // What is owed for another command is settled first: that may find this channel's module silent.
    if (!Settle(command)) return false;
    const auto silence = FSilences.find(Address);
    if (silence != FSilences.end() && !AsksForSilentModule(Address, Channel, silence->second)) return false;
    TChannelState& channel = FChannels[{Address, Channel}];
    if (FWire->Now() < channel.AskAgain) return false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string reply;
        // A first attempt that got no byte is retried without the discarding read, so that a reply
        // late for its read answers the retry.
        if (!SendReading(command, Address) || !Read(ReadingBytes, reply) || reply.empty()) continue;
        // A reading cut by the end of the read: its rest is on its way.
        if (!FTaken && !FReply.empty() && FReply[0] == '>' && FReply.size() < ReadingBytes &&
            !Read(ReadingBytes - FReply.size(), reply))
            continue;
        if (FTaken) {
            channel = TChannelState();
            channel.LastRead = FWire->Now();
            FSilences.erase(Address);
            Value = *FTaken;
            return true;
        }
        GiveUp(ReadingBytes);
    }
    if (Owes() && FOwed.Command == command && !FOwed.Failed) FOwed.Failed.emplace(TChannelKey{Address, Channel}, channel);
    ++channel.Unanswered;
    channel.AskAgain = FWire->Now() + ChannelQuietTime(channel.Unanswered);
    return false;
}

void THVKDeweLine::TakeOver(const THVKDeweLine& Earlier) {
    FOwed = Earlier.FOwed;
    FChannels = Earlier.FChannels;
    FSilences = Earlier.FSilences;
    FQueries = Earlier.FQueries;
}

bool THVKDeweLine::NeedsFence(const std::string& Reading) const {
    return !Reading.empty() && Owes() && FOwed.Command != Reading;
}

// Drops what is pending, which belongs to an earlier exchange; before the reading command Reading,
// runs the fence where readings of another command are owed; then, after an exchange gave up, reads
// on until a whole read has passed without a byte, for DrainReads reads at most. False when the line
// failed or did not get quiet.
bool THVKDeweLine::Settle(const std::string& Reading) {
    // Given up before the pending bytes are read, so that a reading that came in time is read here
    // even when this thread was held up past the bound, and is not left for the next command.
    Expire();
    std::string late;
    if (!FWire->ReadPending(PendingBytes, late)) return false;
    Received(late);
    if (NeedsFence(Reading) && !Fence()) return false;
    for (int drained = 0; FUnsettled && drained < DrainReads; ++drained)
        if (!Read(255, late)) return false;
    if (FUnsettled) return false;
    // Nothing is owed: what came of a reply so far belongs to none that is still to come.
    if (!Owes()) {
        FReply.clear();
        FReplyTooLong = false;
    }
    return true;
}

bool THVKDeweLine::SendReading(const std::string& Command, int Module) {
    if (!Settle(Command)) return false;
    if (!Owes()) {
        FOwed = TOwed();
        FOwed.Command = Command;
        FOwed.Module = Module;
    }
    // A command cut short may still have reached its module.
    FOwed.LastSent = FWire->Now();
    ++FOwed.Readings;
    return FWire->Write(Command);
}

// Waits a read for the owed readings; where they did not all come whole, asks the module that owes
// them its configuration (and its name, where that reply went wrong) and reads, a byte at a time, until
// that ends the fence (the model at the top of the header). False when the line failed.
bool THVKDeweLine::Fence() {
    const int module = FOwed.Module;
    const TClock::time_point giveUp = FOwed.LastSent + FLateBound;
    std::string byte;
    while (!FOwed.Unknown && FOwed.Readings > 0 && FWire->Now() < giveUp) {
        if (!Read(1, byte)) return false;
        if (byte.empty()) break;
    }
    if (!Owes()) {
        FOwed = TOwed();
        return true;
    }
    FFencing = true;
    FFenceAnswered = false;
    FFenceKinds.clear();
    // A query whose earlier reply may still come cannot tell which of them came.
    char kind = QueryOwed({module, ConfigurationKind}) && !QueryOwed({module, NameKind}) ? NameKind : ConfigurationKind;
    bool working = Write(Query(module, kind));
    FFenceKinds += kind;
    FFenceJunk = false;
    // Its reply is waited for even once every owed reading came: it would spoil the next exchange.
    while (working && !FFenceAnswered && FWire->Now() < giveUp) {
        working = Read(1, byte);
        // A reply that went wrong, then quiet: it may have been the query's. The other kind of query,
        // none of whose replies may still come, tells what the first cannot.
        const char other = kind == ConfigurationKind ? NameKind : ConfigurationKind;
        if (working && byte.empty() && FFenceJunk && FFenceKinds.size() == 1 && !QueryOwed({module, other})) {
            kind = other;
            working = Write(Query(module, kind));
            FFenceKinds += kind;
        }
    }
    FFencing = false;
    if (!working) return false;
    if (FFenceAnswered) {
        // Nothing of the module is on its way: the rest of a reply that went wrong came before.
        FSilences.erase(module);
        FUnsettled = false;
    } else if (!FOwed.Heard) {
        Silent(module);
    }
    FOwed = TOwed();
    return true;
}

bool THVKDeweLine::Write(const std::string& Command) {
    if (const TQueryKey asked = QueryOf(Command); asked.first >= 0) {
        TQueries& queries = FQueries[asked];
        queries.Owed = QueryOwed(asked) ? queries.Owed + 1 : 1;
        queries.LastSent = FWire->Now();
    }
    return FWire->Write(Command);
}

// Gives up the owed readings once DeweLateReadingReads read time-outs passed since their command last
// went out: nothing of them can come any more.
void THVKDeweLine::Expire() {
    if (Owes() && FWire->Now() - FOwed.LastSent >= FLateBound) FOwed = TOwed();
}

void THVKDeweLine::Received(const std::string& Data) {
    if (Data.empty()) return;
    if (Owes()) FOwed.Heard = true;
    for (const char c : Data) {
        FTaken.reset();
        if (FReply.size() < MaxReplyBytes)
            FReply += c;
        else
            FReplyTooLong = true;
        if (c == '\r') EndReply(true);
    }
}

// The reply received so far ends, with its carriage return (Whole) or without.
void THVKDeweLine::EndReply(bool Whole) {
    if (FReply.empty()) return;
    const bool whole = Whole && !FReplyTooLong;
    double value;
    if (whole && ReadingOf(FReply, value)) {
        if (FOwed.Readings > 0) {
            --FOwed.Readings;
            FTaken = value;
        }
    } else if (!(whole && AnswersQuery(QueryAnsweredBy(FReply)))) {
        FOwed.Unknown = FOwed.Unknown || Owes();
        FFenceJunk = FFencing;
    }
    FReply.clear();
    FReplyTooLong = false;
}

bool THVKDeweLine::QueryOwed(const TQueryKey& Key) const {
    const auto it = FQueries.find(Key);
    return it != FQueries.end() && it->second.Owed > 0 && FWire->Now() - it->second.LastSent < FLateBound;
}

// Whether the reply to a query of Key was owed; it ends the fence when it is the reply to the last
// query of that kind, of a kind the fence asked.
bool THVKDeweLine::AnswersQuery(const TQueryKey& Key) {
    if (Key.first < 0 || !QueryOwed(Key)) return false;
    if (--FQueries[Key].Owed == 0 && FFencing && Key.first == FOwed.Module &&
        FFenceKinds.find(Key.second) != std::string::npos)
        FFenceAnswered = true;
    return true;
}

// The owing module sent nothing, not even the fence's reply: its silence is its own, not the channel's
// whose read failed on it.
void THVKDeweLine::Silent(int Address) {
    TSilence& silence = FSilences[Address];
    ++silence.Times;
    silence.AskAgain = FWire->Now() + ModuleQuietTime(silence.Times);
    silence.Refused.clear();
    if (FOwed.Failed && FOwed.Failed->first.first == Address) FChannels[FOwed.Failed->first] = FOwed.Failed->second;
}

// Whether the read of Channel asks the module at Address, which answered nothing: once its back-off
// has passed, by the channel read longest ago of those refused meanwhile, so that a module that answers
// again has a different channel read first where the last time it answered did not reach them all; by
// any channel where that one was not asked within a bound.
bool THVKDeweLine::AsksForSilentModule(int Address, int Channel, TSilence& Silence) {
    const TClock::time_point now = FWire->Now();
    if (now >= Silence.AskAgain + FLateBound || (now >= Silence.AskAgain && Silence.Refused.empty())) return true;
    if (now >= Silence.AskAgain) {
        const auto readAgo = [&](int c) { return std::make_pair(FChannels[{Address, c}].LastRead, c); };
        int due = *Silence.Refused.begin();
        for (const int c : Silence.Refused)
            if (readAgo(c) < readAgo(due)) due = c;
        if (Channel == due) return true;
    }
    Silence.Refused.insert(Channel);
    return false;
}

// How long a channel whose last Unanswered reads failed is left alone.
THVKDeweLine::TClock::duration THVKDeweLine::ChannelQuietTime(int Unanswered) const {
    if (Unanswered <= 1) return TClock::duration::zero();
    return ModuleQuietTime(Unanswered - 1);
}

// How long a module that answered nothing Times times in a row is left alone.
THVKDeweLine::TClock::duration THVKDeweLine::ModuleQuietTime(int Times) const {
    const int doublings = std::clamp(Times - 1, 0, 8);
    return std::min(FLateBound * (1 << doublings), FReadTimeout * DeweQuietReads);
}
