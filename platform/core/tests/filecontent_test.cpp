#include "platform/core/filecontent.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/exception.h"
#include "platform/core/fileutils.h"
#include "platform/core/tests/unprivileged.h"

namespace {

class FileContent : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = GetTempDir() + "filecontent_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        FDir = pattern + "/";
    }
    void TearDown() override { std::filesystem::remove_all(FDir); }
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

    std::string FDir;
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

// A folder, a pipe without writer and the endless devices are refused at once, by name.
TEST_F(FileContent, RefusesWhatIsNoRegularFile) {
    const std::string pipe = FDir + "board.ini";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& name : {FDir, pipe, std::string("/dev/zero"), std::string("/dev/urandom")}) {
        const std::string refusal = Refusal(name);
        EXPECT_NE(refusal.find("\"" + NormalizePathDelimiters(name) + "\""), std::string::npos) << refusal;
        EXPECT_NE(refusal.find("no regular file"), std::string::npos) << refusal;
    }
}

TEST_F(FileContent, RefusesAFileLargerThanTheLimit) {
    const std::string name = Put("big.ini", std::string(100, 'x'));
    EXPECT_EQ(Refusal(name, 100), "");
    EXPECT_EQ(Refusal(name, 99), "Cannot open file \"" + name + "\". It is larger than 99 bytes");
}

TEST_F(FileContent, RefusesAFileItMayNotRead) {
    const std::string name = Put("secret.ini", "x=1");
    ASSERT_EQ(chmod(name.c_str(), 0600), 0);
    ASSERT_EQ(chmod(FDir.c_str(), 0755), 0);
    EXPECT_TRUE(AsUnprivilegedUser([&] { return Refusal(name).find("Permission denied") != std::string::npos; }));
}
