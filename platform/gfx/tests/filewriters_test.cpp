// Every writer of a user's file goes through the one writer: a save keeps the earlier file's mode, a
// failed one says why and leaves the earlier file as it was with nothing beside it, and a target that
// is no regular file is refused.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/classes.h"
#include "platform/core/exception.h"
#include "platform/core/inifiles.h"
#include "platform/core/tests/filesizelimit.h"
#include "platform/core/tests/scratchfile.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/pdfdevice.h"
#include "platform/stream/streams.h"

namespace {
namespace fs = std::filesystem;

std::string Slurp(const fs::path& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The message of what Save raised, or "" when it raised nothing.
std::string Failure(const std::function<void()>& Save) {
    try {
        Save();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "";
}

const std::string Big(20000, 'x');

const struct {
    const char* What;
    std::function<void(const std::string&)> Save;
} Writers[] = {
    {"string list", [](const std::string& name) {
         TStringList lines;
         lines.SetText(Big);
         lines.SaveToFile(name);
     }},
    {"memory stream", [](const std::string& name) {
         TMemoryStream stream;
         stream.WriteBuffer(Big.data(), static_cast<int64_t>(Big.size()));
         stream.SaveToFile(name);
     }},
    {"image file", [](const std::string& name) { WriteImageFile(name, std::vector<uint8_t>(Big.begin(), Big.end())); }},
    {"ini file", [](const std::string& name) { TIniFile(name).WriteString("Section", "Key", Big); }},
    {"PDF document", [](const std::string& name) {
         TPdfDevice pdf(name, 2000, 2000, 72, Big);
         pdf.Finish();
     }},
};
}  // namespace

TEST(FileWriters, EachGoesThroughTheOneWriter) {
    const TScratchFolder folder("filewriters");
    const fs::path dir = folder.Path();
    const std::string file = (dir / "out").string();
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    for (const auto& w : Writers) {
        SCOPED_TRACE(w.What);
        { std::ofstream(file) << "[Earlier]\n"; }
        ::chmod(file.c_str(), 0600);
        std::string failure;
        {
            const TFileSizeLimit limit(4096);
            failure = Failure([&] { w.Save(file); });
        }
        EXPECT_NE(failure.find("File too large"), std::string::npos) << failure;
        EXPECT_EQ(Slurp(file), "[Earlier]\n");
        EXPECT_EQ(Names(dir), (std::vector<std::string>{"fifo", "out"}));
        failure = Failure([&] { w.Save((dir / "fifo").string()); });
        EXPECT_NE(failure.find("regular file"), std::string::npos) << failure;
        EXPECT_EQ(Failure([&] { w.Save(file); }), "");
        EXPECT_NE(Slurp(file), "[Earlier]\n");
        EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(Names(dir), (std::vector<std::string>{"fifo", "out"}));
    }
}
