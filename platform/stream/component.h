#pragma once
// TPersistent (assignable, streamable objects) and TComponent (owned, named components with free
// notification and a component state), the base of everything that is streamed.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/stream/sets.h"

class TFiler;
class TReader;
class TWriter;

class TPersistent : public TObject {
    QV_CLASS(TPersistent, TObject)
public:
    TPersistent() = default;

    // Copies Source into this object; an object that cannot take Source asks Source->AssignTo, and
    // when neither knows the other the assignment fails with EConvertError.
    virtual void Assign(const TPersistent* Source);
    // Properties beyond the published ones: registered with Filer->DefineProperty / DefineBinaryProperty.
    virtual void DefineProperties(TFiler* Filer) {}
    // The object this one belongs to (a font's control, a collection's owner); nullptr when none.
    virtual TPersistent* GetOwner() const { return nullptr; }

protected:
    virtual void AssignTo(TPersistent* Dest) const;
    [[noreturn]] void AssignError(const TPersistent* Source) const;
};

enum TOperation { opInsert, opRemove };

enum TComponentStateFlag {
    csLoading,
    csReading,
    csWriting,
    csDestroying,
    csDesigning,
    csAncestor,
    csUpdating,
    csFixups,
    csFreeNotification,
    csInline,
    csDesignInstance
};
using TComponentState = TSet<TComponentStateFlag>;

// A subcomponent belongs to the component that owns it and is published as a property of it: it is
// streamed inside that property ("Chart.Color = ..."), not as a child object.
enum TComponentStyleFlag { csSubComponent };
using TComponentStyle = TSet<TComponentStyleFlag>;

using TGetChildProc = std::function<void(TComponent* Child)>;

class TComponent : public TPersistent {
    QV_CLASS(TComponent, TPersistent)
public:
    explicit TComponent(TComponent* AOwner);
    // Tells the free-notification list, frees the owned components, then leaves the owner.
    // A derived class whose owned components must go while it is still whole calls
    // DestroyComponents() in its own destructor.
    ~TComponent() override;

    TComponent* Owner() const { return FOwner; }
    const std::string& Name() const { return FName; }
    // Raises EComponentError for a name that is not an identifier or is taken in the owner.
    void SetName(const std::string& NewName);
    intptr_t Tag() const { return FTag; }
    void SetTag(intptr_t Value) { FTag = Value; }

    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int Index) const;         // raises EListError outside 0..count-1
    int ComponentIndex() const;                      // position in the owner's list, -1 without owner
    void SetComponentIndex(int Value);
    TComponent* FindComponent(const std::string& AName) const;  // owned component, any case; or nullptr
    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);
    void DestroyComponents();

    // AComponent is told (Notification opRemove) when this component is freed, and the other way round.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

    TComponentState ComponentState() const { return FComponentState; }
    void Destroying();
    void SetDesigning(bool Value, bool SetChildren = true);
    TComponentStyle ComponentStyle() const { return FComponentStyle; }
    void SetSubComponent(bool IsSubComponent);
    void Updating() { FComponentState.Include(csUpdating); }
    void Updated() { FComponentState.Exclude(csUpdating); }

    // Streaming hooks: the children written inside this object's text (by default its owned
    // components that are no subcomponents), the owner of children read inside it (itself by
    // default), and the parent link a child read inside it is given (none by default; a control
    // answers and sets its Parent).
    virtual void GetChildren(const TGetChildProc& Proc, TComponent* Root);
    virtual TComponent* GetChildOwner() { return this; }
    virtual TComponent* GetParentComponent() const { return nullptr; }
    virtual void SetParentComponent(TComponent* Value) {}
    virtual bool HasParent() const { return false; }
    // Called once per component after a whole stream has been read and its references fixed up.
    virtual void Loaded();
    // Reading and writing this component's properties and children (Reader.ReadData(this) and
    // Writer.WriteData(this)); a control may wrap them, e.g. to hold its layout while reading.
    virtual void ReadState(TReader& Reader);
    virtual void WriteState(TWriter& Writer);

    TPersistent* GetOwner() const override { return FOwner; }

protected:
    virtual void Notification(TComponent* AComponent, TOperation Operation);
    virtual void ValidateRename(TComponent* AComponent, const std::string& CurName,
                                const std::string& NewName);
    virtual void ChangeName(const std::string& NewName) { FName = NewName; }
    void SetComponentStateFlag(TComponentStateFlag Flag, bool On);

private:
    friend class TReader;
    friend class TWriter;
    void Insert(TComponent* AComponent);
    void Remove(TComponent* AComponent);
    void RemoveNotification(TComponent* AComponent);

    TComponent* FOwner = nullptr;
    std::string FName;
    intptr_t FTag = 0;
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies;
    TComponentState FComponentState;
    TComponentStyle FComponentStyle;
};

// A published component property that holds its owner's subcomponent: streamed as nested properties.
bool IsOwnedSubComponent(const TComponent* Owner, const TObject* Value);

// The component palette of a design environment: RegisterComponents puts the classes on the page in
// the order given (a class already on that page keeps its place) and registers each for streaming.
void RegisterComponents(const std::string& Page, std::initializer_list<TClass> Classes);
// The classes on a page in the order they were put there; empty for a page nobody registered.
std::vector<TClass> PaletteClasses(const std::string& Page);
