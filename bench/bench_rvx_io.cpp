// 16 channels of 1,000,000 Doubles written through the RVX writer (channel files, then the join) and
// read back through the reader's chunk objects (every window pulled and its first sample taken),
// against plain write and read of the same bytes.
// Writes count until the file is on disk (fsync) and reads start from a cold page cache (the file's
// pages dropped), as a recording is saved and later replayed; the same figures with the page cache
// alone are printed too, the writer's share of a plain write in both, and the bounds the format sets
// a writer (it writes the data twice). The writer's join ends with the flush that makes the saved
// recording durable, in the page cache too, where the plain write has none: there its share of a plain
// write that is flushed as well (the plain write to disk) is printed beside. The files lie in /var/tmp,
// which is on the disk (/tmp may be memory). Last line: the lower of the two throughput ratios to disk.
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "chart/UHVKDataObjects.h"
#include "platform/core/program.h"

namespace {

constexpr int CChannels = 16;
constexpr int CSamples = 1000000;
constexpr int CBlock = 65536;  // samples a channel gets per AddData, as a recorder hands them over
constexpr int CRuns = 3;
constexpr double CWriterGoal = 0.8;  // of a plain write's throughput, in the page cache and to disk
constexpr const char* CFolder = "/var/tmp";

double Seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "bench_rvx_io: %s failed\n", what);
        std::exit(1);
    }
}

void SyncFile(const std::string& name) {
    int fd = open(name.c_str(), O_RDONLY);
    Check(fd >= 0 && fsync(fd) == 0, "fsync");
    close(fd);
}

void DropCache(const std::string& name) {
    int fd = open(name.c_str(), O_RDONLY);
    Check(fd >= 0, "open for fadvise");
    fdatasync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
}

// Through the writer: AddChannel, OpenToWrite, AddData in blocks, CombineForRead.
double EngineWrite(const std::string& dir, const std::vector<double>& data, bool durable) {
    const std::string base = dir + "/rec", file = dir + "/rec.rvx";
    std::filesystem::remove(file);
    double t0 = Seconds();
    {
        THVKFileWriter w;
        for (int c = 0; c < CChannels; ++c)
            w.AddChannel(hvkDouble, false, -1, 1, 0, -1, 1, "V", "ch" + std::to_string(c), 0, 1e-3);
        Check(w.OpenToWrite(base), "OpenToWrite");
        for (int at = 0; at < CSamples; at += CBlock)
            for (int c = 0; c < CChannels; ++c)
                Check(w.AddData(c, data.data() + size_t(c) * CSamples + at, std::min(CBlock, CSamples - at)), "AddData");
        Check(w.CombineForRead(file), "CombineForRead");
    }
    if (durable) SyncFile(file);
    double t = Seconds() - t0;
    return t;
}

// Through the reader: every window of every chunk pulled, its first sample taken.
double EngineRead(const std::string& dir, double& touched) {
    double t0 = Seconds();
    THVKDataObjectsRVX reader(dir + "/rec.rvx");
    double sum = 0;
    for (int c = 0; c < reader.GetDataObjectCount(); ++c) {
        THVKDataObject& obj = *reader.GetDataObject(c);
        uint32_t need = 0;
        for (;;) {
            const void* p = nullptr;
            uint32_t from = 0, to = 0;
            int type = 0;
            bool more = false;
            obj.NeedData(nullptr, need, obj.SampleCount - 1, p, from, to, type, more);
            Check(p != nullptr, "NeedData");
            sum += *static_cast<const double*>(p);
            if (!more) break;
            need = to;
        }
    }
    touched = sum;
    return Seconds() - t0;
}

// The same number of bytes with write (1 MB blocks) and read (the reader's 256 KB windows).
double PlainWrite(const std::string& dir, const std::string& bytes, bool durable) {
    const std::string file = dir + "/plain.bin";
    std::filesystem::remove(file);
    double t0 = Seconds();
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Check(fd >= 0, "plain open");
    for (size_t at = 0; at < bytes.size(); at += 1048576) {
        size_t n = std::min<size_t>(1048576, bytes.size() - at);
        Check(write(fd, bytes.data() + at, n) == ssize_t(n), "plain write");
    }
    if (durable) Check(fsync(fd) == 0, "plain fsync");
    close(fd);
    return Seconds() - t0;
}

double PlainRead(const std::string& dir, double& touched) {
    std::vector<char> buffer(262144);
    double t0 = Seconds();
    int fd = open((dir + "/plain.bin").c_str(), O_RDONLY);
    Check(fd >= 0, "plain open");
    double sum = 0;
    for (;;) {
        ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n <= 0) break;
        sum += *reinterpret_cast<const double*>(buffer.data());
    }
    close(fd);
    touched = sum;
    return Seconds() - t0;
}

struct TFigures {
    double EngineWrite = 1e300, PlainWrite = 1e300, EngineRead = 1e300, PlainRead = 1e300;
};

