#include "platform/core/filecontent.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/exception.h"
#include "platform/core/fileutils.h"
#include "platform/core/tests/notregularfiles.h"
#include "platform/core/tests/scratchfile.h"
#include "platform/core/tests/unprivileged.h"

namespace {

class FileContent : public ::testing::Test {
protected:
    std::string Put(const std::string& name, const std::string& bytes) const {
        std::ofstream(FDir + name, std::ios::binary) << bytes;
        return FDir + name;
    }
    // The message of the refusal, or "" when the file was read.
    static std::string Refusal(const std::string& name, size_t maxSize = MaxSettingsFileSize) {
        std::string content;
        try {
            ReadFileContent(name, content, maxSize);
        } catch (const EFOpenError& e) {
            return e.Message();
        }
        return "";
    }

    const TScratchFolder FFolder{"filecontent"};
    const std::string FDir = FFolder.Path();
};

}  // namespace

TEST_F(FileContent, ReadsARegularFileWholeAndAnswersFalseForNone) {
    std::string content = "left over";
    ASSERT_TRUE(ReadFileContent(Put("a.ini", std::string("x=1\r\n\0y", 7)), content));
    EXPECT_EQ(content, std::string("x=1\r\n\0y", 7));
    ASSERT_TRUE(ReadFileContent(Put("empty.ini", ""), content));
    EXPECT_EQ(content, "");
    EXPECT_FALSE(ReadFileContent(FDir + "missing.ini", content));
    EXPECT_FALSE(ReadFileContent(FDir + "a.ini/below.ini", content));  // a file where a folder should be
}

// To a reader that needs the file, a missing one is a refusal as well, by name and why.
TEST_F(FileContent, ReadExistingRaisesForAMissingFile) {
    EXPECT_EQ(ReadExistingFileContent(Put("a.txt", "abc"), 3), "abc");
    EXPECT_THROW(ReadExistingFileContent(FDir + "a.txt", 2), EFOpenError);
    try {
        ReadExistingFileContent(FDir + "missing.txt", MaxTextFileSize);
        ADD_FAILURE() << "a missing file was read";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file \"" + FDir + "missing.txt\". No such file or directory");
    }
    // A link that names no file says where it points.
    ASSERT_EQ(::symlink("gone.txt", (FDir + "link.txt").c_str()), 0);
    EXPECT_EQ(MissingFileReason(FDir + "link.txt"), "No such file or directory (a symbolic link to \"gone.txt\")");
    EXPECT_EQ(MissingFileReason(FDir + "a.txt/below.txt"), "Not a directory");
}

// A folder, a pipe without writer and the endless devices are refused at once, by name.
TEST_F(FileContent, RefusesWhatIsNoRegularFile) {
    const std::string pipe = FDir + "board.ini";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& name : {FDir, pipe, std::string("/dev/zero"), std::string("/dev/urandom")}) {
        const std::string refusal = Refusal(name);
        const std::string quoted = std::string("\"").append(NormalizePathDelimiters(name)).append("\"");
        EXPECT_NE(refusal.find(quoted), std::string::npos) << refusal;
        EXPECT_NE(refusal.find("no regular file"), std::string::npos) << refusal;
    }
}

TEST_F(FileContent, RefusesAFileLargerThanTheLimit) {
    const std::string name = Put("big.ini", std::string(100, 'x'));
    EXPECT_EQ(Refusal(name, 100), "");
    EXPECT_EQ(Refusal(name, 99), "Cannot open file \"" + name + "\". It is larger than 99 bytes");
}

// The bound is looked at before anything is read: a text-sized bound refuses a sparse file one byte
// beyond it at once, as a link to a device is refused for what it leads to.
TEST_F(FileContent, RefusesASparseFileBeyondTheBoundAndADeviceThroughALink) {
    const std::string big = MakeSparseFile(FDir + "big.qvx", static_cast<off_t>(MaxTextFileSize) + 1);
    ASSERT_FALSE(big.empty());
    EXPECT_EQ(Refusal(big, MaxTextFileSize), "Cannot open file \"" + big + "\". It is larger than 1073741824 bytes");
    const std::string link = MakeDeviceLink(FDir + "zero.qvx");
    ASSERT_FALSE(link.empty());
    EXPECT_EQ(Refusal(link, MaxTextFileSize), "Cannot open file \"" + link + "\". It is no regular file");
}

TEST_F(FileContent, ARegularFileIsReadInPartsWithinItsSize) {
    const std::string name = Put("lib.so", "0123456789");
    const TRegularFile file(name, 10);
    ASSERT_TRUE(file.Opened());
    EXPECT_EQ(file.Size(), 10u);
    char part[4] = {};
    ASSERT_TRUE(file.ReadAt(6, part, 4));
    EXPECT_EQ(std::string(part, 4), "6789");
    EXPECT_FALSE(file.ReadAt(7, part, 4));
    EXPECT_FALSE(file.ReadAt(11, part, 0));
    EXPECT_EQ(file.ReadToEnd(), "0123456789");
    EXPECT_FALSE(TRegularFile(FDir + "missing.so", 10).Opened());
    EXPECT_THROW(TRegularFile(name, 9), EFOpenError);
    const std::string pipe = MakePipe(FDir + "lib.pipe");
    ASSERT_FALSE(pipe.empty());
    EXPECT_THROW(TRegularFile(pipe, 10), EFOpenError);
}

TEST_F(FileContent, RefusesAFileItMayNotRead) {
    const std::string name = Put("secret.ini", "x=1");
    ASSERT_EQ(chmod(name.c_str(), 0600), 0);
    ASSERT_EQ(chmod(FDir.c_str(), 0755), 0);
    EXPECT_TRUE(AsUnprivilegedUser([&] { return Refusal(name).find("Permission denied") != std::string::npos; }));
}
