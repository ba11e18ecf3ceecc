#pragma once
// The serial line of the signal-conditioning modules: what goes out, what comes back, and what the
// line still owes. Every byte read goes through it.
//
// The model. A channel reading (">", a value of seven characters, a carriage return) names neither
// its module nor its channel, so a reading that may still come for one channel keeps every other
// channel from being asked: it would be taken for theirs. The line reads replies whole: a reply is
// the bytes up to its carriage return, or up to a read time-out (T, the line's read time-out) without
// a byte. It relies on three things a module does: the first byte of its reply to a command comes
// within DeweLateReadingReads T of the command having left the line, or the reply never comes; it
// answers its commands in the order they came, once each; and the bytes of a reply follow each other
// without a pause of T. Time is counted from when a command has left the line: the port has sent it,
// and the time its bytes take at the line's speed has passed. Within that:
// - A reading is counted only from a whole reply of reading shape, read at a reply boundary; a reading
//   command makes one more owed, and a reading cut by the end of its read is read to its end. All
//   readings owed are of one command: another is asked only once none is owed. Any bytes that form no
//   such reply (a garbled, cut or error reply, a stray byte), received while readings are owed, make
//   what is owed unknown; they never count as a reading.
// - Before another channel is asked while readings are owed or unknown, the fence. Where only
//   readings are owed, the line waits a read for them; where they did not all come whole, the module
//   that owes them is asked its configuration ("$AA2"), whose reply names it. Once the reply to its
//   last such query came, none of that module's readings is on its way any more. Where a reply that
//   went wrong came instead and the line went quiet, the module is asked its name ("$AAM") as well,
//   whose reply tells the two queries apart; the queries of each kind whose replies may still come are
//   counted per module. The fence ends with the reply to the last query of a kind it asked, or
//   DeweLateReadingReads T after the owing command last left, when nothing more of it can come; a
//   reply begun by then is read to its end first.
// - A module that sent nothing of a reply's length (DeweReplyBytes) from the fence's query to the
//   fence's end answers nothing; stray bytes on the line do not make it heard. It is left alone as a
//   whole, its channels refused at once, and every DeweLateReadingReads T it is asked its
//   configuration (before any channel is read): its reply names it, so that nothing of it is awaited
//   past DeweAnsweringReads T. A module whose readings came only after its read had given up (more
//   than DeweAnsweringReads T late) is asked so at once; the second time in a row it is late: it is left alone as a whole as well, asked its
//   configuration once per back-off (twice DeweLateReadingReads T, doubling up to DeweQuietReads T),
//   and that reply is awaited as long as it may come. Either is read again once such a reply comes
//   within DeweAnsweringReads T. A channel whose read failed while its module answers has a back-off of its
//   own: asked again at once, then after DeweLateReadingReads T, doubling up to DeweQuietReads T.
// - Whatever came of a reply before a command that owes nothing is dropped.
//
// Outside the model, detected: a whole reply that no command owes (a reading when none is owed, a
// query reply when no such query is), which shows a module that repeats a reply, answers later than
// the bound, or shares its address with another. Such a reply makes what is owed unknown: no reading
// is given until the fence has run, the line waits for a quiet read, and the bus tells, once per
// module, that the replies of the module asked last do not follow the protocol (OutputDebugString).
// Before a reading is given, the line looks a little past it (DeweSecondAnswerMilliseconds), where a
// second answer to the same command begins: something of a reply's length there, garbled or not, is
// one as well; so does the fence, after the last owed reading.
//
// What each fault costs, in T: Read, what the read that meets it takes at most, besides its own
// exchanges; Others, what it costs the next read of another channel at most, besides its exchanges.
//
// | fault                                      | Read | Others | how the line recovers                  |
// |--------------------------------------------|------|--------|----------------------------------------|
// | dfLateReading: a reading late for its read |  2   |   2    | the retry takes it; the fence waits    |
// |   (within DeweAnsweringReads T)            |      |        | for the rest (its reply comes after)   |
// | dfLostReading: a reading that never comes  |  2   |   2    | the retry; the fence answers at once   |
// | dfGarbledReply: a garbled, cut, error or   |  6   |   1    | the rest is read to its end and        |
// |   stray reply, '>' and CR among the bytes  |      |        | dropped, the retry; the fence          |
// | dfLostFence: the fence's reply lost or     |  0   |   20   | garbled: the name query, once; else    |
// |   garbled as well                          |      |        | the fence ends when nothing more of    |
// |                                            |      |        | the readings can come                  |
// | dfSilentChannel: a channel that never      |  6   |   2    | its own back-off; the fence answers    |
// |   answers, or with an error                |      |        |                                        |
// | dfSilentModule: a module that answers      |  2   |   20   | left alone; then asked every 20 T, 2 T |
// |   nothing, not the fence either            |      |        | each: read again within 22 T           |
// | dfLateModule: a module whose readings come |  2   |   22   | left alone, asked at once (2 T); then  |
// |   later than DeweAnsweringReads T          |      |        | once per back-off, each at most 20 T   |
// | dfStrayReply: a whole reply no command     |  2   |   2    | nothing given; the fence, a quiet read;|
// |   owes (outside the model)                 |      |        | told once per module                   |
//
// So while one module answers nothing, every other channel is read again within DeweLongestGapReads
// T and the reads of a round (while one answers late, within two of its costs: once more where its
// question at once found it in time), and where a round takes longer than
// DeweLateReadingReads T, DeweAnsweringReads T more for each DeweLateReadingReads T of it (the
// questions to a module that answers nothing); a module that answered nothing and answers again
// is read again within DeweReturnReads T and a round, when it keeps answering that long; a channel
// that answers again after its own back-off, within DeweRevivedReads T and a round.
//
// Still outside the model, and why: a reading later than DeweLateReadingReads T that begins after the
// next command has left the line, or a second answer that begins later than
// DeweSecondAnswerMilliseconds after the first and after the next command has left, is taken for the
// next command's reply (nothing tells the two apart; the reply after it then shows the fault, and
// nothing more is given until the fence); so is a second answer while a reading of the command is
// still owed (after its first attempt went wrong), and the answer of a module to another's address
// where that one does not answer (it reads as the address's own). A character of a value garbled into
// one that still reads as a number is a wrong value of the right channel (a reply carries no check);
// two modules that answer at once garble each other, which costs what a garble does.
#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

