#pragma once
// A reference to a component held by an object that is no component itself: it reads nullptr once
// the component has been freed.
#include <memory>

class TComponent;

class TComponentReference {
public:
    explicit TComponentReference(TComponent* Component = nullptr);
    ~TComponentReference();
    TComponentReference(const TComponentReference&) = delete;
    TComponentReference& operator=(const TComponentReference&) = delete;

    TComponent* Get() const;
    void Set(TComponent* Component);

private:
    class TWatch;
    std::unique_ptr<TWatch> FWatch;
};
