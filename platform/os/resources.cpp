#include "platform/os/resources.h"

#include <map>
#include <mutex>

#include "platform/core/sysutils.h"

namespace {

struct TModuleResources {
    std::string Name;
    // Key: upper-case type, a NUL, upper-case name.
    std::map<std::string, std::vector<uint8_t>> Items;
};

// Libraries load on whatever thread opens them, so the registry is locked.
struct TResourceRegistry {
    std::mutex Lock;
    std::vector<TModuleResources> Modules;  // handle = index + 1
};

TResourceRegistry& Registry() {
    static TResourceRegistry registry;
    return registry;
}

std::string KeyOf(const std::string& Type, const std::string& Name) {
    return UpperCase(Type) + '\0' + UpperCase(Name);
}

TModuleResources* ModuleOf(TResourceRegistry& r, TResourceModule Module) {
    if (Module == 0 || Module > r.Modules.size()) return nullptr;
    return &r.Modules[Module - 1];
}

}  // namespace

TResourceModule ResourceModule(const std::string& ModuleName) {
    TResourceRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.Lock);
    for (size_t i = 0; i < r.Modules.size(); ++i) {
        if (SameText(r.Modules[i].Name, ModuleName)) return i + 1;
    }
    r.Modules.push_back(TModuleResources{ModuleName, {}});
    return r.Modules.size();
}

void RegisterResource(TResourceModule Module, const std::string& Type, const std::string& Name,
                      std::vector<uint8_t> Data) {
    TResourceRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.Lock);
    if (TModuleResources* m = ModuleOf(r, Module)) m->Items[KeyOf(Type, Name)] = std::move(Data);
}

bool FindResource(TResourceModule Module, const std::string& Type, const std::string& Name,
                  std::vector<uint8_t>& Data) {
    Data.clear();
    TResourceRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.Lock);
    TModuleResources* m = ModuleOf(r, Module);
    if (!m) return false;
    auto it = m->Items.find(KeyOf(Type, Name));
    if (it == m->Items.end()) return false;
    Data = it->second;
    return true;
}
