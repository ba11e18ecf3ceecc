/*
 * Walks class descriptions along their parent links and keeps a mutex-guarded table of classes by
 * name. The table holds only pointers to the descriptions, so registering a class copies nothing.
 */
#include "platform/core/object.h"

#include <map>
#include <mutex>

#include "platform/core/exception.h"
#include "platform/core/sysutils.h"

bool TClassInfo::InheritsFrom(const TClassInfo* other) const {
    // Starts at this, so a class inherits from itself; TObject's null parent ends the walk.
    for (const TClassInfo* c = this; c; c = c->Parent) {
        if (c == other) return true;
    }
    return false;
}

TClass TObject::StaticClass() {
    static const TClassInfo info{"TObject", nullptr, qv_detail::FactoryOf<TObject>()};
    return &info;
}

namespace {
struct Registry {
    std::mutex lock;
    std::map<std::string, TClass> byName;  // keyed by the upper-case name: lookups ignore case
};
Registry& registry() {
    // Built on the first call, so classes can register during static initialisation in whatever
    // order that runs.
    static Registry r;
    return r;
}
std::string key(const std::string& name) { return UpperCase(name); }
}  // namespace

void RegisterClass(TClass cls) {
    auto& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    r.byName.emplace(key(cls->Name), cls);
}

void UnRegisterClass(TClass cls) {
    auto& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.byName.find(key(cls->Name));
    // A class whose name was already taken by another must not remove that other one's entry.
    if (it != r.byName.end() && it->second == cls) r.byName.erase(it);
}

TClass GetClass(const std::string& name) {
    auto& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.byName.find(key(name));
    return it == r.byName.end() ? nullptr : it->second;
}

TClass FindClass(const std::string& name) {
    TClass cls = GetClass(name);
    if (!cls) throw EClassNotFound("Class " + name + " not found");
    return cls;
}
