#include "platform/stream/component.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/core/classes.h"
#include "platform/core/exception.h"
#include "platform/core/sysutils.h"
#include "platform/stream/filer.h"
#include "platform/stream/textform.h"
#include "platform/stream/typinfo.h"

// ---------------------------------------------------------------------------------------------
// TPersistent

void TPersistent::Assign(const TPersistent* Source) {
    if (!Source) AssignError(nullptr);
    Source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* Dest) const { Dest->AssignError(this); }

void TPersistent::AssignError(const TPersistent* Source) const {
    const std::string from = Source ? Source->ClassName() : "nil";
    throw EConvertError("Cannot assign a " + from + " to a " + ClassName());
}

// ---------------------------------------------------------------------------------------------
// TComponent

// The name is streamed in the object line, not as a property.
PUBLISHED(TComponent, TPersistent,
    PROPERTY("Name", &TComponent::Name, &TComponent::SetName, Stored(false)),
    PROPERTY("Tag", &TComponent::Tag, &TComponent::SetTag, Default(0)));

TComponent::TComponent(TComponent* AOwner) {
    if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    Destroying();
    while (!FFreeNotifies.empty()) {
        TComponent* other = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        other->RemoveNotification(this);
        other->Notification(this, opRemove);
    }
    DestroyComponents();
    if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::SetName(const std::string& NewName) {
    if (FName == NewName) return;
    if (!NewName.empty() && !IsTextFormIdent(NewName)) {
        throw EComponentError("'" + NewName + "' is not a valid component name");
    }
    if (FOwner) {
        FOwner->ValidateRename(this, FName, NewName);
    } else {
        ValidateRename(nullptr, FName, NewName);
    }
    ChangeName(NewName);
}

TComponent* TComponent::Components(int Index) const {
    if (Index < 0 || Index >= ComponentCount()) ListIndexError(Index);
    return FComponents[static_cast<size_t>(Index)];
}

int TComponent::ComponentIndex() const {
    if (!FOwner) return -1;
    const auto& list = FOwner->FComponents;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TComponent::SetComponentIndex(int Value) {
    if (!FOwner) return;
    auto& list = FOwner->FComponents;
    const int current = ComponentIndex();
    if (current < 0) return;
    const int last = static_cast<int>(list.size()) - 1;
    Value = std::clamp(Value, 0, last);
    if (Value == current) return;
    list.erase(list.begin() + current);
    list.insert(list.begin() + Value, this);
}

TComponent* TComponent::FindComponent(const std::string& AName) const {
    if (AName.empty()) return nullptr;
    for (TComponent* c : FComponents) {
        if (SameText(c->FName, AName)) return c;
    }
    return nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent) {
    if (!AComponent || AComponent->FOwner == this) return;
    ValidateRename(AComponent, "", AComponent->FName);
    if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
    Insert(AComponent);
    if (FComponentState.Contains(csDesigning)) AComponent->SetDesigning(true);
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
    if (!AComponent || AComponent->FOwner != this) return;
    Notification(AComponent, opRemove);
    Remove(AComponent);
}

void TComponent::DestroyComponents() {
    while (!FComponents.empty()) {
        TComponent* instance = FComponents.back();
        // Only components that someone watches need the owner's notification round.
        if (instance->FComponentState.Contains(csFreeNotification)) {
            RemoveComponent(instance);
        } else {
            Remove(instance);
        }
        delete instance;
    }
}

void TComponent::Insert(TComponent* AComponent) {
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
}

void TComponent::Remove(TComponent* AComponent) {
    auto it = std::find(FComponents.begin(), FComponents.end(), AComponent);
    if (it != FComponents.end()) FComponents.erase(it);
    AComponent->FOwner = nullptr;
}

void TComponent::FreeNotification(TComponent* AComponent) {
    if (!AComponent || AComponent == this) return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end()) {
        FFreeNotifies.push_back(AComponent);
        AComponent->FreeNotification(this);
    }
    FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    if (!AComponent) return;
    RemoveNotification(AComponent);
    AComponent->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent* AComponent) {
    auto it = std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent);
    if (it != FFreeNotifies.end()) FFreeNotifies.erase(it);
    if (FFreeNotifies.empty()) FComponentState.Exclude(csFreeNotification);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == opRemove && AComponent) RemoveFreeNotification(AComponent);
    // Walk backwards by index: a notified component may free or move others of the list.
    for (size_t i = FComponents.size(); i > 0; --i) {
        if (i - 1 < FComponents.size()) FComponents[i - 1]->Notification(AComponent, Operation);
    }
}

void TComponent::ValidateRename(TComponent* AComponent, const std::string& CurName,
                                const std::string& NewName) {
    if (!AComponent || NewName.empty() || SameText(CurName, NewName)) return;
    TComponent* existing = FindComponent(NewName);
    if (existing && existing != AComponent) {
        throw EComponentError("A component named " + NewName + " already exists");
    }
}

void TComponent::Destroying() {
    if (FComponentState.Contains(csDestroying)) return;
    FComponentState.Include(csDestroying);
    for (TComponent* c : FComponents) c->Destroying();
}

void TComponent::SetDesigning(bool Value, bool SetChildren) {
    SetComponentStateFlag(csDesigning, Value);
    if (!SetChildren) return;
    for (TComponent* c : FComponents) c->SetDesigning(Value, true);
}

void TComponent::SetComponentStateFlag(TComponentStateFlag Flag, bool On) {
    if (On) {
        FComponentState.Include(Flag);
    } else {
        FComponentState.Exclude(Flag);
    }
}

void TComponent::SetSubComponent(bool IsSubComponent) {
    if (IsSubComponent) {
        FComponentStyle.Include(csSubComponent);
    } else {
        FComponentStyle.Exclude(csSubComponent);
    }
}

void TComponent::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
    for (size_t i = 0; i < FComponents.size(); ++i) {
        if (!FComponents[i]->FComponentStyle.Contains(csSubComponent)) Proc(FComponents[i]);
    }
}

bool IsOwnedSubComponent(const TComponent* Owner, const TObject* Value) {
    auto* c = dynamic_cast<const TComponent*>(Value);
    return c && Owner && c->Owner() == Owner && c->ComponentStyle().Contains(csSubComponent);
}

void TComponent::Loaded() { FComponentState.Exclude(csLoading); }

void TComponent::ReadState(TReader& Reader) { Reader.ReadData(this); }

void TComponent::WriteState(TWriter& Writer) { Writer.WriteData(this); }

namespace {
struct TPalette {
    std::mutex Lock;
    std::map<std::string, std::vector<TClass>> Pages;
};
TPalette& Palette() {
    static TPalette palette;
    return palette;
}
}  // namespace

void RegisterComponents(const std::string& Page, std::initializer_list<TClass> Classes) {
    TPalette& palette = Palette();
    std::lock_guard<std::mutex> guard(palette.Lock);
    std::vector<TClass>& page = palette.Pages[Page];
    for (TClass cls : Classes) {
        RegisterClass(cls);
        if (std::find(page.begin(), page.end(), cls) == page.end()) page.push_back(cls);
    }
}

std::vector<TClass> PaletteClasses(const std::string& Page) {
    TPalette& palette = Palette();
    std::lock_guard<std::mutex> guard(palette.Lock);
    const auto it = palette.Pages.find(Page);
    return it == palette.Pages.end() ? std::vector<TClass>{} : it->second;
}
