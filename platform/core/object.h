#pragma once
// TObject, class references and the process-wide class registry (create by name).
#include <memory>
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

// Constructs a T and runs its AfterConstruction once the most-derived constructor has finished.
// Every creation path goes through here (code, the class registry, streaming), so a base class can
// call operations that its descendants override, as the class library's constructors do. An
// exception from AfterConstruction frees the object again.
template <class T, class... Args>
T* New(Args&&... args) {
    std::unique_ptr<T> object(new T(std::forward<Args>(args)...));
    object->AfterConstruction();
    return object.release();
}

namespace qv_detail {
template <class T>
TObject* CreateInstance(TComponent* owner) {
    if constexpr (std::is_abstract_v<T>) {
        return nullptr;
    } else if constexpr (std::is_constructible_v<T, TComponent*>) {
        return New<T>(owner);
    } else if constexpr (std::is_default_constructible_v<T>) {
        (void)owner;
        return New<T>();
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

    // Runs once after the most-derived constructor, when the object was made with New<T>. Where a
    // constructor would call an operation that descendants override, a class calls it here
    // instead (and first calls its parent's AfterConstruction).
    virtual void AfterConstruction() {}
};

// Registry of classes that can be created by name (streaming, the host's panel types).
// Registering a name twice keeps the first registration.
void RegisterClass(TClass cls);
void UnRegisterClass(TClass cls);
TClass FindClass(const std::string& name);        // raises EClassNotFound
TClass GetClass(const std::string& name);         // nullptr when not registered
