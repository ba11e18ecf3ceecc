/*
 * Checks TRegistry as a read-only view of a registry text file that the environment variable
 * RegistryFileVariable names. The fixture writes a small file with good, odd and broken lines and
 * sets the variable; a test then makes its TRegistry, picks a root, opens a key and reads that
 * key's values. The variable has to be set before the object is made, since the constructor is
 * already expected to refuse an unfit file.
 */
#include "platform/core/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/core/exception.h"
#include "platform/core/tests/scratchfile.h"

namespace {

class TRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The running test's name is part of the file name, so no two tests of this fixture share
        // a file.
        FFile = ScratchFile("registry_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                            ".reg");
        // Line ends are mixed on purpose of the check: CR LF in the first keys, LF alone in the
        // last. Stray stands before any key, the key Main ends with a backslash inside its
        // brackets, and Flag comes twice in different case.
        std::ofstream(FFile, std::ios::binary)
            << "; test registry\r\n"
               "\"Stray\"=\"before any key\"\r\n"
               "[HKEY_LOCAL_MACHINE\\Software\\Orvandis\\MeasureVentrello\\Description]\r\n"
               "\"ActiveQvZm\"=\"Main\"\r\n"
               "[HKEY_LOCAL_MACHINE\\Software\\Orvandis\\MeasureVentrello\\Main\\]\r\n"
               "\"ApplicationDirectory\" = \"C:\\\\Data \\\"x\\\"\"\r\n"
               "\"Count\"=dword:0000001F\r\n"
               "\"Minus\"=dword:ffffffff\r\n"
               "\"Broken\"=dword:xyz\r\n"
               "\"Unquoted\"=text\r\n"
               "@=\"default\"\r\n"
               "[HKEY_CURRENT_USER\\Software\\Tool]\n"
               "\"Flag\"=dword:00000000\n"
               "\"flag\"=dword:00000001\n";
        setenv(RegistryFileVariable, FFile.c_str(), 1);
    }
    void TearDown() override {
        // The environment belongs to the whole process, so a later test would otherwise be pointed
        // at a removed file.
        unsetenv(RegistryFileVariable);
        std::filesystem::remove(FFile);
    }

    std::filesystem::path FFile;
};

TEST_F(TRegistryTest, ReadsStringValuesOfOpenedKeys) {
    TRegistry reg;
    EXPECT_EQ(reg.RootKey(), HKEY_CURRENT_USER);
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    // The backslashes around the path are dropped, as CurrentPath shows next.
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Orvandis\\MeasureVentrello\\Description\\"));
    EXPECT_EQ(reg.CurrentPath(), "Software\\Orvandis\\MeasureVentrello\\Description");
    EXPECT_TRUE(reg.ValueExists("activeqvzm"));
    const std::string name = reg.ReadString("ActiveQvZm");
    EXPECT_EQ(name, "Main");
    reg.CloseKey();
    // Key names match whatever their case, and the escaped backslash and quotes of the file come
    // back as single characters.
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\software\\ORVANDIS\\MeasureVentrello\\" + name + "\\"));
    EXPECT_EQ(reg.ReadString("ApplicationDirectory"), "C:\\Data \"x\"");
    // The empty name reads the key's default value, the line that starts with "@".
    EXPECT_EQ(reg.ReadString(""), "default");
    EXPECT_EQ(reg.ReadString("Missing"), "");
    // A line whose data is neither quoted text nor a well-formed dword gives no value, and the
    // rest of the key stays readable.
    EXPECT_FALSE(reg.ValueExists("Broken"));
    EXPECT_FALSE(reg.ValueExists("Unquoted"));
}

