// The registry file: every key it names opens under its root, and every value it names reads as text,
// integer and Boolean (or is refused with the registry's error).
#include <cstdlib>

#include "fuzz/fuzzing.h"
#include "platform/core/classes.h"
#include "platform/core/exception.h"
#include "platform/core/registry.h"
#include "platform/core/sysutils.h"

namespace {

// Uses the input twice: as the registry file, and as a list of lines that tells which keys and
// values to ask for. A bracketed line whose path begins with one of the root names has its key
// opened read-only, and ReadValues then tries the quoted names of the whole text in it, not just
// those below that line. Names the open key does not hold are therefore asked for too.
struct TRoot {
    const char* Name;
    HKEY Key;
};
constexpr TRoot kRoots[] = {{"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
                            {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
                            {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
                            {"HKEY_USERS", HKEY_USERS},
                            {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG}};

void ReadValues(TRegistry& registry, const TStringList& lines) {
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string line = Trim(lines[i]);
        if (line.size() < 2 || line.front() != '"') continue;
        // The search starts behind the opening quote: in "abc"=1 the closing one is at 4, so three
        // characters are taken. With no closing quote, npos - 1 is so large that substr takes the
        // rest of the line.
        const std::string name = line.substr(1, line.find('"', 1) - 1);
        registry.ValueExists(name);
        try {
            registry.ReadString(name);
            registry.ReadInteger(name);
            registry.ReadBool(name);
        } catch (const Exception& e) {
            FuzzRefused(e);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The last argument replaces a value inherited from the environment, so the run uses the file
    // in its own folder.
    setenv(RegistryFileVariable, (FuzzFolder() + "/registry.txt").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = FuzzText(data, size);
    FuzzWriteFile("registry.txt", text);
    TRegistry registry;
    TStringList lines;
    lines.SetText(text);
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string line = Trim(lines[i]);
        // The length test comes first because front() and back() need a character and size() - 2
        // below must not wrap.
        if (line.size() < 2 || line.front() != '[' || line.back() != ']') continue;
        const std::string path = line.substr(1, line.size() - 2);
        for (const TRoot& root : kRoots) {
            // The closing backslash is part of the match, so a longer name that merely begins like
            // a root does not count as that root.
            const std::string prefix = std::string(root.Name) + "\\";
            if (!SameText(path.substr(0, prefix.size()), prefix)) continue;
            registry.SetRootKey(root.Key);
            // Keeps the path behind the prefix and puts one backslash before it: HKEY_USERS\Soft
            // has a prefix of 11 characters and gives \Soft.
            const std::string key = std::string("\\").append(path, prefix.size());
            registry.KeyExists(key);
            if (registry.OpenKeyReadOnly(key)) ReadValues(registry, lines);
            registry.CloseKey();
        }
    }
    return 0;
}
