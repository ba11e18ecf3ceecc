#pragma once
// Chart data objects: the samples of one channel, handed out through the NeedData pull protocol, from
// memory or from an RVX data file; the RVX writer and the text export.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chart/UHVKGrafyxTypes.h"
#include "platform/core/exception.h"
#include "platform/core/types.h"
#include "platform/gfx/graphics.h"

class TCriticalSection;
class TFileAside;
class TRegularFile;
class Variant;

QV_EXCEPTION(EHVKFileMap, Exception)

// One channel of samples. Every kind answers NeedData; everything else works through it.
class THVKDataObject : public TObject {
    QV_CLASS(THVKDataObject, TObject)
public:
    THVKDataObject();
    ~THVKDataObject() override;

    double XEnd = 0.0;
    double XStep = 0.0;
    double XStart = 0.0;
    uint32_t SampleCount = 0;
    int DataType = 0;
    int ElementSize = 0;
    double Scale = 1.0;
    double Offset = 0.0;
    double YMin = 0.0;
    double YMax = 0.0;
    std::string Unit;
    std::string Name;
    int XChannelIndex = -1;
    TNotifyEvent OnChange;
    bool IsXChannel = false;
    TColor LineColor = clBlack;
    TPenStyle LineStyle = psSolid;
    int LineWidth = 0;
    bool ShowInLegend = true;
    double YExtraScale = 1.0;
    double YExtraOffset = 0.0;
    bool OwnLabel = false;
    int LabelNumber = 0;
    bool PrintLineMarkers = true;
    int BandWeight = 1;
    bool Visible = true;
    double dBScale = 20.0;
    double dBReference = 10.0;
    bool OwnedByChart = true;

    // Answers a window of the samples needindexfrom .. needindexto (see THVKOnNeedData).
    virtual void NeedData(TObject* Sender, uint32_t needindexfrom, uint32_t needindexto, const void*& dataptr,
                          uint32_t& gotindexfrom, uint32_t& gotindexto, int& mydatatype,
                          bool& havemoredata) = 0;

    void Lock();
    void Unlock();
    void DoOnLock(TObject* Sender) { Lock(); }
    void DoOnUnlock(TObject* Sender) { Unlock(); }

    // Offset + Scale x the sample at Data for the codes 2 to 5; 0 for any other code.
    double ConvertToDouble(const void* Data, uint16_t DataType) const;
    bool GetMinMax(double& Min, double& Max);
    bool GetMinMax(double& Min, double& Max, int FromIndex, int ToIndex);
    bool GetMean(double& Mean);

protected:
    // Sets the fields that the constructors of the memory kinds take.
    void Init(double AXStart, double AXStep, double AXEnd, double AScale, double AOffset, double AYMin,
              double AYMax, const std::string& AUnit, const std::string& AName, bool AIsXChannel,
              int AXChannelIndex);
    void InvalidateCache() { FCacheValid = false; }
    void FireChange();
    // XEnd of a y channel after Count samples were stored: Count steps from XStart.
    void SetXEndFromCount(double steps);
    // Takes over the min/max cache of Source (a clone of a chunk object).
    void CopyCache(const THVKDataObject& Source);

private:
    // Pulls from .. to and hands every physical value to visit; false for a type other than 2 to 5.
    template <class Visit>
    bool ScanPhysical(uint32_t from, uint32_t to, Visit&& visit);

    double FCachedMin = 0.0;
    double FCachedMax = 0.0;
    bool FCacheValid = false;
    std::unique_ptr<TCriticalSection> FLock;
};

// Whether a type code is one of the element types that convert to double (hvkSmallInt .. hvkDouble).
bool IsConvertibleType(int code);
// The memory kinds' answer to a pull: the whole request clipped to the last of count samples.
void ClipToSamples(uint32_t count, uint32_t needindexfrom, uint32_t needindexto, uint32_t& gotindexfrom,
                   uint32_t& gotindexto);

