// The data objects' base, the memory kinds and the RVX data file, in these sections (each from a
// marker line of its name): the files and chunk headers (reading, writing, the chunk files without a
// name, joining them); THVKDataObject; THVKDataObjectMemory, ...MemoryArray, ...MemoryArrayNew; the
// writer; the reader of an open file (TRVXAsideReader, THVKDataObjectsRVX, THVKDataObjectRVX) with the
// text export; the Pexon export; the strip-chart recorder.
#include "chart/UHVKDataObjects.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <new>
#include <optional>
#include <thread>

#include "chart/UAkimaInterpol.h"
#include "chart/UBSplineInterpol.h"
#include "chart/UHVKGrafyxUtils.h"
#include "platform/core/classes.h"
#include "platform/core/codepage.h"
#include "platform/core/filecontent.h"
#include "platform/core/fileutils.h"
#include "platform/core/sysutils.h"
#include "platform/core/threads.h"
#include "platform/core/variant.h"
#include "platform/ui/dialogs.h"

static_assert(std::endian::native == std::endian::little, "RVX files are little-endian and read in place");

const char CFileHeaderMagic[4] = {'H', 'V', 'K', 'H'};
const char CChunkHeaderMagic[4] = {'H', 'V', 'K', 'D'};

namespace {

constexpr int CChunkHeaderSize = 112;
constexpr int CFileHeaderSize = 8;
constexpr uint32_t CFileVersion = 1;
constexpr uint32_t CWindowBytes = 262144;
constexpr size_t CJoinBlock = 1048576;
constexpr int64_t CWriteBehind = 8 * 1048576;  // joined bytes handed to the disk at a time
constexpr size_t CBufferAlign = 64;  // a pull starts its samples this far into the buffer at most
constexpr int CUnitLength = RVXUnitChars;
constexpr int CNameLength = RVXNameChars;
constexpr int64_t CMaxFileSize = 0xFFFFFFFFLL;  // chunk sizes and offsets of the format are 32-bit

// ---------------------------------------------------------------------------------------------
// Files

// The system's text for error. A read or write that came up short without a system error passes 0
// and gets a text of our own: errno would only hold a stale value then.
std::string SystemErrorText(int error) {
    if (error == 0) return "fewer bytes than expected";
    char buffer[256];
    return strerror_r(error, buffer, sizeof buffer);
}

[[noreturn]] void RaiseFileError(const char* text) { throw EHVKFileMap(text); }
[[noreturn]] void RaiseFileError(const char* text, int error) {
    throw EHVKFileMap(std::string(text) + SystemErrorText(error));
}

// Reads up to count bytes at offset; fewer only at the end of the file. -1 on a read error.
int64_t ReadAt(int fd, void* buffer, size_t count, int64_t offset) {
    size_t done = 0;
    while (done < count) {
        ssize_t n = pread(fd, static_cast<char*>(buffer) + done, count - done, offset + static_cast<int64_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

// Writes all count bytes, at offset or (offset < 0) at the file position. False on any shortfall,
// with errno the system's error, or 0 when the system took no more bytes without one.
bool WriteAll(int fd, const void* buffer, size_t count, int64_t offset = -1) {
    size_t done = 0;
    while (done < count) {
        const char* p = static_cast<const char*>(buffer) + done;
        ssize_t n = offset < 0 ? write(fd, p, count - done) : pwrite(fd, p, count - done, offset + static_cast<int64_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = 0;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

int64_t FileSize(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// What the page cache holds of a file's range, from the cachestat system call (Linux 6.5), which
// reports without touching the pages; its number is the same on every architecture. False where the
// kernel cannot tell.
struct TCacheStat {
    uint64_t Cached = 0, Dirty = 0, Writeback = 0, Evicted = 0, RecentlyEvicted = 0;
};
bool PageCacheStat(int fd, int64_t from, int64_t length, TCacheStat& stat) {
    struct {
        uint64_t off, len;
    } range{static_cast<uint64_t>(from), static_cast<uint64_t>(length)};
    return syscall(451, fd, &range, &stat, 0) == 0;
}

// Hands a growing file's bytes to the disk while more are written, so the disk works during the
// copy rather than after it. A few ranges may be on their way at once; while the oldest of them is
// not yet on disk no further range is handed over, so a slow disk is left to the kernel's own
// write-back and the copy does not slow to its pace. Where the kernel cannot tell, every range is
// handed over.
class TWriteBehind {
public:
    // The file holds written bytes so far.
    TWriteBehind(int fd, int64_t written) : FFile(fd), FEnd(written) {}
    // Bytes appended to the file.
    void Appended(int64_t bytes) {
        FEnd += bytes;
        if (FEnd - FHanded < CWriteBehind) return;
        TRange& oldest = FRanges[FNext];
        TCacheStat stat;
        if (oldest.Length > 0 && PageCacheStat(FFile, oldest.From, oldest.Length, stat) &&
            stat.Dirty + stat.Writeback > 0)
            return;
        oldest.From = std::max(FHanded, FEnd - CWriteBehind);  // bytes skipped meanwhile stay the kernel's
        oldest.Length = FEnd - oldest.From;
        sync_file_range(FFile, oldest.From, oldest.Length, SYNC_FILE_RANGE_WRITE);  // only starts the writing
        FNext = (FNext + 1) % CInFlight;
        FHanded = FEnd;
    }

private:
    static constexpr int CInFlight = 4;
    struct TRange {
        int64_t From = 0, Length = 0;
    };
    int FFile;
    int64_t FEnd, FHanded = 0;
    TRange FRanges[CInFlight];
    int FNext = 0;
};

// One block for the read buffers of all chunks of a file. Fresh pages fault in one by one, and a
// fault costs more than reading the page's bytes from the page cache; a block of huge pages takes a
// few faults where separate 256 KB buffers take 64 each.
std::shared_ptr<unsigned char[]> NewBufferBlock(size_t bytes) {
    constexpr size_t CHuge = size_t(2) << 20;
    if (bytes < CHuge) {
        auto* block = static_cast<unsigned char*>(::operator new(bytes, std::align_val_t(CBufferAlign)));
        return std::shared_ptr<unsigned char[]>(
            block, [](unsigned char* p) { ::operator delete(p, std::align_val_t(CBufferAlign)); });
    }
    const size_t len = (bytes + CHuge - 1) & ~(CHuge - 1);
    void* map = mmap(nullptr, len + CHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t base = reinterpret_cast<uintptr_t>(map);
    const uintptr_t aligned = (base + CHuge - 1) & ~static_cast<uintptr_t>(CHuge - 1);
    if (aligned > base) munmap(map, aligned - base);
    if (base + CHuge > aligned) munmap(reinterpret_cast<void*>(aligned + len), base + CHuge - aligned);
    auto* block = reinterpret_cast<unsigned char*>(aligned);
    madvise(block, len, MADV_HUGEPAGE);  // a hint: without huge pages the block still works
    return std::shared_ptr<unsigned char[]>(block, [len](unsigned char* p) { munmap(p, len); });
}

// ---------------------------------------------------------------------------------------------
// Chunk header

struct TChunkHeader {
    uint32_t Size = 0;
    uint16_t Type = 0;
    int16_t XFlag = 0;
    int32_t XChannelIndex = -1;
    double XStart = 0.0, XStep = 0.0, Scale = 1.0, Offset = 0.0, YMin = 0.0, YMax = 0.0;
    std::string Unit, Name;
};

template <class T>
void Put(unsigned char* at, T value) {
    std::memcpy(at, &value, sizeof value);
}
template <class T>
T Get(const unsigned char* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// A short string field: length byte and characters (Windows-1252 in the file); the bytes behind
// them are zero.
void PutShortString(unsigned char* at, const std::string& text, int maxChars) {
    const std::string bytes = Utf8ToCp1252(text, static_cast<size_t>(maxChars));
    at[0] = static_cast<unsigned char>(bytes.size());
    std::memcpy(at + 1, bytes.data(), bytes.size());
}

// The length byte is limited to the field, so a corrupt one never reads past it.
std::string GetShortString(const unsigned char* at, int maxChars) {
    return Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(at + 1), std::min<int>(at[0], maxChars)));
}

void EncodeChunkHeader(const TChunkHeader& h, unsigned char* out) {
    std::memset(out, 0, CChunkHeaderSize);
    std::memcpy(out, CChunkHeaderMagic, 4);
    Put(out + 4, h.Size);
    Put(out + 8, h.Type);
    Put(out + 10, h.XFlag);
    Put(out + 12, h.XChannelIndex);
    Put(out + 16, h.XStart);
    Put(out + 24, h.XStep);
    Put(out + 32, h.Scale);
    Put(out + 40, h.Offset);
    Put(out + 48, h.YMin);
    Put(out + 56, h.YMax);
    PutShortString(out + 64, h.Unit, CUnitLength);
    PutShortString(out + 80, h.Name, CNameLength);
}

TChunkHeader DecodeChunkHeader(const unsigned char* in) {
    TChunkHeader h;
    h.Size = Get<uint32_t>(in + 4);
    h.Type = Get<uint16_t>(in + 8);
    h.XFlag = Get<int16_t>(in + 10);
    h.XChannelIndex = Get<int32_t>(in + 12);
    h.XStart = Get<double>(in + 16);
    h.XStep = Get<double>(in + 24);
    h.Scale = Get<double>(in + 32);
    h.Offset = Get<double>(in + 40);
    h.YMin = Get<double>(in + 48);
    h.YMax = Get<double>(in + 56);
    h.Unit = GetShortString(in + 64, CUnitLength);
    h.Name = GetShortString(in + 80, CNameLength);
    return h;
}

void WriteChunkHeader(int fd, const TChunkHeader& h) {
    unsigned char bytes[CChunkHeaderSize];
    EncodeChunkHeader(h, bytes);
    if (!WriteAll(fd, bytes, sizeof bytes)) RaiseFileError("Couldn't write to chunk: ", errno);
}

void CloseChunkFile(int& fd) {
    CloseUnnamedFile(fd);
    fd = -1;
}

// Creates the chunk files of Files (a descriptor each, closed first) in the folder of BaseName and writes
// each the header Header(i). They have no name, so a kill leaves none behind and no file of any name
// stands in their way; when one cannot be made, as where the folder takes no new file, those made so far
// go again. False with Error the folder and the system's reason, errno that reason; a failed header
// raises.
bool CreateChunkFiles(const std::string& BaseName, const std::vector<int*>& Files,
                      const std::function<void(int Fd, size_t Index)>& Header, std::string& Error) {
    const auto closeAll = [&] {
        for (int* fd : Files) CloseChunkFile(*fd);
    };
    closeAll();
    Error.clear();
    const std::string base = NormalizePathDelimiters(BaseName);
    const std::string folder = ExtractFileDir(base);
    try {
        for (size_t i = 0; i < Files.size(); ++i) {
            *Files[i] = OpenUnnamedFile(folder, ExtractFileName(base) + "#" + std::to_string(i));
            if (*Files[i] < 0) {
                const int error = errno;
                Error = (folder.empty() ? std::string(".") : folder) + ": " + SystemErrorText(error);
                closeAll();
                errno = error;
                return false;
            }
            Header(*Files[i], i);
        }
    } catch (...) {
        closeAll();
        throw;
    }
    return true;
}

// How many names a kept chunk file tries: BaseName#i and BaseName#i.1 onwards.
constexpr int CKeptNames = 1000;

std::string KeptName(const std::string& Base, size_t Channel, int Number) {
    return Base + "#" + std::to_string(Channel) + (Number == 0 ? "" : "." + std::to_string(Number));
}

// Gives the chunk files of a recording that could not be joined names of their own, so that each stays a
// recording of its own instead of going with its descriptor: BaseName#i, or where that is taken (usually
// by an earlier recording of the base name) the first free BaseName#i.n, never in place of a file. The
// number goes on from the channel before, so the files of one recording keep together. Names gets the
// names in channel order ("" for a channel that has no file or was lost), Error the reasons of the
// losses; false where one was lost.
bool KeepChunkFiles(const std::string& BaseName, const std::vector<int*>& Files, std::vector<std::string>& Names,
                    std::string& Error) {
    const std::string base = NormalizePathDelimiters(BaseName);
    Names.assign(Files.size(), "");
    Error.clear();
    int number = 0;
    for (size_t i = 0; i < Files.size(); ++i) {
        if (*Files[i] < 0) continue;
        int error = EEXIST;
        for (int n = number; n < CKeptNames && error == EEXIST; ++n) {
            if (NameUnnamedFile(*Files[i], KeptName(base, i, n))) {
                Names[i] = KeptName(base, i, n);
                number = n;
                break;
            }
            error = errno;
        }
        if (Names[i].empty())
            Error += (Error.empty() ? "" : "; ") + KeptName(base, i, 0) + " not kept: " + SystemErrorText(error);
    }
    return Error.empty();
}

// The descriptors of Channels' chunk files (member File of each), for creating and joining them.
template <class TChannel>
std::vector<int*> ChunkFilesOf(const std::vector<std::unique_ptr<TChannel>>& Channels, int TChannel::*File) {
    std::vector<int*> files;
    for (const auto& ch : Channels) files.push_back(&((*ch).*File));
    return files;
}

// Bytes to allocate for a read buffer of sampleBytes: a pull may start its samples a little into it.
size_t ReadBufferBytes(size_t sampleBytes) { return (sampleBytes + 2 * CBufferAlign - 1) & ~(CBufferAlign - 1); }

// The samples of a chunk in a file, and the buffer the file-backed kinds pull them into.
struct TFileSamples {
    int File;
    int64_t Start;  // file offset of sample 0
    uint32_t Count;
    int ElementSize;
    uint32_t Window;  // samples one pull answers at most
    int DataType;
    unsigned char* Buffer;  // ReadBufferBytes of a window
};

// One pull of a file-backed kind: the request clipped to the samples and to one window, read from
// the file into the buffer. A failed read answers no data.
void PullFromFile(const TFileSamples& f, uint32_t needindexfrom, uint32_t needindexto, const void*& dataptr,
                  uint32_t& gotindexfrom, uint32_t& gotindexto, int& mydatatype, bool& havemoredata) {
    havemoredata = false;
    if (f.Count == 0) {
        gotindexfrom = gotindexto = needindexfrom;
        dataptr = nullptr;
        return;
    }
    ClipToSamples(f.Count, needindexfrom, needindexto, gotindexfrom, gotindexto);
    if (gotindexto < gotindexfrom) gotindexto = gotindexfrom;
    if (gotindexto - gotindexfrom + 1 > f.Window) {
        gotindexto = gotindexfrom + f.Window - 1;
        havemoredata = true;
    }
    size_t bytes = static_cast<size_t>(gotindexto - gotindexfrom + 1) * static_cast<size_t>(f.ElementSize);
    const int64_t at = f.Start + static_cast<int64_t>(gotindexfrom) * f.ElementSize;
    // The samples go where the file's bytes sit within a cache line (as far as their own alignment
    // allows): the kernel copies out of the page cache markedly faster when both sides line up.
    const size_t lineUp = static_cast<size_t>(at) % CBufferAlign & ~static_cast<size_t>(f.ElementSize - 1);
    unsigned char* buffer = f.Buffer + lineUp;
    int64_t n = ReadAt(f.File, buffer, bytes, at);
    if (n < 0) {
        havemoredata = false;
        dataptr = nullptr;
        gotindexfrom = gotindexto = 0;
        return;
    }
    // Samples the file no longer holds (it was cut after the open) are zero.
    std::memset(buffer + n, 0, bytes - static_cast<size_t>(n));
    dataptr = buffer;
    mydatatype = f.DataType;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// THVKDataObject

bool IsConvertibleType(int code) { return code >= hvkSmallInt && code <= hvkDouble; }

void ClipToSamples(uint32_t count, uint32_t needindexfrom, uint32_t needindexto, uint32_t& gotindexfrom,
                   uint32_t& gotindexto) {
    uint32_t last = count - 1;
    gotindexfrom = std::min(needindexfrom, last);
    gotindexto = std::min(needindexto, last);
}

namespace {
// Keeps the smallest and the largest of the values it is shown.
struct TMinMaxVisit {
    double& Min;
    double& Max;
    bool any = false;
    void operator()(double value) {
        if (!any) {
            Min = Max = value;
            any = true;
        } else if (value < Min) {
            Min = value;
        } else if (value > Max) {
            Max = value;
        }
    }
};
}  // namespace

THVKDataObject::THVKDataObject() : FLock(std::make_unique<TCriticalSection>()) {}

THVKDataObject::~THVKDataObject() = default;

void THVKDataObject::Init(double AXStart, double AXStep, double AXEnd, double AScale, double AOffset,
                          double AYMin, double AYMax, const std::string& AUnit, const std::string& AName,
                          bool AIsXChannel, int AXChannelIndex) {
    XStart = AXStart;
    XStep = AXStep;
    XEnd = AXEnd;
    Scale = AScale;
    Offset = AOffset;
    YMin = AYMin;
    YMax = AYMax;
    Unit = AUnit;
    Name = AName;
    IsXChannel = AIsXChannel;
    XChannelIndex = AXChannelIndex;
}

void THVKDataObject::Lock() { FLock->Enter(); }
void THVKDataObject::Unlock() { FLock->Leave(); }

void THVKDataObject::FireChange() {
    if (OnChange) OnChange(this);
}

void THVKDataObject::SetXEndFromCount(double steps) {
    if (!IsXChannel) XEnd = steps * XStep + XStart;
}

void THVKDataObject::CopyCache(const THVKDataObject& Source) {
    FCachedMin = Source.FCachedMin;
    FCachedMax = Source.FCachedMax;
    FCacheValid = Source.FCacheValid;
}

double THVKDataObject::ConvertToDouble(const void* Data, uint16_t DataType) const {
    if (!IsConvertibleType(DataType)) return 0.0;
    return Offset + Scale * HVKElementValue(Data, DataType);
}

std::string RVXFieldFault(std::string_view Text, int MaxChars) {
    for (size_t i = 0; i < Text.size();) {
        const size_t at = i;
        const TUtf8Char c = NextUtf8Char(Text, i);
        const std::string_view character = Text.substr(at, i - at);
        if (c.Malformed) return "is no UTF-8 text";
        if (Cp1252ToUtf8(Utf8ToCp1252(character)) != character)
            return "has the character \"" + std::string(character) + "\", which a capture's Windows-1252 text lacks";
    }
    const size_t count = Utf8CharCount(Text);
    if (count > static_cast<size_t>(MaxChars))
        return "has " + std::to_string(count) + " characters; a capture holds at most " + std::to_string(MaxChars);
    return "";
}

std::string RVXCutText(const TRVXCut& Cut) {
    if (Cut.Chunk < 0) return {};
    if (Cut.InHeader) return "the file ends inside the header of chunk " + std::to_string(Cut.Chunk);
    return "the file ends inside chunk " + std::to_string(Cut.Chunk) + " \"" + Cut.Name + "\", which lacks " +
           std::to_string(Cut.Claimed - Cut.Held) + " of its " + std::to_string(Cut.Claimed) + " samples";
}

template <class Visit>
bool THVKDataObject::ScanPhysical(uint32_t from, uint32_t to, Visit&& visit) {
    if (!IsConvertibleType(DataType)) return false;
    const int type = DataType;
    bool first = true;
    uint32_t done = 0;  // the last index visited, so a shared sample counts once
    uint32_t need = from;
    for (;;) {
        const void* dataptr = nullptr;
        uint32_t gotfrom = 0, gotto = 0;
        int mytype = 0;
        bool more = false;
        NeedData(this, need, to, dataptr, gotfrom, gotto, mytype, more);
        if (!dataptr || gotto < gotfrom) break;
        uint32_t start = (!first && gotfrom <= done) ? done + 1 - gotfrom : 0;
        HVKWithElementType(type, [&]<class T>() {
            const unsigned char* p = static_cast<const unsigned char*>(dataptr);
            for (uint32_t k = start; k <= gotto - gotfrom; ++k) {
                T raw;
                std::memcpy(&raw, p + static_cast<size_t>(k) * sizeof(T), sizeof(T));
                visit(Offset + Scale * static_cast<double>(raw));
            }
        });
        if (gotto - gotfrom + 1 > start) {
            done = gotto;
            first = false;
        }
        if (!more || gotto <= need) break;  // a window that does not advance ends the loop
        need = gotto;
    }
    return !first;  // false when no sample could be pulled
}

bool THVKDataObject::GetMinMax(double& Min, double& Max) {
    // The count and the cache are read under the lock too, since a producer may be storing samples.
    THVKDataObjectLock lock(*this);
    if (SampleCount == 0) return false;
    if (FCacheValid) {
        Min = FCachedMin;
        Max = FCachedMax;
        return true;
    }
    bool ok = ScanPhysical(0, SampleCount - 1, TMinMaxVisit{Min, Max});
    if (!ok) {
        FCacheValid = false;
        return false;
    }
    FCachedMin = Min;
    FCachedMax = Max;
    FCacheValid = true;
    return true;
}

bool THVKDataObject::GetMinMax(double& Min, double& Max, int FromIndex, int ToIndex) {
    THVKDataObjectLock lock(*this);
    if (SampleCount == 0) return false;
    // Indexes arrive as the caller computed them: negative ones count as 0, and the pair is put in
    // order, so the pull always covers the samples between them.
    uint32_t from = static_cast<uint32_t>(std::max(0, std::min(FromIndex, ToIndex)));
    uint32_t to = static_cast<uint32_t>(std::max(0, std::max(FromIndex, ToIndex)));
    return ScanPhysical(from, to, TMinMaxVisit{Min, Max});
}

bool THVKDataObject::GetMean(double& Mean) {
    THVKDataObjectLock lock(*this);
    if (SampleCount == 0) return false;
    double sum = 0.0;
    uint64_t count = 0;
    if (!ScanPhysical(0, SampleCount - 1, [&](double value) {
            sum += value;
            ++count;
        }))
        return false;
    Mean = sum / static_cast<double>(count);
    return true;
}

// ---------------------------------------------------------------------------------------------
// THVKDataObjectMemory

THVKDataObjectMemory::THVKDataObjectMemory(double XStart, double XStep, double XEnd, double Scale,
                                           double Offset, double YMin, double YMax, const std::string& Unit,
                                           const std::string& Name, bool IsXChannel, int XChannelIndex)
    : FData(std::make_unique<Variant>()) {
    Init(XStart, XStep, XEnd, Scale, Offset, YMin, YMax, Unit, Name, IsXChannel, XChannelIndex);
}

THVKDataObjectMemory::~THVKDataObjectMemory() { UnlockArray(); }

void THVKDataObjectMemory::UnlockArray() {
    if (FElements) {
        VarArrayUnlock(*FData);
        FElements = nullptr;
    }
}

void THVKDataObjectMemory::SetDataOle(const Variant& Value) {
    THVKDataObjectLock lock(*this);
    InvalidateCache();
    UnlockArray();
    if (VarIsArray(Value)) {
        *FData = Value;
        DataType = VarType(Value) & varTypeMask;
        int low = VarArrayLowBound(Value, 1);
        int high = VarArrayHighBound(Value, 1);
        SampleCount = static_cast<uint32_t>(high - low + 1);
        SetXEndFromCount(static_cast<double>(high) - low);
    } else if (!IsXChannel) {
        VarArrayHighBound(Value, 1);  // raises the variant-array error of a value that is no array
    }
    FireChange();
}

void THVKDataObjectMemory::NeedData(TObject* Sender, uint32_t needindexfrom, uint32_t needindexto,
                                    const void*& dataptr, uint32_t& gotindexfrom, uint32_t& gotindexto,
                                    int& mydatatype, bool& havemoredata) {
    havemoredata = false;
    if (!FElements && VarIsArray(*FData)) FElements = VarArrayLock(*FData);
    uint32_t count = SampleCount;
    if (!FElements || count == 0) {
        gotindexfrom = gotindexto = 0;
        return;
    }
    ClipToSamples(count, needindexfrom, needindexto, gotindexfrom, gotindexto);
    mydatatype = VarType(*FData) & varTypeMask;
    dataptr = static_cast<const unsigned char*>(FElements) +
              static_cast<size_t>(HVKElementSize(mydatatype)) * gotindexfrom;
}

// ---------------------------------------------------------------------------------------------
// THVKDataObjectMemoryArray

THVKDataObjectMemoryArray::THVKDataObjectMemoryArray(double XStart, double XStep, double XEnd, double Scale,
                                                     double Offset, double YMin, double YMax,
                                                     const std::string& Unit, const std::string& Name,
                                                     bool IsXChannel, int XChannelIndex) {
    Init(XStart, XStep, XEnd, Scale, Offset, YMin, YMax, Unit, Name, IsXChannel, XChannelIndex);
}

void THVKDataObjectMemoryArray::SetDataArrayDouble(const void* Data, uint32_t Count) {
    THVKDataObjectLock lock(*this);
    InvalidateCache();
    if (Count != FBufferCount || !FBuffer) {
        FBuffer.reset();
        FBufferCount = 0;
        SampleCount = 0;
        FBuffer.reset(new (std::nothrow) double[Count]);
        if (!FBuffer) throw EOutOfMemory("Out of memory");
        FBufferCount = Count;
    }
    if (Count) std::memcpy(FBuffer.get(), Data, static_cast<size_t>(Count) * sizeof(double));
    DataType = hvkDouble;
    SampleCount = Count;
    SetXEndFromCount(Count);
    FireChange();
}

void THVKDataObjectMemoryArray::NeedData(TObject* Sender, uint32_t needindexfrom, uint32_t needindexto,
                                         const void*& dataptr, uint32_t& gotindexfrom, uint32_t& gotindexto,
                                         int& mydatatype, bool& havemoredata) {
    havemoredata = false;
    if (!FBuffer || FBufferCount == 0) {
        gotindexfrom = gotindexto = 0;
        return;
    }
    ClipToSamples(FBufferCount, needindexfrom, needindexto, gotindexfrom, gotindexto);
    mydatatype = hvkDouble;
    dataptr = FBuffer.get() + gotindexfrom;
}

// ---------------------------------------------------------------------------------------------
// THVKDataObjectMemoryArrayNew

THVKDataObjectMemoryArrayNew::THVKDataObjectMemoryArrayNew(double XStart, double XStep, double XEnd,
                                                           double Scale, double Offset, double YMin,
                                                           double YMax, const std::string& Unit,
                                                           const std::string& Name, bool IsXChannel,
                                                           int XChannelIndex) {
    Init(XStart, XStep, XEnd, Scale, Offset, YMin, YMax, Unit, Name, IsXChannel, XChannelIndex);
    DataType = hvkDouble;
    if (IsXChannel) {
        // an x channel's x range is its value range
        this->XStart = YMin;
        this->XEnd = YMax;
    }
}

void THVKDataObjectMemoryArrayNew::ClearArrays() {
    FWord.clear();
    FSmallInt.clear();
    FByte.clear();
    FShortInt.clear();
    FInteger.clear();
    FCardinal.clear();
    FSingle.clear();
    FDouble.clear();
}

template <class T>
void THVKDataObjectMemoryArrayNew::Store(std::vector<T>& target, std::span<const T> Data, int code) {
    THVKDataObjectLock lock(*this);
    ClearArrays();
    InvalidateCache();
    DataType = code;
    SampleCount = 0;
    try {
        target.assign(Data.begin(), Data.end());
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory("Out of memory");
    }
    SampleCount = static_cast<uint32_t>(Data.size());
    SetXEndFromCount(SampleCount);
    FireChange();
}

void THVKDataObjectMemoryArrayNew::SetData(std::span<const int16_t> Data) { Store(FSmallInt, Data, hvkSmallInt); }
void THVKDataObjectMemoryArrayNew::SetData(std::span<const uint16_t> Data) { Store(FWord, Data, hvkWord); }
void THVKDataObjectMemoryArrayNew::SetData(std::span<const uint8_t> Data) { Store(FByte, Data, hvkByte); }
void THVKDataObjectMemoryArrayNew::SetData(std::span<const int32_t> Data) { Store(FInteger, Data, hvkInteger); }
void THVKDataObjectMemoryArrayNew::SetData(std::span<const uint32_t> Data) { Store(FCardinal, Data, hvkCardinal); }
void THVKDataObjectMemoryArrayNew::SetData(std::span<const double> Data) { Store(FDouble, Data, hvkDouble); }
void THVKDataObjectMemoryArrayNew::SetData(std::span<const int8_t> Data) { Store(FShortInt, Data, hvkShortInt); }
void THVKDataObjectMemoryArrayNew::SetData(std::span<const float> Data) { Store(FSingle, Data, hvkSingle); }

const void* THVKDataObjectMemoryArrayNew::Elements(uint32_t& count) const {
    auto of = [&](const auto& array) -> const void* {
        count = static_cast<uint32_t>(array.size());
        return array.data();
    };
    switch (DataType) {
    case hvkSmallInt: return of(FSmallInt);
    case hvkInteger: return of(FInteger);
    case hvkSingle: return of(FSingle);
    case hvkDouble: return of(FDouble);
    case hvkWord: return of(FWord);
    case hvkCardinal: return of(FCardinal);
    case hvkShortInt: return of(FShortInt);
    case hvkByte: return of(FByte);
    default: count = 0; return nullptr;
    }
}

void THVKDataObjectMemoryArrayNew::NeedData(TObject* Sender, uint32_t needindexfrom, uint32_t needindexto,
                                            const void*& dataptr, uint32_t& gotindexfrom, uint32_t& gotindexto,
                                            int& mydatatype, bool& havemoredata) {
    mydatatype = DataType;
    havemoredata = false;
    uint32_t count = 0;
    const void* elements = Elements(count);
    if (count == 0) {
        gotindexfrom = gotindexto = 0;
        return;
    }
    ClipToSamples(count, needindexfrom, needindexto, gotindexfrom, gotindexto);
    dataptr = static_cast<const unsigned char*>(elements) + static_cast<size_t>(HVKElementSize(DataType)) * gotindexfrom;
}

// ---------------------------------------------------------------------------------------------
// THVKChannelDescriptor, THVKFileWriter

THVKChannelDescriptor::~THVKChannelDescriptor() { CloseFile(); }

void THVKChannelDescriptor::CloseFile() { CloseChunkFile(ChannelFile); }

THVKFileWriter::THVKFileWriter() = default;
THVKFileWriter::~THVKFileWriter() = default;

bool THVKFileWriter::AddChannel(int DataType, bool IsXChannel, int XChannelIndex, double Scale, double Offset,
                                double YMin, double YMax, const std::string& Unit, const std::string& Name,
                                double XStart, double XStep) {
    auto channel = std::make_unique<THVKChannelDescriptor>();
    channel->DataType = DataType;
    channel->ElementSize = HVKElementSize(DataType);
    channel->IsXChannel = IsXChannel;
    channel->XChannelIndex = XChannelIndex;
    channel->scale = static_cast<float>(Scale);
    channel->offset = static_cast<float>(Offset);
    channel->YMin = YMin;
    channel->YMax = YMax;
    channel->Unit = Unit;
    channel->Name = Name;
    channel->XStart = XStart;
    channel->XStep = XStep;
    FChannels.push_back(std::move(channel));
    return true;
}

bool THVKFileWriter::OpenToWrite(const std::string& BaseName) {
    const std::vector<int*> files = ChunkFilesOf(FChannels, &THVKChannelDescriptor::ChannelFile);
    return CreateChunkFiles(BaseName, files, [this](int Fd, size_t i) {
        const THVKChannelDescriptor& ch = *FChannels[i];
        TChunkHeader h;
        h.Type = static_cast<uint16_t>(ch.DataType);
        h.XFlag = ch.IsXChannel ? -1 : 0;
        h.XChannelIndex = ch.XChannelIndex;
        h.XStart = ch.XStart;
        h.XStep = ch.XStep;
        h.Scale = ch.scale;
        h.Offset = ch.offset;
        h.YMin = ch.YMin;
        h.YMax = ch.YMax;
        h.Unit = ch.Unit;
        h.Name = ch.Name;
        WriteChunkHeader(Fd, h);
    }, FError);
}

bool THVKFileWriter::AddData(int Index, const void* Data, int Count) {
    if (Index < 0 || Index >= ChannelCount() || Index >= HVKMaxChannels || Count < 0) return false;
    THVKChannelDescriptor& ch = *FChannels[Index];
    if (ch.ChannelFile < 0) return false;
    size_t bytes = static_cast<size_t>(Count) * static_cast<size_t>(ch.ElementSize);
    return bytes == 0 || WriteAll(ch.ChannelFile, Data, bytes);
}

namespace {

// Joins chunk files (each a chunk header followed by its samples) into Out, not committed: fills in
// each header's size field, then (opening Out first when OpenOut is set) writes the file header and
// copies the files in order. Joined(i) runs after file i was copied whole. A failure is recorded in Out,
// so it is never committed. The files stay open: having no name, they go when they are closed, which
// their callers do only once the join is complete.
bool JoinChunkFiles(const std::vector<int*>& Files, TFileAside& Out, bool OpenOut,
                    const std::function<void(size_t)>& Joined) {
    // Everything the format cannot hold is refused before anything is written: a chunk of 4 GB or
    // more, a joined file that would reach 4 GB.
    std::vector<int64_t> sizes;
    int64_t total = CFileHeaderSize;
    for (int* fd : Files) {
        const int64_t size = *fd >= 0 ? std::max<int64_t>(FileSize(*fd), 0) : 0;
        sizes.push_back(size);
        total += size;
        if (size > CMaxFileSize || total > CMaxFileSize) {
            Out.SetError(EFBIG);
            return false;
        }
    }

    // A channel without its file, or whose header cannot be read whole, raises.
    for (size_t i = 0; i < Files.size(); ++i) {
        int fd = *Files[i];
        unsigned char header[CChunkHeaderSize];
        const int64_t n = ReadAt(fd, header, sizeof header, 0);
        if (n != CChunkHeaderSize) RaiseFileError("Couldn't read chunk: ", n < 0 ? errno : 0);
        Put(header + 4, static_cast<uint32_t>(sizes[i]));
        if (!WriteAll(fd, header, sizeof header, 0)) RaiseFileError("Couldn't write to chunk: ", errno);
    }

    if (OpenOut && !Out.Open()) return false;
    const int out = Out.Handle();
    unsigned char fileHeader[CFileHeaderSize];
    std::memcpy(fileHeader, CFileHeaderMagic, 4);
    Put(fileHeader + 4, CFileVersion);
    if (!Out.Write(fileHeader, sizeof fileHeader)) return false;

    // Any block that is not read or written whole ends the join.
    std::vector<unsigned char> block(CJoinBlock);
    TWriteBehind toDisk(out, CFileHeaderSize);
    for (size_t i = 0; i < Files.size(); ++i) {
        for (int64_t pos = 0; pos < sizes[i];) {
            size_t want = static_cast<size_t>(std::min<int64_t>(CJoinBlock, sizes[i] - pos));
            if (ReadAt(*Files[i], block.data(), want, pos) != static_cast<int64_t>(want)) {
                Out.SetError(EIO);
                return false;
            }
            if (!Out.Write(block.data(), want)) return false;
            pos += static_cast<int64_t>(want);
            toDisk.Appended(static_cast<int64_t>(want));
        }
        if (Joined) Joined(i);
    }
    return true;
}

// Closes the chunk files of a complete join: what they held is in the joined file.
bool CloseIfComplete(const std::vector<int*>& Files, bool Complete) {
    if (Complete) {
        for (int* fd : Files) CloseChunkFile(*fd);
    }
    return Complete;
}

// Joins into the file FileName: the name gets the whole joined file or keeps what it had.
bool JoinInto(const std::vector<int*>& Files, const std::string& FileName, const std::function<void(size_t)>& Each) {
    TFileAside out(FileName);
    return CloseIfComplete(Files, JoinChunkFiles(Files, out, true, Each) && out.Commit());
}

}  // namespace

bool THVKFileWriter::CombineInto(TFileAside& File) {
    const std::vector<int*> files = ChunkFilesOf(FChannels, &THVKChannelDescriptor::ChannelFile);
    return CloseIfComplete(files, JoinChunkFiles(files, File, false, nullptr));
}

bool THVKFileWriter::CombineForRead(const std::string& FileName) {
    return JoinInto(ChunkFilesOf(FChannels, &THVKChannelDescriptor::ChannelFile), FileName, nullptr);
}

// ---------------------------------------------------------------------------------------------
// TRVXAsideReader

// Reads the small pieces an open needs (chunk headers, an x channel's end samples) without leaving
// pages in the page cache that were not there before. The kernel's read-ahead treats such pages as
// already read and starts small again after each one, so a first replay of a recording whose headers
// were read the usual way pulls its samples at a third of a plain read's speed. Pages that are
// cached are read as usual; the others are read past the cache, in whole aligned blocks, through a
// second descriptor of the same file. Without either facility it reads as usual.
class TRVXAsideReader {
public:
    // Reads as usual.
    explicit TRVXAsideReader(int FileHandle) : FFile(FileHandle), FUsable(false) {}
    // Reads aside where it can; FileName names the file FileHandle has open.
    TRVXAsideReader(int FileHandle, const std::string& FileName) : FFile(FileHandle), FName(FileName) {}
    ~TRVXAsideReader() {
        if (FDirect >= 0) close(FDirect);
    }
    TRVXAsideReader(const TRVXAsideReader&) = delete;
    TRVXAsideReader& operator=(const TRVXAsideReader&) = delete;

    // As ReadAt: up to count bytes at offset, fewer only at the end of the file, -1 on a read error.
    int64_t Read(void* buffer, size_t count, int64_t offset);

private:
    static constexpr int64_t CPage = 4096;  // a multiple of every device's logical block size
    // Bytes a read past the cache takes at once and keeps: the headers of small chunks lie close
    // together, and each such read is a wait for the device.
    static constexpr int64_t CHeld = 65536;

    bool Cached(int64_t from, int64_t length);
    bool OpenDirect();

    int FFile = -1;
    std::string FName;
    int FDirect = -1;
    bool FUsable = true;
    std::unique_ptr<unsigned char, void (*)(void*)> FBlock{nullptr, std::free};
    int64_t FHeldFrom = 0, FHeldBytes = 0;  // the file's bytes FBlock holds
};

bool TRVXAsideReader::Cached(int64_t from, int64_t length) {
    TCacheStat stat;
    if (!PageCacheStat(FFile, from, length, stat)) {
        FUsable = false;
        return true;
    }
    return stat.Cached * static_cast<uint64_t>(CPage) >= static_cast<uint64_t>(length);
}

bool TRVXAsideReader::OpenDirect() {
    if (FDirect >= 0) return true;
    FDirect = OpenFileHandle(FName, O_RDONLY | O_DIRECT);
    struct stat a, b;
    // The name must still lead to the file the reader has open.
    bool same = FDirect >= 0 && fstat(FFile, &a) == 0 && fstat(FDirect, &b) == 0 && a.st_dev == b.st_dev &&
                a.st_ino == b.st_ino;
    if (same) FBlock.reset(static_cast<unsigned char*>(std::aligned_alloc(CPage, CHeld)));
    if (!same || !FBlock) {
        if (FDirect >= 0) close(FDirect);
        FDirect = -1;
        FUsable = false;
    }
    return FUsable;
}

int64_t TRVXAsideReader::Read(void* buffer, size_t count, int64_t offset) {
    const int64_t end = offset + static_cast<int64_t>(count);
    if (FHeldBytes > 0 && offset >= FHeldFrom && end <= FHeldFrom + FHeldBytes) {
        std::memcpy(buffer, FBlock.get() + (offset - FHeldFrom), count);
        return static_cast<int64_t>(count);
    }
    const int64_t from = offset & ~(CPage - 1);
    const int64_t to = (end + CPage - 1) & ~(CPage - 1);
    if (!FUsable || to - from > CHeld || Cached(from, to - from) || !OpenDirect())
        return ReadAt(FFile, buffer, count, offset);
    const ssize_t n = pread(FDirect, FBlock.get(), static_cast<size_t>(CHeld), from);
    FHeldFrom = from;
    FHeldBytes = std::max<int64_t>(n, 0);
    const int64_t got = std::clamp<int64_t>(FHeldBytes - (offset - from), 0, static_cast<int64_t>(count));
    // A refused direct read, or a short one before the end of the file: read as usual from now on.
    if (n < 0 || (got < static_cast<int64_t>(count) && offset + got < FileSize(FFile))) {
        FUsable = false;
        FHeldBytes = 0;
        return ReadAt(FFile, buffer, count, offset);
    }
    std::memcpy(buffer, FBlock.get() + (offset - from), static_cast<size_t>(got));
    return got;
}

// ---------------------------------------------------------------------------------------------
// THVKDataObjectsRVX

THVKDataObjectsRVX::THVKDataObjectsRVX(const std::string& FileName) {
    // Only read: a replayed file may be read-only. Only a regular file is a data file, refused as the
    // other readers refuse what is none (a pipe's name cannot hang the open); a recording of any size is
    // read, a window at a time.
    try {
        FOpened = std::make_unique<TRegularFile>(FileName, std::numeric_limits<size_t>::max());
    } catch (const EFOpenError& e) {
        throw EHVKFileMap(e.Message());
    }
    if (!FOpened->Opened()) throw EHVKFileMap("File couldn't be opened: " + MissingFileReason(FileName));
    FFile = FOpened->Handle();
    try {
        TRVXAsideReader pieces(FFile, FileName);
        unsigned char fileHeader[CFileHeaderSize];
        int64_t n = pieces.Read(fileHeader, sizeof fileHeader, 0);
        if (n < 0) RaiseFileError("Fileheader corrupted: ", errno);
        if (n < CFileHeaderSize) RaiseFileError("Fileheader corrupted");
        if (std::memcmp(fileHeader, CFileHeaderMagic, 4) != 0) RaiseFileError("Invalid Fileheader");
        if (Get<uint32_t>(fileHeader + 4) != CFileVersion) RaiseFileError("Unknown Fileversion");

        // Offsets are 64-bit, so no size field can lead back to an earlier chunk.
        const int64_t fileSize = FileSize(FFile);
        int64_t offset = CFileHeaderSize;
        while (offset < fileSize) {
            unsigned char header[CChunkHeaderSize];
            n = pieces.Read(header, sizeof header, offset);
            if (n < 0) RaiseFileError("Invalid Chunkheader: ", errno);
            const int index = static_cast<int>(FChunks.size());
            if (n < CChunkHeaderSize) {
                FCut = TRVXCut{index, true, {}, 0, 0};
                break;
            }
            if (std::memcmp(header, CChunkHeaderMagic, 4) != 0) RaiseFileError("Invalid Chunkheader");
            auto chunk =
                std::unique_ptr<THVKDataObjectRVX>(new THVKDataObjectRVX(FFile, offset, header, pieces, fileSize));
            if (chunk->SampleCount < chunk->FClaimed)
                FCut = TRVXCut{index, false, chunk->Name, chunk->FClaimed, chunk->SampleCount};
            if (chunk->SampleCount == 0) break;  // the file ends before the chunk's first sample, as in a cut header
            chunk->OwnedByChart = false;
            FChunks.push_back(chunk.release());
            offset += Get<uint32_t>(header + 4);
        }
        ShareBuffers();
    } catch (...) {
        FreeAll();
        throw;
    }
}

THVKDataObjectsRVX::~THVKDataObjectsRVX() { FreeAll(); }

void THVKDataObjectsRVX::ShareBuffers() {
    size_t total = 0;
    for (THVKDataObjectRVX* chunk : FChunks) total += chunk->AllocBytes();
    if (total == 0) return;
    std::shared_ptr<unsigned char[]> block = NewBufferBlock(total);
    size_t at = 0;
    for (THVKDataObjectRVX* chunk : FChunks) {
        // Each chunk keeps the block alive, so chunks a chart frees after the reader stay sound.
        chunk->FBuffer = std::shared_ptr<unsigned char[]>(block, block.get() + at);
        at += chunk->AllocBytes();
    }
}

void THVKDataObjectsRVX::FreeAll() {
    FClones.clear();
    for (THVKDataObjectRVX* chunk : FChunks)
        if (!chunk->OwnedByChart) delete chunk;
    FChunks.clear();
    FOpened.reset();
    FFile = -1;
}

THVKDataObject* THVKDataObjectsRVX::GetDataObject(uint32_t Index) const {
    return Index < FChunks.size() ? FChunks[Index] : nullptr;
}

void THVKDataObjectsRVX::AddClone(TObject* Obj) { FClones.emplace_back(Obj); }

namespace {

// Hands out the samples of a chunk one after the other. It keeps the window of its last pull and pulls
// again only when a sample lies beyond it: the same samples as a pull of each single one, with one
// read per window. A chunk with fewer samples repeats its last one.
class TSampleCursor {
public:
    // The bytes of sample i of Obj, chunk number Chunk of its file; a failed pull raises the
    // platform's input/output error.
    const unsigned char* At(THVKDataObject& Obj, TObject* Sender, size_t Chunk, uint32_t i) {
        const uint32_t index = std::min(i, Obj.SampleCount - 1);
        if (!FData || index < FFrom || index > FTo) {
            bool more = false;
            FData = nullptr;
            Obj.NeedData(Sender, index, Obj.SampleCount - 1, FData, FFrom, FTo, FType, more);
            if (!FData || FFrom != index)
                throw EInOutError("Cannot read chunk " + std::to_string(Chunk) + " of the data file");
        }
        return static_cast<const unsigned char*>(FData) + static_cast<size_t>(index - FFrom) * Obj.ElementSize;
    }
    // The element type code of the samples At handed out.
    uint16_t Type() const { return static_cast<uint16_t>(FType); }

private:
    const void* FData = nullptr;
    uint32_t FFrom = 1, FTo = 0;
    int FType = 0;
};

// The file of an export: written aside and put in place whole at Close, so a failed export leaves
// what the name had. Each failure raises the platform's input/output error with the system's reason.
class TExportFile {
public:
    explicit TExportFile(const std::string& FileName) : FFile(FileName) {
        if (!FFile.Open()) throw EInOutError("Cannot create file " + FileName + ": " + FFile.Error());
    }
    void Write(const void* data, size_t count) {
        if (!FFile.Write(data, count)) Fail();
    }
    void Close() {
        if (!FFile.Commit()) Fail();
    }

private:
    [[noreturn]] void Fail() { throw EInOutError("Cannot write file " + FFile.FileName() + ": " + FFile.Error()); }
    TFileAside FFile;
};

// The columns of the text export: chunks sharing a time base stand together, after a "Time" column
// of their base; the chunks that an x channel gives their x values stand after it, without one. The
// groups follow in the order their first chunk has in the file, so a file of one time base (or one x
// channel) exports in chunk order with one time column, or none.
struct TAsciiGroup {
    const THVKDataObjectRVX* Base = nullptr;  // the chunk whose XStart and XStep time the group; none for an x channel's
    std::vector<size_t> Chunks;               // file indexes, the x channel first
    uint32_t Rows = 0;                        // the samples of its longest chunk
};

std::vector<TAsciiGroup> AsciiGroups(const std::vector<THVKDataObjectRVX*>& chunks) {
    std::vector<TAsciiGroup> groups;
    std::map<std::pair<double, double>, size_t> byBase;
    std::map<size_t, size_t> byXChannel;
    const auto xChannel = [&chunks](const THVKDataObjectRVX& c) -> std::optional<size_t> {
        if (c.XChannelIndex < 0 || static_cast<size_t>(c.XChannelIndex) >= chunks.size()) return std::nullopt;
        if (!chunks[static_cast<size_t>(c.XChannelIndex)]->IsXChannel) return std::nullopt;
        return static_cast<size_t>(c.XChannelIndex);
    };
    const auto groupOf = [&groups](auto& index, const auto& key, const THVKDataObjectRVX* base) -> TAsciiGroup& {
        const auto [at, added] = index.emplace(key, groups.size());
        if (added) groups.push_back(TAsciiGroup{base, {}, 0});
        return groups[at->second];
    };
    for (size_t i = 0; i < chunks.size(); ++i) {
        const THVKDataObjectRVX& c = *chunks[i];
        const std::optional<size_t> x = c.IsXChannel ? std::optional<size_t>(i) : xChannel(c);
        TAsciiGroup& g = x ? groupOf(byXChannel, *x, nullptr) : groupOf(byBase, std::pair{c.XStart, c.XStep}, &c);
        // The x channel heads its group even where a chunk it times comes before it.
        if (c.IsXChannel) g.Chunks.insert(g.Chunks.begin(), i);
        else g.Chunks.push_back(i);
        g.Rows = std::max(g.Rows, c.SampleCount);
    }
    return groups;
}

// The text export of chunks, handed to write(data, count) in pieces of about a megabyte. A row for
// every sample of the longest chunk; a cell past the samples of its chunk, or past those of its
// group for a time column, is empty.
template <class Write>
void WriteAscii(const std::vector<THVKDataObjectRVX*>& chunks, TObject* Sender, const std::string& Separator,
                Write write) {
    std::string text;
    auto flush = [&](size_t atLeast) {
        if (text.size() < atLeast) return;
        write(text.data(), text.size());
        text.clear();
    };

    std::vector<TAsciiGroup> groups = AsciiGroups(chunks);
    // No chunk at all reads as a y chunk without samples: the time title and nothing else.
    if (groups.empty()) groups.push_back(TAsciiGroup{});
    uint32_t rows = 0;
    for (const TAsciiGroup& g : groups) {
        if (g.Base || g.Chunks.empty()) text += "\"Time\"" + Separator;
        for (size_t c : g.Chunks) text += "\"" + chunks[c]->Name + "\"" + Separator;
        rows = std::max(rows, g.Rows);
    }
    text += "\r\n";

    std::vector<TSampleCursor> cursors(chunks.size());
    for (uint32_t i = 0; i < rows; ++i) {
        for (const TAsciiGroup& g : groups) {
            if (g.Base) {
                if (i < g.Rows) text += FloatToStr(i * g.Base->XStep + g.Base->XStart);
                text += Separator;
            }
            for (size_t c : g.Chunks) {
                if (i < chunks[c]->SampleCount) {
                    const unsigned char* sample = cursors[c].At(*chunks[c], Sender, c, i);
                    text += FloatToStr(chunks[c]->ConvertToDouble(sample, cursors[c].Type()));
                }
                text += Separator;
            }
        }
        text += "\r\n";
        flush(1 << 20);
    }
    flush(0);
}

}  // namespace

void THVKDataObjectsRVX::DumpToAscii(const std::string& FileName, const std::string& Separator) {
    TExportFile file(FileName);
    WriteAscii(FChunks, this, Separator, [&](const char* data, size_t count) { file.Write(data, count); });
    file.Close();
}

void THVKDataObjectsRVX::DumpToAscii(int Handle, const std::string& Separator) {
    WriteAscii(FChunks, this, Separator, [&](const char* data, size_t count) {
        if (!WriteAll(Handle, data, count))
            throw EInOutError("Cannot write the text export: " + SystemErrorText(errno));
    });
}

// ---------------------------------------------------------------------------------------------
// THVKDataObjectRVX

THVKDataObjectRVX::THVKDataObjectRVX(int FileHandle, int64_t ChunkOffset)
    : FChunkOffset(ChunkOffset), FFile(FileHandle) {
    unsigned char bytes[CChunkHeaderSize];
    int64_t n = ReadAt(FileHandle, bytes, sizeof bytes, ChunkOffset);
    if (n < 0) RaiseFileError("Invalid Chunkheader: ", errno);
    if (n < CChunkHeaderSize) RaiseFileError("Invalid Chunkheader");
    TRVXAsideReader pieces(FileHandle);
    ReadHeader(bytes, pieces, FileSize(FileHandle));
    // No larger than the chunk's samples, so many tiny chunks cost little memory.
    // Not cleared: every pull fills what it hands out.
    FBuffer = NewBufferBlock(AllocBytes());
}

THVKDataObjectRVX::THVKDataObjectRVX(int FileHandle, int64_t ChunkOffset, const unsigned char* Header,
                                     TRVXAsideReader& Pieces, int64_t FileBytes)
    : FChunkOffset(ChunkOffset), FFile(FileHandle) {
    ReadHeader(Header, Pieces, FileBytes);
}

void THVKDataObjectRVX::ReadHeader(const unsigned char* Header, TRVXAsideReader& Pieces, int64_t FileBytes) {
    TChunkHeader h = DecodeChunkHeader(Header);
    XStart = h.XStart;
    XStep = h.XStep;
    Scale = h.Scale;
    Offset = h.Offset;
    YMin = h.YMin;
    YMax = h.YMax;
    Unit = h.Unit;
    Name = h.Name;
    XChannelIndex = h.XChannelIndex;
    DataType = h.Type;
    ElementSize = HVKElementSize(DataType);
    IsXChannel = h.XFlag != 0;
    if (h.Size <= CChunkHeaderSize) RaiseFileError("File contains no data");
    // Without an element size there is no sample count: the division error, saying why.
    if (ElementSize == 0) throw EZeroDivide("Unknown sample type " + std::to_string(DataType));
    SampleCount = (h.Size - CChunkHeaderSize) / static_cast<uint32_t>(ElementSize);
    FClaimed = SampleCount;
    FWindow = CWindowBytes / static_cast<uint32_t>(ElementSize);
    if (SampleCount == 0) {
        XStart = 0.0;
        XEnd = 0.0;
        RaiseFileError("File contains no data!");
    }
    const int64_t samples = FChunkOffset + CChunkHeaderSize;
    // A size field may claim more than the file holds (a cut or corrupt file): only the whole samples
    // present count, so a tiny file cannot hand out, or export, billions of samples.
    const int64_t held = std::max<int64_t>(FileBytes - samples, 0) / ElementSize;
    if (held < SampleCount) SampleCount = static_cast<uint32_t>(held);
    if (SampleCount == 0) {
        XStart = 0.0;
        XEnd = 0.0;
        return;
    }
    if (!IsXChannel) {
        XEnd = (SampleCount - 1.0) * XStep + XStart;
    } else if (IsConvertibleType(DataType)) {
        // Bytes that cannot be read (a file cut meanwhile) read as zero.
        unsigned char first[8] = {}, last[8] = {};
        Pieces.Read(first, ElementSize, samples);
        Pieces.Read(last, ElementSize, samples + static_cast<int64_t>(SampleCount - 1) * ElementSize);
        XStart = ConvertToDouble(first, static_cast<uint16_t>(DataType));
        XEnd = ConvertToDouble(last, static_cast<uint16_t>(DataType));
    } else {
        XEnd = 0.0;
    }
}

size_t THVKDataObjectRVX::BufferBytes() const {
    return static_cast<size_t>(std::min(FWindow, SampleCount)) * static_cast<size_t>(ElementSize);
}

size_t THVKDataObjectRVX::AllocBytes() const { return ReadBufferBytes(BufferBytes()); }

THVKDataObjectRVX::THVKDataObjectRVX(const THVKDataObjectRVX* Source)
    : FChunkOffset(Source->FChunkOffset), FWindow(Source->FWindow), FBuffer(Source->FBuffer), FFile(Source->FFile) {
    XStart = Source->XStart;
    XStep = Source->XStep;
    DataType = Source->DataType;
    ElementSize = Source->ElementSize;
    SampleCount = Source->SampleCount;
    IsXChannel = Source->IsXChannel;
    Scale = Source->Scale;
    Offset = Source->Offset;
    YExtraScale = Source->YExtraScale;
    YExtraOffset = Source->YExtraOffset;
    YMin = Source->YMin;
    YMax = Source->YMax;
    Unit = Source->Unit;
    Name = Source->Name;
    XChannelIndex = Source->XChannelIndex;
    XEnd = Source->XEnd;
    OwnedByChart = Source->OwnedByChart;
    CopyCache(*Source);
}

void THVKDataObjectRVX::NeedData(TObject* Sender, uint32_t needindexfrom, uint32_t needindexto,
                                 const void*& dataptr, uint32_t& gotindexfrom, uint32_t& gotindexto,
                                 int& mydatatype, bool& havemoredata) {
    PullFromFile({FFile, FChunkOffset + CChunkHeaderSize, SampleCount, ElementSize, FWindow, DataType, FBuffer.get()},
                 needindexfrom, needindexto, dataptr, gotindexfrom, gotindexto, mydatatype, havemoredata);
}

// ---------------------------------------------------------------------------------------------
// Pexon export

namespace {

constexpr int CPexonChannels = 95;
constexpr size_t CPexonHeaderSize = 36;
constexpr size_t CPexonRecordSize = 72;
constexpr size_t CPexonRowSize = 2 * CPexonChannels;
constexpr uint32_t CPexonRowBlock = 1000;

// The channels 60 to 74 carry raw 16-bit words: they are neither scanned nor scaled.
bool IsPexonWordChannel(int k) { return k >= 60 && k <= 74; }

// Seconds from 1 January 1970 00:00:00 to the date and time that end FileName: "dd-mm-yyyy_hh-mm-ss"
// followed by five characters (a dot and a four-letter extension). False when the name has no such end.
bool PexonRecordingTime(const std::string& FileName, int32_t& Seconds) {
    constexpr size_t CDateLength = 19, CBehind = 5;
    if (FileName.size() < CDateLength + CBehind) return false;
    std::string text = FileName.substr(FileName.size() - CDateLength - CBehind, CDateLength);
    std::replace(text.begin(), text.end(), '_', ' ');
    TFormatSettings settings = FormatSettings;
    settings.DateSeparator = '-';
    settings.TimeSeparator = '-';
    settings.ShortDateFormat = "dd-MM-yy";
    settings.LongDateFormat = "dd-mm-yyyy hh-mm-ss";
    settings.ShortTimeFormat = "hh-mm";
    settings.LongTimeFormat = "hh-mm-ss";
    const std::string epochText = std::string("01") + settings.DateSeparator + "01" + settings.DateSeparator + "1970 " +
                                  "00" + settings.TimeSeparator + "00" + settings.TimeSeparator + "00";
    TDateTime at = 0, epoch = 0;
    if (!TryStrToDateTime(text, at, settings) || !TryStrToDateTime(epochText, epoch, settings)) return false;
    Seconds = RoundClamp((at - epoch) * 3600 * 24, std::numeric_limits<int32_t>::min(),
                         std::numeric_limits<int32_t>::max(), 0);
    return true;
}

// Text cut to maxChars characters, one byte each, in a zero-filled field.
void PutPexonText(unsigned char* at, const std::string& text, size_t maxChars) {
    const std::string bytes = Utf8ToCp1252(text, maxChars);
    std::memcpy(at, bytes.data(), bytes.size());
}

void PutPexonRecord(unsigned char* out, int k, const THVKDataObject* chunk, const TMinMaxYFakt& range) {
    std::memset(out, 0, CPexonRecordSize);
    if (chunk) {
        PutPexonText(out, chunk->Name, 21);
        PutPexonText(out + 21, chunk->Unit, 11);
    }
    const float factor = (range.Max - range.Min) / 65535.0f;
    Put(out + 32, static_cast<uint16_t>(k));
    Put(out + 36, factor);
    Put(out + 40, factor * 32768.0f + range.Min);
    Put(out + 44, range.Max);
    Put(out + 48, range.Min);
    Put(out + 62, static_cast<uint16_t>(IsPexonWordChannel(k) ? 0x2001 : 1));
}

}  // namespace

int THVKDataObjectsRVX::ValueTo2erKomplement(float Value, const TMinMaxYFakt& MinMaxYFakt) {
    // Limited so that the result stays an Integer; only its low 16 bits are stored.
    return RoundClamp((static_cast<double>(Value) - MinMaxYFakt.Min) / MinMaxYFakt.Step,
                      std::numeric_limits<int32_t>::min() + 32768, std::numeric_limits<int32_t>::max(), 32768) -
           32768;
}

void THVKDataObjectsRVX::DumpToPexon(const std::string& FileName) {
    // Without chunk 0 there is neither a row count nor a step: refused before the file is made.
    if (FChunks.empty()) RaiseFileError("File contains no data");

    TExportFile file(FileName);
    int32_t seconds = 0;
    if (!PexonRecordingTime(FileName, seconds)) {
        ShowMessage("Do not change the file name! Date and time is needed!");
        file.Close();
        return;
    }

    // Chunk k is channel k; a channel beyond the last chunk is written empty.
    auto channel = [&](int k) -> THVKDataObjectRVX* {
        return static_cast<size_t>(k) < FChunks.size() ? FChunks[k] : nullptr;
    };
    const THVKDataObjectRVX& chunk0 = *FChunks[0];
    unsigned char header[CPexonHeaderSize] = {};
    Put(header + 0, static_cast<uint16_t>(33));
    Put(header + 2, static_cast<uint16_t>(1));
    // The layout takes chunks 1 to 95 whatever the count; a count beyond the 16-bit field stays at its
    // largest value instead of wrapping to a small one.
    constexpr size_t CCountMax = std::numeric_limits<uint16_t>::max();
    Put(header + 4, static_cast<uint16_t>(std::min(FChunks.size() - 1, CCountMax)));
    Put(header + 8, chunk0.SampleCount);
    Put(header + 12, static_cast<float>(chunk0.XStep));
    Put(header + 28, seconds);
    file.Write(header, sizeof header);

    std::vector<TSampleCursor> cursors(CPexonChannels + 1);
    std::vector<TMinMaxYFakt> ranges(CPexonChannels + 1);
    for (int k = 1; k <= CPexonChannels; ++k) {
        TMinMaxYFakt& r = ranges[k];
        THVKDataObjectRVX* chunk = channel(k);
        if (!chunk || IsPexonWordChannel(k)) {
            r.Min = 0.0f;
            r.Max = 1.0f;
        } else {
            r.Min = 1e37f;
            r.Max = -1e38f;
            for (uint32_t i = 0; i < chunk->SampleCount; ++i) {
                const unsigned char* sample = cursors[k].At(*chunk, this, k, i);
                const double value = chunk->ConvertToDouble(sample, cursors[k].Type());
                if (value < r.Min) r.Min = static_cast<float>(value);
                if (value > r.Max) r.Max = static_cast<float>(value);
            }
            if (r.Min == r.Max) {
                r.Min -= 1.0f;
                r.Max += 1.0f;
            }
        }
        r.Step = std::fabs(r.Max - r.Min) / 65535.0f;
    }
    std::vector<unsigned char> records(CPexonChannels * CPexonRecordSize);
    for (int k = 1; k <= CPexonChannels; ++k)
        PutPexonRecord(records.data() + (k - 1) * CPexonRecordSize, k, channel(k), ranges[k]);
    file.Write(records.data(), records.size());

    std::vector<unsigned char> block(CPexonRowBlock * CPexonRowSize);
    for (uint32_t row = 0; row < chunk0.SampleCount;) {
        const uint32_t rows = std::min(CPexonRowBlock, chunk0.SampleCount - row);
        std::fill(block.begin(), block.end(), 0);
        for (uint32_t r = 0; r < rows; ++r, ++row) {
            unsigned char* out = block.data() + r * CPexonRowSize;
            for (int k = 1; k <= CPexonChannels; ++k, out += 2) {
                THVKDataObjectRVX* chunk = channel(k);
                if (!chunk) continue;
                const unsigned char* sample = cursors[k].At(*chunk, this, k, row);
                if (IsPexonWordChannel(k)) {
                    // A one-byte sample gives its byte and a zero byte.
                    out[0] = sample[0];
                    out[1] = chunk->ElementSize >= 2 ? sample[1] : 0;
                } else {
                    const double value = chunk->ConvertToDouble(sample, cursors[k].Type());
                    Put(out, static_cast<int16_t>(ValueTo2erKomplement(static_cast<float>(value), ranges[k])));
                }
            }
        }
        file.Write(block.data(), rows * CPexonRowSize);
    }
    file.Close();
}

// ---------------------------------------------------------------------------------------------
// THVKDataObjectStripchart, THVKDataObjectsStripchart

THVKDataObjectStripchart::THVKDataObjectStripchart(int ADataType, bool AIsXChannel, int AXChannelIndex,
                                                   double AScale, double AOffset, double AYMin, double AYMax,
                                                   const std::string& AUnit, const std::string& AName,
                                                   double AXStart, double AXStep) {
    Init(AXStart, AXStep, 0.0, AScale, AOffset, AYMin, AYMax, AUnit, AName, AIsXChannel, AXChannelIndex);
    DataType = ADataType;
    ElementSize = HVKElementSize(DataType);
    if (ElementSize == 0) throw EZeroDivide("Division by zero");
    FWindow = CWindowBytes / static_cast<uint32_t>(ElementSize);
    FBuffer = NewBufferBlock(ReadBufferBytes(CWindowBytes));
}

THVKDataObjectStripchart::~THVKDataObjectStripchart() { CloseFile(); }

void THVKDataObjectStripchart::CloseFile() { CloseChunkFile(FFile); }

bool THVKDataObjectStripchart::Append(const void* Data, int Count, bool Master) {
    if (Count < 0) return false;
    {
        THVKDataObjectLock lock(*this);
        InvalidateCache();
    }
    if (FFile < 0) return false;
    if (Count == 0) return true;
    const int64_t end = FileSize(FFile);
    if (end < 0) return false;
    const size_t bytes = static_cast<size_t>(Count) * static_cast<size_t>(ElementSize);
    if (!WriteAll(FFile, Data, bytes, end)) {
        // Part of a block would shift every later sample: the file goes back to its last whole block.
        [[maybe_unused]] int r = ftruncate(FFile, end);
        return false;
    }
    THVKDataObjectLock lock(*this);  // XEnd and the cache are read by those who draw the channel
    XEnd += Count * XStep;
    if (Master && IsConvertibleType(DataType))
        XEnd = ConvertToDouble(static_cast<const unsigned char*>(Data) + bytes - ElementSize,
                               static_cast<uint16_t>(DataType));
    return true;
}

void THVKDataObjectStripchart::NeedData(TObject* Sender, uint32_t needindexfrom, uint32_t needindexto,
                                        const void*& dataptr, uint32_t& gotindexfrom, uint32_t& gotindexto,
                                        int& mydatatype, bool& havemoredata) {
    // A file shorter than its header (a header write that failed) holds no samples.
    const int64_t size = FFile >= 0 ? FileSize(FFile) : -1;
    SampleCount = size > CChunkHeaderSize
                      ? static_cast<uint32_t>(std::min<int64_t>((size - CChunkHeaderSize) / ElementSize,
                                                                std::numeric_limits<uint32_t>::max()))
                      : 0;
    PullFromFile({FFile, CChunkHeaderSize, SampleCount, ElementSize, FWindow, DataType, FBuffer.get()},
                 needindexfrom, needindexto, dataptr, gotindexfrom, gotindexto, mydatatype, havemoredata);
}

// The recorder's lock. Only the thread that holds it can release it, so an EndUpdate without its
// StartUpdate leaves another thread's block alone.
class THVKDataObjectsStripchart::TUpdateLock {
public:
    void Enter() {
        FLock.Enter();
        if (FDepth++ == 0) FOwner = std::this_thread::get_id();
    }
    void Leave() {
        if (FOwner.load() != std::this_thread::get_id()) return;
        if (--FDepth == 0) FOwner = std::thread::id();
        FLock.Leave();
    }

private:
    TCriticalSection FLock;
    std::atomic<std::thread::id> FOwner;
    int FDepth = 0;  // only the owner touches it
};

THVKDataObjectsStripchart::THVKDataObjectsStripchart() : FLock(std::make_unique<TUpdateLock>()) {}

THVKDataObjectsStripchart::~THVKDataObjectsStripchart() {
    if (FBaseName.empty()) return;
    // A recording its host joined already is not joined again (its channel files are closed).
    bool joined = FJoined;
    try {
        if (!joined) joined = CombineForRead(ChangeFileExt(FBaseName, ".rvx"));
    } catch (const std::exception& e) {
        GrafyxDebugOutputString(std::string("Strip chart recording not joined: ") + e.what() + "\r\n");
    }
    if (!joined && !KeepChannelFiles()) GrafyxDebugOutputString("Strip chart channel file " + FError + "\r\n");
    for (auto& channel : FChannels) channel->CloseFile();
}

bool THVKDataObjectsStripchart::KeepChannelFiles() {
    if (FBaseName.empty()) return true;
    const bool kept = KeepChunkFiles(FBaseName, ChunkFilesOf(FChannels, &THVKDataObjectStripchart::FFile), FKept,
                                     FError);
    for (auto& channel : FChannels) channel->CloseFile();
    FBaseName.clear();
    return kept;
}

bool THVKDataObjectsStripchart::AddChannel(int DataType, bool IsXChannel, int XChannelIndex, double Scale,
                                           double Offset, double YMin, double YMax, const std::string& Unit,
                                           const std::string& Name, double XStart, double XStep) {
    FChannels.emplace_back(New<THVKDataObjectStripchart>(DataType, IsXChannel, XChannelIndex, Scale, Offset, YMin,
                                                         YMax, Unit, Name, XStart, XStep));
    if (IsXChannel) FMasterChannel = GetDataObjectCount() - 1;
    return true;
}

bool THVKDataObjectsStripchart::OpenToWrite(const std::string& BaseName) {
    FCombineProgress = 0;
    FBaseName.clear();
    FJoined = false;
    FKept.clear();
    const std::vector<int*> files = ChunkFilesOf(FChannels, &THVKDataObjectStripchart::FFile);
    const bool made = CreateChunkFiles(BaseName, files, [this](int Fd, size_t i) {
        const THVKDataObjectStripchart& ch = *FChannels[i];
        WriteChunkHeader(Fd, TChunkHeader{.Type = static_cast<uint16_t>(ch.DataType),
                                                .XFlag = static_cast<int16_t>(ch.IsXChannel ? -1 : 0),
                                                .XChannelIndex = ch.XChannelIndex,
                                                .XStart = ch.XStart,
                                                .XStep = ch.XStep,
                                                .Scale = ch.Scale,
                                                .Offset = ch.Offset,
                                                .YMin = ch.YMin,
                                                .YMax = ch.YMax,
                                                .Unit = ch.Unit,
                                                .Name = ch.Name});
    }, FError);
    if (made) FBaseName = BaseName;
    return made;
}

bool THVKDataObjectsStripchart::AddData(int Index, const void* Data, int Count) {
    if (Index < 0 || Index >= GetDataObjectCount() || Index >= HVKMaxChannels) return false;
    return FChannels[Index]->Append(Data, Count, Index == FMasterChannel);
}

bool THVKDataObjectsStripchart::StartUpdate() {
    FLock->Enter();
    return true;
}

bool THVKDataObjectsStripchart::EndUpdate() {
    FLock->Leave();
    if (FMasterChannel >= 0) FEndTime = FChannels[FMasterChannel]->XEnd;
    if (FOnNewData) FOnNewData(this);
    return true;
}

bool THVKDataObjectsStripchart::CombineForRead(const std::string& FileName) {
    FCombineProgress = 0;
    if (FBaseName.empty()) return true;
    const std::vector<int*> files = ChunkFilesOf(FChannels, &THVKDataObjectStripchart::FFile);
    const bool joined = JoinInto(files, FileName, [this](size_t i) {
        FCombineProgress = static_cast<int>(i);
        if (FOnNextCombineRead) FOnNextCombineRead(this);
    });
    if (joined) FJoined = true;
    return joined;
}

THVKDataObject* THVKDataObjectsStripchart::GetDataObject(uint32_t Index) const {
    if (Index >= FChannels.size()) ListIndexError(static_cast<int>(std::min<uint32_t>(Index, INT32_MAX)));
    return FChannels[Index].get();
}