// How late a module's reply may come, in read time-outs; later than that it never comes.
constexpr int DeweLateReadingReads = 20;
// How late a module's reply may come and still be read: the two attempts of a read, in read time-outs.
constexpr int DeweAnsweringReads = 2;
// The longest a late module or a channel that does not answer is left alone, in read time-outs.
constexpr int DeweQuietReads = 200;
// The fewest bytes of any reply of a module ("?AA" and the carriage return): fewer are noise.
constexpr int DeweReplyBytes = 4;
// How long the line looks past a reading before giving it, in milliseconds: more than a byte takes at
// 9600 baud, so that a second answer right behind the first has begun.
constexpr int DeweSecondAnswerMilliseconds = 2;

enum THVKDeweFault {
    dfLateReading, dfLostReading, dfGarbledReply, dfLostFence, dfSilentChannel, dfSilentModule, dfLateModule,
    dfStrayReply
};
struct THVKDeweFaultCost {
    int Read;
    int Others;
};
// The table above, by fault.
constexpr std::array<THVKDeweFaultCost, dfStrayReply + 1> DeweFaultCosts = {{
    {DeweAnsweringReads, DeweAnsweringReads},
    {2, 2},
    {6, 1},
    {0, DeweLateReadingReads},
    {6, 2},
    {DeweAnsweringReads, DeweLateReadingReads},
    {DeweAnsweringReads, DeweLateReadingReads + DeweAnsweringReads},
    {2, 2},
}};
// The longest a channel that answers waits while one module answers nothing, besides a round.
constexpr int DeweLongestGapReads = DeweFaultCosts[dfSilentModule].Read + DeweFaultCosts[dfSilentModule].Others;
// The longest a module that answered nothing waits to be read once it answers again, besides a round:
// the wait for its next question, and its reply.
constexpr int DeweReturnReads = DeweLateReadingReads + DeweAnsweringReads;
// The longest a channel that answers again after its own back-off waits to be read, besides a round.
constexpr int DeweRevivedReads = DeweQuietReads + DeweLongestGapReads;

// What the line talks through: a serial port on the steady clock, or a stand-in with a clock of its
// own. Reads and writes as the serial port's (platform/os/serialport.h).
class THVKDeweWire {
public:
    virtual ~THVKDeweWire() = default;
    virtual bool Open(const std::string& Device, int ReadTimeout, int WriteTimeout) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual std::string LastError() const = 0;
    virtual bool Write(std::string_view Data) = 0;
    // Returns once what was written has been sent; a wire that hands its bytes on at once has nothing
    // to wait for (the line adds the time they take on the line either way).
    virtual bool Drain() { return true; }
    virtual bool Read(size_t Count, std::string& Data) = 0;
    virtual bool ReadPending(size_t Count, std::string& Data) = 0;
    virtual std::chrono::steady_clock::time_point Now() const = 0;
    virtual void Pause(int Milliseconds) = 0;
};

// A serial port at 9600 baud, on the steady clock.
std::unique_ptr<THVKDeweWire> NewDeweSerialWire();

