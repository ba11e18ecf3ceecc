#pragma once
// TRegistry: read-only access to a registry kept in a text file, so tests and users can give values.
//
// The file is named by the environment variable QV_REGISTRY_FILE (no variable or no file: an empty
// registry) and read when a TRegistry is created; one that is no regular file, is too large or cannot
// be read raises EFOpenError naming it (see ReadFileContent). Its form:
//
//   ; comment
//   [HKEY_LOCAL_MACHINE\Software\Vendor\Product]
//   "Name"="text, with \\ for a backslash and \" for a quote"
//   "Count"=dword:0000001f
//   @="the key's default value"
//
// A section names a key by its root and path; the keys above it exist too. Key paths and value
// names compare without regard to letter case. Lines that fit none of these forms are ignored.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/object.h"

using HKEY = uint32_t;
constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;
constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005u;

// The environment variable that names the registry file.
extern const char* const RegistryFileVariable;

class TRegistry : public TObject {
    QV_CLASS(TRegistry, TObject)
public:
    TRegistry();

    HKEY RootKey() const { return FRootKey; }
    void SetRootKey(HKEY value);  // closes the open key
    const std::string& CurrentPath() const { return FCurrentPath; }

    // A path starting with "\" counts from the root, any other from the open key.
    // Keys cannot be created: OpenKey of a missing key answers false.
    bool OpenKey(const std::string& key, bool canCreate);
    bool OpenKeyReadOnly(const std::string& key);
    void CloseKey();
    bool KeyExists(const std::string& key) const;
    bool ValueExists(const std::string& name) const;  // in the open key

    // Values of the open key. ReadString of a missing value is ""; ReadInteger and ReadBool of a
    // missing value raise ERegistryException "Failed to get data for '<name>'"; a value of the
    // other type raises "Invalid data type for '<name>'".
    std::string ReadString(const std::string& name) const;
    int ReadInteger(const std::string& name) const;
    bool ReadBool(const std::string& name) const;

    // The registry is read-only: writes raise ERegistryException "Failed to set data for '<name>'".
    void WriteString(const std::string& name, const std::string& value);
    void WriteInteger(const std::string& name, int value);
    void WriteBool(const std::string& name, bool value);

private:
    struct TValue {
        std::string Name;
        bool IsInteger = false;
        std::string Text;
        int32_t Integer = 0;
    };
    struct TKey {
        std::string Path;  // root name and path, e.g. "HKEY_CURRENT_USER\Software\X"
        std::vector<TValue> Values;
    };
    void Load();
    std::string FullPath(const std::string& key) const;
    const TKey* FindKey(const std::string& fullPath) const;
    const TValue* FindValue(const std::string& name) const;

    HKEY FRootKey = HKEY_CURRENT_USER;
    std::string FCurrentPath;  // path of the open key below the root, "" when none is open
    bool FKeyOpen = false;
    std::vector<TKey> FKeys;
};
