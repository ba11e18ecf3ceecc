#pragma once
// A notify handler that remembers which object's method it calls, so a list of handlers can remove
// exactly the registration it was given: two handlers are equal when they call the same method of
// the same object. A plain TNotifyEvent cannot be compared.
#include <any>
#include <functional>

#include "platform/core/types.h"

class TNotifyMethod {
public:
    TNotifyMethod() = default;
    template <class C>
    TNotifyMethod(C* Object, void (C::*Method)(TObject* Sender))
        : FObject(Object),
          FMethod(Method),
          FCall([Object, Method](TObject* Sender) { (Object->*Method)(Sender); }),
          FSameMethod([Method](const std::any& Other) {
              const auto* other = std::any_cast<void (C::*)(TObject*)>(&Other);
              return other && *other == Method;
          }) {}

    bool Assigned() const { return static_cast<bool>(FCall); }
    void operator()(TObject* Sender) const { FCall(Sender); }
    const void* Object() const { return FObject; }

    friend bool operator==(const TNotifyMethod& A, const TNotifyMethod& B) {
        if (!A.Assigned() || !B.Assigned()) return A.Assigned() == B.Assigned();
        return A.FObject == B.FObject && A.FSameMethod(B.FMethod);
    }

private:
    const void* FObject = nullptr;
    std::any FMethod;
    TNotifyEvent FCall;
    std::function<bool(const std::any&)> FSameMethod;
};
