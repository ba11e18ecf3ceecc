// The data objects (UHVKDataObjects), the spline data object (UHVKDataObjectMemorySpline) and the
// data group (UHVKDataGroup), which share their fixtures, in these sections (each from a marker line of
// its name) after the pull helpers and value tables: Memory kinds; RVX writer and reader (the file
// format, cut files, the text export); Strip-chart recorder; Spline data object; Data group and
// statistic bins; Pexon export; then the channel files' names and kills, and the RVX text fields.
#include "chart/UHVKDataObjects.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "chart/UAkimaInterpol.h"
#include "chart/UBSplineInterpol.h"
#include "chart/UHVKDataGroup.h"
#include "chart/UHVKDataObjectMemorySpline.h"
#include "chart/tests/ChartTestValues.h"
#include "platform/core/debugout.h"
#include "platform/core/fileutils.h"
#include "platform/core/sysutils.h"
#include "platform/core/tests/children.h"
#include "platform/core/tests/diskfaults.h"
#include "platform/core/tests/scratchfile.h"
#include "platform/core/tests/unprivileged.h"
#include "platform/core/variant.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/stdctrls.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so a comparison with the expected bytes
// then fails without an extra check.
std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The first n bytes of the file open as fd (a channel file, which has no name).
std::string ReadHead(int fd, size_t n) {
    std::string s(n, '\0');
    // A short read shortens the string and a failed one, -1, gives an empty string. pread leaves
    // the descriptor's position alone, so the writer that owns it goes on appending at the right
    // place.
    s.resize(static_cast<size_t>(std::max<ssize_t>(pread(fd, s.data(), n, 0), 0)));
    return s;
}

// Works on a descriptor because a channel file may have no name to ask for; -1 stands for a failed
// fstat.
off_t SizeOf(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 ? st.st_size : -1;
}

// The folder of the file open as fd, which may have no name of its own any more.
std::string FolderOf(int fd) {
    std::error_code ec;
    // For an unnamed file the link text still starts with its folder, and only the last part is
    // made up by the system, so parent_path gives the folder. An error gives an empty string.
    return fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).parent_path().string();
}

// Every name in a folder, hidden ones too, sorted.
std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    // The iterator leaves out "." and ".." but gives hidden names, and its order is unspecified,
    // so the names are sorted before they are compared with a list.
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << bytes;
}

template <class T>
T At(const std::string& bytes, size_t offset) {
    // Copies the bytes because an offset within a string need not be aligned for T. The value is
    // taken in the machine's own byte order, and the caller sees to it that offset plus size lies
    // within the string.
    T v;
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

template <class T>
void PutAt(std::string& bytes, size_t offset, T v) {
    std::memcpy(bytes.data() + offset, &v, sizeof v);
}

// The count includes the descriptor opendir itself holds, so only the difference between two calls
// means something. It shows whether an export that failed left its file open.
int OpenFileCount() {
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') ++n;
    closedir(d);
    return n;
}

std::string OpenErrorOf(const std::string& file) {
    try {
        // An empty result means that the file opened. An exception of another type passes through
        // to the test.
        THVKDataObjectsRVX reader(file);
    } catch (const EHVKFileMap& e) {
        return e.Message();
    }
    return "";
}

// Limits the size of files this process writes, so writes past the limit come up short.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes) {
        // By default a write past the limit raises SIGXFSZ, which ends the process; ignored, the
        // write returns short or fails. The limit holds for the whole process, so a test keeps
        // this object in a small scope.
        FOldHandler = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &FOld);
        rlimit lim = FOld;
        // Lowers just the soft limit. The hard one stays as it was, which allows the destructor to
        // raise the soft limit again without privileges.
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~TFileSizeLimit() {
        // The limit goes back before the handler, so no write can meet the limit while the signal
        // is deadly again.
        setrlimit(RLIMIT_FSIZE, &FOld);
        signal(SIGXFSZ, FOldHandler);
    }

private:
    rlimit FOld;
    sighandler_t FOldHandler;
};

