/*
 * Parses a sectioned text file into a list of keys with their values and answers lookups against
 * that list. The constructor fills the list once, and the lookups only read it. SetRootKey and
 * OpenKey choose the place that value reads refer to, so a read finds nothing until an OpenKey has
 * succeeded. Each lookup first builds a full path from root name, open key and argument, then
 * scans the list from the front.
 */
#include "platform/core/registry.h"

#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/core/classes.h"
#include "platform/core/exception.h"
#include "platform/core/filecontent.h"
#include "platform/core/sysutils.h"

const char* const RegistryFileVariable = "QV_REGISTRY_FILE";

namespace {

// The null for an unknown handle is what SetRootKey tests. FRootKey therefore always has a name,
// and FullPath builds strings from it without a check.
const char* RootName(HKEY root) {
    switch (root) {
        case HKEY_CLASSES_ROOT:
            return "HKEY_CLASSES_ROOT";
        case HKEY_CURRENT_USER:
            return "HKEY_CURRENT_USER";
        case HKEY_LOCAL_MACHINE:
            return "HKEY_LOCAL_MACHINE";
        case HKEY_USERS:
            return "HKEY_USERS";
        case HKEY_CURRENT_CONFIG:
            return "HKEY_CURRENT_CONFIG";
        default:
            return nullptr;
    }
}

// "\a\\b\" gives "a\b": no empty parts, no delimiters at the ends.
std::string CleanPath(std::string_view path) {
    std::string result;
    size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && path[i] == '\\')
            ++i;
        const size_t start = i;
        while (i < path.size() && path[i] != '\\')
            ++i;
        // Delimiters at the end of the path leave an empty part here, which must not add a
        // delimiter to the result.
        if (i > start) {
            if (!result.empty())
                result += '\\';
            result.append(path.substr(start, i - start));
        }
    }
    return result;
}

// A quoted text with \\ and \" escapes at the front of `text`, which then starts after it.
std::optional<std::string> TakeQuoted(std::string_view& text) {
    // When nothing is returned, `text` is unchanged, so Load can go on to try the other forms on
    // it.
    if (text.empty() || text.front() != '"')
        return std::nullopt;
    std::string result;
    for (size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            text.remove_prefix(i + 1);
            return result;
        }
        // A backslash before any other character stands for itself, so "a\b" keeps its backslash
        // while "a\\b" gives a single one.
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"'))
            ++i;
        result += text[i];
    }
    return std::nullopt;  // unterminated
}

}  // namespace

TRegistry::TRegistry() { Load(); }

void TRegistry::Load() {
    const char* fileName = std::getenv(RegistryFileVariable);
    if (!fileName || !*fileName)
        return;
    std::string text;
    if (!ReadFileContent(fileName, text))
        return;
    TStringList lines;
    lines.SetText(text);
    TKey* current = nullptr;
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string line = Trim(lines[i]);
        if (line.empty() || line[0] == ';')
            continue;
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            const std::string path = CleanPath(std::string_view(line).substr(1, line.size() - 2));
            // A section that occurs twice continues the first key instead of adding a second one,
            // which FindKey would never reach. The cast is sound because FKeys is not const in
            // this method.
            current = const_cast<TKey*>(FindKey(path));
            if (!current) {
                FKeys.push_back({path, {}});
                // A later push_back may move the keys, which would leave this pointer dangling; it
                // stays valid because each push_back to FKeys sets it anew.
                current = &FKeys.back();
            }
            continue;
        }
        // Values above the first section belong to no key and are dropped.
        if (!current)
            continue;
        std::string_view rest(line);
        TValue value;
        // The default value keeps an empty Name, so it is read with the name "".
        if (rest.substr(0, 1) == "@") {
            rest.remove_prefix(1);
        } else if (auto name = TakeQuoted(rest)) {
            value.Name = *name;
        } else {
            continue;
        }
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
            rest.remove_prefix(1);
        if (rest.empty() || rest.front() != '=')
            continue;
        rest.remove_prefix(1);
        const std::string data = Trim(rest);
        std::string_view dataView(data);
        if (auto text = TakeQuoted(dataView)) {
            value.Text = *text;
        } else if (data.size() > 6 && data.size() <= 14 && SameText(data.substr(0, 6), "dword:")) {
            // The size test above leaves one to eight digits after the six characters of the
            // prefix.
            int64_t number;
            // The "$" makes TryStrToInt64 read hexadecimal: dword:0000001f becomes "$0000001f" and
            // gives 31.
            if (!TryStrToInt64(std::string("$").append(data, 6), number) || number < 0 || number > 0xFFFFFFFFll)
                continue;
            value.IsInteger = true;
            // The 32 bits are kept as a signed number: dword:ffffffff reads back as -1.
            value.Integer = static_cast<int32_t>(static_cast<uint32_t>(number));
        } else {
            continue;
        }
        bool replaced = false;
        // A name given twice in a key keeps its first position but takes the later value, so names
        // stay unique within a key.
        for (TValue& existing : current->Values)
            if (AnsiSameText(existing.Name, value.Name)) {
                existing = value;
                replaced = true;
            }
        if (!replaced)
            current->Values.push_back(value);
    }
}

