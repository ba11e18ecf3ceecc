#pragma once
// TObject, class references and the process-wide class registry (create by name).
#include <string>
#include <type_traits>

class TObject;
class TComponent;

// The run-time description of a class: its name, its parent and, for concrete classes, a factory.
// A factory gets the owner for classes constructed from a TComponent* and ignores it otherwise.
struct TClassInfo {
    const char* Name;
    const TClassInfo* Parent;
    TObject* (*Create)(TComponent* owner);

    bool InheritsFrom(const TClassInfo* other) const;
};
using TClass = const TClassInfo*;

namespace qv_detail {
template <class T>
TObject* CreateInstance(TComponent* owner) {
    if constexpr (std::is_abstract_v<T>) {
        return nullptr;
    } else if constexpr (std::is_constructible_v<T, TComponent*>) {
        return new T(owner);
    } else if constexpr (std::is_default_constructible_v<T>) {
        (void)owner;
        return new T();
    } else {
        return nullptr;
    }
}
template <class T>
constexpr TObject* (*FactoryOf())(TComponent*) {
    if constexpr (std::is_abstract_v<T> ||
                  !(std::is_constructible_v<T, TComponent*> || std::is_default_constructible_v<T>)) {
        return nullptr;
    } else {
        return &CreateInstance<T>;
    }
}
}  // namespace qv_detail

// In a class body: QV_CLASS(TThis, TParent). Gives StaticClass(), ClassType() and ClassName().
#define QV_CLASS(Self, ParentClass)                                                       \
public:                                                                                   \
    static TClass StaticClass() {                                                         \
        static const TClassInfo info{#Self, ParentClass::StaticClass(),                   \
                                     qv_detail::FactoryOf<Self>()};                       \
        return &info;                                                                     \
    }                                                                                     \
    TClass ClassType() const override { return StaticClass(); }                           \
                                                                                          \
private:

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    static TClass StaticClass();
    virtual TClass ClassType() const { return StaticClass(); }
    std::string ClassName() const { return ClassType()->Name; }
    bool InheritsFrom(TClass cls) const { return ClassType()->InheritsFrom(cls); }
    template <class T>
    bool Is() const { return dynamic_cast<const T*>(this) != nullptr; }
};

// Registry of classes that can be created by name (streaming, the host's panel types).
// Registering a name twice keeps the first registration.
void RegisterClass(TClass cls);
void UnRegisterClass(TClass cls);
TClass FindClass(const std::string& name);        // raises EClassNotFound
TClass GetClass(const std::string& name);         // nullptr when not registered