// The reader's descriptor then names a folder, so every read fails.
void FailEveryRead(THVKDataObjectsRVX& reader, const TScratchFolder& dir) {
    const std::string folderName = dir / ".";
    int folder = open(folderName.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    // dup2 closes what the reader had open and puts the folder under the same number, so the
    // reader notices nothing until it reads. Closing the extra descriptor keeps the number of open
    // files as before.
    ASSERT_GE(dup2(folder, reader.FileHandle()), 0);
    close(folder);
}

// Writes channels of Doubles with the writer and joins them.
void WriteDoubles(const std::string& file, const std::vector<std::vector<double>>& channels, bool firstIsX = false) {
    // With firstIsX, channel 0 becomes the x channel and the others name it as theirs; otherwise
    // the file has no x channel. The headers say start 0 and step 0.5 whatever the samples hold,
    // so a test can tell header values from sample values.
    THVKFileWriter w;
    for (size_t c = 0; c < channels.size(); ++c)
        w.AddChannel(hvkDouble, firstIsX && c == 0, firstIsX && c > 0 ? 0 : -1, 1.0, 0.0, -10.0, 10.0, "V",
                     "ch" + std::to_string(c), 0.0, 0.5);
    ASSERT_TRUE(w.OpenToWrite(file));
    for (size_t c = 0; c < channels.size(); ++c)
        ASSERT_TRUE(w.AddData(int(c), channels[c].data(), int(channels[c].size())));
    ASSERT_TRUE(w.CombineForRead(file));
}

// The defaults are ones a successful pull does not give, such as type -1, so a field that NeedData
// left untouched shows.
struct TPull {
    const void* data = nullptr;
    uint32_t from = 0, to = 0;
    int type = -1;
    bool more = false;
};

TPull Pull(THVKDataObject& obj, uint32_t from, uint32_t to) {
    TPull p;
    // Both ends of the window are inclusive. The data pointer answers for sample p.from, not for
    // sample 0, so sample i of the object stands at index i - p.from.
    obj.NeedData(nullptr, from, to, p.data, p.from, p.to, p.type, p.more);
    return p;
}

// Counts pulls, to see whether a statistic scanned the samples.
class TCountingArray : public THVKDataObjectMemoryArray {
public:
    // The arguments are x start, x step, x end, scale, offset, lowest and highest value, unit,
    // name, whether it is an x channel, and the index of its x channel. The other kinds built in
    // these tests take them in the same order.
    TCountingArray() : THVKDataObjectMemoryArray(0, 1, 0, 1, 0, 0, 1, "", "", false, -1) {}
    int Pulls = 0;
    void NeedData(TObject* Sender, uint32_t f, uint32_t t, const void*& p, uint32_t& gf, uint32_t& gt, int& ty,
                  bool& more) override {
        ++Pulls;
        THVKDataObjectMemoryArray::NeedData(Sender, f, t, p, gf, gt, ty, more);
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Memory kinds

TEST(HVKDataObjects, EmptyObjectsAnswerNothing) {
    THVKDataObjectMemory memory(0, 1, 0, 1, 0, 0, 1, "", "", false, -1);
    THVKDataObjectMemoryArray array(0, 1, 0, 1, 0, 0, 1, "", "", false, -1);
    THVKDataObjectMemoryArrayNew typed(0, 1, 0, 1, 0, 0, 1, "", "", false, -1);
    // The same expectations hold for the three memory kinds: statistics report failure, and a
    // window of 3 to 7 comes back as 0 to 0 with a null pointer. Callers have to test the pointer,
    // since 0 to 0 is also the answer for a single sample.
    for (THVKDataObject* obj : std::initializer_list<THVKDataObject*>{&memory, &array, &typed}) {
        double mn, mx, mean;
        EXPECT_FALSE(obj->GetMinMax(mn, mx));
        EXPECT_FALSE(obj->GetMinMax(mn, mx, 0, 10));
        EXPECT_FALSE(obj->GetMean(mean));
        TPull p = Pull(*obj, 3, 7);
        EXPECT_EQ(p.from, 0u);
        EXPECT_EQ(p.to, 0u);
        EXPECT_FALSE(p.more);
        EXPECT_EQ(p.data, nullptr);
    }
}

TEST(HVKDataObjects, WindowsAreClippedToTheLastSample) {
    THVKDataObjectMemoryArray array(0, 1, 0, 1, 0, 0, 1, "", "", false, -1);
    std::vector<double> v = Steps(10);
    array.SetDataArrayDouble(v.data(), 10);
    TPull p = Pull(array, 2, 100);
    EXPECT_EQ(p.from, 2u);
    EXPECT_EQ(p.to, 9u);
    EXPECT_EQ(p.type, hvkDouble);
    EXPECT_EQ(*static_cast<const double*>(p.data), 2.0);
    // A window wholly past the end does not come back empty but as the last sample, 9 to 9.
    p = Pull(array, 50, 100);
    EXPECT_EQ(p.from, 9u);
    EXPECT_EQ(p.to, 9u);
}

TEST(HVKDataObjects, XEndOfEachKind) {
    std::vector<double> v(1000, 1.0);
    THVKDataObjectMemoryArray array(0.0, 0.001, 0, 1, 0, 0, 1, "", "", false, -1);
    array.SetDataArrayDouble(v.data(), 1000);
    // The array kinds count one step for each sample, 0 + 0.001 * 1000 = 1.0, while the variant
    // kind ends on its last sample, 0.001 * 999 = 0.999.
    EXPECT_DOUBLE_EQ(array.XEnd, 1.0);

    THVKDataObjectMemoryArrayNew typed(0.0, 0.001, 0, 1, 0, 0, 1, "", "", false, -1);
    typed.SetData(std::span<const double>(v));
    EXPECT_DOUBLE_EQ(typed.XEnd, 1.0);

    THVKDataObjectMemory memory(0.0, 0.001, 0, 1, 0, 0, 1, "", "", false, -1);
    // The bounds are inclusive, so 0 to 999 makes 1000 elements.
    Variant arr = VarArrayCreate({0, 999}, varDouble);
    memory.SetDataOle(arr);
    EXPECT_DOUBLE_EQ(memory.XEnd, 0.999);
    EXPECT_EQ(memory.SampleCount, 1000u);
    EXPECT_EQ(memory.DataType, hvkDouble);

    // An x channel keeps the end it was constructed with, 7.0, whatever the number of samples is.
    THVKDataObjectMemoryArray xArray(0.0, 0.001, 7.0, 1, 0, 0, 1, "", "", true, -1);
    xArray.SetDataArrayDouble(v.data(), 1000);
    EXPECT_EQ(xArray.XEnd, 7.0);
    THVKDataObjectMemory xMemory(0.0, 0.001, 7.0, 1, 0, 0, 1, "", "", true, -1);
    xMemory.SetDataOle(arr);
    EXPECT_EQ(xMemory.XEnd, 7.0);
}

TEST(HVKDataObjects, TypedXChannelTakesItsValueRange) {
    THVKDataObjectMemoryArrayNew x(0, 1, 0, 1, 0, -5, 5, "s", "t", true, -1);
    // The typed x channel ignores the start 0 and end 0 it is given and takes -5 and 5, its lowest
    // and highest value. Later samples do not change that.
    EXPECT_EQ(x.XStart, -5.0);
    EXPECT_EQ(x.XEnd, 5.0);
    EXPECT_EQ(x.DataType, hvkDouble);
    std::vector<float> f{1, 2, 3};
    x.SetData(std::span<const float>(f));
    EXPECT_EQ(x.XEnd, 5.0);
}

TEST(HVKDataObjects, MinMaxIsCachedUntilNewSamples) {
    TCountingArray a;
    std::vector<double> v{3, -2, 8, 1};
    a.SetDataArrayDouble(v.data(), 4);
    double mn, mx;
    ASSERT_TRUE(a.GetMinMax(mn, mx));
    ASSERT_TRUE(a.GetMinMax(mn, mx));
    // Four samples fit one pull, so the count equals the number of scans: the second call was
    // answered from the cache. New samples discard the cache, even when their number is the same.
    EXPECT_EQ(a.Pulls, 1);
    EXPECT_EQ(mn, -2.0);
    EXPECT_EQ(mx, 8.0);
    v[0] = 20;
    a.SetDataArrayDouble(v.data(), 4);
    ASSERT_TRUE(a.GetMinMax(mn, mx));
    EXPECT_EQ(a.Pulls, 2);
    EXPECT_EQ(mx, 20.0);
}

TEST(HVKDataObjects, RangeMinMaxLeavesTheWholeRangeAlone) {
    THVKDataObjectMemoryArray a(0, 1, 0, 2.0, 1.0, 0, 1, "", "", false, -1);  // physical = 1 + 2 raw
    std::vector<double> v = Steps(100);
    a.SetDataArrayDouble(v.data(), 100);
    double mn, mx;
    // Raw samples 10 to 20 give 1 + 2 * 10 = 21 and 1 + 2 * 20 = 41. The result of a range must
    // not land in the cache of the whole range, which the next call asks for.
    ASSERT_TRUE(a.GetMinMax(mn, mx, 10, 20));
    EXPECT_EQ(mn, 21.0);
    EXPECT_EQ(mx, 41.0);
    ASSERT_TRUE(a.GetMinMax(mn, mx));
    EXPECT_EQ(mn, 1.0);
    EXPECT_EQ(mx, 199.0);
    double mean;
    ASSERT_TRUE(a.GetMean(mean));
    // The mean is physical too: the raw mean 49.5 gives 1 + 2 * 49.5 = 100.
    EXPECT_DOUBLE_EQ(mean, 100.0);
}

TEST(HVKDataObjects, RangeIndexesOutOfOrderOrNegative) {
    THVKDataObjectMemoryArray a(0, 1, 0, 1, 0, 0, 1, "", "", false, -1);
    // The samples fall from 0 to -99, so a wrong end of the range shows in the minimum.
    std::vector<double> v = Steps(100, 0, -1);
    a.SetDataArrayDouble(v.data(), 100);
    double mn1, mx1, mn2, mx2;
    ASSERT_TRUE(a.GetMinMax(mn1, mx1, 20, 10));
    ASSERT_TRUE(a.GetMinMax(mn2, mx2, 10, 20));
    EXPECT_EQ(mn1, mn2);
    EXPECT_EQ(mx1, mx2);
    // A negative index counts as 0: -5 to 3 covers the samples 0, -1, -2 and -3.
    ASSERT_TRUE(a.GetMinMax(mn1, mx1, -5, 3));
    ASSERT_TRUE(a.GetMinMax(mn2, mx2, 0, 3));
    EXPECT_EQ(mn1, -3.0);
    EXPECT_EQ(mn1, mn2);
    EXPECT_EQ(mx1, mx2);
}

TEST(HVKDataObjects, ShortIntSamplesTakeOneByteEach) {
    THVKDataObjectMemoryArrayNew t(0, 1, 0, 1, 0, 0, 1, "", "", false, -1);
    std::vector<int8_t> s{0, -1, 2, -3, 4, -5, 6, 7};
    t.SetData(std::span<const int8_t>(s));
    EXPECT_EQ(t.DataType, hvkShortInt);
    TPull p = Pull(t, 5, 7);
    EXPECT_EQ(p.type, hvkShortInt);
    EXPECT_EQ(*static_cast<const int8_t*>(p.data), -5);
    // Sample 5 lies five bytes after sample 0, so the window is addressed with the element's own
    // size.
    EXPECT_EQ(static_cast<const int8_t*>(p.data) - static_cast<const int8_t*>(Pull(t, 0, 0).data), 5);
}

TEST(HVKDataObjects, TypedOverloadsSetTheirCodes) {
    THVKDataObjectMemoryArrayNew t(0, 1, 0, 1, 0, 0, 1, "", "", false, -1);
    auto check = [&](int code, double expectedMax) {
        EXPECT_EQ(t.DataType, code);
        EXPECT_EQ(t.SampleCount, 2u);
        EXPECT_EQ(Pull(t, 0, 1).type, code);
        double mn, mx;
        // Statistics exist for the codes 2 to 5 alone. For the others GetMinMax returns false, and
        // the 0 passed as expected maximum is not looked at.
        EXPECT_EQ(t.GetMinMax(mn, mx), code >= 2 && code <= 5);
        if (code >= 2 && code <= 5) {
            EXPECT_EQ(mx, expectedMax);
        }
    };
    std::vector<int16_t> a{1, -300};
    t.SetData(std::span<const int16_t>(a));
    check(hvkSmallInt, 1);
    std::vector<uint16_t> b{1, 65535};
    t.SetData(std::span<const uint16_t>(b));
    check(hvkWord, 0);
    std::vector<uint8_t> c{1, 255};
    t.SetData(std::span<const uint8_t>(c));
    check(hvkByte, 0);
    std::vector<int32_t> d{1, 70000};
    t.SetData(std::span<const int32_t>(d));
    check(hvkInteger, 70000);
    std::vector<uint32_t> e{1, 4294967295u};
    t.SetData(std::span<const uint32_t>(e));
    check(hvkCardinal, 0);
    std::vector<float> f{1.5f, -2};
    t.SetData(std::span<const float>(f));
    check(hvkSingle, 1.5);
}

TEST(HVKDataObjects, ConversionKnowsOnlyTheFirstFourCodes) {
    THVKDataObjectMemoryArray a(0, 1, 0, 10.0, 0.5, 0, 1, "", "", false, -1);
    uint8_t b = 7;
    // A code outside the four gives a bare 0, without the offset 0.5. The known ones are scaled:
    // 0.5 + 10 * -3 = -29.5 and 0.5 + 10 * 0.25 = 3.
    EXPECT_EQ(a.ConvertToDouble(&b, hvkByte), 0.0);
    int16_t s = -3;
    EXPECT_EQ(a.ConvertToDouble(&s, hvkSmallInt), -29.5);
    float f = 0.25f;
    EXPECT_EQ(a.ConvertToDouble(&f, hvkSingle), 3.0);
    double d = 8;
    EXPECT_EQ(a.ConvertToDouble(&d, hvkDateTime), 0.0);
}

TEST(HVKDataObjects, BufferIsReusedForTheSameCount) {
    THVKDataObjectMemoryArray a(0, 1, 0, 1, 0, 0, 1, "", "", false, -1);
    std::vector<double> v = Steps(50);
    a.SetDataArrayDouble(v.data(), 50);
    const void* first = Pull(a, 0, 0).data;
    v[0] = 9;
    a.SetDataArrayDouble(v.data(), 50);
    TPull p = Pull(a, 0, 0);
    // The same address now holds the new samples. A pointer kept from an earlier pull therefore
    // changes under its reader, who has to hold the object's lock for as long as it uses the
    // pointer.
    EXPECT_EQ(p.data, first);
    EXPECT_EQ(*static_cast<const double*>(p.data), 9.0);
}

TEST(HVKDataObjects, ChangeEventRunsInsideTheReentrantLock) {
    THVKDataObjectMemoryArray a(0, 1, 0, 1, 0, 0, 1, "", "", false, -1);
    double seenMax = 0;
    // The event fires while the writer still holds the lock. Statistics called from the handler
    // take it again on the same thread, which works only because the lock counts its owner's
    // entries; the nested Lock calls below check the same.
    a.OnChange = [&](TObject* sender) {
        EXPECT_EQ(sender, &a);
        double mn;
        EXPECT_TRUE(a.GetMinMax(mn, seenMax));  // takes the lock the writer holds
    };
    std::vector<double> v{1, 4, 2};
    a.SetDataArrayDouble(v.data(), 3);
    EXPECT_EQ(seenMax, 4.0);
    a.Lock();
    a.Lock();
    a.Unlock();
    a.Unlock();
}

TEST(HVKDataObjects, VariantSamples) {
    THVKDataObjectMemory m(0, 1, 0, 1, 0, 0, 1, "", "", false, -1);
    // The lower bound is 1, yet sample indexes start at 0: sample 1 is element 2 of the array,
    // with the value 20.
    Variant arr = VarArrayCreate({1, 4}, varSmallint);
    for (int i = 1; i <= 4; ++i) VarArrayPut(arr, Variant(i * 10), {i});
    int changes = 0;
    m.OnChange = [&](TObject*) { ++changes; };
    m.SetDataOle(arr);
    EXPECT_EQ(m.DataType, hvkSmallInt);
    EXPECT_EQ(m.SampleCount, 4u);
    TPull p = Pull(m, 1, 9);
    EXPECT_EQ(p.from, 1u);
    EXPECT_EQ(p.to, 3u);
    EXPECT_EQ(*static_cast<const int16_t*>(p.data), 20);
    double mean;
    ASSERT_TRUE(m.GetMean(mean));
    EXPECT_EQ(mean, 25.0);

    // a value that is no array keeps the samples; a y channel raises the variant-array error
    EXPECT_THROW(m.SetDataOle(Variant(3.0)), EVariantError);
    EXPECT_EQ(m.SampleCount, 4u);
    EXPECT_EQ(*static_cast<const int16_t*>(Pull(m, 0, 0).data), 10);
    THVKDataObjectMemory x(0, 1, 0, 1, 0, 0, 1, "", "", true, -1);
    x.SetDataOle(Variant(3.0));
    EXPECT_EQ(x.SampleCount, 0u);
    m.SetDataOle(arr);  // replacing the locked array unlocks it first
    EXPECT_EQ(changes, 2);

    Variant words = VarArrayCreate({0, 1}, varWord);
    m.SetDataOle(words);
    // A type without a conversion is still stored, with the variant's own type code as DataType,
    // but has no minimum and maximum.
    EXPECT_EQ(m.DataType, 18);
    double mn, mx;
    EXPECT_FALSE(m.GetMinMax(mn, mx));
}

// ---------------------------------------------------------------------------------------------
// RVX writer and reader

TEST(HVKRVX, ThreeChannelExample) {
    TScratchFolder dir;
    const std::string file = dir / "rec.rvx";
    THVKFileWriter w;
    ASSERT_TRUE(w.AddChannel(hvkDouble, true, -1, 1.0, 0.0, 0.0, 1.0, "s", "Time", 0.0, 0.001));
    ASSERT_TRUE(w.AddChannel(hvkDouble, false, 0, 0.1, 2.0, -5.0, 5.0, "V", "Voltage", 0.0, 0.001));
    ASSERT_TRUE(w.AddChannel(hvkDouble, false, 0, 1.0, 0.0, -1.0, 1.0, "A", "Current", 0.0, 0.001));
    ASSERT_TRUE(w.OpenToWrite(dir / "rec"));
    std::vector<double> t = Steps(1000, 0.25, 0.001), y = Steps(1000, -1, 0.002);
    ASSERT_TRUE(w.AddData(0, t.data(), 1000));
    ASSERT_TRUE(w.AddData(1, y.data(), 600));
    // The second channel is written in two pieces, which have to follow each other without a gap;
    // the comparison of all 8000 bytes at the end covers the seam.
    ASSERT_TRUE(w.AddData(1, y.data() + 600, 400));
    ASSERT_TRUE(w.AddData(2, y.data(), 1000));
    ASSERT_TRUE(w.CombineForRead(file));

    std::string bytes = ReadFile(file);
    // 8 bytes of file header and three chunks of 112 header bytes plus 1000 * 8 sample bytes: 8 +
    // 3 * 8112 = 24344.
    ASSERT_EQ(bytes.size(), 24344u);
    EXPECT_EQ(bytes.substr(0, 4), "HVKH");
    EXPECT_EQ(At<uint32_t>(bytes, 4), 1u);
    for (int c = 0; c < 3; ++c) {
        size_t o = 8 + c * 8112;
        EXPECT_EQ(bytes.substr(o, 4), "HVKD");
        // The chunk's size field counts its own header, 112 + 8000, so adding it to the chunk's
        // start leads to the next chunk.
        EXPECT_EQ(At<uint32_t>(bytes, o + 4), 8112u);
        EXPECT_EQ(At<uint16_t>(bytes, o + 8), 5u);
        // The x flag is stored as -1 for true in 16 bits. The index of the x channel follows as 32
        // bits, with -1 where there is none.
        EXPECT_EQ(At<int16_t>(bytes, o + 10), c == 0 ? -1 : 0);
        EXPECT_EQ(At<int32_t>(bytes, o + 12), c == 0 ? -1 : 0);
        EXPECT_EQ(At<double>(bytes, o + 24), 0.001);
    }
    size_t o1 = 8 + 8112;
    // The scale passes through a 32-bit float on its way to the 64-bit field, so 0.1 is stored as
    // 0.100000001490116. The other three values here are exact in a float and cannot show it.
    EXPECT_EQ(At<double>(bytes, o1 + 32), double(0.1f));
    EXPECT_EQ(At<double>(bytes, o1 + 40), 2.0);
    EXPECT_EQ(At<double>(bytes, o1 + 48), -5.0);
    EXPECT_EQ(At<double>(bytes, o1 + 56), 5.0);
    // Texts are stored as a length byte followed by their characters. The unit field has 16 bytes
    // from offset 64 and the name field 32 from offset 80, which ends at the header size 112.
    EXPECT_EQ(bytes.substr(o1 + 64, 2), std::string("\x01V", 2));
    EXPECT_EQ(bytes.substr(o1 + 80, 8), std::string("\x07Voltage"));
    EXPECT_EQ(At<double>(bytes, o1 + 112 + 8 * 999), y[999]);

    THVKDataObjectsRVX reader(file);
    ASSERT_EQ(reader.GetDataObjectCount(), 3);
    EXPECT_EQ(reader.GetDataObject(3), nullptr);
    THVKDataObject* time = reader.GetDataObject(0);
    EXPECT_TRUE(time->IsXChannel);
    // An x channel's range comes from its first and last sample, 0.25 and 1.249, and not from the
    // start 0.0 in the header.
    EXPECT_EQ(time->XStart, t[0]);
    EXPECT_EQ(time->XEnd, t[999]);
    for (int c = 1; c < 3; ++c) {
        THVKDataObject* ch = reader.GetDataObject(c);
        EXPECT_FALSE(ch->OwnedByChart);
        EXPECT_EQ(ch->SampleCount, 1000u);
        EXPECT_EQ(ch->XChannelIndex, 0);
        EXPECT_DOUBLE_EQ(ch->XEnd, 999 * 0.001 + 0.0);
    }
    THVKDataObject* v = reader.GetDataObject(1);
    EXPECT_EQ(v->Name, "Voltage");
    EXPECT_EQ(v->Unit, "V");
    EXPECT_EQ(FloatToStr(v->Scale), "0.100000001490116");
    TPull p = Pull(*v, 0, 999);
    ASSERT_EQ(p.to, 999u);
    EXPECT_EQ(std::memcmp(p.data, y.data(), 8000), 0);
    double mn, mx;
    ASSERT_TRUE(v->GetMinMax(mn, mx));
    EXPECT_DOUBLE_EQ(mn, 2.0 + double(0.1f) * -1.0);
}

TEST(HVKRVX, EveryElementTypeReadsBackEqual) {
    TScratchFolder dir;
    const int codes[] = {hvkSmallInt, hvkInteger, hvkSingle, hvkDouble, hvkWord, hvkCardinal, hvkShortInt, hvkByte};
    THVKFileWriter w;
    for (int code : codes)
        w.AddChannel(code, false, -1, 1, 0, 0, 1, "", std::string("c").append(std::to_string(code)), 0, 1);
    ASSERT_TRUE(w.OpenToWrite(dir / "all"));
    std::vector<unsigned char> raw(8 * 37);
    // Neighbouring bytes differ, so swapped or shifted bytes show. The samples are compared as
    // bytes because some patterns are NaN as floating point, which does not equal itself.
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<unsigned char>(i * 7 + 3);
    // The count is in samples, so each channel takes 37 times its element size from the buffer,
    // which is sized for the widest. The first chunk ends at 8 + 112 + 74 = 194, and the 32-bit
    // samples after it start at 306, no multiple of 4.
    for (int c = 0; c < 8; ++c) ASSERT_TRUE(w.AddData(c, raw.data(), 37));
    ASSERT_TRUE(w.CombineForRead(dir / "all.rvx"));
    THVKDataObjectsRVX reader(dir / "all.rvx");
    ASSERT_EQ(reader.GetDataObjectCount(), 8);
    for (int c = 0; c < 8; ++c) {
        THVKDataObject* obj = reader.GetDataObject(c);
        EXPECT_EQ(obj->DataType, codes[c]);
        EXPECT_EQ(obj->ElementSize, HVKElementSize(codes[c]));
        EXPECT_EQ(obj->SampleCount, 37u);
        const size_t size = static_cast<size_t>(HVKElementSize(codes[c]));
        // Every window, at whatever file offset its samples start, is aligned for its element type.
        for (uint32_t from : {0u, 5u, 11u}) {
            TPull p = Pull(*obj, from, 36);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p.data) % size, 0u) << codes[c] << " from " << from;
            EXPECT_EQ(std::memcmp(p.data, raw.data() + from * size, (37 - from) * size), 0) << codes[c];
        }
    }
}

TEST(HVKRVX, TextFieldsAreCutAndConverted) {
    TScratchFolder dir;
    THVKFileWriter w;
    // The literal is split because the C would otherwise be read as another hex digit of the
    // escape.
    w.AddChannel(hvkDouble, false, -1, 1, 0, 0, 1, "\xC2\xB0" "C and more than fifteen", std::string(40, 'n'), 0, 1);
    w.AddChannel(hvkDouble, false, -1, 1, 0, 0, 1, "\xE2\x82\xAC", "\xE4\xB8\xAD x", 0, 1);  // euro; a CJK sign
    ASSERT_TRUE(w.OpenToWrite(dir / "t"));
    double d = 1;
    w.AddData(0, &d, 1);
    w.AddData(1, &d, 1);
    ASSERT_TRUE(w.CombineForRead(dir / "t.rvx"));
    std::string bytes = ReadFile(dir / "t.rvx");
    // The limit of 15 counts converted characters. The degree sign takes two bytes in UTF-8 and
    // one, 0xB0, in the file, so the unit is cut after "tha". A character that Windows-1252 lacks
    // comes back as a question mark.
    EXPECT_EQ(uint8_t(bytes[8 + 64]), 15);
    EXPECT_EQ(uint8_t(bytes[8 + 65]), 0xB0);
    EXPECT_EQ(uint8_t(bytes[8 + 80]), 31);
    THVKDataObjectsRVX reader(dir / "t.rvx");
    EXPECT_EQ(reader.GetDataObject(0)->Unit, "\xC2\xB0" "C and more tha");
    EXPECT_EQ(reader.GetDataObject(0)->Name, std::string(31, 'n'));
    EXPECT_EQ(reader.GetDataObject(1)->Unit, "\xE2\x82\xAC");
    EXPECT_EQ(reader.GetDataObject(1)->Name, "? x");
}

TEST(HVKRVX, AddDataRefusals) {
    TScratchFolder dir;
    THVKFileWriter w;
    // More channels than samples can be written to: adding and opening all 300 works, but AddData
    // accepts the indexes 0 to 255.
    for (int i = 0; i < 300; ++i) w.AddChannel(hvkSingle, false, -1, 1, 0, 0, 1, "", "", 0, 1);
    float f[4] = {1, 2, 3, 4};
    EXPECT_FALSE(w.AddData(0, f, 4));  // no file yet
    ASSERT_TRUE(w.OpenToWrite(dir / "many"));
    EXPECT_TRUE(w.AddData(255, f, 4));
    EXPECT_FALSE(w.AddData(256, f, 4));
    EXPECT_FALSE(w.AddData(300, f, 4));
    EXPECT_FALSE(w.AddData(-1, f, 4));
    EXPECT_FALSE(w.AddData(0, f, -1));
    // A count of 0 succeeds and leaves only the 112 header bytes; a negative count is refused.
    EXPECT_TRUE(w.AddData(0, f, 0));
    EXPECT_EQ(SizeOf(w.Channel(0)->ChannelFile), 112);
    {
        // Six bytes fit after the header while four floats need 16, so the write stops partway and
        // is reported as failure. Channel 2 then works, as the limit is gone and the fault
        // belonged to one file.
        TFileSizeLimit limit(112 + 6);
        EXPECT_FALSE(w.AddData(1, f, 4));  // a short write
    }
    EXPECT_TRUE(w.AddData(2, f, 4));
}

TEST(HVKRVX, CreationFailuresAreResults) {
    TScratchFolder dir;
    THVKFileWriter w;
    w.AddChannel(hvkDouble, false, -1, 1, 0, 0, 1, "", "", 0, 1);
    EXPECT_FALSE(w.OpenToWrite(dir / "missing/base"));
    // The text names the folder and the system's reason, not the file that was asked for.
    EXPECT_EQ(w.Error(), dir / "missing: No such file or directory");
    // A folder that takes no new file gives the system's reason.
    ASSERT_TRUE(CreateDir(dir / "ro"));
    // The other user needs to pass through the scratch folder to reach "ro". Without this the
    // error would name the wrong obstacle.
    ASSERT_EQ(chmod((dir / ".").c_str(), 0755), 0);
    ASSERT_EQ(chmod((dir / "ro").c_str(), 0555), 0);
    // Root may create files in a folder whatever its mode, so the refusal can be seen only as an
    // ordinary user.
    EXPECT_TRUE(AsUnprivilegedUser(
        [&] { return !w.OpenToWrite(dir / "ro/base") && w.Error() == dir / "ro: Permission denied"; }));
    ASSERT_TRUE(w.OpenToWrite(dir / "base"));
    double d = 1;
    w.AddData(0, &d, 1);
    EXPECT_FALSE(w.CombineForRead(dir / "missing/x.rvx"));
}

TEST(HVKRVX, JoinRaisesWhereAChannelHeaderCannotBeRead) {
    // Gives the text of the raised error, or an empty string when the join returned, be it true or
    // false.
    auto joinError = [](THVKFileWriter& w, const std::string& file) -> std::string {
        try {
            w.CombineForRead(file);
        } catch (const EHVKFileMap& e) {
            return e.Message();
        }
        return "";
    };
    TScratchFolder dir;
    THVKFileWriter w;
    w.AddChannel(hvkDouble, false, -1, 1, 0, 0, 1, "", "", 0, 1);
    EXPECT_EQ(joinError(w, dir / "x.rvx"), "Couldn't read chunk: Bad file descriptor");  // no channel file
    ASSERT_TRUE(w.OpenToWrite(dir / "base"));
    // 50 bytes are less than the 112 of the chunk header, so the read succeeds but comes up short.
    // A short read sets no errno, hence the message of its own.
    ASSERT_EQ(ftruncate(w.Channel(0)->ChannelFile, 50), 0);
    errno = ENOENT;  // a stale error must not show in the message
    EXPECT_EQ(joinError(w, dir / "x.rvx"), "Couldn't read chunk: fewer bytes than expected");
    EXPECT_FALSE(fs::exists(dir / "x.rvx"));
}

TEST(HVKRVX, ShortWriteDuringTheJoinIsFailure) {
    TScratchFolder dir;
    THVKFileWriter w;
    w.AddChannel(hvkDouble, false, -1, 1, 0, 0, 1, "", "", 0, 1);
    w.AddChannel(hvkDouble, false, -1, 1, 0, 0, 1, "", "", 0, 1);
    ASSERT_TRUE(w.OpenToWrite(dir / "j"));
    // 300000 doubles are 2,400,000 bytes, more than two of the 1048576-byte blocks in which the
    // join copies.
    std::vector<double> v = Steps(300000);
    ASSERT_TRUE(w.AddData(0, v.data(), 300000));
    ASSERT_TRUE(w.AddData(1, v.data(), 10));
    bool ok;
    {
        TFileSizeLimit limit(8 + 1048576 + 1000);  // the first block fits, the second does not
        ok = w.CombineForRead(dir / "j.rvx");
    }
    EXPECT_FALSE(ok);
    EXPECT_FALSE(fs::exists(dir / "j.rvx"));  // a partial file never takes the name
    // The channel files stay open, so the join can be done again.
    ASSERT_TRUE(w.CombineForRead(dir / "j.rvx"));
    // A successful join closes the channel files and marks them with -1; after the failed one they
    // were still open.
    EXPECT_EQ(w.Channel(1)->ChannelFile, -1);
    THVKDataObjectsRVX joined(dir / "j.rvx");
    EXPECT_EQ(joined.GetDataObject(0)->SampleCount, 300000u);
    EXPECT_EQ(joined.GetDataObject(1)->SampleCount, 10u);
    EXPECT_EQ(Entries(dir / "."), std::vector<std::string>{"j.rvx"});
}

TEST(HVKRVX, JoinRefusesWhatTheFormatCannotHold) {
    struct Case {
        const char* what;
        // The size field has 32 bits. 2^32 + 1 overflows it for one chunk, while two chunks of
        // 2^31 fit singly and reach 2^32 together.
        uint64_t size0, size1;
    } cases[] = {{"a chunk of 4 GB", (1ull << 32) + 1, 200}, {"a joined file of 4 GB", 1ull << 31, 1ull << 31}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TScratchFolder dir;
        THVKFileWriter w;
        w.AddChannel(hvkByte, false, -1, 1, 0, 0, 1, "", "", 0, 1);
        w.AddChannel(hvkByte, false, -1, 1, 0, 0, 1, "", "", 0, 1);
        ASSERT_TRUE(w.OpenToWrite(dir / "big"));
        // Extending a file this way leaves a hole, so gigabytes are claimed without being written.
        ASSERT_EQ(ftruncate(w.Channel(0)->ChannelFile, off_t(c.size0)), 0);
        ASSERT_EQ(ftruncate(w.Channel(1)->ChannelFile, off_t(c.size1)), 0);
        EXPECT_FALSE(w.CombineForRead(dir / "big.rvx"));
        EXPECT_FALSE(fs::exists(dir / "big.rvx"));
        // The size field of the second channel's header is still zero: the sizes are checked
        // before the join fills in the first field, so a refusal changes no channel file.
        EXPECT_EQ(ReadHead(w.Channel(1)->ChannelFile, 8).substr(4, 4), std::string(4, '\0'));  // nothing written
    }
}

TEST(HVKRVX, ReaderErrorTexts) {
    TScratchFolder dir;
    WriteDoubles(dir / "good.rvx", {Steps(4)});
    const std::string good = ReadFile(dir / "good.rvx");
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;
    };
    // Offsets count from the start of the file. The version stands at 4, the first chunk at 8, its
    // magic at 8 to 11 and its size field at 12. A size of 112 is the header alone, and 7 more
    // bytes are less than one double.
    std::string badMagic = good, version2 = good, badChunk = good, noData = good, partial = good;
    badMagic[3] = 'X';
    PutAt<uint32_t>(version2, 4, 2);
    badChunk[9] = 'X';
    PutAt<uint32_t>(noData, 12, 112);
    PutAt<uint32_t>(partial, 12, 112 + 7);
    Case cases[] = {
        {"no file header", "HVK", "Fileheader corrupted"},
        {"another magic", badMagic, "Invalid Fileheader"},
        {"version 2", version2, "Unknown Fileversion"},
        {"another chunk magic", badChunk, "Invalid Chunkheader"},
        {"size field 112", noData, "File contains no data"},
        {"a partial sample", partial, "File contains no data!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(dir / "bad.rvx", c.bytes);
        EXPECT_EQ(OpenErrorOf(dir / "bad.rvx"), c.message);
    }
    EXPECT_EQ(OpenErrorOf(dir / "none.rvx").rfind("File couldn't be opened: ", 0), 0u);
    EXPECT_EQ(OpenErrorOf(dir / "none.rvx"), "File couldn't be opened: No such file or directory");
    // What is no regular file is refused as every reader refuses it, a pipe without waiting for a writer.
    fs::create_directory(dir / "folder.rvx");
    ASSERT_EQ(mkfifo((dir / "pipe.rvx").c_str(), 0600), 0);
    for (const std::string& other : {dir / "folder.rvx", dir / "pipe.rvx", std::string("/dev/zero")})
        EXPECT_EQ(OpenErrorOf(other), "Cannot open file \"" + other + "\". It is no regular file");

    std::string unknownType = good;
    // The type code stands 8 bytes into the chunk, at 16. An unknown code raises EZeroDivide
    // instead of a text of the reader's own, so it is tested apart from the table.
    PutAt<uint16_t>(unknownType, 16, 99);
    WriteFile(dir / "bad.rvx", unknownType);
    EXPECT_THROW(THVKDataObjectsRVX r(dir / "bad.rvx"), EZeroDivide);

    // a header-only file and a file that ends inside a chunk header are files without (more) chunks
    WriteFile(dir / "empty.rvx", good.substr(0, 8));
    EXPECT_EQ(THVKDataObjectsRVX(dir / "empty.rvx").GetDataObjectCount(), 0);
    WriteFile(dir / "cut.rvx", good + good.substr(8, 50));
    EXPECT_EQ(THVKDataObjectsRVX(dir / "cut.rvx").GetDataObjectCount(), 1);
}

TEST(HVKRVX, CorruptLengthBytesStayInsideTheirFields) {
    TScratchFolder dir;
    WriteDoubles(dir / "f.rvx", {Steps(3)});
    std::string bytes = ReadFile(dir / "f.rvx");
    // The length byte claims 200 characters in a field of 15. Without a limit the unit would run
    // on into the name, which starts 16 bytes after it.
    bytes[8 + 64] = char(200);
    std::memcpy(&bytes[8 + 65], "ABCDEFGHIJKLMNO", 15);
    WriteFile(dir / "f.rvx", bytes);
    THVKDataObjectsRVX reader(dir / "f.rvx");
    EXPECT_EQ(reader.GetDataObject(0)->Unit, "ABCDEFGHIJKLMNO");
    EXPECT_EQ(reader.GetDataObject(0)->Name, "ch0");
}

TEST(HVKRVX, ASizeFieldCannotLeadBack) {
    TScratchFolder dir;
    WriteDoubles(dir / "f.rvx", {Steps(10), Steps(10)});
    std::string bytes = ReadFile(dir / "f.rvx");
    const uint32_t size1 = At<uint32_t>(bytes, 12);
    // Added to the second chunk's start in 32 bits, this size wraps round to 8, the first chunk,
    // and the reader would go in circles. With 192 bytes a chunk, 200 + (2^32 - 192) = 2^32 + 8.
    PutAt<uint32_t>(bytes, 8 + size1 + 4, uint32_t((1ull << 32) - size1));
    WriteFile(dir / "f.rvx", bytes);
    THVKDataObjectsRVX reader(dir / "f.rvx");
    EXPECT_EQ(reader.GetDataObjectCount(), 2);
}

TEST(HVKRVX, ACutFileAnswersOnlyTheSamplesItHolds) {
    TScratchFolder dir;
    WriteDoubles(dir / "f.rvx", {Steps(100, 1.0), Steps(100, 1.0)}, true);
    std::string bytes = ReadFile(dir / "f.rvx");
    // Takes away 40 samples and 3 bytes more, which leaves 59 whole samples and 5 bytes. The
    // incomplete one is dropped, and x end follows the count: 58 * 0.5 = 29.
    WriteFile(dir / "y.rvx", bytes.substr(0, bytes.size() - 8 * 40 - 3));  // 59 whole samples and a part
    THVKDataObjectsRVX reader(dir / "y.rvx");
    THVKDataObject* y = reader.GetDataObject(1);
    ASSERT_EQ(y->SampleCount, 59u);
    EXPECT_EQ(y->XEnd, 58 * 0.5);
    TPull p = Pull(*y, 50, 99);
    EXPECT_EQ(p.to, 58u);
    // The window starts at sample 50, so index 8 is sample 58; the samples count from 1, which
    // makes it 59.
    EXPECT_EQ(static_cast<const double*>(p.data)[8], 59.0);

    // an x channel cut short ends at its last sample present
    std::string xOnly = bytes.substr(0, 8 + 112 + 8 * 30);
    // The raw samples run from 1 to 30. With the offset 0.5 the range is 1.5 to 30.5, so both ends
    // are converted and the end is that of the last sample present.
    PutAt<double>(xOnly, 8 + 40, 0.5);  // Offset
    WriteFile(dir / "x.rvx", xOnly);
    THVKDataObjectsRVX xr(dir / "x.rvx");
    EXPECT_EQ(xr.GetDataObject(0)->SampleCount, 30u);
    EXPECT_EQ(xr.GetDataObject(0)->XStart, 1.5);
    EXPECT_EQ(xr.GetDataObject(0)->XEnd, 30.5);

    // a chunk of which the file holds no sample ends the file like a cut header
    WriteFile(dir / "h.rvx", bytes.substr(0, 8 + 112 + 800 + 112 + 7));
    EXPECT_EQ(THVKDataObjectsRVX(dir / "h.rvx").GetDataObjectCount(), 1);
}

TEST(HVKRVX, ATinyFileCannotClaimBillionsOfSamples) {
    TScratchFolder dir;
    THVKFileWriter w;
    w.AddChannel(hvkByte, false, -1, 1, 0, 0, 1, "", "b", 0, 1);
    ASSERT_TRUE(w.OpenToWrite(dir / "t"));
    const uint8_t samples[24] = {1, 2, 3};
    ASSERT_TRUE(w.AddData(0, samples, 24));
    ASSERT_TRUE(w.CombineForRead(dir / "t.rvx"));
    std::string bytes = ReadFile(dir / "t.rvx");
    ASSERT_EQ(bytes.size(), 144u);
    // The size field now claims 2,147,483,647 samples of one byte, while the file holds 24. The
    // count has to come from the smaller of the two, or the pull and the text export below would
    // run through billions of rows.
    PutAt<uint32_t>(bytes, 12, 112 + 0x7FFFFFFFu);
    WriteFile(dir / "t.rvx", bytes);
    THVKDataObjectsRVX reader(dir / "t.rvx");
    THVKDataObject& chunk = *reader.GetDataObject(0);
    ASSERT_EQ(chunk.SampleCount, 24u);
    EXPECT_EQ(Pull(chunk, 0x7FFFFFF0u, 0x7FFFFFFEu).to, 23u);
    reader.DumpToAscii(dir / "t.txt", "\t");
    const std::string text = ReadFile(dir / "t.txt");
    // One line of headings and one for each of the 24 samples.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);

    // 122 bytes whose SmallInt chunk claims 4,294,967,183 bytes of samples: one is there.
    THVKDataObjectsRVX claims(std::string(QV_TEST_DATA) + "/rvx_claims_4g_smallint.rvx");
    // The claim is the largest the size field can make: 4,294,967,183 + 112 = 4,294,967,295. It is
    // odd as well, so it is no whole number of 2-byte samples; the file itself holds 122 - 8 - 112
    // = 2 bytes.
    THVKDataObject& one = *claims.GetDataObject(0);
    EXPECT_EQ(one.SampleCount, 1u);
    double mn = 0, mx = 0;
    ASSERT_TRUE(one.GetMinMax(mn, mx));
    EXPECT_EQ(mn, 5.0);
    EXPECT_EQ(mx, 5.0);
}

// Pages of the file in the page cache after its cached pages were dropped; -1 where the kernel cannot
// tell (no cachestat) or the cache cannot be emptied here (a file system kept in memory).
long CachedPagesAfterDropping(const std::string& file, bool drop) {
    int fd = open(file.c_str(), O_RDONLY);
    if (fd < 0) return -1;
    if (drop) {
        // Dropping does not touch pages that are not written back yet, so they go to the disk
        // first.
        fdatasync(fd);
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    }
    struct { uint64_t off, len; } range{0, 0};  // len 0: to the end of the file
    struct { uint64_t nr_cache, nr_dirty, nr_writeback, nr_evicted, nr_recently_evicted; } stat{};
    // A failed call, also on a kernel without it, gives -1. The test compares with 0 and skips
    // then, since it could not tell a cold file from a cached one.
    long pages = syscall(451, fd, &range, &stat, 0) == 0 ? static_cast<long>(stat.nr_cache) : -1;
    close(fd);
    return pages;
}

// Opening a file that is not in the page cache reads its headers and an x channel's end samples
// without caching pages, so the kernel's read-ahead later works on the samples undisturbed; the
// values read are the same as from the cache, for a whole and for a cut file.
TEST(HVKRVX, ColdOpenLeavesThePageCacheAlone) {
    TScratchFolder dir;
    // The samples start at 1.0 while the headers say 0, so x start and x end can only be right
    // when they were read from the samples, uncached as well.
    const std::vector<double> x = Steps(150000, 1.0, 0.5);
    WriteDoubles(dir / "f.rvx", {x, Steps(150000), Steps(70000)}, true);
    const std::string bytes = ReadFile(dir / "f.rvx");
    // Keeps the first chunk's header and 30 of its samples, so the last sample is not where the
    // size field puts it.
    WriteFile(dir / "cut.rvx", bytes.substr(0, 8 + 112 + 8 * 30));
    struct Case {
        const char* file;
        int chunks;
        double xEnd;
    } cases[] = {{"f.rvx", 3, x.back()}, {"cut.rvx", 1, x[29]}};
    for (const Case& c : cases) {
        const std::string file = dir / c.file;
        if (CachedPagesAfterDropping(file, true) != 0) GTEST_SKIP() << "the page cache cannot be emptied here";
        int direct = open(file.c_str(), O_RDONLY | O_DIRECT);
        if (direct < 0) GTEST_SKIP() << "this file system reads nothing past the page cache";
        close(direct);
        THVKDataObjectsRVX reader(file);
        // Has to come before the pull below, which reads samples and may fill the cache.
        EXPECT_EQ(CachedPagesAfterDropping(file, false), 0) << c.file;
        ASSERT_EQ(reader.GetDataObjectCount(), c.chunks) << c.file;
        EXPECT_EQ(reader.GetDataObject(0)->XStart, 1.0) << c.file;
        EXPECT_EQ(reader.GetDataObject(0)->XEnd, c.xEnd) << c.file;
        THVKDataObject& last = *reader.GetDataObject(c.chunks - 1);
        TPull p = Pull(last, last.SampleCount - 1, last.SampleCount - 1);
        EXPECT_EQ(*static_cast<const double*>(p.data), c.chunks == 3 ? 69999.0 : x[29]) << c.file;
    }
}

TEST(HVKRVX, PullWindowsOfALongChunk) {
    TScratchFolder dir;
    std::vector<double> v = Steps(100000);
    WriteDoubles(dir / "f.rvx", {v});
    THVKDataObjectsRVX reader(dir / "f.rvx");
    THVKDataObject& obj = *reader.GetDataObject(0);
    // A window holds at most 32768 doubles, 256 KB. Each next window starts on the last sample of
    // the one before, not after it, as the loop asks again from p.to.
    const uint32_t expected[][2] = {{0, 32767}, {32767, 65534}, {65534, 98301}, {98301, 99999}};
    uint32_t need = 0;
    for (int k = 0; k < 4; ++k) {
        TPull p = Pull(obj, need, 99999);
        EXPECT_EQ(p.from, expected[k][0]);
        EXPECT_EQ(p.to, expected[k][1]);
        // Says whether the requested range goes on after this window. The fourth window reaches
        // sample 99999 and ends the loop of a caller that pulls until it is false.
        EXPECT_EQ(p.more, k < 3);
        EXPECT_EQ(static_cast<const double*>(p.data)[0], double(p.from));
        need = p.to;
    }
    double mean, mn1, mx1, mn2, mx2;
    // The statistics go over all four windows; the sample shared by two neighbours must count
    // once, or the mean would not be 49999.5.
    ASSERT_TRUE(obj.GetMean(mean));
    EXPECT_DOUBLE_EQ(mean, 49999.5);
    ASSERT_TRUE(obj.GetMinMax(mn1, mx1, 20, 10));
    ASSERT_TRUE(obj.GetMinMax(mn2, mx2, 10, 20));
    EXPECT_EQ(mn1, 10.0);
    EXPECT_EQ(mx1, mx2);
    ASSERT_TRUE(obj.GetMinMax(mn1, mx1, -5, 3));
    EXPECT_EQ(mn1, 0.0);
    EXPECT_EQ(mx1, 3.0);
    ASSERT_TRUE(obj.GetMinMax(mn1, mx1, 0, 99999));
    EXPECT_EQ(mx1, 99999.0);
}

TEST(HVKRVX, ReadOnlyFileOpens) {
    TScratchFolder dir;
    WriteDoubles(dir / "ro.rvx", {Steps(5)});
    // The mode leaves reading alone, and the folder is opened for the other user to pass. As root
    // the test would prove nothing, since root may write to the file anyway.
    chmod((dir / "ro.rvx").c_str(), 0444);
    chmod((dir / "").c_str(), 0755);
    EXPECT_TRUE(AsUnprivilegedUser([&] {
        THVKDataObjectsRVX reader(dir / "ro.rvx");
        return *static_cast<const double*>(Pull(*reader.GetDataObject(0), 4, 4).data) == 4.0;
    }));
}

TEST(HVKRVX, ClonesShareTheChunk) {
    TScratchFolder dir;
    WriteDoubles(dir / "f.rvx", {Steps(20, 5.0)});
    THVKDataObjectsRVX reader(dir / "f.rvx");
    auto* source = static_cast<THVKDataObjectRVX*>(reader.GetDataObject(0));
    source->LineColor = clRed;
    double mn, mx;
    // Computes the source's minimum and maximum before the copy is made, so the clone is taken
    // from an object with filled statistics.
    source->GetMinMax(mn, mx);
    auto* clone = new THVKDataObjectRVX(source);
    reader.AddClone(clone);
    EXPECT_EQ(clone->SampleCount, 20u);
    EXPECT_EQ(clone->Name, "ch0");
    // The clone shares the samples, count and name, but starts with the default colour, not with
    // the red of its source.
    EXPECT_EQ(clone->LineColor, clBlack);
    EXPECT_FALSE(clone->OwnedByChart);
    EXPECT_EQ(*static_cast<const double*>(Pull(*clone, 3, 3).data), 8.0);
}

TEST(HVKRVX, ChunkOwnedByAChartOutlivesTheReader) {
    TScratchFolder dir;
    WriteDoubles(dir / "f.rvx", {Steps(3), Steps(3)});
    THVKDataObject* kept;
    {
        THVKDataObjectsRVX reader(dir / "f.rvx");
        kept = reader.GetDataObject(1);
        // The flag decides who deletes the object. With it set the reader's destructor passes over
        // the chunk, and the test has to delete it itself.
        kept->OwnedByChart = true;
    }
    EXPECT_EQ(kept->SampleCount, 3u);
    delete kept;
}

TEST(HVKRVX, TextExport) {
    TScratchFolder dir;
    WriteDoubles(dir / "y.rvx", {{1.5, -2, 3}, {0.25, 4}});
    THVKDataObjectsRVX y(dir / "y.rvx");
    y.DumpToAscii(dir / "y.txt", "\t");
    // Every field, the last one too, ends with the separator, and lines end with CR LF. The time
    // is the row number times 0.5, and the shorter channel leaves its field empty in the third
    // row.
    EXPECT_EQ(ReadFile(dir / "y.txt"),
              "\"Time\"\t\"ch0\"\t\"ch1\"\t\r\n"
              "0\t1.5\t0.25\t\r\n"
              "0.5\t-2\t4\t\r\n"
              "1\t3\t\t\r\n");

    WriteDoubles(dir / "x.rvx", {{10.5, 20}, {1, 2}}, true);
    THVKDataObjectsRVX x(dir / "x.rvx");
    {
        // The export follows the global decimal separator, so 10.5 is written with a comma; the
        // guard puts the old setting back before the next export. With an x channel there is no
        // time column.
        TFormatSettingsGuard comma(',');
        x.DumpToAscii(dir / "x.txt", ";");
    }
    EXPECT_EQ(ReadFile(dir / "x.txt"), "\"ch0\";\"ch1\";\r\n10,5;1;\r\n20;2;\r\n");

    // Just the 8 bytes of file header: a file without chunks still gets the time heading.
    WriteFile(dir / "e.rvx", ReadFile(dir / "x.rvx").substr(0, 8));
    THVKDataObjectsRVX e(dir / "e.rvx");
    e.DumpToAscii(dir / "e.txt", "\t");
    EXPECT_EQ(ReadFile(dir / "e.txt"), "\"Time\"\t\r\n");

    EXPECT_THROW(y.DumpToAscii(dir / "missing/y.txt", "\t"), EInOutError);
}

// Each time base of the file gets its own time column, before the chunks it times; chunks whose x
// values an x channel holds stand after it. A row for each sample of the longest chunk.
TEST(HVKRVX, TheTextExportHasATimeColumnPerTimeBase) {
    struct TChunk {
        double XStart, XStep;
        bool IsX;
        int XChannel;
        std::vector<double> Samples;
    };
    const struct {
        const char* What;
        std::vector<TChunk> Chunks;
        // A time column runs as long as the longest chunk of its base. With one base the third row
        // still has the time 1 though "ch0" has ended; with two, the first base stops after two
        // rows and leaves both fields empty.
        std::string Text;
    } cases[] = {
        {"one base",
         {{0, 0.5, false, -1, {1, 2}}, {0, 0.5, false, -1, {3, 4, 5}}},
         "\"Time\";\"ch0\";\"ch1\";\r\n0;1;3;\r\n0.5;2;4;\r\n1;;5;\r\n"},
        {"two bases",
         {{0, 0.001, false, -1, {1, 2}}, {0, 0.0001, false, -1, {3, 4, 5}}},
         "\"Time\";\"ch0\";\"Time\";\"ch1\";\r\n0;1;0;3;\r\n0.001;2;0.0001;4;\r\n;;0.0002;5;\r\n"},
        {"bases interleaved, grouped",
         {{0, 1, false, -1, {1}}, {2, 1, false, -1, {2}}, {0, 1, false, -1, {3}}},
         "\"Time\";\"ch0\";\"ch2\";\"Time\";\"ch1\";\r\n0;1;3;2;2;\r\n"},
        {"an x channel and a base of its own",
         {{0, 0, true, -1, {5, 6}}, {0, 0, false, 0, {1, 2}}, {0, 2, false, -1, {7}}},
         "\"ch0\";\"ch1\";\"Time\";\"ch2\";\r\n5;1;0;7;\r\n6;2;;;\r\n"},
    };
    for (const auto& c : cases) {
        TScratchFolder dir;
        THVKFileWriter w;
        for (size_t i = 0; i < c.Chunks.size(); ++i)
            w.AddChannel(hvkDouble, c.Chunks[i].IsX, c.Chunks[i].XChannel, 1.0, 0.0, -10.0, 10.0, "V",
                         "ch" + std::to_string(i), c.Chunks[i].XStart, c.Chunks[i].XStep);
        ASSERT_TRUE(w.OpenToWrite(dir / "m.rvx"));
        for (size_t i = 0; i < c.Chunks.size(); ++i)
            ASSERT_TRUE(w.AddData(int(i), c.Chunks[i].Samples.data(), int(c.Chunks[i].Samples.size())));
        ASSERT_TRUE(w.CombineForRead(dir / "m.rvx"));
        THVKDataObjectsRVX reader(dir / "m.rvx");
        reader.DumpToAscii(dir / "m.txt", ";");
        EXPECT_EQ(ReadFile(dir / "m.txt"), c.Text) << c.What;
    }
}

TEST(HVKRVX, TextExportOfManyTinyChunks) {
    TScratchFolder dir;
    std::string bytes("HVKH\x01\0\0\0", 8);
    // A header of 112 bytes and one 2-byte sample, put together by hand, since the writer takes
    // samples for 256 channels at most.
    std::string chunk(114, '\0');
    std::memcpy(chunk.data(), "HVKD", 4);
    PutAt<uint32_t>(chunk, 4, 114);
    PutAt<uint16_t>(chunk, 8, uint16_t(hvkSmallInt));
    // The scale is at 32. Left at zero it would turn every exported value into 0.
    PutAt<double>(chunk, 32, 1.0);
    for (int i = 0; i < 20000; ++i) {
        PutAt<int16_t>(chunk, 112, int16_t(i % 1000));
        bytes += chunk;
    }
    WriteFile(dir / "tiny.rvx", bytes);
    THVKDataObjectsRVX reader(dir / "tiny.rvx");
    ASSERT_EQ(reader.GetDataObjectCount(), 20000);
    reader.DumpToAscii(dir / "tiny.txt", " ");
    std::string text = ReadFile(dir / "tiny.txt");
    // Skips the heading line. After it the one row holds the time and 20000 values separated by
    // blanks, so reading word by word gives them in the order of the chunks.
    std::istringstream data(text.substr(text.find("\r\n") + 2));
    std::string value;
    data >> value;
    EXPECT_EQ(value, "0");  // the time
    for (int i = 0; i < 20000; ++i) {
        data >> value;
        ASSERT_EQ(value, std::to_string(i % 1000)) << "chunk " << i;
    }
    // One more read has to run into the end of the text, which shows that no second row follows.
    data >> value;
    EXPECT_TRUE(data.eof());
}

TEST(HVKRVX, ReadFaultDuringTheTextExport) {
    TScratchFolder dir;
    WriteDoubles(dir / "f.rvx", {Steps(10)});
    THVKDataObjectsRVX reader(dir / "f.rvx");
    FailEveryRead(reader, dir);
    // Counted after the descriptor was swapped, so the difference covers only what the export
    // opens. It has to close its output file although it leaves with an exception.
    const int before = OpenFileCount();
    EXPECT_THROW(reader.DumpToAscii(dir / "f.txt", "\t"), EInOutError);
    EXPECT_EQ(OpenFileCount(), before);
    TPull p = Pull(*reader.GetDataObject(0), 2, 5);
    // A pull has no way to raise here; it reports the fault as an empty window, the same answer as
    // for an object without samples.
    EXPECT_EQ(p.data, nullptr);
    EXPECT_EQ(p.from, 0u);
    EXPECT_FALSE(p.more);
    double mn, mx, mean;  // statistics over samples that cannot be read have no answer
    EXPECT_FALSE(reader.GetDataObject(0)->GetMinMax(mn, mx));
    EXPECT_FALSE(reader.GetDataObject(0)->GetMinMax(mn, mx, 0, 3));
    EXPECT_FALSE(reader.GetDataObject(0)->GetMean(mean));
}

TEST(HVKDataObjects, AProducerThreadRefillsWhileStatisticsRun) {
    THVKDataObjectMemoryArray a(0, 1, 0, 1, 0, 0, 1, "", "", false, -1);
    std::vector<double> v = Steps(500);
    a.SetDataArrayDouble(v.data(), 500);
    std::atomic<bool> stop{false};
    std::thread producer([&] {
        // The refills hold 100 to 499 samples of the same ramp, so whatever state the reader
        // meets, the minimum is 0 and each sample equals its index.
        for (uint32_t k = 0; !stop; ++k) a.SetDataArrayDouble(v.data(), 100 + k % 400);
    });
    for (int i = 0; i < 2000; ++i) {
        double mn, mx, mean;
        ASSERT_TRUE(a.GetMinMax(mn, mx));
        ASSERT_EQ(mn, 0.0);
        ASSERT_TRUE(a.GetMean(mean));
        // GetMinMax and GetMean take the lock themselves. Here the pointer is used after the pull
        // returns, and without the lock a refill could replace the buffer in between.
        a.Lock();  // as a surface holds it across its pulls
        TPull p = Pull(a, 0, 1000);
        ASSERT_EQ(static_cast<const double*>(p.data)[p.to], double(p.to));
        a.Unlock();
    }
    stop = true;
    producer.join();
}

// ---------------------------------------------------------------------------------------------
// Strip-chart recorder

namespace {

// A recorder with a Double time channel (x, seconds) and a Double y channel.
void AddTimeAndY(THVKDataObjectsStripchart& rec) {
    ASSERT_TRUE(rec.AddChannel(hvkDouble, true, -1, 1, 0, 0, 100, "s", "time", 0, 0.001));
    ASSERT_TRUE(rec.AddChannel(hvkDouble, false, 0, 1, 0, -10, 10, "V", "y", 0, 0.001));
}

bool HashFilesIn(const std::string& dir) {
    // The "#" is what the names of kept channel files, BASE#i, have and the joined file lacks.
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find('#') != std::string::npos) return true;
    return false;
}

size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0, resident = 0;
    // The second number of statm is the resident size in pages, hence the factor.
    statm >> pages >> resident;
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace

TEST(HVKStripchart, RecordsWhileItIsReadAndJoinsWhenDestroyed) {
    TScratchFolder dir;
    std::vector<int> progress;
    {
        // The recorder joins its channel files in its destructor, so the checks of the joined file
        // have to stand after this block.
        THVKDataObjectsStripchart rec;
        AddTimeAndY(rec);
        rec.SetOnNextCombineRead([&](TObject* s) { progress.push_back(static_cast<THVKDataObjectsStripchart*>(s)->CombineProgress()); });
        ASSERT_TRUE(rec.OpenToWrite(dir / "run"));
        std::vector<double> t = Steps(100, 0.0, 0.001), y = Steps(100, 5.0);
        ASSERT_TRUE(rec.StartUpdate());
        ASSERT_TRUE(rec.AddData(0, t.data(), 100));
        ASSERT_TRUE(rec.AddData(1, y.data(), 100));
        ASSERT_TRUE(rec.EndUpdate());
        // While recording, the x end is the step times the count, 100 * 0.001. In the joined file
        // the x channel ends on its last sample, 0.099.
        EXPECT_DOUBLE_EQ(rec.GetDataObject(1)->XEnd, 0.1);
        EXPECT_EQ(rec.EndTime(), t[99]);

        THVKDataObject& ch = *rec.GetDataObject(1);
        // The pull brings the sample count up to date, so the count is checked after it.
        TPull p = Pull(ch, 0, 1000);
        EXPECT_EQ(ch.SampleCount, 100u);
        EXPECT_EQ(p.to, 99u);
        EXPECT_EQ(static_cast<const double*>(p.data)[99], 104.0);
        // Repeats the first three y values after the hundred, so sample 102 is 5 + 2 = 7. No
        // StartUpdate is needed for a single append.
        rec.AddData(1, y.data(), 3);
        p = Pull(ch, 100, 102);  // sees what was appended since
        EXPECT_EQ(ch.SampleCount, 103u);
        EXPECT_EQ(static_cast<const double*>(p.data)[2], 7.0);
        double mn, mx;
        ASSERT_TRUE(ch.GetMinMax(mn, mx));
        EXPECT_EQ(mx, 104.0);
        // An index out of range raises here, while the file reader answers the same question with
        // a null pointer.
        EXPECT_THROW(rec.GetDataObject(2), EListError);
    }
    // The progress event comes once for each channel joined, with the index counting from 0.
    EXPECT_EQ(progress, (std::vector<int>{0, 1}));
    EXPECT_FALSE(HashFilesIn(dir / "."));
    THVKDataObjectsRVX reader(dir / "run.rvx");
    ASSERT_EQ(reader.GetDataObjectCount(), 2);
    EXPECT_EQ(reader.GetDataObject(0)->SampleCount, 100u);
    EXPECT_EQ(reader.GetDataObject(1)->SampleCount, 103u);
    EXPECT_EQ(reader.GetDataObject(1)->Name, "y");
    EXPECT_DOUBLE_EQ(reader.GetDataObject(0)->XEnd, 0.099);
}

TEST(HVKStripchart, TheLastXChannelAddedIsTheMaster) {
    TScratchFolder dir;
    THVKDataObjectsStripchart rec;
    AddTimeAndY(rec);
    rec.AddChannel(hvkSingle, true, -1, 2, 1, 0, 1, "", "x2", 0, 1);
    ASSERT_TRUE(rec.OpenToWrite(dir / "m.dat"));
    double t = 9;
    float x = 3;
    rec.AddData(0, &t, 1);
    rec.AddData(2, &x, 1);
    rec.EndUpdate();
    // Channel 2 replaced channel 0 as the master: 1 + 2 * 3 = 7, where channel 0 would have given
    // 9.
    EXPECT_EQ(rec.EndTime(), 7.0);  // Offset + Scale x the last sample of the second x channel
    EXPECT_DOUBLE_EQ(rec.GetDataObject(0)->XEnd, 0.001);
    rec.SetEndTime(1.5);
    EXPECT_EQ(rec.EndTime(), 1.5);
}

TEST(HVKStripchart, AddDataRefusals) {
    TScratchFolder dir;
    THVKDataObjectsStripchart rec;
    AddTimeAndY(rec);
    double d[3] = {1, 2, 3};
    EXPECT_FALSE(rec.AddData(0, d, 1));  // no file yet
    ASSERT_TRUE(rec.OpenToWrite(dir / "r"));
    // Channels added after opening have no file. They bring the count to 302, which makes 256 an
    // existing index that is refused all the same.
    for (int i = 0; i < 300; ++i) rec.AddChannel(hvkDouble, false, 0, 1, 0, 0, 1, "", "", 0, 1);
    EXPECT_FALSE(rec.AddData(256, d, 1));
    EXPECT_FALSE(rec.AddData(-1, d, 1));
    EXPECT_FALSE(rec.AddData(1000, d, 1));
    ASSERT_TRUE(rec.AddData(0, d, 3));
    rec.EndUpdate();
    const double xend = rec.GetDataObject(0)->XEnd;
    // An append of 0 samples succeeds, one of a negative number fails, and neither moves the x end
    // or the end time.
    EXPECT_TRUE(rec.AddData(0, d, 0));
    EXPECT_FALSE(rec.AddData(0, d, -5));
    rec.EndUpdate();
    EXPECT_EQ(rec.GetDataObject(0)->XEnd, xend);
    EXPECT_EQ(rec.EndTime(), 3.0);
    EXPECT_EQ(SizeOf(static_cast<THVKDataObjectStripchart*>(rec.GetDataObject(0))->FileHandle()), 112 + 24);
    {
        std::vector<double> many = Steps(1000);
        // 100 bytes more would hold 12 doubles and a half. The file goes back to its 136 bytes, so
        // not even the 12 whole samples of a failed append remain.
        TFileSizeLimit limit(112 + 24 + 100);  // a short write is undone, whole samples stay
        EXPECT_FALSE(rec.AddData(0, many.data(), 1000));
    }
    EXPECT_EQ(SizeOf(static_cast<THVKDataObjectStripchart*>(rec.GetDataObject(0))->FileHandle()), 112 + 24);
}

TEST(HVKStripchart, AFailedJoinKeepsTheChannelFiles) {
    TScratchFolder dir;
    {
        THVKDataObjectsStripchart rec;
        AddTimeAndY(rec);
        ASSERT_TRUE(rec.OpenToWrite(dir / "keep"));
        double d = 1;
        rec.AddData(0, &d, 1);
        rec.AddData(1, &d, 1);
        // A folder under the target name defeats the join at its last step, after the channel
        // files are complete.
        fs::create_directory(dir / "keep.rvx");  // the joined file cannot be created
    }
    EXPECT_TRUE(fs::exists(dir / "keep#0"));
    EXPECT_TRUE(fs::exists(dir / "keep#1"));
    const std::string chunk = ReadFile(dir / "keep#1");  // a whole chunk, its size field filled in
    EXPECT_EQ(chunk.substr(0, 4), "HVKD");
    // The size field was filled in by the failed join, so a kept file is a valid chunk that needs
    // just the 8-byte file header before it.
    EXPECT_EQ(At<uint32_t>(chunk, 4), chunk.size());
    EXPECT_EQ(At<double>(chunk, 112), 1.0);

    std::string debug;
    SetDebugOutputListener([&](const std::string& text) { debug += text; });
    {
        THVKDataObjectsStripchart rec;
        AddTimeAndY(rec);
        ASSERT_TRUE(rec.OpenToWrite(dir / "late"));
        // This channel comes after OpenToWrite and has no file to read a header from. The join
        // raises inside the destructor, which has to catch it and tell the debug output instead.
        rec.AddChannel(hvkDouble, false, 0, 1, 0, 0, 1, "", "", 0, 1);  // has no file: the join raises
    }
    // Removes the listener before the string it captures goes out of scope.
    SetDebugOutputListener(nullptr);
    EXPECT_EQ(debug.rfind("Strip chart recording not joined: Couldn't read chunk: ", 0), 0u) << debug;
    EXPECT_TRUE(fs::exists(dir / "late#0"));
    EXPECT_TRUE(fs::exists(dir / "late#1"));
}

// A recording that could not be joined keeps every channel under a name of its own, never in place of
// what stands there: BASE#i, or where that is taken (by an earlier recording of the base name, a user's
// file or link) the first free BASE#i.n, the number going on from the channel before; the recorder names
// them. So it does where the file system has no unnamed files: there the channel files have hidden
// names of their own until the recording ends, and none is left.
TEST(HVKStripchart, AFailedJoinKeepsEveryChannelUnderAFreeName) {
    const struct {
        const char* what;
        // In the last case "keep#0" and "keep#0.1" are taken, so channel 0 gets .2. Channel 1 goes
        // on from 2 instead of trying .1 again, finds the link there and gets .3.
        std::vector<std::string> taken;  // a name ending in "@" is a link to nowhere
        std::vector<std::string> kept;
    } cases[] = {
        {"free", {}, {"keep#0", "keep#1"}},
        {"an earlier recording's", {"keep#0", "keep#1"}, {"keep#0.1", "keep#1.1"}},
        {"a user's file at one", {"keep#1"}, {"keep#0", "keep#1.1"}},
        {"two earlier recordings and a link", {"keep#0", "keep#1", "keep#0.1", "keep#1.1", "keep#1.2@"},
         {"keep#0.2", "keep#1.3"}},
    };
    for (const bool unnamed : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (unnamed ? "" : ", without unnamed files"));
            TScratchFolder dir;
            std::vector<std::string> names = {"keep.rvx"};
            for (std::string name : c.taken) {
                if (name.ends_with('@')) {
                    name.pop_back();
                    // A link to nowhere counts as taken although a test that follows links would
                    // call the name free.
                    fs::create_symlink(dir / "nowhere", dir / name);
                } else {
                    WriteFile(dir / name, "taken");
                }
                names.push_back(name);
            }
            std::vector<std::string> kept;
            for (const std::string& name : c.kept) kept.push_back(dir / name);
            // From here on the list is what the folder should hold at the end: the blocking
            // folder, the names that were taken and the kept files.
            names.insert(names.end(), c.kept.begin(), c.kept.end());
            std::sort(names.begin(), names.end());
            fs::create_directory(dir / "keep.rvx");  // the joined file cannot be created
            EXPECT_TRUE(InChild([&] {
                if (!unnamed && !InjectDiskFaults({.NoUnnamedFiles = true})) return false;
                THVKDataObjectsStripchart rec;
                AddTimeAndY(rec);
                const double samples[2] = {1, 2};
                if (!rec.OpenToWrite(dir / "keep") || !rec.AddData(0, &samples[0], 1) || !rec.AddData(1, &samples[1], 1))
                    return false;
                // Counts entries beyond the visible ones expected so far. In the first case there
                // is 1 entry, 2 are to be kept and 3 are in the list: 1 + 2 - 3 = 0, or 2 with
                // hidden channel files. It has to be taken before the join and the keeping change
                // the folder.
                const size_t hidden = Entries(dir / ".").size() + kept.size() - names.size();
                // The order matters: the join is tried first, then the files are kept, and only
                // after that do KeptFiles and Error describe the outcome.
                return !rec.CombineForRead(dir / "keep.rvx") && hidden == (unnamed ? 0u : 2u) &&
                       rec.KeepChannelFiles() && rec.KeptFiles() == kept && rec.Error().empty();
            }));
            EXPECT_EQ(Entries(dir / "."), names);
            for (const std::string& name : c.taken) {
                if (name.ends_with('@')) continue;
                EXPECT_EQ(ReadFile(dir / name), "taken") << name;
            }
            for (size_t i = 0; i < kept.size(); ++i) {
                const std::string chunk = ReadFile(kept[i]);  // a whole chunk of its channel
                // One double after the header. Channel i holds 1 + i, so two files kept under each
                // other's names would show.
                ASSERT_EQ(chunk.size(), 112u + 8u) << kept[i];
                EXPECT_EQ(At<uint32_t>(chunk, 4), chunk.size());
                EXPECT_EQ(At<double>(chunk, 112), 1.0 + static_cast<double>(i));
            }
        }
    }
}