// Holds a data object's lock for a scope.
class THVKDataObjectLock {
public:
    explicit THVKDataObjectLock(THVKDataObject& obj) : FObj(obj) { FObj.Lock(); }
    ~THVKDataObjectLock() { FObj.Unlock(); }
    THVKDataObjectLock(const THVKDataObjectLock&) = delete;
    THVKDataObjectLock& operator=(const THVKDataObjectLock&) = delete;

private:
    THVKDataObject& FObj;
};

// Samples in a one-dimensional variant array.
class THVKDataObjectMemory : public THVKDataObject {
    QV_CLASS(THVKDataObjectMemory, THVKDataObject)
public:
    THVKDataObjectMemory(double XStart, double XStep, double XEnd, double Scale, double Offset, double YMin,
                         double YMax, const std::string& Unit, const std::string& Name, bool IsXChannel,
                         int XChannelIndex);
    ~THVKDataObjectMemory() override;

    void SetDataOle(const Variant& Value);
    void NeedData(TObject* Sender, uint32_t needindexfrom, uint32_t needindexto, const void*& dataptr,
                  uint32_t& gotindexfrom, uint32_t& gotindexto, int& mydatatype, bool& havemoredata) override;
    // The stored variant array (Empty before the first SetDataOle); read it under the object's lock.
    const Variant& Data() const { return *FData; }

private:
    void UnlockArray();

    std::unique_ptr<Variant> FData;
    const void* FElements = nullptr;  // the locked elements of FData, nil while not locked
};

// Samples in an owned buffer of doubles, reused while the count stays the same.
class THVKDataObjectMemoryArray : public THVKDataObject {
    QV_CLASS(THVKDataObjectMemoryArray, THVKDataObject)
public:
    THVKDataObjectMemoryArray(double XStart, double XStep, double XEnd, double Scale, double Offset,
                              double YMin, double YMax, const std::string& Unit, const std::string& Name,
                              bool IsXChannel, int XChannelIndex);

    void SetDataArrayDouble(const void* Data, uint32_t Count);
    void NeedData(TObject* Sender, uint32_t needindexfrom, uint32_t needindexto, const void*& dataptr,
                  uint32_t& gotindexfrom, uint32_t& gotindexto, int& mydatatype, bool& havemoredata) override;

private:
    std::unique_ptr<double[]> FBuffer;
    uint32_t FBufferCount = 0;
};

using THVKArrayWord = std::vector<uint16_t>;
using THVKArraySmallInt = std::vector<int16_t>;
using THVKArrayByte = std::vector<uint8_t>;
using THVKArrayShortInt = std::vector<int8_t>;
using THVKArrayInteger = std::vector<int32_t>;
using THVKArrayCardinal = std::vector<uint32_t>;
using THVKArraySingle = std::vector<float>;
using THVKArrayDouble = std::vector<double>;

// Samples in one typed array; the SetData overload chooses the element type.
class THVKDataObjectMemoryArrayNew : public THVKDataObject {
    QV_CLASS(THVKDataObjectMemoryArrayNew, THVKDataObject)
public:
    THVKDataObjectMemoryArrayNew(double XStart, double XStep, double XEnd, double Scale, double Offset,
                                 double YMin, double YMax, const std::string& Unit, const std::string& Name,
                                 bool IsXChannel, int XChannelIndex);

    void SetData(std::span<const int16_t> Data);
    void SetData(std::span<const uint16_t> Data);
    void SetData(std::span<const uint8_t> Data);
    void SetData(std::span<const int32_t> Data);
    void SetData(std::span<const uint32_t> Data);
    void SetData(std::span<const double> Data);
    void SetData(std::span<const int8_t> Data);
    void SetData(std::span<const float> Data);
    void NeedData(TObject* Sender, uint32_t needindexfrom, uint32_t needindexto, const void*& dataptr,
                  uint32_t& gotindexfrom, uint32_t& gotindexto, int& mydatatype, bool& havemoredata) override;

private:
    template <class T>
    void Store(std::vector<T>& target, std::span<const T> Data, int code);
    void ClearArrays();
    // The array of DataType as bytes, with its element count.
    const void* Elements(uint32_t& count) const;

    THVKArrayWord FWord;
    THVKArraySmallInt FSmallInt;
    THVKArrayByte FByte;
    THVKArrayShortInt FShortInt;
    THVKArrayInteger FInteger;
    THVKArrayCardinal FCardinal;
    THVKArraySingle FSingle;
    THVKArrayDouble FDouble;
};