TEST_F(TRegistryTest, ReadsIntegersAndBooleans) {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey("Software\\Orvandis\\MeasureVentrello\\Main", false));
    // The digits of a dword are hexadecimal: 1F is 16 + 15 = 31, and ffffffff read as a signed
    // 32-bit number is -1.
    EXPECT_EQ(reg.ReadInteger("Count"), 31);
    EXPECT_EQ(reg.ReadInteger("Minus"), -1);
    EXPECT_TRUE(reg.ReadBool("Count"));
    try {
        // A missing integer raises, whereas ReadString answers an empty string for a missing
        // value.
        reg.ReadInteger("Missing");
        FAIL();
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), "Failed to get data for 'Missing'");
    }
    try {
        reg.ReadString("Count");
        FAIL();
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), "Invalid data type for 'Count'");
    }
    EXPECT_THROW(reg.ReadInteger("ApplicationDirectory"), ERegistryException);
    // A new object starts at HKEY_CURRENT_USER, so no root is set here.
    TRegistry user;
    ASSERT_TRUE(user.OpenKeyReadOnly("Software\\Tool"));
    EXPECT_TRUE(user.ReadBool("FLAG"));  // the later line of a name wins
}

TEST_F(TRegistryTest, KeysRelativePathsAndParents) {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_TRUE(reg.KeyExists("\\Software\\Orvandis"));
    EXPECT_TRUE(reg.KeyExists("Software"));
    EXPECT_FALSE(reg.KeyExists("Software\\Orvandis\\Measure"));  // a prefix of a name is no key
    EXPECT_FALSE(reg.KeyExists("Software\\Tool"));                // that one is in another root
    ASSERT_TRUE(reg.OpenKey("Software\\Orvandis", false));
    EXPECT_FALSE(reg.ValueExists("ActiveQvZm"));
    ASSERT_TRUE(reg.OpenKeyReadOnly("MeasureVentrello\\Description"));  // relative to the open key
    EXPECT_EQ(reg.ReadString("ActiveQvZm"), "Main");
    EXPECT_FALSE(reg.OpenKey("\\Software\\New", true));  // nothing is created
    EXPECT_EQ(reg.ReadString("ActiveQvZm"), "Main");     // the open key stays
    // Changing the root also closes the open key, so the path is empty and the value is out of
    // reach.
    reg.SetRootKey(HKEY_CURRENT_USER);
    EXPECT_EQ(reg.CurrentPath(), "");
    EXPECT_FALSE(reg.ValueExists("ActiveQvZm"));
    EXPECT_THROW(reg.SetRootKey(42), ERegistryException);
}

TEST_F(TRegistryTest, WritesAreRefused) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Tool"));
    try {
        reg.WriteString("Flag", "x");
        FAIL();
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), "Failed to set data for 'Flag'");
    }
    EXPECT_THROW(reg.WriteInteger("Flag", 1), ERegistryException);
    EXPECT_THROW(reg.WriteBool("Flag", true), ERegistryException);
    EXPECT_TRUE(reg.ReadBool("Flag"));
}

TEST_F(TRegistryTest, WithoutAFileTheRegistryIsEmpty) {
    unsetenv(RegistryFileVariable);
    TRegistry none;
    none.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(none.KeyExists("Software\\Orvandis"));
    EXPECT_FALSE(none.OpenKeyReadOnly("Software\\Orvandis"));
    EXPECT_EQ(none.ReadString("x"), "");
    // A named file that does not exist counts as an empty registry, just like an unset variable.
    setenv(RegistryFileVariable, (FFile.string() + ".missing").c_str(), 1);
    TRegistry missing;
    EXPECT_FALSE(missing.KeyExists("Software\\Tool"));
}

// A pipe in the file's place is refused by name instead of waiting for a writer.
TEST_F(TRegistryTest, AFileThatIsNoRegularFileIsRefused) {
    const std::string pipe = FFile.string() + ".pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    setenv(RegistryFileVariable, pipe.c_str(), 1);
    try {
        TRegistry registry;
        ADD_FAILURE();
    } catch (const EFOpenError& e) {
        EXPECT_NE(e.Message().find(pipe), std::string::npos) << e.Message();
    }
    // TearDown removes FFile alone, so the pipe has to go here.
    std::filesystem::remove(pipe);
}

}  // namespace