class THVKDeweLine {
public:
    // Port names the line in what it tells ("COM7").
    THVKDeweLine(std::unique_ptr<THVKDeweWire> Wire, std::string Device, int ReadTimeout, std::string Port);

    THVKDeweWire& Wire() { return *FWire; }
    const std::string& Device() const { return FDevice; }

    // Sends a command whose reply names its module, once the line settled.
    bool Send(const std::string& Command);
    // As the wire's Read.
    bool Read(size_t Count, std::string& Data);
    // Reads up to Count bytes and throws them away.
    void Flush(size_t Count = 255);
    // The reply to the last command did not come as it should: up to Count more bytes of it are read
    // and dropped; where some came, the next command waits for a quiet read.
    void GiveUp(size_t Count);

    // The reading exchange of channel Channel of the PAD module at Address: two attempts, each the
    // command and up to 9 bytes of reply. True with the value when a reading came.
    bool ReadChannel(int Address, int Channel, double& Value);

    // A line opened anew on the same wire still owes what this one owed, and knows its modules.
    void TakeOver(const THVKDeweLine& Earlier);

private:
    using TClock = std::chrono::steady_clock;
    using TChannelKey = std::pair<int, int>;  // address, channel

    // A channel whose reads failed while its module answered: how many in a row, and when it is asked
    // again.
    struct TChannelState {
        int Unanswered = 0;
        TClock::time_point AskAgain;
    };
    // A module left alone: whether it answers late (else nothing), how many back-offs in a row it was
    // late, and when it is asked again.
    struct TSilence {
        bool Late = false;
        int Times = 0;
        TClock::time_point AskAgain;
    };
    // The queries of one kind to a module whose replies may still come.
    using TQueryKey = std::pair<int, char>;  // address, kind
    struct TQueries {
        int Owed = 0;
        TClock::time_point LastSent;  // when the last of them left the line
    };
    // The readings the line owes, all of one command.
    struct TOwed {
        int Readings = 0;
        bool Unknown = false;   // bytes that were no reading came while some were owed
        bool Stray = false;     // a whole reply that none owed came: nothing is given until the fence
        bool Heard = false;     // something of a reply's length came since the first of them was asked,
                                // or since the fence asked
        bool ReadQuiet = false; // the read that failed on them heard nothing
        bool CameLate = false;  // and a reading of them came in the fence
        std::string Command;
        int Module = -1;
        TClock::time_point LastSent;  // when the owing command last left the line
        // The channel whose read failed on them, and what the line knew of it before.
        std::optional<std::pair<TChannelKey, TChannelState>> Failed;
    };

    bool Owes() const { return FOwed.Readings > 0 || FOwed.Unknown; }
    bool NeedsFence(const std::string& Reading) const;
    bool Settle(const std::string& Reading = "");
    bool SendReading(const std::string& Command, int Module);
    bool Fence();
    bool Write(const std::string& Command);
    bool Expire();
    void AllCame();
    void CameLate(int Address);
    bool ReadReplyEnd();
    bool LookPastReading();
    bool AskLeftAlone();
    bool Ask(int Address);
    void Received(const std::string& Data);
    void EndReply(bool Whole);
    void StrayReply();
    bool QueryOwed(const TQueryKey& Key) const;
    bool AnswersQuery(const TQueryKey& Key);
    void LeaveAlone(int Address, bool Late);
    TClock::duration ChannelQuietTime(int Unanswered) const;
    TClock::duration LateQuietTime(int Times) const;
    TClock::duration ModuleQuietTime(int Times) const;

    const std::unique_ptr<THVKDeweWire> FWire;
    const std::string FDevice;
    const std::string FPortName;
    const TClock::duration FReadTimeout;
    const TClock::duration FLateBound;
    bool FUnsettled = false;
    bool FSettling = false;
    TOwed FOwed;
    std::map<TChannelKey, TChannelState> FChannels;
    std::map<int, TSilence> FSilences;
    // How many reads in a row of each module got their readings only after they had given up.
    std::map<int, int> FLateReads;
    std::map<TQueryKey, TQueries> FQueries;
    // When the last command written had left the line, and the module it asked.
    TClock::time_point FLeft;
    int FLastAsked = -1;
    // The modules told of for replies that do not follow the protocol.
    std::set<int> FTold;
    // The reply being received, and whether it grew longer than any reply.
    std::string FReply;
    bool FReplyTooLong = false;
    // The reading that the last byte received completed, when it did.
    std::optional<double> FTaken;
    // While the fence waits: the kinds of query it asked, whether the reply to the last query of one of
    // them came, and whether a reply that went wrong came since.
    bool FFencing = false;
    std::string FFenceKinds;
    bool FFenceAnswered = false;
    bool FFenceJunk = false;
};