// RVX data file: "HVKH", version 1, then chunks of a 112-byte header and the raw samples.
extern const char CFileHeaderMagic[4];
extern const char CChunkHeaderMagic[4];
// The writers take data for this many channels, a chunk each: a file of more chunks is none of theirs.
constexpr int HVKMaxChannels = 256;

enum THVKChannelType { vctYT, vctXY, vctXYMonoton };

// One channel of the writer: its header values and its temporary file.
class THVKChannelDescriptor : public TObject {
    QV_CLASS(THVKChannelDescriptor, TObject)
public:
    ~THVKChannelDescriptor() override;

    THVKChannelType ChannelType = vctYT;
    float scale = 1.0f;
    float offset = 0.0f;
    int ElementSize = 4;
    int DataType = 4;
    double XStart = 0.0;
    double XStep = 0.0;
    double YMin = 0.0;
    double YMax = 0.0;
    std::string Unit;
    std::string Name;
    int XChannelIndex = 0;
    bool IsXChannel = false;
    int ChannelFile = -1;  // open file descriptor, -1 for none

    void SetChannelType(THVKChannelType Value) { ChannelType = Value; }
    void SetDataType(int Value) { DataType = Value; }
    void SetScale(float Value) { scale = Value; }
    void SetOffset(float Value) { offset = Value; }
    void CloseFile();
};

// Writes one temporary file per channel and joins them into an RVX file. The channel files have no name
// (they are made in the folder of the base name), so whatever files stand there are left alone, and
// nothing of them is left behind by a kill or once the writer is gone.
class THVKFileWriter : public TObject {
    QV_CLASS(THVKFileWriter, TObject)
public:
    THVKFileWriter();
    ~THVKFileWriter() override;

    bool AddChannel(int DataType, bool IsXChannel, int XChannelIndex, double Scale, double Offset, double YMin,
                    double YMax, const std::string& Unit, const std::string& Name, double XStart, double XStep);
    bool OpenToWrite(const std::string& BaseName);
    bool AddData(int Index, const void* Data, int Count);
    // Joins into the file FileName, which is replaced only by the whole joined file; the channel files
    // are closed once it is.
    bool CombineForRead(const std::string& FileName);
    // Joins into File, opened and not yet committed; its error tells why a join failed. The channel
    // files are closed once all of them are in File.
    bool CombineInto(TFileAside& File);

    int ChannelCount() const { return static_cast<int>(FChannels.size()); }
    THVKChannelDescriptor* Channel(int Index) const { return FChannels[Index].get(); }
    // Why OpenToWrite failed: the folder of the channel files and the system's reason.
    const std::string& Error() const { return FError; }

private:
    std::vector<std::unique_ptr<THVKChannelDescriptor>> FChannels;
    std::string FError;
};

class THVKDataObjectRVX;
class TRVXAsideReader;

// The range of one channel of the Pexon export.
struct TMinMaxYFakt {
    float Min = 0.0f;
    float Max = 0.0f;
    float Step = 0.0f;  // |Max - Min| / 65535: one step of the 16-bit code
};

// What a reader of a file without chunks (a header alone, or cut inside its first chunk header) says.
constexpr const char* RVXHoldsNoData = "the file holds no data";

// The characters a chunk's unit and name fields hold: fixed fields of Windows-1252 text.
constexpr int RVXUnitChars = 15;
constexpr int RVXNameChars = 31;
// Why Text cannot stand in such a field of MaxChars characters as it is ("has 16 characters; a capture
// holds at most 15", or a character Windows-1252 lacks), empty when it can.
std::string RVXFieldFault(std::string_view Text, int MaxChars);

// Where a file ends inside a chunk (a cut recording): the last chunk read, kept with the samples the file
// holds, or not kept where the file holds none of them or ends inside its header.
struct TRVXCut {
    int Chunk = -1;         // -1: the file ends where a chunk ends
    bool InHeader = false;  // then neither Name nor Claimed is known
    std::string Name;
    uint32_t Claimed = 0;  // samples its size field claims
    uint32_t Held = 0;     // of them in the file
};