// Best of CRuns for each, the engine and the plain copy taking turns. Durable: writes include fsync
// and every read starts with the file's pages dropped from the cache.
TFigures Measure(const std::string& dir, const std::vector<double>& data, const std::string& bytes, bool durable,
                 double& touched) {
    TFigures f;
    for (int r = 0; r < CRuns; ++r) {
        f.EngineWrite = std::min(f.EngineWrite, EngineWrite(dir, data, durable));
        f.PlainWrite = std::min(f.PlainWrite, PlainWrite(dir, bytes, durable));
    }
    double plainTouched = 0;
    for (int r = 0; r < CRuns; ++r) {
        if (durable) DropCache(dir + "/rec.rvx");
        f.EngineRead = std::min(f.EngineRead, EngineRead(dir, touched));
        if (durable) DropCache(dir + "/plain.bin");
        f.PlainRead = std::min(f.PlainRead, PlainRead(dir, plainTouched));
    }
    return f;
}

int Main() {
    std::string tmpl = std::string(CFolder) + "/bench-rvx-XXXXXX";
    Check(mkdtemp(tmpl.data()) != nullptr, "mkdtemp");
    const std::string dir = tmpl;
    struct statfs fsInfo;
    Check(statfs(dir.c_str(), &fsInfo) == 0, "statfs");
    if (fsInfo.f_type == TMPFS_MAGIC || fsInfo.f_type == RAMFS_MAGIC) {
        std::filesystem::remove_all(dir);
        std::fprintf(stderr, "bench_rvx_io: %s is in memory, so nothing would reach a disk\n", CFolder);
        return 1;
    }

    std::vector<double> data(size_t(CChannels) * CSamples);
    for (size_t i = 0; i < data.size(); ++i) data[i] = double(i % 1000) * 0.001;
    // As many bytes as the RVX file holds, so the plain copy moves exactly as much.
    const size_t fileBytes = 8 + size_t(CChannels) * (112 + size_t(CSamples) * 8);
    std::string bytes(fileBytes, '\0');
    std::memcpy(bytes.data() + 8, data.data(), std::min(fileBytes - 8, data.size() * 8));
    const double mb = double(fileBytes) / 1e6;

    double touched = 0;
    TFigures hot = Measure(dir, data, bytes, false, touched);
    TFigures disk = Measure(dir, data, bytes, true, touched);
    std::filesystem::remove_all(dir);

    std::printf("file size: %.1f MB\n", mb);
    std::printf("writer+join to disk: %.0f MB/s\n", mb / disk.EngineWrite);
    std::printf("plain write to disk: %.0f MB/s\n", mb / disk.PlainWrite);
    std::printf("reader from disk: %.0f MB/s\n", mb / disk.EngineRead);
    std::printf("plain read from disk: %.0f MB/s\n", mb / disk.PlainRead);
    std::printf("writer+join in page cache: %.0f MB/s\n", mb / hot.EngineWrite);
    std::printf("plain write in page cache: %.0f MB/s\n", mb / hot.PlainWrite);
    std::printf("reader in page cache: %.0f MB/s\n", mb / hot.EngineRead);
    std::printf("plain read in page cache: %.0f MB/s\n", mb / hot.PlainRead);
    // The format makes every writer put the samples into channel files first and copy them into the
    // joined file at the end: two writes and one read of the data where the plain copy writes once
    // (a chunk lies 8 bytes further into the joined file than into its channel file, so no file system
    // can share the channel file's blocks instead). In the page cache alone the best such writer
    // therefore costs one plain write and one plain read on top. To disk the copy can overlap the
    // disk's transfer of the joined bytes (the writer hands them over as it copies), not the commit
    // that ends the fsync; where the commit is most of the disk's time (a fast disk), the writer needs
    // the plain write's time to disk and both page-cache passes on top.
    const double boundHot = 2 * hot.PlainWrite + hot.PlainRead;
    const double boundDisk = disk.PlainWrite + hot.PlainWrite + hot.PlainRead;
    std::printf("method: best of %d in %s; to disk = writes until fsync, reads with the file's pages dropped\n",
                CRuns, CFolder);
    std::printf("writer+join bound in page cache: %.0f MB/s, ratio %.3f\n", mb / boundHot, hot.PlainWrite / boundHot);
    std::printf("writer+join bound to disk, copy not hidden: %.0f MB/s, ratio %.3f\n", mb / boundDisk,
                disk.PlainWrite / boundDisk);
    std::printf("writer+join share of a plain write in page cache: %.3f (goal %.1f)\n",
                hot.PlainWrite / hot.EngineWrite, CWriterGoal);
    std::printf("writer+join share of a plain write to disk: %.3f (goal %.1f)\n", disk.PlainWrite / disk.EngineWrite,
                CWriterGoal);
    std::printf("writer+join in page cache ends with the flush that makes the saved recording durable (fsync); "
                "its share of a plain write that is flushed too (to disk): %.3f\n",
                disk.PlainWrite / hot.EngineWrite);
    std::printf("page-cache ratio: %.3f\n",
                std::min(hot.PlainWrite / hot.EngineWrite, hot.PlainRead / hot.EngineRead));
    std::printf("checksum: %.0f value\n", touched);
    std::printf("ratio: %.3f\n", std::min(disk.PlainWrite / disk.EngineWrite, disk.PlainRead / disk.EngineRead));
    return 0;
}
}  // namespace

int main() { return RunProgram("bench_rvx_io", Main); }
