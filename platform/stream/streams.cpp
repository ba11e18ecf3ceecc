#include "platform/stream/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/core/exception.h"
#include "platform/core/fileutils.h"
#include "platform/stream/filer.h"

// ---------------------------------------------------------------------------------------------
// TStream

int64_t TStream::Size() {
    const int64_t pos = Seek(0, soCurrent);
    const int64_t size = Seek(0, soEnd);
    Seek(pos, soBeginning);
    return size;
}

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
    if (Count < 0 || (Count != 0 && Read(Buffer, Count) != Count)) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
    if (Count < 0 || (Count != 0 && Write(Buffer, Count) != Count)) throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& Source, int64_t Count) {
    if (Count == 0) {
        Source.SetPosition(0);
        Count = Source.Size();
    }
    const int64_t result = Count;
    std::vector<uint8_t> buffer(static_cast<size_t>(std::clamp<int64_t>(Count, 1, 0xF000)));
    while (Count > 0) {
        const int64_t n = std::min<int64_t>(Count, static_cast<int64_t>(buffer.size()));
        Source.ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        Count -= n;
    }
    return result;
}

void TStream::WriteComponent(TComponent* Instance) {
    const std::string text = ComponentToText(Instance);
    WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

TComponent* TStream::ReadComponent(TComponent* Instance) {
    const int64_t count = std::max<int64_t>(Size() - Position(), 0);
    std::string text(static_cast<size_t>(count), '\0');
    ReadBuffer(text.data(), count);
    if (Instance) {
        ReadComponentTextInto(text, Instance);
        return Instance;
    }
    return ReadComponentFromText(text, nullptr);
}

// ---------------------------------------------------------------------------------------------
// TMemoryStream

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
    const int64_t size = Size();
    if (Count <= 0 || FPosition >= size) return 0;
    const int64_t n = std::min(Count, size - FPosition);
    std::memcpy(Buffer, FData.data() + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
    if (Count <= 0) return 0;
    if (FPosition + Count > Size()) FData.resize(static_cast<size_t>(FPosition + Count));
    std::memcpy(FData.data() + FPosition, Buffer, static_cast<size_t>(Count));
    FPosition += Count;
    return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    int64_t base = 0;
    if (Origin == soCurrent) base = FPosition;
    if (Origin == soEnd) base = Size();
    FPosition = std::max<int64_t>(base + Offset, 0);
    return FPosition;
}

void TMemoryStream::SetSize(int64_t NewSize) {
    FData.resize(static_cast<size_t>(std::max<int64_t>(NewSize, 0)));
    FPosition = std::min(FPosition, Size());
}

void TMemoryStream::Clear() {
    FData.clear();
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& Stream) {
    Stream.SetPosition(0);
    const int64_t count = Stream.Size();
    SetSize(count);
    if (count > 0) Stream.ReadBuffer(FData.data(), count);
    FPosition = 0;
}

void TMemoryStream::SaveToStream(TStream& Stream) { Stream.WriteBuffer(FData.data(), Size()); }

void TMemoryStream::LoadFromFile(const std::string& FileName, size_t MaxSize) {
    const std::string data = ReadExistingFileContent(FileName, MaxSize);
    FData.assign(data.begin(), data.end());
    FPosition = 0;
}

void TMemoryStream::SaveToFile(const std::string& FileName) {
    TFileAside file(FileName);
    if (!file.Open()) throw EFCreateError("Cannot create file \"" + FileName + "\". " + file.Error());
    if (!file.Write(FData.data(), static_cast<size_t>(Size())) || !file.Commit())
        throw EWriteError("Cannot write file \"" + FileName + "\". " + file.Error());
}

// ---------------------------------------------------------------------------------------------
// TStringStream

TStringStream::TStringStream(const std::string& AString) { FData.assign(AString.begin(), AString.end()); }

std::string TStringStream::DataString() const { return std::string(FData.begin(), FData.end()); }

std::string TStringStream::ReadString(int64_t Count) {
    const int64_t n = std::clamp<int64_t>(Count, 0, std::max<int64_t>(Size() - FPosition, 0));
    std::string result(static_cast<size_t>(n), '\0');
    Read(result.data(), n);
    return result;
}

void TStringStream::WriteString(const std::string& AString) {
    Write(AString.data(), static_cast<int64_t>(AString.size()));
}

// ---------------------------------------------------------------------------------------------
// TFileStream

TFileStream::TFileStream(const std::string& FileName, uint16_t Mode) : FFileName(FileName) {
    if (Mode == fmCreate) {
        FHandle = OpenFileHandle(FileName, O_RDWR | O_CREAT | O_TRUNC);
        if (FHandle < 0) {
            throw EFCreateError("Cannot create file \"" + FileName + "\". " + std::strerror(errno));
        }
        return;
    }
    int flags = O_RDONLY;
    if ((Mode & 3) == fmOpenWrite) flags = O_WRONLY;
    if ((Mode & 3) == fmOpenReadWrite) flags = O_RDWR;
    FHandle = OpenFileHandle(FileName, flags);
    struct stat info {};
    if (FHandle >= 0 && ::fstat(FHandle, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(FHandle);
        FHandle = -1;
        errno = EISDIR;
    }
    if (FHandle < 0) throw EFOpenError("Cannot open file \"" + FileName + "\". " + std::strerror(errno));
}

TFileStream::~TFileStream() {
    if (FHandle >= 0) ::close(FHandle);
}

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
    int64_t done = 0;
    auto* p = static_cast<uint8_t*>(Buffer);
    while (done < Count) {
        const ssize_t n = ::read(FHandle, p + done, static_cast<size_t>(Count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
    int64_t done = 0;
    const auto* p = static_cast<const uint8_t*>(Buffer);
    while (done < Count) {
        const ssize_t n = ::write(FHandle, p + done, static_cast<size_t>(Count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    const int whence = Origin == soBeginning ? SEEK_SET : Origin == soCurrent ? SEEK_CUR : SEEK_END;
    const off_t pos = ::lseek(FHandle, static_cast<off_t>(Offset), whence);
    return pos < 0 ? -1 : static_cast<int64_t>(pos);
}

void TFileStream::SetSize(int64_t NewSize) {
    if (::ftruncate(FHandle, static_cast<off_t>(NewSize)) != 0) throw EWriteError("Stream write error");
    if (Position() > NewSize) SetPosition(NewSize);
}