// Where the file system has no unnamed files, a joined recording leaves nothing of its channel files, and
// one whose join failed keeps them when the recorder goes, telling only what it lost.
TEST(HVKStripchart, WithoutUnnamedFilesTheChannelFilesGoOnlyOnceJoined) {
    for (const bool joins : {true, false}) {
        SCOPED_TRACE(joins);
        TScratchFolder dir;
        // The folder stands where the joined file would go, which makes the destructor's join
        // fail.
        if (!joins) fs::create_directory(dir / "run.rvx");
        EXPECT_TRUE(InChild([&] {
            if (!InjectDiskFaults({.NoUnnamedFiles = true})) return false;
            std::string debug;
            SetDebugOutputListener([&](const std::string& text) { debug += text; });
            {
                THVKDataObjectsStripchart rec;
                AddTimeAndY(rec);
                const double d = 1;
                if (!rec.OpenToWrite(dir / "run") || !rec.AddData(0, &d, 1) || !rec.AddData(1, &d, 1)) return false;
            }
            SetDebugOutputListener(nullptr);
            // Keeping the files under plain names counts as no loss, so the recorder says nothing
            // in either case.
            return debug.empty();
        }));
        const std::vector<std::string> left =
            joins ? std::vector<std::string>{"run.rvx"} : std::vector<std::string>{"run#0", "run#1", "run.rvx"};
        EXPECT_EQ(Entries(dir / "."), left);
        if (joins) {
            EXPECT_EQ(THVKDataObjectsRVX(dir / "run.rvx").GetDataObjectCount(), 2);
        }
    }
}