void TRegistry::SetRootKey(HKEY value) {
    // Tested before anything changes: after the exception the old root and the open key are still
    // in place.
    if (!RootName(value))
        throw ERegistryException("Invalid root key");
    CloseKey();
    FRootKey = value;
}

// With Software\X open under HKEY_CURRENT_USER, "Sub" gives HKEY_CURRENT_USER\Software\X\Sub,
// while "\Sub" gives HKEY_CURRENT_USER\Sub. An empty key means the open key, or the root when none
// is open.
std::string TRegistry::FullPath(const std::string& key) const {
    const bool absolute = !key.empty() && key.front() == '\\';
    std::string path = CleanPath(key);
    if (!absolute && FKeyOpen && !FCurrentPath.empty())
        path = path.empty() ? FCurrentPath : FCurrentPath + "\\" + path;
    return path.empty() ? std::string(RootName(FRootKey)) : std::string(RootName(FRootKey)) + "\\" + path;
}

const TRegistry::TKey* TRegistry::FindKey(const std::string& fullPath) const {
    for (const TKey& key : FKeys)
        if (AnsiSameText(key.Path, fullPath))
            return &key;
    return nullptr;
}

bool TRegistry::KeyExists(const std::string& key) const {
    const std::string path = FullPath(key);
    if (path.find('\\') == std::string::npos)
        return true;  // a root
    // The delimiter at the end keeps a key named Vendor from proving that a key named Ven exists.
    // A longer path that starts with the prefix makes this key one of its parents.
    const std::string prefix = path + "\\";
    for (const TKey& k : FKeys)
        if (AnsiSameText(k.Path, path) ||
            (k.Path.size() > prefix.size() && AnsiSameText(k.Path.substr(0, prefix.size()), prefix)))
            return true;
    return false;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
    // A failed open leaves the previously open key open.
    if (!KeyExists(key))
        return false;
    // Must be built before FCurrentPath changes, since a relative key counts from the key open
    // until now.
    const std::string path = FullPath(key);
    const size_t rootEnd = path.find('\\');
    FCurrentPath = rootEnd == std::string::npos ? std::string() : path.substr(rootEnd + 1);
    FKeyOpen = true;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& key) { return OpenKey(key, false); }

void TRegistry::CloseKey() {
    FKeyOpen = false;
    FCurrentPath.clear();
}

const TRegistry::TValue* TRegistry::FindValue(const std::string& name) const {
    if (!FKeyOpen)
        return nullptr;
    // The leading backslash makes the path absolute; without it FullPath would put the open path
    // in front of itself. A key that exists only as a parent of others has no entry here and so no
    // values.
    const TKey* key = FindKey(FullPath("\\" + FCurrentPath));
    if (!key)
        return nullptr;
    for (const TValue& value : key->Values)
        if (AnsiSameText(value.Name, name))
            return &value;
    return nullptr;
}

bool TRegistry::ValueExists(const std::string& name) const { return FindValue(name) != nullptr; }

std::string TRegistry::ReadString(const std::string& name) const {
    const TValue* value = FindValue(name);
    if (!value)
        return {};
    if (value->IsInteger)
        throw ERegistryException("Invalid data type for '" + name + "'");
    return value->Text;
}

int TRegistry::ReadInteger(const std::string& name) const {
    const TValue* value = FindValue(name);
    if (!value)
        throw ERegistryException("Failed to get data for '" + name + "'");
    if (!value->IsInteger)
        throw ERegistryException("Invalid data type for '" + name + "'");
    return value->Integer;
}

bool TRegistry::ReadBool(const std::string& name) const { return ReadInteger(name) != 0; }

namespace {
[[noreturn]] void RefuseWrite(const std::string& name) {
    throw ERegistryException("Failed to set data for '" + name + "'");
}
}  // namespace

void TRegistry::WriteString(const std::string& name, const std::string&) { RefuseWrite(name); }
void TRegistry::WriteInteger(const std::string& name, int) { RefuseWrite(name); }
void TRegistry::WriteBool(const std::string& name, bool) { RefuseWrite(name); }