// What a cut file lacks ("the file ends inside chunk 2 "In 2", which lacks 40 of its 100 samples"), or
// an empty text for a whole one.
std::string RVXCutText(const TRVXCut& Cut);

// An open RVX file presented as one data object per chunk.
class THVKDataObjectsRVX : public TObject {
    QV_CLASS(THVKDataObjectsRVX, TObject)
public:
    explicit THVKDataObjectsRVX(const std::string& FileName);
    ~THVKDataObjectsRVX() override;

    int GetDataObjectCount() const { return static_cast<int>(FChunks.size()); }
    THVKDataObject* GetDataObject(uint32_t Index) const;
    void AddClone(TObject* Obj);
    // Where the file ends inside a chunk.
    const TRVXCut& Cut() const { return FCut; }
    // The text export; a chunk's cells on the rows past its own samples stay empty.
    void DumpToAscii(const std::string& FileName, const std::string& Separator);
    // The same into an open descriptor (the standard output); a failed write raises EInOutError.
    void DumpToAscii(int Handle, const std::string& Separator);
    // Writes chunks 1 to 95 in the fixed layout of the Pexon format; the recording time comes from the
    // end of FileName ("..._dd-mm-yyyy_hh-mm-ss.ext").
    void DumpToPexon(const std::string& FileName);
    // The 16-bit code of Value in its channel's range: Round((Value - Min) / Step) - 32768.
    static int ValueTo2erKomplement(float Value, const TMinMaxYFakt& MinMaxYFakt);
    int FileHandle() const { return FFile; }

private:
    void FreeAll();
    // Moves the read buffers of all chunks into one block.
    void ShareBuffers();

    std::unique_ptr<TRegularFile> FOpened;
    int FFile = -1;  // FOpened's
    std::vector<THVKDataObjectRVX*> FChunks;  // those with OwnedByChart set belong to a chart
    std::vector<std::unique_ptr<TObject>> FClones;
    TRVXCut FCut;
};

// One chunk of an open RVX file; reads its samples on demand, at most 262,144 bytes a pull.
class THVKDataObjectRVX : public THVKDataObject {
    QV_CLASS(THVKDataObjectRVX, THVKDataObject)
public:
    THVKDataObjectRVX(int FileHandle, int64_t ChunkOffset);
    explicit THVKDataObjectRVX(const THVKDataObjectRVX* Source);  // a clone over the same chunk

    void NeedData(TObject* Sender, uint32_t needindexfrom, uint32_t needindexto, const void*& dataptr,
                  uint32_t& gotindexfrom, uint32_t& gotindexto, int& mydatatype, bool& havemoredata) override;

    int64_t ChunkOffset() const { return FChunkOffset; }
    uint32_t WindowSize() const { return FWindow; }
    // Samples the read buffer holds: min(window, SampleCount).
    size_t BufferBytes() const;

private:
    friend class THVKDataObjectsRVX;  // gives its chunks one shared buffer block

    // The reader's way in: the header is already read, the buffer comes from the reader's block.
    THVKDataObjectRVX(int FileHandle, int64_t ChunkOffset, const unsigned char* Header, TRVXAsideReader& Pieces,
                      int64_t FileBytes);
    // Bytes allocated for the read buffer: a pull may start its samples a little into it.
    size_t AllocBytes() const;
    // Fields from the header bytes; an x channel's end samples through Pieces. FileBytes, the file's
    // size, limits SampleCount to the whole samples the file holds.
    void ReadHeader(const unsigned char* Header, TRVXAsideReader& Pieces, int64_t FileBytes);

    int64_t FChunkOffset = 0;
    uint32_t FWindow = 0;
    uint32_t FClaimed = 0;  // samples the size field claims, SampleCount those of them the file holds
    // Shared with clones, so whichever of them lives longest frees it.
    std::shared_ptr<unsigned char[]> FBuffer;
    int FFile = -1;
};

// ---------------------------------------------------------------------------------------------
// Strip-chart recorder

class THVKDataObjectsStripchart;