// Channel files that cannot be kept (their folder took no new file since the recording began) are lost,
// and the recorder says which and why: to the caller that keeps them, else on the debug output.
TEST(HVKStripchart, AChannelThatCannotBeKeptIsTold) {
    TScratchFolder dir;
    // The unprivileged user has to create "sub" in here. As its owner that user can also change
    // its mode later.
    ASSERT_EQ(chmod((dir / "").c_str(), 0777), 0);
    const std::string sub = dir / "sub";
    const std::string lost = sub + "/run#0 not kept: Permission denied; " + sub + "/run#1 not kept: Permission denied";
    EXPECT_TRUE(AsUnprivilegedUser([&] {
        std::string debug;
        SetDebugOutputListener([&](const std::string& text) { debug += text; });
        THVKDataObjectsStripchart rec;
        // Two recorders with the same fault: for one the test asks to keep the files, the other is
        // destroyed. It is on the heap so that this happens while the listener is still set.
        auto destroyed = std::make_unique<THVKDataObjectsStripchart>();
        AddTimeAndY(rec);
        AddTimeAndY(*destroyed);
        const bool opened = CreateDir(sub) && rec.OpenToWrite(sub + "/run") && destroyed->OpenToWrite(sub + "/run");
        // The channel files are already open and stay usable. What fails is giving them a name in
        // a folder that takes no new entries.
        if (!opened || chmod(sub.c_str(), 0555) != 0) return false;
        const bool told = !rec.CombineForRead(sub + "/run.rvx") && !rec.KeepChannelFiles() &&
                          rec.KeptFiles() == std::vector<std::string>{"", ""} && rec.Error() == lost;
        destroyed.reset();
        // Ends the listening before the first recorder is destroyed at the end of the lambda, so
        // the text compared comes from the other one alone.
        SetDebugOutputListener(nullptr);
        return told && debug == "Strip chart channel file " + lost + "\r\n";
    }));
}

