#include "toolkit/UHVKVersionInfo.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/tests/scratchfile.h"
#include "platform/os/versioninfo.h"
#include "toolkit/UTools.h"

// This test program's own record, with flags to read back.
QV_VERSION_RESOURCE(2, 5, 7, 1234, VS_FF_DEBUG | VS_FF_PATCHED | VS_FF_SPECIALBUILD, 0x0407, 1252,
                    QV_VERSION_STRING("CompanyName", "Test Company")
                    QV_VERSION_STRING("Comments", "a comment")
                    QV_VERSION_STRING("ProductName", "Test Product"));

namespace {

std::string ToolcrateFile() {
    Dl_info info{};
    EXPECT_NE(dladdr(reinterpret_cast<void*>(&PathCompactPathZm), &info), 0);
    return info.dli_fname ? info.dli_fname : "";
}

}  // namespace

TEST(UHVKVersionInfoTest, ReadsOurLibrary) {
    THVKVersionInfo info(ToolcrateFile());
    ASSERT_TRUE(info.Valid());
    EXPECT_EQ(info.GetFileVersion(), "1.0.0.0");
    EXPECT_EQ(info.GetMajor(), 1);
    EXPECT_EQ(info.GetProductName(), "Toolcrate");
    EXPECT_EQ(info.GetOriginalFileName(), "libtoolcrate.so");
    EXPECT_EQ(info.GetInternalName(), "toolcrate");
    EXPECT_FALSE(info.GetIs_Debug());
    EXPECT_EQ(info.GetTradeMark(), "");
}

TEST(UHVKVersionInfoTest, FieldsFlagsAndTranslationOfAProgram) {
    THVKVersionInfo info(std::filesystem::read_symlink("/proc/self/exe").string());
    ASSERT_TRUE(info.Valid());
    EXPECT_EQ(info.GetFileVersion(), "2.5.7.1234");
    EXPECT_EQ(info.GetMinor(), 5);
    EXPECT_EQ(info.GetRelease(), 7);
    EXPECT_EQ(info.GetBuild(), 1234);
    EXPECT_TRUE(info.GetIs_Debug());
    EXPECT_FALSE(info.GetIs_PreRelease());
    EXPECT_TRUE(info.GetIs_Patched());
    EXPECT_FALSE(info.GetIs_PrivateBuild());
    EXPECT_TRUE(info.GetIs_SpecialBuild());
    EXPECT_EQ(info.GetCompany(), "Test Company");
    EXPECT_EQ(info.GetComment(), "a comment");
    EXPECT_EQ(info.GetProductName(), "Test Product");
    EXPECT_EQ(info.GetCopyRight(), "");
    EXPECT_EQ(info.GetTradeMark(), "");
}

TEST(UHVKVersionInfoTest, FileWithoutVersionResource) {
    const std::filesystem::path path = ScratchFile("qv_version");
    std::ofstream(path) << "plain text";
    for (const std::string& name : {path.string(), path.string() + ".missing"}) {
        THVKVersionInfo info(name);
        EXPECT_FALSE(info.Valid());
        EXPECT_EQ(info.GetFileVersion(), "");
        EXPECT_EQ(info.GetMajor(), 0);
        EXPECT_EQ(info.GetBuild(), 0);
        EXPECT_FALSE(info.GetIs_Debug());
        EXPECT_EQ(info.GetCompany(), "");
    }
    std::filesystem::remove(path);
}