// One channel of a recording: appends its samples to a file of its own (a chunk header and the
// samples) and reads them back from there, so a chart can draw the recording while it grows.
class THVKDataObjectStripchart : public THVKDataObject {
    QV_CLASS(THVKDataObjectStripchart, THVKDataObject)
public:
    THVKDataObjectStripchart(int DataType, bool IsXChannel, int XChannelIndex, double Scale, double Offset,
                             double YMin, double YMax, const std::string& Unit, const std::string& Name,
                             double XStart, double XStep);
    ~THVKDataObjectStripchart() override;

    // SampleCount is taken anew from the file's size on every call.
    void NeedData(TObject* Sender, uint32_t needindexfrom, uint32_t needindexto, const void*& dataptr,
                  uint32_t& gotindexfrom, uint32_t& gotindexto, int& mydatatype, bool& havemoredata) override;

    int FileHandle() const { return FFile; }

private:
    friend class THVKDataObjectsStripchart;

    // Appends Count samples; the master channel's XEnd becomes its last sample.
    bool Append(const void* Data, int Count, bool Master);
    void CloseFile();

    int FFile = -1;
    uint32_t FWindow = 0;
    std::shared_ptr<unsigned char[]> FBuffer;
};

// Records channels of any length to disk while they are shown, each in a file without a name in the
// folder of the base name; joins them into one RVX file when it is destroyed.
class THVKDataObjectsStripchart : public TObject {
    QV_CLASS(THVKDataObjectsStripchart, TObject)
public:
    THVKDataObjectsStripchart();
    // Joins the channel files into the base name with the extension ".rvx" (unless CombineForRead joined
    // them already). A recording that could not be joined keeps its channel files (KeepChannelFiles); a
    // channel lost then is told on the debug output.
    ~THVKDataObjectsStripchart() override;

    bool AddChannel(int DataType, bool IsXChannel, int XChannelIndex, double Scale, double Offset, double YMin,
                    double YMax, const std::string& Unit, const std::string& Name, double XStart, double XStep);
    bool OpenToWrite(const std::string& BaseName);
    bool AddData(int Index, const void* Data, int Count);
    // Bracket one block of AddData calls.
    bool StartUpdate();
    bool EndUpdate();
    // Closes the channel files once the joined file is in place; a failed join leaves them open, to be
    // joined again or kept.
    bool CombineForRead(const std::string& FileName);
    // Ends a recording that was not joined by keeping its channel files, each a recording of its own
    // under BaseName#i, or where that is taken (by an earlier recording of the base name, say) the first
    // free BaseName#i.n, never in place of a file. True when no channel was lost; KeptFiles() names them.
    // Nothing is recorded after it, and a recording that was joined keeps nothing.
    bool KeepChannelFiles();
    // The names KeepChannelFiles gave, in channel order; "" for a channel without file or lost.
    const std::vector<std::string>& KeptFiles() const { return FKept; }
    // Why OpenToWrite failed (the folder of the channel files and the system's reason), or which channel
    // files KeepChannelFiles lost and why.
    const std::string& Error() const { return FError; }
    THVKDataObject* GetDataObject(uint32_t Index) const;
    int GetDataObjectCount() const { return static_cast<int>(FChannels.size()); }
    void SetEndTime(double Value) { FEndTime = Value; }
    void SetOnNewData(TNotifyEvent Value) { FOnNewData = std::move(Value); }
    void SetOnNextCombineRead(TNotifyEvent Value) { FOnNextCombineRead = std::move(Value); }

    double EndTime() const { return FEndTime; }
    // The index of the channel joined last, for OnNextCombineRead.
    int CombineProgress() const { return FCombineProgress; }

private:
    class TUpdateLock;

    std::unique_ptr<TUpdateLock> FLock;
    std::vector<std::unique_ptr<THVKDataObjectStripchart>> FChannels;
    std::string FBaseName;
    double FEndTime = 0.0;
    TNotifyEvent FOnNewData;
    TNotifyEvent FOnNextCombineRead;
    int FCombineProgress = 0;
    int FMasterChannel = -1;
    bool FJoined = false;  // a join of this recording succeeded: its channel files hold nothing more
    std::string FError;
    std::vector<std::string> FKept;
};