// A recording its host joined is not joined again when the recorder goes, and leaves no channel file;
// one whose join failed is still joined then.
TEST(HVKStripchart, AJoinByTheHostIsNotRepeated) {
    const struct {
        bool hostJoins;
        std::vector<std::string> left;
    } cases[] = {{true, {"mine.rvx"}}, {false, {"host.rvx"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hostJoins);
        TScratchFolder dir;
        std::string debug;
        SetDebugOutputListener([&](const std::string& text) { debug += text; });
        {
            THVKDataObjectsStripchart rec;
            AddTimeAndY(rec);
            ASSERT_TRUE(rec.OpenToWrite(dir / "host"));
            double d[2] = {1, 2};
            rec.AddData(0, d, 2);
            rec.AddData(1, d, 2);
            // The folder blocks the host's name only. The destructor joins under the base name
            // "host", where nothing is in the way.
            if (!c.hostJoins) fs::create_directory(dir / "mine.rvx");  // the host's join cannot create it
            EXPECT_EQ(rec.CombineForRead(dir / "mine.rvx"), c.hostJoins);
        }
        SetDebugOutputListener(nullptr);
        EXPECT_EQ(debug, "");
        // FindFiles is expected to give files and not the blocking folder "mine.rvx", which is
        // still there in the second case.
        EXPECT_EQ(FindFiles(dir / ".", "*"), c.left);
        THVKDataObjectsRVX reader(dir / c.left[0]);
        ASSERT_EQ(reader.GetDataObjectCount(), 2);
        EXPECT_EQ(reader.GetDataObject(1)->SampleCount, 2u);
    }
}

// "\\" separates folders in every name a data file is made or opened by, as "/" does: the folder of the
// writer's and the recorder's channel files, the joins, the reader and both exports; only the joined and
// exported files are left.
TEST(HVKRVX, BackslashSeparatesFoldersInEveryFileName) {
    TScratchFolder dir;
    ASSERT_TRUE(CreateDir(dir / "sub"));
    struct TInFolder {
        // Initialized before the constructor's body runs, so it holds the folder from before the
        // change.
        std::string Before = GetCurrentDir();
        explicit TInFolder(const std::string& folder) { SetCurrentDir(folder); }
        ~TInFolder() { SetCurrentDir(Before); }
    };
    {
        // Declared first and therefore destroyed last in this block. The recorder joins in its
        // destructor under a relative name, which needs the changed folder to be current still.
        TInFolder in(dir / ".");
        {
            THVKFileWriter w;
            w.AddChannel(hvkDouble, true, -1, 1, 0, 0, 1, "s", "t", 0, 0.5);
            w.AddChannel(hvkDouble, false, 0, 1, 0, 0, 1, "V", "y", 0, 0.5);
            ASSERT_TRUE(w.OpenToWrite("sub\\w"));
            EXPECT_EQ(FolderOf(w.Channel(1)->ChannelFile), dir / "sub");
            const std::vector<double> t = Steps(3, 0, 0.5), y = Steps(3, 1);
            ASSERT_TRUE(w.AddData(0, t.data(), 3));
            ASSERT_TRUE(w.AddData(1, y.data(), 3));
            ASSERT_TRUE(w.CombineForRead("sub\\w.rvx"));
        }
        THVKDataObjectsRVX reader("sub\\w.rvx");
        ASSERT_EQ(reader.GetDataObjectCount(), 2);
        reader.DumpToAscii("sub\\w.txt", ";");
        reader.DumpToPexon("sub\\w_24-12-2003_18-30-00.pexn");
        THVKDataObjectsStripchart rec;
        AddTimeAndY(rec);
        ASSERT_TRUE(rec.OpenToWrite("sub\\run"));
        EXPECT_EQ(FolderOf(static_cast<THVKDataObjectStripchart*>(rec.GetDataObject(1))->FileHandle()), dir / "sub");
        double d = 1;
        ASSERT_TRUE(rec.AddData(0, &d, 1));
        ASSERT_TRUE(rec.AddData(1, &d, 1));
    }
    // A backslash taken literally would have left a file with a name like "sub\w.rvx" here instead
    // of one in the subfolder.
    EXPECT_TRUE(FindFiles(dir / ".", "*").empty());
    EXPECT_EQ(Entries(dir / "sub"),
              (std::vector<std::string>{"run.rvx", "w.rvx", "w.txt", "w_24-12-2003_18-30-00.pexn"}));
    EXPECT_EQ(ReadFile(dir / "sub/w.txt").substr(0, 10), "\"t\";\"y\";\r\n");
    // The header, 95 channel records and three rows of 190 bytes, even though the source has one y
    // channel.
    EXPECT_EQ(fs::file_size(dir / "sub/w_24-12-2003_18-30-00.pexn"), 36u + 95 * 72 + 3 * 190);
}

TEST(HVKStripchart, WithoutRecordingNothingIsLeft) {
    TScratchFolder dir;
    {
        THVKDataObjectsStripchart rec;
        AddTimeAndY(rec);
        // Before OpenToWrite a join has nothing to do and reports success without creating a file.
        EXPECT_TRUE(rec.CombineForRead(dir / "none.rvx"));  // nothing recorded, nothing to do
    }
    {
        THVKDataObjectsStripchart rec;
        AddTimeAndY(rec);
        EXPECT_FALSE(rec.OpenToWrite(dir / "missing/run"));
    }
    EXPECT_TRUE(fs::is_empty(dir / "."));
    // An unknown element type is refused when the channel is added, with the same exception the
    // file reader raises for one.
    EXPECT_THROW(THVKDataObjectsStripchart().AddChannel(99, false, -1, 1, 0, 0, 1, "", "", 0, 1), EZeroDivide);
}

TEST(HVKStripchart, AChannelFileShorterThanItsHeaderHoldsNothing) {
    TScratchFolder dir;
    THVKDataObjectsStripchart rec;
    AddTimeAndY(rec);
    ASSERT_TRUE(rec.OpenToWrite(dir / "cut"));
    auto& ch = *static_cast<THVKDataObjectStripchart*>(rec.GetDataObject(1));
    // Shorter than the 112-byte header. The count is unsigned, so the difference 50 - 112 must not
    // be turned into samples.
    ASSERT_EQ(ftruncate(ch.FileHandle(), 50), 0);
    TPull p = Pull(ch, 0, 10);
    EXPECT_EQ(p.data, nullptr);
    EXPECT_FALSE(p.more);
    EXPECT_EQ(ch.SampleCount, 0u);
}

TEST(HVKStripchart, EndUpdateReleasesOnlyItsOwnLock) {
    THVKDataObjectsStripchart rec;
    int fired = 0;
    rec.SetOnNewData([&](TObject*) { ++fired; });
    // Without a StartUpdate before it, EndUpdate still succeeds and fires the event, but must not
    // release a lock this thread does not hold.
    EXPECT_TRUE(rec.EndUpdate());
    EXPECT_EQ(fired, 1);
    // A second thread can take and release the lock only if the call above left it free and
    // intact. Joining it before the next lines also makes the plain counter readable here.
    std::thread other([&] {
        EXPECT_TRUE(rec.StartUpdate());
        EXPECT_TRUE(rec.EndUpdate());
    });
    other.join();
    EXPECT_EQ(fired, 2);
    EXPECT_TRUE(rec.StartUpdate());  // the lock is free again
    EXPECT_TRUE(rec.EndUpdate());
}

TEST(HVKStripchart, TenMillionSamplesKeepMemoryFlat) {
    TScratchFolder dir;
    THVKDataObjectsStripchart rec;
    rec.AddChannel(hvkSingle, false, -1, 1, 0, 0, 1, "", "long", 0, 1);
    ASSERT_TRUE(rec.OpenToWrite(dir / "long"));
    THVKDataObject& ch = *rec.GetDataObject(0);
    std::vector<float> block(1000);
    size_t before = 0;
    for (int b = 0; b < 10000; ++b) {
        for (int i = 0; i < 1000; ++i) block[i] = static_cast<float>(b * 1000 + i);
        rec.StartUpdate();
        ASSERT_TRUE(rec.AddData(0, block.data(), 1000));
        rec.EndUpdate();
        ch.Lock();
        // A start beyond the end is clipped to the last sample, so this reads the newest value
        // without knowing the count.
        TPull p = Pull(ch, UINT32_MAX, UINT32_MAX);
        ASSERT_EQ(p.to, uint32_t(b * 1000 + 999));
        ASSERT_EQ(*static_cast<const float*>(p.data), block[999]);
        ch.Unlock();
        // The baseline is taken after some blocks, when buffers have been allocated, so that the
        // difference shows growth with the recording alone.
        if (b == 10) before = ResidentBytes();
    }
    EXPECT_EQ(ch.SampleCount, 10000000u);
    EXPECT_LT(ResidentBytes(), before + (8u << 20));  // the 40 MB recording stays on disk
    TPull p = Pull(ch, 0, UINT32_MAX);  // windows of 256 KB
    // 256 KB hold 65536 floats of 4 bytes, so the first window ends at 65535 and more are to come.
    EXPECT_EQ(p.to, 65535u);
    EXPECT_TRUE(p.more);
}

// ---------------------------------------------------------------------------------------------
// Spline data object

namespace {

Variant Singles(const std::vector<double>& values) {
    Variant a = VarArrayCreate({0, static_cast<int>(values.size()) - 1}, varSingle);
    // Values are rounded to float. The tests use small whole numbers, which survive this exactly,
    // so they can compare with results calculated from doubles.
    for (size_t i = 0; i < values.size(); ++i) VarArrayPut(a, Variant(static_cast<float>(values[i])), {int(i)});
    return a;
}

std::unique_ptr<THVKDataObjectMemorySpline> NewSpline(THVKSplineType type, double scale = 1, double offset = 0) {
    std::unique_ptr<THVKDataObjectMemorySpline> s(
        New<THVKDataObjectMemorySpline>(0, 1, 0, scale, offset, 0, 1, "", "s", false, -1));
    // Has to be set before the points, because SetDataOle fits the curve at once with the type it
    // finds.
    s->SplineType = type;
    return s;
}

std::vector<double> SamplesOf(THVKDataObject& obj) {
    TPull p = Pull(obj, 0, UINT32_MAX);
    if (!p.data) return {};
    const double* d = static_cast<const double*>(p.data);
    // The window's end is inclusive, hence the + 1. One pull is taken to bring all samples, which
    // holds for the 600 of a spline.
    return std::vector<double>(d, d + p.to + 1);
}

}  // namespace

TEST(HVKSpline, AutoChoosesTheBSplineBelowFivePoints) {
    const std::vector<double> x4 = {0, 1, 2, 3}, y4 = {0, 2, 1, 3};
    const std::vector<double> x5 = {0, 1, 2, 3, 4}, y5 = {0, 2, 1, 3, 2};
    auto s = NewSpline(splAuto);
    // Four points: the automatic choice has to give the same 600 samples as a B-spline calculated
    // directly. The fifth point switches to Akima, and then single values come from the Akima
    // polynomial too.
    s->SetDataOle(Singles(x4), Singles(y4));
    THVKBSpline b;
    b.CalcKoefficients(x4, y4);
    THVKDynArrayDouble expected;
    b.GetYArray(600, expected);
    EXPECT_EQ(SamplesOf(*s), expected);
    s->SetDataOle(Singles(x5), Singles(y5));
    THVKAkimaSpline a;
    a.CalcKoefficients(x5, y5);
    a.GetYArray(0, 4, 600, expected);
    EXPECT_EQ(SamplesOf(*s), expected);
    double y;
    EXPECT_TRUE(s->GetYValue(2.5, y));
    EXPECT_EQ(y, a.GetYValue(2.5));
}

TEST(HVKSpline, AkimaCurveOverItsPoints) {
    auto s = NewSpline(splAkima);
    int changes = 0;
    s->OnChange = [&](TObject*) { ++changes; };
    s->SetDataOle(Singles({0, 1, 2, 3, 4, 6}), Singles({0, 1, 4, 9, 16, 36}));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(s->XStart, 0.0);
    // The span 6 divided by 600 samples. The last sample thus stands at 5.99, while x end is the
    // last point, 6.
    EXPECT_DOUBLE_EQ(s->XStep, 0.01);
    EXPECT_EQ(s->XEnd, 6.0);
    EXPECT_EQ(s->SampleCount, 600u);
    EXPECT_EQ(s->DataType, hvkDouble);
    TPull p = Pull(*s, 599, 1000);
    EXPECT_EQ(p.from, 599u);
    EXPECT_EQ(p.to, 599u);
    EXPECT_EQ(p.type, hvkDouble);
    double y = 5;
    // Outside the points the call fails and sets the value to 0 instead of leaving the old 5.
    EXPECT_FALSE(s->GetYValue(6.5, y));
    EXPECT_EQ(y, 0.0);
    EXPECT_TRUE(s->GetYValue(3, y));
    EXPECT_DOUBLE_EQ(y, 9.0);
}

TEST(HVKSpline, BSplineValuesComeFromTheSamples) {
    auto s = NewSpline(splB, 2, 1);  // x and y both go through Scale and Offset
    s->SetDataOle(Singles({0, 1, 2}), Singles({0, 3, 1}));
    // The x points 0 to 2 become 1 + 2 * 0 = 1 and 1 + 2 * 2 = 5; the first y value becomes 1 in
    // the same way.
    EXPECT_EQ(s->XStart, 1.0);
    EXPECT_EQ(s->XEnd, 5.0);
    const std::vector<double> samples = SamplesOf(*s);
    ASSERT_EQ(samples.size(), 600u);
    EXPECT_DOUBLE_EQ(samples[0], 1.0);
    double y;
    EXPECT_TRUE(s->GetYValue(5, y));
    // The end of the range belongs to the last sample. In between, x = 3 is 2 of 4 units along,
    // which is sample 300 of 600.
    EXPECT_EQ(y, samples[599]);
    EXPECT_TRUE(s->GetYValue(3, y));
    EXPECT_EQ(y, samples[300]);
    EXPECT_FALSE(s->GetYValue(0.5, y));

    auto same = NewSpline(splB);  // all points at one x
    // Both points at x = 2 make a span of 0, so the sample index cannot come from a division by
    // the step; sample 0 answers.
    same->SetDataOle(Singles({2, 2}), Singles({1, 3}));
    EXPECT_TRUE(same->GetYValue(2, y));
    EXPECT_EQ(y, SamplesOf(*same)[0]);
    EXPECT_FALSE(same->GetYValue(2.5, y));
}

TEST(HVKSpline, OnePointIsACurveThatStaysOnIt) {
    for (THVKSplineType type : {splB, splAuto}) {
        auto s = NewSpline(type, 2, 1);
        s->SetDataOle(Singles({3}), Singles({4}));
        // The point (3, 4) becomes 1 + 2 * 3 = 7 and 1 + 2 * 4 = 9. With step 0 all 600 samples
        // stand at that x and have that y.
        EXPECT_EQ(s->XStart, 7.0);
        EXPECT_EQ(s->XStep, 0.0);
        EXPECT_EQ(s->XEnd, 7.0);
        EXPECT_EQ(s->SampleCount, 600u);
        EXPECT_EQ(SamplesOf(*s), std::vector<double>(600, 9.0));
        double y = 0;
        EXPECT_TRUE(s->GetYValue(7, y));
        EXPECT_EQ(y, 9.0);
        EXPECT_FALSE(s->GetYValue(7.5, y));
    }
}

TEST(HVKSpline, AFailedFitKeepsTheCurve) {
    auto s = NewSpline(splAkima);
    double y = 1;
    EXPECT_FALSE(s->GetYValue(1, y));  // no points yet
    EXPECT_EQ(y, 0.0);
    EXPECT_THROW(s->SetDataOle(Singles({0, 1, 2, 3}), Singles({0, 1, 2, 3})), EHVKAkima);
    EXPECT_EQ(s->SampleCount, 0u);
    EXPECT_EQ(Pull(*s, 0, 10).data, nullptr);

    s->SetDataOle(Singles({0, 1, 2, 3, 4, 6}), Singles({1, 1, 1, 1, 1, 1}));
    const std::vector<double> before = SamplesOf(*s);
    // Four points are too few for Akima, and the next line has two points at x = 1. Both raise
    // before anything of the old curve is replaced.
    EXPECT_THROW(s->SetDataOle(Singles({0, 1, 2, 3}), Singles({0, 1, 2, 3})), EHVKAkima);
    EXPECT_THROW(s->SetDataOle(Singles({0, 1, 1, 3, 4}), Singles({0, 1, 2, 3, 4})), EHVKAkima);
    EXPECT_EQ(s->SampleCount, 600u);
    EXPECT_EQ(s->XEnd, 6.0);
    EXPECT_EQ(SamplesOf(*s), before);
    // Asks from another thread, because the lock lets its own thread in again and would hide that
    // it is still held.
    std::thread([&] { EXPECT_TRUE(s->GetYValue(5, y)); }).join();  // the failed fits released the lock

    s->SetDataOle(Variant(1), Singles({1}));  // no arrays: only the change event
    EXPECT_EQ(SamplesOf(*s), before);
    std::vector<double> values = {7};
    // A value that is no array leaves the vector as it is. An array of an element type without a
    // conversion empties it.
    s->ConvertOle(Variant(1), values);
    EXPECT_EQ(values, std::vector<double>{7});
    s->ConvertOle(VarArrayCreate({0, 1}, varByte), values);
    EXPECT_TRUE(values.empty());
}

// ---------------------------------------------------------------------------------------------
// Data group and statistic bins

namespace {

struct ResponderScope {
    explicit ResponderScope(TModalResponder r) { SetModalResponder(std::move(r)); }
    // Also runs when an assertion leaves the test early, so no responder stays behind with
    // references to the test's dead variables.
    ~ResponderScope() { SetModalResponder(nullptr); }
};

std::unique_ptr<THVKDataObjectMemory> Member(const std::vector<double>& values, double xstep = 0.5) {
    // The values 1, 2, 3 and 4 for start, scale, offset and x channel all differ from the usual
    // defaults, so a statistic curve shows whether it took them over.
    std::unique_ptr<THVKDataObjectMemory> m(New<THVKDataObjectMemory>(1, xstep, 0, 2, 3, -1, 1, "V", "m", false, 4));
    m->SetDataOle(Singles(values));
    return m;
}

std::vector<double> SinglesOf(THVKDataObject& obj) {
    TPull p = Pull(obj, 0, UINT32_MAX);
    // Reads floats and has no test for a null pointer, so the object has to hold Single samples.
    const float* d = static_cast<const float*>(p.data);
    return std::vector<double>(d, d + p.to + 1);
}

}  // namespace

TEST(HVKDataGroup, PointByPointStatistics) {
    THVKDataGroup g;
    EXPECT_EQ(g.GetMinValueOfIndex(0), 0.0f);
    EXPECT_EQ(g.GetMeanValueOfIndex(0), 0.0f);
    EXPECT_EQ(g.GetMeanCurve(), nullptr);
    auto a = Member({1, 10}), b = Member({5, 20}), c = Member({3, 0});
    for (auto* m : {a.get(), b.get(), c.get()}) ASSERT_TRUE(g.AddDataObj(m));
    // Statistics work on raw samples: index 0 has 1, 5 and 3. The members' scale 2 and offset 3
    // are not applied but passed on to the curves made from them.
    EXPECT_EQ(g.GetMinValueOfIndex(0), 1.0f);
    EXPECT_EQ(g.GetMaxValueOfIndex(0), 5.0f);
    EXPECT_EQ(g.GetMeanValueOfIndex(0), 3.0f);

    struct {
        THVKDataObjectMemory* curve;
        const char* name;
        std::vector<double> values;
    } curves[] = {{g.GetMinCurve(), "min. curve", {1, 0}},
                  {g.GetMaxCurve(), "max. curve", {5, 20}},
                  {g.GetMeanCurve(), "mean value curve", {3, 10}},
                  {g.GetDifferenceCurve(b.get(), a.get()), "diff. curve", {4, 10}}};
    for (auto& c : curves) {
        // The group hands each curve over to its caller, who has to delete it.
        std::unique_ptr<THVKDataObjectMemory> owned(c.curve);
        EXPECT_EQ(owned->Name, c.name);
        EXPECT_EQ(SinglesOf(*owned), c.values);
        EXPECT_EQ(owned->DataType, varSingle);
        EXPECT_EQ(owned->XStart, 1.0);
        EXPECT_EQ(owned->XEnd, 1.5);
        EXPECT_EQ(owned->Scale, 2.0);
        EXPECT_EQ(owned->Offset, 3.0);
        EXPECT_EQ(owned->Unit, "V");
        EXPECT_EQ(owned->XChannelIndex, 4);
        EXPECT_FALSE(owned->IsXChannel);
    }

    auto shorter = Member({1});
    // The group compares the x layout, so the true end of one sample would have kept this member
    // out. Index 1 then raises, because one of the four members has no such sample.
    shorter->XEnd = a->XEnd;  // the same x layout, fewer samples
    ASSERT_TRUE(g.AddDataObj(shorter.get()));
    EXPECT_THROW(g.GetMaxValueOfIndex(1), EVariantBadIndexError);
    g.RemoveDataObj(3);
    EXPECT_EQ(g.GetMaxValueOfIndex(1), 20.0f);
    // Empties the group without deleting the members, which belong to the pointers in this test.
    g.ClearAll();
    EXPECT_EQ(g.GetMaxCurve(), nullptr);
}

TEST(HVKDataGroup, AMismatchedCurveIsRefusedWithAMessage) {
    std::string message;
    ResponderScope scope([&](TCustomForm& f) { message = dynamic_cast<TMessageForm&>(f).Message()->Caption(); });
    THVKDataGroup g;
    auto a = Member({1}), other = Member({1}, 0.25);
    // An empty group takes any curve. Only then does the step of 0.25 against 0.5 make a
    // difference.
    EXPECT_TRUE(g.AddDataObj(other.get()));  // the first always fits
    g.ClearAll();
    EXPECT_TRUE(g.AddDataObj(a.get()));
    EXPECT_TRUE(message.empty());
    EXPECT_FALSE(g.AddDataObj(other.get()));
    EXPECT_EQ(message, "Failed to add object to group!");
    EXPECT_FALSE(g.AddDataObj(nullptr));
    EXPECT_EQ(g.GetMeanValueOfIndex(0), 1.0f);  // still the one member
}

TEST(HVKDataGroup, StatisticMarkersGoIntoBinsByX) {
    THVKDataGroup g;
    // The result is the number of bins when a new one was made, and 0 when the value went into an
    // existing bin with the same x.
    EXPECT_EQ(g.AddMarkerData(2.0f, 7.0f), 1);
    EXPECT_EQ(g.AddMarkerData(2.0f, 9.0f), 0);
    EXPECT_EQ(g.AddMarkerData(3.0f, 1.0f), 2);
    ASSERT_EQ(g.GetStatisticMarkerCount(), 2);
    THVKDataBin* bin = g.GetStatisticMarker(0);
    EXPECT_EQ(bin->GetMin(), 7.0f);
    EXPECT_EQ(bin->GetMax(), 9.0f);
    EXPECT_EQ(bin->GetMean(), 8.0f);
    EXPECT_EQ(g.GetStatisticMarker(2), nullptr);
    EXPECT_EQ(g.GetStatisticMarker(-1), nullptr);
    // A bin without values answers 0 for all three, so the mean does not divide by a count of 0.
    THVKDataBin empty(1.0f);
    EXPECT_EQ(empty.GetMin(), 0.0f);
    EXPECT_EQ(empty.GetMax(), 0.0f);
    EXPECT_EQ(empty.GetMean(), 0.0f);
}

TEST(HVKDataGroup, MarkerCurvesAndTheirSplineStatistics) {
    THVKDataGroup g;
    // Without curves a placeholder comes back. The maximum and minimum show it rounded to float,
    // -999999995904, and the mean shows it in full.
    EXPECT_EQ(g.GetMaxSplineValueOfPosX(1), -999999995904.0);
    EXPECT_EQ(g.GetMinSplineValueOfPosX(1), -999999995904.0);
    EXPECT_EQ(g.GetMeanSplineValueOfPosX(1), -999999999999.0);
    EXPECT_EQ(g.GetMaxSplineCurve(), nullptr);
    float xmin = 1, xmax = 1;
    // Without curves both ends are set to 0, yet the call reports success, so a caller cannot tell
    // from the result that nothing was there.
    EXPECT_TRUE(g.GetXMinXmaxOfSplines(xmin, xmax));
    EXPECT_EQ(xmin, 0.0f);
    EXPECT_EQ(xmax, 0.0f);

    const int low = g.CreateMarkerCurve(splAkima, 0, 6, 0, 10);
    const int high = g.CreateMarkerCurve(splAkima, 0, 6, 0, 10);
    // A curve without points takes no part in the statistics; otherwise the minimum or mean below
    // would differ.
    g.CreateMarkerCurve(splB, 0, 1, 0, 1);  // stays without points
    // Three curves have the indexes 0 to 2. The refused marker must not set the changed flag.
    EXPECT_FALSE(g.AddMarkerToCurve(3, 0, 0));
    EXPECT_FALSE(g.MarkerCurvesChanged);
    for (float x : {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 6.0f}) {
        ASSERT_TRUE(g.AddMarkerToCurve(low, x, 1));
        // Halving x squeezes the second curve into 0 to 3. The overall range is still 0 to 6, and
        // beyond 3 the statistics have one curve left.
        ASSERT_TRUE(g.AddMarkerToCurve(high, x / 2, 3));  // spans 0 to 3 only
    }
    EXPECT_TRUE(g.MarkerCurvesChanged);
    // Fits the splines from the markers collected so far and clears the flag. New markers need
    // another call before the values below include them.
    g.ProcessMarkerData();
    EXPECT_FALSE(g.MarkerCurvesChanged);
    EXPECT_TRUE(g.GetXMinXmaxOfSplines(xmin, xmax));
    EXPECT_EQ(xmin, 0.0f);
    EXPECT_EQ(xmax, 6.0f);
    EXPECT_DOUBLE_EQ(g.GetMaxSplineValueOfPosX(2), 3.0);
    EXPECT_DOUBLE_EQ(g.GetMinSplineValueOfPosX(2), 1.0);
    // At x = 2 both curves answer, (1 + 3) / 2 = 2. At x = 5 the mean divides by one curve, not by
    // two.
    EXPECT_DOUBLE_EQ(g.GetMeanSplineValueOfPosX(2), 2.0);
    EXPECT_DOUBLE_EQ(g.GetMeanSplineValueOfPosX(5), 1.0);  // only the first reaches x = 5

    struct {
        THVKDataObjectMemory* curve;
        const char* name;
        double at1, at5;
    } curves[] = {{g.GetMaxSplineCurve(), "max. spline curve", 3, 1},
                  {g.GetMinSplineCurve(), "min. spline curve", 1, 1},
                  {g.GetMeanSplineCurve(), "mean spline curve", 2, 1}};
    for (auto& c : curves) {
        std::unique_ptr<THVKDataObjectMemory> owned(c.curve);
        EXPECT_EQ(owned->Name, c.name);
        EXPECT_EQ(owned->SampleCount, 600u);
        EXPECT_EQ(owned->XStart, 0.0);
        EXPECT_FLOAT_EQ(owned->XStep, 0.01f);
        // These curves end on their last sample, 599 * 0.01 = 5.99, not on the last marker at 6.
        EXPECT_NEAR(owned->XEnd, 5.99, 1e-5);
        EXPECT_EQ(owned->YMax, 10.0);
        const std::vector<double> v = SinglesOf(*owned);
        // With a step of 0.01 sample 100 stands at x = 1, where both curves exist, and sample 500
        // at x = 5, where one does.
        EXPECT_FLOAT_EQ(v[100], c.at1);
        EXPECT_FLOAT_EQ(v[500], c.at5);
    }
    g.ClearMarkerCurves();
    EXPECT_EQ(g.GetMeanSplineCurve(), nullptr);
    EXPECT_FALSE(g.AddMarkerToCurve(0, 1, 1));
}

// ---------------------------------------------------------------------------------------------
// Pexon export

namespace {

// A reader of the Pexon layout on its own: a 36-byte header, 95 records of 72 bytes, rows of 95
// little-endian 16-bit values.
struct TPexonRecord {
    std::string Name, Unit;
    uint16_t Number = 0, Kind = 0;
    float Factor = 0, Offset = 0, Max = 0, Min = 0;
    bool ZeroGaps = false;  // the bytes the layout leaves zero are zero
};

struct TPexonFile {
    uint16_t Magic = 0, Version = 0, Channels = 0;
    uint32_t Rows = 0;
    float Step = 0;
    int32_t Seconds = 0;
    bool ZeroGaps = false;
    std::vector<TPexonRecord> Records;
    std::string Bytes;

    explicit TPexonFile(const std::string& file) : Bytes(ReadFile(file)) {
        // Tells whether n bytes from an offset are all zero, for the parts of the layout that
        // carry no value.
        auto zero = [&](size_t from, size_t n) { return Bytes.substr(from, n) == std::string(n, '\0'); };
        Magic = At<uint16_t>(Bytes, 0);
        Version = At<uint16_t>(Bytes, 2);
        Channels = At<uint16_t>(Bytes, 4);
        Rows = At<uint32_t>(Bytes, 8);
        Step = At<float>(Bytes, 12);
        Seconds = At<int32_t>(Bytes, 28);
        ZeroGaps = zero(6, 2) && zero(16, 12) && zero(32, 4);
        for (size_t k = 0; k < 95; ++k) {
            // The records follow the 36-byte header. Within one, the name starts at 0, the unit at
            // 21, the number at 32, then four floats from 36, and the kind at 62.
            const size_t r = 36 + 72 * k;
            TPexonRecord rec;
            // A text that fills its field has no terminator, so the field is cut out by its length
            // first. Going through c_str then ends a shorter text at its first zero byte.
            rec.Name = Bytes.substr(r, 21).c_str();
            rec.Unit = Bytes.substr(r + 21, 11).c_str();
            rec.Number = At<uint16_t>(Bytes, r + 32);
            rec.Factor = At<float>(Bytes, r + 36);
            rec.Offset = At<float>(Bytes, r + 40);
            rec.Max = At<float>(Bytes, r + 44);
            rec.Min = At<float>(Bytes, r + 48);
            rec.Kind = At<uint16_t>(Bytes, r + 62);
            rec.ZeroGaps = zero(r + 34, 2) && zero(r + 52, 10) && zero(r + 64, 8);
            Records.push_back(rec);
        }
    }
    // Channel k (1 .. 95) of row i.
    int16_t Sample(uint32_t i, int k) const { return At<int16_t>(Bytes, 36 + 95 * 72 + size_t(i) * 190 + size_t(k - 1) * 2); }
    // What the layout says a physical value is written as.
    int16_t CodeOf(double value, int k) const {
        const TPexonRecord& r = Records[k - 1];
        // 65535 steps span the range from the smallest code to the largest, so the minimum becomes
        // -32768 and the maximum 32767. The value passes through a float first, which the
        // comparison of exact codes depends on.
        const float step = std::fabs(r.Max - r.Min) / 65535.0f;
        return static_cast<int16_t>(static_cast<int>(std::nearbyint((double(float(value)) - r.Min) / step)) - 32768);
    }
};

// The seconds from 1970 to a date and time, without time zones.
int32_t UnixSeconds(int y, unsigned m, unsigned d, int h, int min, int s) {
    using namespace std::chrono;
    return static_cast<int32_t>((sys_days{year{y} / month{m} / day{d}} + hours{h} + minutes{min} + seconds{s})
                                    .time_since_epoch()
                                    .count());
}

struct PexonMessage {
    // Declared before the responder scope that writes to it, so it is still there when the scope
    // ends. The responder captures the object's address, so an instance must stay where it was
    // made.
    std::string Text;
    ResponderScope Scope{[this](TCustomForm& f) { Text = dynamic_cast<TMessageForm&>(f).Message()->Caption(); }};
};

// chunk 0 a Double time channel of rows samples, then channels of Doubles.
void WriteForPexon(const std::string& file, uint32_t rows, const std::vector<std::vector<double>>& channels) {
    // Chunk 0 is not exported as a channel, so the vector at index 0 of the argument ends up as
    // Pexon channel 1.
    std::vector<std::vector<double>> all = {Steps(int(rows), 0.0, 0.002)};
    all.insert(all.end(), channels.begin(), channels.end());
    WriteDoubles(file, all, true);
}

}  // namespace

TEST(HVKPexon, TheLayoutOfA2500RowExample) {
    TScratchFolder dir;
    const uint32_t rows = 2500;
    THVKFileWriter w;
    w.AddChannel(hvkDouble, true, -1, 1, 0, 0, 5, "s", "Time", 0, 0.002);
    std::vector<std::vector<double>> doubles(96);
    std::vector<std::vector<int16_t>> words(96);
    for (int k = 1; k <= 95; ++k) {
        const std::string name = k == 3 ? "a name longer than twenty-one" : "ch" + std::to_string(k);
        const std::string unit = k == 3 ? "a long unit text" : "V";
        // Channels 60 to 74 of the layout hold raw 16-bit words instead of scaled values, so the
        // example gives them SmallInt samples.
        if (k >= 60 && k <= 74) {
            w.AddChannel(hvkSmallInt, false, 0, 1, 0, 0, 1, unit, name, 0, 0.002);
            // The sum passes 32767 and wraps in the cast, so the samples cover negative words too
            // and must arrive bit for bit.
            for (uint32_t i = 0; i < rows; ++i) words[k].push_back(static_cast<int16_t>(k * 1000 + i * 37));
        } else {
            w.AddChannel(hvkDouble, false, 0, 0.5, 1, -10, 10, unit, name, 0, 0.002);
            const uint32_t n = k == 95 ? 100 : rows;  // a shorter channel repeats its last sample
            for (uint32_t i = 0; i < n; ++i)
                doubles[k].push_back(k == 1 ? 3.0 : k == 2 ? double(i) : k * std::sin(i * 0.01 * k));
        }
    }
    ASSERT_TRUE(w.OpenToWrite(dir / "p"));
    std::vector<double> t = Steps(int(rows), 0.0, 0.002);
    w.AddData(0, t.data(), int(rows));
    for (int k = 1; k <= 95; ++k)
        ASSERT_TRUE(k >= 60 && k <= 74 ? w.AddData(k, words[k].data(), int(rows))
                                       : w.AddData(k, doubles[k].data(), int(doubles[k].size())));
    ASSERT_TRUE(w.CombineForRead(dir / "p.rvx"));

    const std::string out = dir / "export_24-12-2003_18-30-07.pexn";
    {
        THVKDataObjectsRVX reader(dir / "p.rvx");
        reader.DumpToPexon(out);
    }
    // 36 + 95 * 72 + 2500 * 190 = 481876.
    ASSERT_EQ(fs::file_size(out), 481876u);
    TPexonFile pex(out);
    EXPECT_EQ(pex.Magic, 33);
    EXPECT_EQ(pex.Version, 1);
    EXPECT_EQ(pex.Channels, 95);
    EXPECT_EQ(pex.Rows, rows);
    EXPECT_EQ(pex.Step, 0.002f);
    // The time is taken from the file name, day before month, as if it were UTC.
    EXPECT_EQ(pex.Seconds, UnixSeconds(2003, 12, 24, 18, 30, 7));
    EXPECT_TRUE(pex.ZeroGaps);

    for (int k = 1; k <= 95; ++k) {
        const TPexonRecord& r = pex.Records[k - 1];
        const bool word = k >= 60 && k <= 74;
        EXPECT_EQ(r.Number, k);
        EXPECT_EQ(r.Kind, word ? 0x2001 : 1);
        EXPECT_TRUE(r.ZeroGaps) << k;
        EXPECT_FLOAT_EQ(r.Factor, (r.Max - r.Min) / 65535.0f);
        // With these two a reader of the file gets the physical value back as code * Factor +
        // Offset: the code -32768 gives Min.
        EXPECT_FLOAT_EQ(r.Offset, r.Factor * 32768.0f + r.Min);
        if (word) {
            // Word channels are not scaled, so their record has the fixed range 0 to 1 instead of
            // that of the samples.
            EXPECT_EQ(r.Min, 0.0f);
            EXPECT_EQ(r.Max, 1.0f);
        }
        for (uint32_t i = 0; i < rows; ++i) {
            if (word) {
                ASSERT_EQ(pex.Sample(i, k), words[k][i]) << k << " " << i;
            } else {
                // After its 100 samples channel 95 goes on with the last one, so the row index is
                // limited to the channel's length.
                const double raw = doubles[k][std::min<size_t>(i, doubles[k].size() - 1)];
                ASSERT_EQ(pex.Sample(i, k), pex.CodeOf(1 + 0.5 * raw, k)) << k << " " << i;
            }
        }
    }
    EXPECT_EQ(pex.Records[0].Name, "ch1");
    EXPECT_EQ(pex.Records[0].Min, 1.5f);  // all samples 2.5: the range is widened by 1 each way
    EXPECT_EQ(pex.Records[0].Max, 3.5f);
    EXPECT_EQ(pex.Records[2].Name, "a name longer than tw");
    EXPECT_EQ(pex.Records[2].Unit, "a long unit");
    EXPECT_EQ(pex.Records[1].Min, 1.0f);
    // Raw samples 0 to 2499 with scale 0.5 and offset 1: 1 + 0.5 * 2499 = 1250.5. The range comes
    // from the samples, not from the -10 to 10 of the header.
    EXPECT_EQ(pex.Records[1].Max, 1250.5f);
    EXPECT_EQ(pex.Sample(0, 2), -32768);  // the minimum
    EXPECT_EQ(pex.Sample(rows - 1, 2), 32767);  // the maximum
}

TEST(HVKPexon, FewerChunksGiveEmptyChannels) {
    TScratchFolder dir;
    WriteForPexon(dir / "s.rvx", 10, {Steps(10, 1), Steps(10, -1, -1)});
    THVKDataObjectsRVX reader(dir / "s.rvx");
    const std::string out = dir / "small_01-01-1970_00-00-10.pexn";
    reader.DumpToPexon(out);
    EXPECT_EQ(fs::file_size(out), 36u + 95 * 72 + 10 * 190);
    TPexonFile pex(out);
    // Three chunks less the time channel. The file still has all 95 records and columns; the
    // unused ones get their number, the range 0 to 1 and zero samples.
    EXPECT_EQ(pex.Channels, 2);
    EXPECT_EQ(pex.Seconds, 10);
    EXPECT_EQ(pex.Records[1].Name, "ch2");
    for (int k = 3; k <= 95; ++k) {
        const TPexonRecord& r = pex.Records[k - 1];
        EXPECT_EQ(r.Name, "");
        EXPECT_EQ(r.Unit, "");
        EXPECT_EQ(r.Number, k);
        EXPECT_EQ(r.Min, 0.0f);
        EXPECT_EQ(r.Max, 1.0f);
        EXPECT_EQ(r.Kind, k >= 60 && k <= 74 ? 0x2001 : 1);
        for (uint32_t i = 0; i < 10; ++i) ASSERT_EQ(pex.Sample(i, k), 0);
    }
    // The last row has the highest value of the rising channel and the lowest of the falling one,
    // so each ends at its own limit of the code range.
    EXPECT_EQ(pex.Sample(9, 1), 32767);
    EXPECT_EQ(pex.Sample(9, 2), -32768);
}

TEST(HVKPexon, ANameWithoutDateAndTimeGivesAnEmptyFile) {
    TScratchFolder dir;
    WriteForPexon(dir / "d.rvx", 3, {Steps(3)});
    THVKDataObjectsRVX reader(dir / "d.rvx");
    const std::string folder = GetCurrentDir();
    // Three ways to fail: a long name without a date, a name shorter than a date and time would
    // need, and one whose day is 32.
    for (const std::string& name : {dir / "recording_without_a_date.pxn", std::string("a.pxn"),
                                   dir / "bad_32-12-2003_18-30-00.pexn"}) {
        PexonMessage message;
        // The second name is relative, so its file has to be made in the scratch folder. The old
        // folder comes back before the checks, which use the full path.
        ASSERT_TRUE(SetCurrentDir(dir / "."));
        reader.DumpToPexon(name);
        ASSERT_TRUE(SetCurrentDir(folder));
        EXPECT_EQ(message.Text, "Do not change the file name! Date and time is needed!");
        const std::string made = name[0] == '/' ? name : dir / name;
        // The file is created before the name is examined, so a refused name leaves an empty file
        // behind together with the message.
        EXPECT_EQ(fs::file_size(made), 0u) << name;
    }
    EXPECT_EQ(FormatSettings.DateSeparator, '/');  // the global formats are untouched
}

TEST(HVKPexon, RefusesWhatTheLayoutCannotHold) {
    TScratchFolder dir;
    WriteFile(dir / "empty.rvx", std::string("HVKH\x01\0\0\0", 8));
    THVKDataObjectsRVX empty(dir / "empty.rvx");
    const std::string out = dir / "x_24-12-2003_18-30-00.pexn";
    // A file without chunks is refused before the output is created. The name itself is valid, so
    // it cannot be the reason.
    try {
        empty.DumpToPexon(out);
        FAIL();
    } catch (const EHVKFileMap& e) {
        EXPECT_EQ(e.Message(), "File contains no data");
    }
    EXPECT_FALSE(fs::exists(out));
}

// More chunks than the header's 16-bit count after chunk 0 can say: the layout still takes chunks 1 to
// 95, and the count stays at its largest value.
TEST(HVKPexon, MoreChunksThanTheCountHolds) {
    TScratchFolder dir;
    const struct {
        // 65536 chunks less chunk 0 are 65535, just what 16 bits hold. With 70000 the count would
        // be 69999, which has to stop at 65535 rather than wrap to 4463.
        int chunks;
        uint16_t count;
    } cases[] = {{65536, 65535}, {70000, 65535}};
    for (const auto [chunks, count] : cases) {
        SCOPED_TRACE(chunks);
        // One SmallInt sample a chunk: chunk i holds i.
        std::string bytes("HVKH\x01\0\0\0", 8);
        std::string chunk(114, '\0');
        std::memcpy(chunk.data(), "HVKD", 4);
        PutAt<uint32_t>(chunk, 4, 114);
        PutAt<uint16_t>(chunk, 8, hvkSmallInt);
        PutAt<double>(chunk, 24, 0.5);
        PutAt<double>(chunk, 32, 1.0);
        for (int i = 0; i < chunks; ++i) {
            // The cast wraps from 32768 on, which does no harm: only chunks 1 to 95 are exported.
            PutAt<int16_t>(chunk, 112, static_cast<int16_t>(i));
            bytes += chunk;
        }
        WriteFile(dir / "many.rvx", bytes);
        THVKDataObjectsRVX many(dir / "many.rvx");
        ASSERT_EQ(many.GetDataObjectCount(), chunks);
        const std::string out = dir / "many_24-12-2003_18-30-00.pexn";
        many.DumpToPexon(out);
        ASSERT_EQ(fs::file_size(out), 36u + 95 * 72 + 190);
        TPexonFile pex(out);
        EXPECT_EQ(pex.Channels, count);
        EXPECT_EQ(pex.Rows, 1u);
        EXPECT_EQ(pex.Step, 0.5f);
        for (int k = 1; k <= 95; ++k) {
            const TPexonRecord& r = pex.Records[k - 1];
            EXPECT_EQ(r.Number, k);
            if (k >= 60 && k <= 74) {
                EXPECT_EQ(pex.Sample(0, k), k);  // the raw word
            } else {
                // One sample has no range of its own, so it is widened by 1 on each side, k - 1 to
                // k + 1.
                EXPECT_EQ(r.Min, k - 1.0f);
                EXPECT_EQ(r.Max, k + 1.0f);
                EXPECT_EQ(pex.Sample(0, k), pex.CodeOf(k, k));
            }
        }
    }
}

TEST(HVKPexon, WordChannelsCopyTheirRawBytes) {
    TScratchFolder dir;
    THVKFileWriter w;
    w.AddChannel(hvkDouble, true, -1, 1, 0, 0, 1, "", "t", 0, 1);
    // Channel 60 is the first of the word channels and gets samples of one byte, narrower than the
    // two bytes of its column.
    for (int k = 1; k <= 60; ++k) w.AddChannel(k == 60 ? hvkByte : hvkDouble, false, 0, 1, 0, 0, 1, "", "", 0, 1);
    ASSERT_TRUE(w.OpenToWrite(dir / "b"));
    std::vector<double> t = Steps(3);
    for (int k = 0; k < 60; ++k) w.AddData(k, t.data(), 3);
    const uint8_t byte = 0x7F;
    // One sample against three rows, so the byte is repeated in each row. Its second byte must be
    // zero in all of them and not what a neighbouring sample left there.
    w.AddData(60, &byte, 1);
    ASSERT_TRUE(w.CombineForRead(dir / "b.rvx"));
    THVKDataObjectsRVX reader(dir / "b.rvx");
    const std::string out = dir / "b_24-12-2003_18-30-00.pexn";
    reader.DumpToPexon(out);
    const std::string bytes = ReadFile(out);
    for (size_t row = 0; row < 3; ++row) {
        // The columns count from 0, so channel 60 starts 59 * 2 bytes into its row.
        const size_t at = 36 + 95 * 72 + row * 190 + 59 * 2;
        EXPECT_EQ(uint8_t(bytes[at]), 0x7F);  // the sample's byte and a zero byte
        EXPECT_EQ(bytes[at + 1], '\0');
    }
}

TEST(HVKPexon, AReadFaultRaises) {
    TScratchFolder dir;
    WriteForPexon(dir / "f.rvx", 5, {Steps(5)});
    THVKDataObjectsRVX reader(dir / "f.rvx");
    FailEveryRead(reader, dir);
    const int before = OpenFileCount();
    // The date in the name is valid, so the exception comes from reading the samples. As in the
    // text export, the output file must not stay open.
    EXPECT_THROW(reader.DumpToPexon(dir / "f_24-12-2003_18-30-00.pexn"), EInOutError);
    EXPECT_EQ(OpenFileCount(), before);
}

TEST(HVKPexon, CodesOfValues) {
    // With a step of 1 the code is the rounded value less 32768. 32768.5 lies halfway and goes to
    // the even 32768, which gives 0. Values outside the range are not cut to 16 bits here: 70000
    // gives 37232.
    const TMinMaxYFakt range{0.0f, 65535.0f, 1.0f};
    struct {
        float value;
        int code;
    } cases[] = {{0, -32768}, {65535, 32767}, {32768.5f, 0}, {70000, 37232}, {-1e30f, INT32_MIN}, {1e30f, INT32_MAX - 32768},
                 {std::nanf(""), 0}};
    for (auto c : cases) EXPECT_EQ(THVKDataObjectsRVX::ValueTo2erKomplement(c.value, range), c.code) << c.value;
}

// The writers' channel files have no name: files and links under the names they once had (a user's, or
// what a killed recording left) stay as they were and stand in no recording's way.
TEST(HVKRVX, ChannelFilesLeaveEveryNameAlone) {
    TScratchFolder dir;
    WriteFile(dir / "target", "user's");
    WriteFile(dir / "run#0", "user's");
    // A writer that opened "run#1" by name would follow the link and overwrite the target, which
    // is why the target's content is checked too.
    fs::create_symlink(dir / "target", dir / "run#1");
    const std::vector<double> v = Steps(3);
    {
        THVKFileWriter w;
        w.AddChannel(hvkDouble, false, -1, 1, 0, 0, 1, "", "", 0, 1);
        w.AddChannel(hvkDouble, false, -1, 1, 0, 0, 1, "", "", 0, 1);
        ASSERT_TRUE(w.OpenToWrite(dir / "run")) << w.Error();
        ASSERT_TRUE(w.AddData(0, v.data(), 3));
        ASSERT_TRUE(w.AddData(1, v.data(), 3));
        // Writer and recorder both use the base name "run" but join under different names: here
        // "w.rvx", and "run.rvx" when the recorder goes at the end of the block.
        ASSERT_TRUE(w.CombineForRead(dir / "w.rvx"));
        THVKDataObjectsStripchart rec;
        AddTimeAndY(rec);
        ASSERT_TRUE(rec.OpenToWrite(dir / "run")) << rec.Error();
        ASSERT_TRUE(rec.AddData(0, v.data(), 3));
        ASSERT_TRUE(rec.AddData(1, v.data(), 3));
    }
    EXPECT_EQ(Entries(dir / "."), (std::vector<std::string>{"run#0", "run#1", "run.rvx", "target", "w.rvx"}));
    EXPECT_EQ(ReadFile(dir / "run#0"), "user's");
    EXPECT_EQ(fs::read_symlink(dir / "run#1"), fs::path(dir / "target"));
    EXPECT_EQ(ReadFile(dir / "target"), "user's");
    for (const char* joined : {"w.rvx", "run.rvx"}) {
        THVKDataObjectsRVX reader(dir / joined);
        ASSERT_EQ(reader.GetDataObjectCount(), 2) << joined;
        EXPECT_EQ(reader.GetDataObject(1)->SampleCount, 3u) << joined;
    }
}

// A kill while a recording's channel files are open leaves nothing of them behind, for the writer as
// for the recorder. Where the file system has no unnamed files, it leaves their hidden names, which the
// next save into the folder removes.
TEST(HVKRVX, AKillWhileChannelFilesExistLeavesNone) {
    const std::vector<double> v = Steps(1000);
    const struct {
        const char* what;
        std::function<bool(const std::string&)> record;  // true once the channel files hold samples
    } cases[] = {
        {"writer",
         [&](const std::string& base) {
             THVKFileWriter w;
             w.AddChannel(hvkDouble, true, -1, 1, 0, 0, 1, "s", "t", 0, 1);
             w.AddChannel(hvkDouble, false, 0, 1, 0, 0, 1, "V", "y", 0, 1);
             return w.OpenToWrite(base) && w.AddData(0, v.data(), 1000) && w.AddData(1, v.data(), 1000) &&
                    raise(SIGKILL) == 0;
         }},
        {"recorder",
         [&](const std::string& base) {
             THVKDataObjectsStripchart rec;
             AddTimeAndY(rec);
             return rec.OpenToWrite(base) && rec.AddData(0, v.data(), 1000) && rec.AddData(1, v.data(), 1000) &&
                    raise(SIGKILL) == 0;
         }},
    };
    for (const bool unnamed : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (unnamed ? "" : ", without unnamed files"));
            TScratchFolder dir;
            EXPECT_TRUE(KilledIn([&] {
                if (unnamed || InjectDiskFaults({.NoUnnamedFiles = true})) c.record(dir / "run");
            }));
            // Two channels leave two hidden names where files cannot be unnamed. Saving any file
            // into the folder then has to clear them, so that the saved file is the only entry.
            EXPECT_EQ(Entries(dir / ".").size(), unnamed ? 0u : 2u);
            ASSERT_TRUE(WriteFileAside(dir / "p.qvx", [](TFileAside& f) { return f.Write("saved"); }));
            EXPECT_EQ(Entries(dir / "."), std::vector<std::string>{"p.qvx"});
        }
    }
}

