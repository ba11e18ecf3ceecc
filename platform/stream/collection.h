#pragma once
// TCollection: an owned, ordered list of items of one class (TCollectionItem descendants), streamed
// as "Name = < item ... end>" with each item's published and defined properties.
#include <vector>

#include "platform/stream/component.h"

class TCollection;

class TCollectionItem : public TPersistent {
    QV_CLASS(TCollectionItem, TPersistent)
public:
    explicit TCollectionItem(TCollection* Collection);
    ~TCollectionItem() override;  // leaves its collection

    TCollection* Collection() const { return FCollection; }
    void SetCollection(TCollection* Value);
    int ID() const { return FID; }
    int Index() const;
    void SetIndex(int Value);
    virtual std::string DisplayName() const { return ClassName(); }
    TPersistent* GetOwner() const override;

protected:
    void Changed(bool AllItems);

private:
    friend class TCollection;
    TCollection* FCollection = nullptr;
    int FID = 0;
};

using TCollectionItemFactory = TCollectionItem* (*)(TCollection* Collection);

template <class TItem>
TCollectionItemFactory CollectionItemFactory() {
    return [](TCollection* c) -> TCollectionItem* { return new TItem(c); };
}

class TCollection : public TPersistent {
    QV_CLASS(TCollection, TPersistent)
public:
    // TCollection(CollectionItemFactory<TMyItem>()): the items Add creates.
    explicit TCollection(TCollectionItemFactory ItemFactory, TPersistent* Owner = nullptr);
    ~TCollection() override;

    int Count() const { return static_cast<int>(FItems.size()); }
    TCollectionItem* Items(int Index) const;  // raises EListError outside 0..count-1
    TCollectionItem* Add();
    template <class TItem>
    TItem* AddItem() {
        return static_cast<TItem*>(Add());
    }
    TCollectionItem* Insert(int Index);
    void Delete(int Index);
    void Clear();
    TCollectionItem* FindItemID(int ID) const;
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    // Replaces the items by copies of Source's (each new item assigned from its counterpart).
    void Assign(const TPersistent* Source) override;
    TPersistent* GetOwner() const override { return FOwner; }

protected:
    // An item changed (nullptr: the collection as a whole); called when not inside an update.
    virtual void Update(TCollectionItem* Item) {}
    void Changed();

private:
    friend class TCollectionItem;
    void InsertItem(TCollectionItem* Item);
    void RemoveItem(TCollectionItem* Item);

    TCollectionItemFactory FItemFactory;
    TPersistent* FOwner;
    std::vector<TCollectionItem*> FItems;
    int FUpdateCount = 0;
    int FNextID = 0;
};
