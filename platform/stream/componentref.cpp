#include "platform/stream/componentref.h"

#include "platform/stream/component.h"

// Hears of the component's destruction through free notification.
class TComponentReference::TWatch : public TComponent {
    QV_CLASS(TWatch, TComponent)
public:
    TWatch() : TComponent(nullptr) {}
    TComponent* Target = nullptr;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        if (Operation == opRemove && AComponent == Target) Target = nullptr;
    }
};

TComponentReference::TComponentReference(TComponent* Component) : FWatch(std::make_unique<TWatch>()) {
    Set(Component);
}

TComponentReference::~TComponentReference() = default;

TComponent* TComponentReference::Get() const { return FWatch->Target; }

void TComponentReference::Set(TComponent* Component) {
    if (Component == FWatch->Target) return;
    if (FWatch->Target) FWatch->Target->RemoveFreeNotification(FWatch.get());
    FWatch->Target = Component;
    if (Component) Component->FreeNotification(FWatch.get());
}
