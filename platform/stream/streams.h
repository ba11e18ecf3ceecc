#pragma once
// Byte streams: TStream with TMemoryStream, TFileStream and TStringStream.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/filecontent.h"
#include "platform/core/object.h"

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

// File modes: one access mode or'ed with one share mode. Share modes are accepted and not enforced:
// the platform has no mandatory file locks.
constexpr uint16_t fmCreate = 0xFF00;
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;

class TStream : public TObject {
    QV_CLASS(TStream, TObject)
public:
    // Read and Write move up to Count bytes and answer how many moved.
    virtual int64_t Read(void* Buffer, int64_t Count) = 0;
    virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
    virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;

    int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(int64_t Value) { Seek(Value, soBeginning); }
    virtual int64_t Size();
    virtual void SetSize(int64_t NewSize) = 0;

    // Exactly Count bytes, or EReadError "Stream read error" / EWriteError "Stream write error".
    void ReadBuffer(void* Buffer, int64_t Count);
    void WriteBuffer(const void* Buffer, int64_t Count);
    // Copies Count bytes from Source's position; Count 0 copies all of Source from its start.
    int64_t CopyFrom(TStream& Source, int64_t Count);

    // The text form of a component (see filer.h) at the current position.
    void WriteComponent(TComponent* Instance);
    // Reads the rest of the stream as the text form: into Instance, or, when it is nullptr, into a
    // new ownerless component of the class the text names.
    TComponent* ReadComponent(TComponent* Instance);
};

class TMemoryStream : public TStream {
    QV_CLASS(TMemoryStream, TStream)
public:
    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t Size() override { return static_cast<int64_t>(FData.size()); }
    void SetSize(int64_t NewSize) override;

    uint8_t* Memory() { return FData.data(); }
    const uint8_t* Memory() const { return FData.data(); }
    void Clear();
    void LoadFromStream(TStream& Stream);
    void SaveToStream(TStream& Stream);
    // Only a regular file of at most MaxSize bytes; anything else raises EFOpenError naming it and why.
    void LoadFromFile(const std::string& FileName, size_t MaxSize = MaxTextFileSize);
    void SaveToFile(const std::string& FileName);

protected:
    std::vector<uint8_t> FData;
    int64_t FPosition = 0;
};

class TStringStream : public TMemoryStream {
    QV_CLASS(TStringStream, TMemoryStream)
public:
    explicit TStringStream(const std::string& AString = "");
    std::string DataString() const;
    std::string ReadString(int64_t Count);  // up to Count bytes from the position
    void WriteString(const std::string& AString);
};

class TFileStream : public TStream {
    QV_CLASS(TFileStream, TStream)
public:
    // Raises EFCreateError or EFOpenError naming the file and the system's reason.
    TFileStream(const std::string& FileName, uint16_t Mode);
    ~TFileStream() override;

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    void SetSize(int64_t NewSize) override;
    const std::string& FileName() const { return FFileName; }
    int Handle() const { return FHandle; }

private:
    std::string FFileName;
    int FHandle = -1;
};
