/*
 * Manages the memory of sample arrays, splits channel names into their parts, and writes and reads
 * the one-line text of a block definition. Sample buffers come from AllocDataDouble or
 * CopyDataDouble and go back through FreeDataDouble, which keeps some in a shared, locked pool for
 * the next request of the same size. CreateShortDef and ParseShortItemDef are a pair and must
 * agree on the order of fields. The remaining helpers complete file names against the current
 * project path and convert values despite a local decimal separator.
 */
#include "framework/XqMeasData.h"

#include <algorithm>
#include <limits>
#include <map>
#include <mutex>

#include "framework/XqHostConnection.h"
#include "platform/core/classes.h"
#include "platform/core/fileutils.h"
#include "platform/core/sanitizer.h"
#include "platform/core/sysutils.h"
#include "platform/stream/textform.h"

namespace {
#if QV_ADDRESS_SANITIZER
// Under the address sanitizer the pool steps aside: every buffer goes back to the sanitizer's heap,
// which keeps freed memory poisoned and reports a second free, or a use after it, where it happens.
constexpr bool CPooled = false;
#else
constexpr bool CPooled = true;
#endif

// Freed block buffers wait here for the next block of the same size: a continuous acquisition
// allocates and frees the same buffers block after block, and handing their pages back to the system
// each time costs far more than the samples themselves.
class TBufferPool {
public:
    ~TBufferPool() {
        for (auto& [count, buffers] : FFree) {
            for (double* b : buffers) delete[] b;
        }
    }
    // Buffers are matched by exact count, never by a larger one. A reused buffer is zeroed and a
    // new one starts as zeros, so callers get zeros either way. FBytes counts only the buffers
    // waiting here, not those in use.
    double* Take(int32_t count) {
        if constexpr (CPooled) {
            std::lock_guard<std::mutex> g(FLock);
            auto it = FFree.find(count);
            if (it != FFree.end() && !it->second.empty()) {
                double* b = it->second.back();
                it->second.pop_back();
                FBytes -= Bytes(count);
                std::fill_n(b, count, 0.0);
                return b;
            }
        }
        return new double[static_cast<size_t>(count)]();
    }
    // The count must be the one the buffer was taken with, as it decides who gets it next. A
    // buffer is kept only while both limits hold: of 1,000,000 values (8,000,000 bytes each) eight
    // fit into the 67,108,864 bytes and a ninth is deleted. That delete runs after the lock is
    // released.
    void Give(double* b, int32_t count) {
        if constexpr (CPooled) {
            std::lock_guard<std::mutex> g(FLock);
            std::vector<double*>& buffers = FFree[count];
            if (buffers.size() < CMaxPerSize && FBytes + Bytes(count) <= CMaxBytes) {
                buffers.push_back(b);
                FBytes += Bytes(count);
                return;
            }
        }
        delete[] b;
    }

private:
    static size_t Bytes(int32_t count) { return static_cast<size_t>(count) * sizeof(double); }
    static constexpr size_t CMaxPerSize = 64;
    static constexpr size_t CMaxBytes = size_t{64} << 20;
    std::mutex FLock;
    std::map<int32_t, std::vector<double*>> FFree;
    size_t FBytes = 0;
};

TBufferPool& BufferPool() {
    // Built on first use, so the pool is ready even for a static object of another source file
    // that allocates early.
    static TBufferPool pool;
    return pool;
}
}  // namespace

TRkDataDouble AllocDataDouble(int32_t Count) {
    if (Count <= 0) return {};
    return TRkDataDouble{BufferPool().Take(Count), Count};
}

TRkDataDouble CopyDataDouble(const TRkDataDouble& Entry) {
    TRkDataDouble copy = AllocDataDouble(Entry.Count);
    // An entry with a count but no data gives a copy of that length filled with zeros.
    if (HasValues(copy) && Entry.Data) std::copy(Entry.Data, Entry.Data + Entry.Count, copy.Data);
    return copy;
}

