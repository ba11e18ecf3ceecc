#include "platform/core/fileidentity.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "platform/core/fileutils.h"
#include "platform/core/tests/tempfolder.h"

namespace {

// One file is one identity under every name that leads to it (a hard link, a symbolic link, either
// delimiter); a file not there yet is one under every spelling of its name; other files differ.
TEST(FileIdentity, FollowsLinksAndNamesFilesToBeMade) {
    TScratchFolder tmp;
    ASSERT_FALSE(tmp.Path().empty());
    const std::string& d = tmp.Path();
    ASSERT_TRUE(CreateDir(d + "sub"));
    const int made = OpenFileHandle(d + "sub/file", O_WRONLY | O_CREAT | O_TRUNC);
    ASSERT_GE(made, 0);
    ASSERT_EQ(::link((d + "sub/file").c_str(), (d + "hard").c_str()), 0);
    ASSERT_EQ(::symlink((d + "sub/file").c_str(), (d + "soft").c_str()), 0);
    const std::optional<TFileIdentity> file = FileIdentity(d + "sub/file");
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->Name.empty());
    for (const char* name : {"sub\\file", "hard", "soft", "sub/../soft"})
        EXPECT_EQ(FileIdentity(d + name), file) << name;
    EXPECT_EQ(FileIdentity(made), file);
    close(made);

    const std::optional<TFileIdentity> toBe = FileIdentity(d + "sub/new.png");
    ASSERT_TRUE(toBe);
    EXPECT_EQ(toBe->Name, "new.png");
    EXPECT_EQ(FileIdentity(d + "sub\\new.png"), toBe);
    EXPECT_EQ(FileIdentity(d + "sub/./new.png"), toBe);
    EXPECT_NE(FileIdentity(d + "sub/other.png"), toBe);
    EXPECT_NE(FileIdentity(d + "sub"), file);
    EXPECT_FALSE(FileIdentity(d + "missing/x.png"));
}

}  // namespace