// A chunk's unit and name fields hold what fits their characters in Windows-1252, and say why not of any
// other text, so that a caller refuses it before a capture would hold another text.
TEST(RVXFields, ATextTheFieldCannotHoldAsItIsIsToldWithWhy) {
    // The limit counts characters after conversion. Fourteen letters and an e with an accent take
    // 16 bytes in UTF-8 but 15 characters, which fits; with the degree sign and a C there are 16.
    // The last text starts with a byte that cannot begin a UTF-8 character.
    const struct {
        std::string Text;
        int Chars;
        std::string Fault;
    } cases[] = {
        {"V", RVXUnitChars, ""},
        {"\xC2\xB0" "C", RVXUnitChars, ""},
        {"\xE2\x82\xAC/kWh", RVXUnitChars, ""},
        {"abcdefghijklmn\xC3\xA9", RVXUnitChars, ""},
        {"abcdefghijklmn\xC2\xB0" "C", RVXUnitChars, "has 16 characters; a capture holds at most 15"},
        {std::string(32, 'n'), RVXNameChars, "has 32 characters; a capture holds at most 31"},
        {"k\xCE\xA9", RVXUnitChars, "has the character \"\xCE\xA9\", which a capture's Windows-1252 text lacks"},
        {"\xA7x", RVXNameChars, "is no UTF-8 text"},
    };
    for (const auto& c : cases) EXPECT_EQ(RVXFieldFault(c.Text, c.Chars), c.Fault) << c.Text;
}