// Entry.Count must not have changed since the allocation, because it names the pool's list. The
// entry is reset, so a second call on it does nothing, but another TRkDataDouble holding the same
// pointer is not reset.
void FreeDataDouble(TRkDataDouble& Entry) {
    if (Entry.Data) {
        if (Entry.Count > 0) {
            BufferPool().Give(Entry.Data, Entry.Count);
        } else {
            delete[] Entry.Data;
        }
    }
    Entry = {};
}

void FreeDataDoubleArray(TRkDataDoubleArray& Entries) {
    for (TRkDataDouble& e : Entries) FreeDataDouble(e);
}

TXqMSExChannelInformation::TXqMSExChannelInformation(const TXqMSExChannelInformation& Other) {
    AssignAllButGain(Other);
}

// The copy constructor relies on this list too: a field added to the class must be added here or
// copies lose it. Gain keeps this object's own value.
void TXqMSExChannelInformation::AssignAllButGain(const TXqMSExChannelInformation& Other) {
    const int32_t gain = Gain;
    OrigName = Other.OrigName;
    Name = Other.Name;
    Unit = Other.Unit;
    Min = Other.Min;
    Max = Other.Max;
    Flags = Other.Flags;
    Color = Other.Color;
    Handle = Other.Handle;
    Operation = Other.Operation;
    OperationParam = Other.OperationParam;
    Input1 = Other.Input1;
    Input1Name = Other.Input1Name;
    Input2 = Other.Input2;
    Input2Name = Other.Input2Name;
    ScaleX1 = Other.ScaleX1;
    ScaleX2 = Other.ScaleX2;
    ScaleY1 = Other.ScaleY1;
    ScaleY2 = Other.ScaleY2;
    Scale = Other.Scale;
    Offset = Other.Offset;
    Coefficients = Other.Coefficients;
    AutoRange = Other.AutoRange;
    Gain = gain;
}

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

// "Ch12" gives 12. The result is -1 when the name does not end in a digit or the digits do not
// convert to an int.
int GetPostfixNumberFromName(const std::string& Name) {
    size_t start = Name.size();
    while (start > 0 && IsDigit(Name[start - 1])) --start;
    if (start == Name.size()) return -1;
    int value = 0;
    if (!TryStrToInt(std::string_view(Name).substr(start), value)) return -1;
    return value;
}

// Underscores count as part of the postfix: "AI_1_2" gives "_1_2", and "AI" gives an empty string.
std::string GetPostfixStringFromName(const std::string& Name) {
    size_t start = Name.size();
    while (start > 0 && (IsDigit(Name[start - 1]) || Name[start - 1] == '_')) --start;
    return Name.substr(start);
}

// Only the last dot counts: "Dev1.Sub.AI0" gives "AI0". A name without a dot, or ending in one,
// comes back whole.
std::string GetChannelPartFromChannelName(const std::string& Name) {
    const size_t dot = Name.rfind('.');
    if (dot == std::string::npos || dot + 1 == Name.size()) return Name;
    return Name.substr(dot + 1);
}

bool ExistDoubleChannelPartEntries(const TStringList& List) {
    for (int i = 0; i < List.Count(); ++i) {
        const std::string part = GetChannelPartFromChannelName(List[i]);
        for (int j = i + 1; j < List.Count(); ++j) {
            if (GetChannelPartFromChannelName(List[j]) == part) return true;
        }
    }
    return false;
}

// The first match wins. With "Dev1.AI0" and "Dev2.AI0" in the list, looking for "Dev2.AI0" gives
// index 1 when Exact, but 0 otherwise, since both share the part "AI0".
// ExistDoubleChannelPartEntries tells whether a list has such doubles.
bool FindChannelPartOriginIndex(const TStringList& List, const std::string& Name, int& Index, bool Exact) {
    const std::string part = GetChannelPartFromChannelName(Name);
    for (int i = 0; i < List.Count(); ++i) {
        const bool match = Exact ? List[i] == Name : GetChannelPartFromChannelName(List[i]) == part;
        if (match) {
            Index = i;
            return true;
        }
    }
    Index = -1;
    return false;
}

int theCompare(const std::string& Item1, const std::string& Item2) { return CompareStr(Item1, Item2); }

int theTargetCompare(const std::string& Item1, const std::string& Item2) { return theCompare(Item1, Item2); }

