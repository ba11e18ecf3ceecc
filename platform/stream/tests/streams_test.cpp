#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "platform/core/exception.h"
#include "platform/core/tests/notregularfiles.h"
#include "platform/core/tests/scratchfile.h"
#include "platform/stream/streams.h"

namespace {
class Streams : public ::testing::Test {
protected:
    const TScratchFolder Folder{"streams"};
    const std::string Dir = Folder.Dir();
};
}  // namespace

TEST_F(Streams, MemoryStreamReadsWritesAndSeeks) {
    TMemoryStream m;
    m.WriteBuffer("hello", 5);
    EXPECT_EQ(m.Size(), 5);
    EXPECT_EQ(m.Position(), 5);
    m.SetPosition(1);
    char buf[8] = {};
    EXPECT_EQ(m.Read(buf, 8), 4);
    EXPECT_STREQ(buf, "ello");
    m.Seek(-2, soEnd);
    m.WriteBuffer("LOW", 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(m.Memory()), 6), "helLOW");
    m.SetPosition(4);
    EXPECT_THROW(m.ReadBuffer(buf, 3), EReadError);
    EXPECT_THROW(m.ReadBuffer(buf, -1), EReadError);
    m.SetSize(2);
    EXPECT_EQ(m.Position(), 2);
    m.Clear();
    EXPECT_EQ(m.Size(), 0);
}

TEST_F(Streams, StringStreamAndCopyFrom) {
    TStringStream s("abcdef");
    s.SetPosition(2);
    EXPECT_EQ(s.ReadString(3), "cde");
    EXPECT_EQ(s.ReadString(10), "f");
    TMemoryStream m;
    EXPECT_EQ(m.CopyFrom(s, 0), 6);
    s.SetPosition(1);
    EXPECT_EQ(m.CopyFrom(s, 2), 2);
    TStringStream out;
    out.CopyFrom(m, 0);
    EXPECT_EQ(out.DataString(), "abcdefbc");
    s.SetPosition(5);
    EXPECT_THROW(m.CopyFrom(s, 4), EReadError);
}

TEST_F(Streams, FileStreamCreatesOpensAndReportsErrors) {
    const std::string path = Dir + "/data.bin";
    {
        TFileStream f(path, fmCreate);
        f.WriteBuffer("0123456789", 10);
        EXPECT_EQ(f.Size(), 10);
    }
    {
        TFileStream f(path, fmOpenReadWrite | fmShareDenyNone);
        f.Seek(2, soBeginning);
        f.WriteBuffer("AB", 2);
        f.SetSize(6);
        EXPECT_EQ(f.Size(), 6);
    }
    TMemoryStream m;
    m.LoadFromFile(path);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(m.Memory()), 6), "01AB45");
    {
        TFileStream f(path, fmOpenRead);
        char c[4];
        EXPECT_THROW(f.WriteBuffer("x", 1), EWriteError);
        f.ReadBuffer(c, 4);
        EXPECT_THROW(f.ReadBuffer(c, 4), EReadError);
    }
    try {
        TFileStream f(Dir + "/missing.bin", fmOpenRead);
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file \"" + Dir + "/missing.bin\". No such file or directory");
    }
    EXPECT_THROW(TFileStream(Dir + "/no/such/folder.bin", fmCreate), EFCreateError);
    EXPECT_THROW(TFileStream(Dir, fmOpenRead), EFOpenError);
    m.SaveToFile(Dir + "/copy.bin");
    EXPECT_EQ(std::filesystem::file_size(Dir + "/copy.bin"), 6u);
    // "\" separates folders in a name as "/" does.
    std::filesystem::create_directory(Dir + "/sub");
    {
        TFileStream f(Dir + "\\sub\\data.bin", fmCreate);
        f.WriteBuffer("xyz", 3);
    }
    EXPECT_EQ(std::filesystem::file_size(Dir + "/sub/data.bin"), 3u);
    EXPECT_EQ(TFileStream(Dir + "\\sub\\data.bin", fmOpenRead).Size(), 3);
}

// A memory stream loads only a regular file within its bound, and keeps its bytes when it refuses one.
TEST_F(Streams, MemoryStreamLoadsOnlyARegularFileWithinItsBound) {
    TMemoryStream m;
    m.WriteBuffer("kept", 4);
    for (const TNotRegularFile& c : NotRegularFiles(Dir + "/data", MaxTextFileSize)) {
        ASSERT_FALSE(c.File.empty());
        EXPECT_EQ(OpenRefusal([&] { m.LoadFromFile(c.File); }), RefusalOf(c));
        ASSERT_EQ(m.Size(), 4);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(m.Memory()), 4), "kept");
    }
    EXPECT_EQ(OpenRefusal([&] { m.LoadFromFile(Dir + "/missing.bin"); }),
              "Cannot open file \"" + Dir + "/missing.bin\". No such file or directory");
}