std::string ExtendFilename(const std::string& Name) {
    const bool absolute = !Name.empty() && (Name[0] == '/' || Name[0] == '\\');
    // "C:data" counts as complete too, since no slash is required after the colon.
    const bool drive = Name.size() >= 2 && Name[1] == ':' &&
                       ((Name[0] >= 'A' && Name[0] <= 'Z') || (Name[0] >= 'a' && Name[0] <= 'z'));
    if (absolute || drive) return Name;
    return ExtractFilePath(FCurrentProjectPath) + Name;
}

Variant HVKVarAsType(const Variant& Value, TVarType VarType) {
    // With a comma as the local separator, "1.5" becomes "1,5" before the conversion. Only the
    // first dot is replaced.
    if ((VarType == varSingle || VarType == varDouble) && VarIsStr(Value) && FormatSettings.DecimalSeparator != '.') {
        std::string text = Value.AsString();
        const size_t dot = text.find('.');
        if (dot != std::string::npos) text[dot] = FormatSettings.DecimalSeparator;
        return VarAsType(Variant(text), VarType);
    }
    return VarAsType(Value, VarType);
}

std::string CreateShortDef(uint32_t Channel, double XStart, double XEnd, uint32_t TimeLow, uint32_t TimeHigh,
                           uint32_t BlockCounter, double Factor, double Offset, int32_t Kind) {
    // The two halves become one signed number: TimeHigh 1 and TimeLow 5 give 4294967301. A
    // TimeHigh with its top bit set is written as a negative number, which the parser splits back
    // into the same bits.
    const int64_t stamp = static_cast<int64_t>((static_cast<uint64_t>(TimeHigh) << 32) | TimeLow);
    return std::to_string(Channel) + " " + FloatToTextForm(XStart) + " " + FloatToTextForm(XEnd) + " " +
           std::to_string(stamp) + " " + std::to_string(BlockCounter) + " " + FloatToTextForm(Factor) + " " +
           FloatToTextForm(Offset) + " " + std::to_string(Kind);
}

// Reads eight fields separated by one or more spaces and ignores whatever follows them. The
// outputs are filled one by one, so after a false result the earlier ones may already have
// changed.
bool ParseShortItemDef(const std::string& Text, int32_t& Channel, double& XStart, double& XEnd, int32_t& TimeLow,
                       int32_t& TimeHigh, int32_t& BlockCounter, double& Factor, double& Offset, int32_t& Kind) {
    size_t pos = 0;
    auto next = [&](std::string& field) {
        while (pos < Text.size() && Text[pos] == ' ') ++pos;
        const size_t start = pos;
        while (pos < Text.size() && Text[pos] != ' ') ++pos;
        field = Text.substr(start, pos - start);
        return !field.empty();
    };
    // Channel and block counter are written unsigned: keep their low 32 bits.
    auto toInt = [](const std::string& s, int32_t& v) {
        int64_t value = 0;
        // The range spans signed and unsigned 32-bit values: 4294967295 is accepted and stored as
        // -1, and a cast back to uint32_t restores it.
        if (!TryStrToInt64(s, value) || value < std::numeric_limits<int32_t>::min() ||
            value > std::numeric_limits<uint32_t>::max()) {
            return false;
        }
        v = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value) & 0xFFFFFFFFu));
        return true;
    };
    // Uses the invariant format, so a definition reads the same under every local decimal
    // separator.
    auto toFloat = [](const std::string& s, double& v) { return TryStrToFloat(s, v, InvariantFormatSettings()); };
    std::string f;
    if (!next(f) || !toInt(f, Channel)) return false;
    if (!next(f) || !toFloat(f, XStart)) return false;
    if (!next(f) || !toFloat(f, XEnd)) return false;
    int64_t stamp = 0;
    if (!next(f) || !TryStrToInt64(f, stamp)) return false;
    TimeLow = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(stamp) & 0xFFFFFFFFu));
    TimeHigh = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(stamp) >> 32));
    if (!next(f) || !toInt(f, BlockCounter)) return false;
    if (!next(f) || !toFloat(f, Factor)) return false;
    if (!next(f) || !toFloat(f, Offset)) return false;
    if (!next(f) || !toInt(f, Kind)) return false;
    return true;
}
