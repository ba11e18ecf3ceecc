#pragma once
// Lists: TList (pointers), TObjectList (objects, optionally owned), TStrings and TStringList, TBits.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/exception.h"
#include "platform/core/filecontent.h"
#include "platform/core/object.h"
#include "platform/core/types.h"

QV_EXCEPTION(EBitsError, Exception)

// ---------------------------------------------------------------------------------------------------
// TList: an ordered list of untyped pointers. Index errors raise EListError
// "List index out of bounds (<index>)".

// Raises that error; every indexed list of the class library reports a bad index with it.
[[noreturn]] void ListIndexError(int index);

// Takes the item at From out of Items and puts it in at To; the items between shift by one place.
// Both are indexes of Items.
template <class T>
void MoveItem(std::vector<T>& Items, size_t From, size_t To) {
    const auto at = [&Items](size_t i) { return Items.begin() + static_cast<std::ptrdiff_t>(i); };
    if (From < To) std::rotate(at(From), at(From + 1), at(To + 1));
    else if (To < From) std::rotate(at(To), at(From), at(From + 1));
}

enum TListNotification { lnAdded, lnExtracted, lnDeleted };
using TListSortCompare = std::function<int(void* item1, void* item2)>;

class TList : public TObject {
    QV_CLASS(TList, TObject)
public:
    TList() = default;

    int Count() const { return static_cast<int>(FItems.size()); }
    void SetCount(int value);  // grows with nil entries or deletes from the end
    void* Items(int index) const;
    void SetItems(int index, void* item);
    void* operator[](int index) const { return Items(index); }

    int Add(void* item);
    void Insert(int index, void* item);
    void Delete(int index);
    int Remove(void* item);     // index the item had, or -1
    void* Extract(void* item);  // removes without the deleted notification; nil when absent
    int IndexOf(void* item) const;
    void Clear();
    void Exchange(int index1, int index2);
    void Move(int curIndex, int newIndex);
    void* First() const { return Items(0); }
    void* Last() const { return Items(Count() - 1); }
    void Pack();  // removes the nil entries
    void Sort(const TListSortCompare& compare);

protected:
    // Called after an item was added and after it was taken out (deleted or extracted).
    virtual void Notify(void* item, TListNotification action) {}
    void CheckIndex(int index) const;

private:
    std::vector<void*> FItems;
};

// TObjectList: a TList of objects; when it owns them (the default) it frees what it deletes.
class TObjectList : public TList {
    QV_CLASS(TObjectList, TList)
public:
    explicit TObjectList(bool ownsObjects = true) : FOwnsObjects(ownsObjects) {}
    ~TObjectList() override;

    bool OwnsObjects() const { return FOwnsObjects; }
    void SetOwnsObjects(bool value) { FOwnsObjects = value; }

    TObject* Items(int index) const { return static_cast<TObject*>(TList::Items(index)); }
    void SetItems(int index, TObject* item) { TList::SetItems(index, item); }
    TObject* operator[](int index) const { return Items(index); }
    int Add(TObject* item) { return TList::Add(item); }
    void Insert(int index, TObject* item) { TList::Insert(index, item); }
    int Remove(TObject* item) { return TList::Remove(item); }
    TObject* Extract(TObject* item) { return static_cast<TObject*>(TList::Extract(item)); }
    int IndexOf(TObject* item) const { return TList::IndexOf(item); }
    TObject* First() const { return Items(0); }
    TObject* Last() const { return Items(Count() - 1); }

protected:
    void Notify(void* item, TListNotification action) override;

private:
    bool FOwnsObjects;
};

// ---------------------------------------------------------------------------------------------------
// TStrings: the abstract list of strings, each with an associated object.

extern const char* const sLineBreak;  // "\r\n": the line end that Text writes

class TStrings : public TObject {
    QV_CLASS(TStrings, TObject)
public:
    ~TStrings() override = default;

    // What a concrete list provides.
    virtual int Count() const = 0;
    virtual std::string Get(int index) const = 0;
    virtual void Put(int index, const std::string& s);
    virtual TObject* GetObject(int index) const { return nullptr; }
    virtual void PutObject(int index, TObject* object) {}
    virtual void Insert(int index, const std::string& s) = 0;
    virtual void InsertObject(int index, const std::string& s, TObject* object);
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;
    virtual void Exchange(int index1, int index2);

    // Element access.
    std::string Strings(int index) const { return Get(index); }
    void SetStrings(int index, const std::string& s) { Put(index, s); }
    std::string operator[](int index) const { return Get(index); }
    TObject* Objects(int index) const { return GetObject(index); }
    void SetObjects(int index, TObject* object) { PutObject(index, object); }

    virtual int Add(const std::string& s);
    virtual int AddObject(const std::string& s, TObject* object);
    void Append(const std::string& s) { Add(s); }
    void AddStrings(const TStrings& strings);
    virtual void Assign(const TStrings& source);  // contents, objects and the text settings
    void Move(int curIndex, int newIndex);
    bool Equals(const TStrings& other) const;

    virtual int IndexOf(const std::string& s) const;
    int IndexOfName(const std::string& name) const;
    int IndexOfObject(const TObject* object) const;

    // Name=value lines. A line without the separator has the name "" and the value "".
    char NameValueSeparator() const { return FNameValueSeparator; }
    void SetNameValueSeparator(char value) { FNameValueSeparator = value; }
    std::string Names(int index) const;
    std::string Values(const std::string& name) const;
    void SetValues(const std::string& name, const std::string& value);  // "" deletes the line
    std::string ValueFromIndex(int index) const;
    void SetValueFromIndex(int index, const std::string& value);

    // Text: every line followed by CR LF; reading splits at CR LF, LF or CR.
    std::string Text() const;
    virtual void SetText(const std::string& text);
    // Delimited forms: an item is quoted (QuoteChar, doubled inside) when it holds a blank, a control
    // character, the quote or the delimiter; reading splits at the delimiter and at blanks outside quotes.
    char Delimiter() const { return FDelimiter; }
    void SetDelimiter(char value) { FDelimiter = value; }
    char QuoteChar() const { return FQuoteChar; }
    void SetQuoteChar(char value) { FQuoteChar = value; }
    std::string DelimitedText() const;
    void SetDelimitedText(const std::string& text);
    std::string CommaText() const;  // DelimitedText with ',' and '"'
    void SetCommaText(const std::string& text);

    // File names may use "\" or "/". A UTF-8 byte-order mark at the start is skipped.
    // Only a regular file of at most maxSize bytes; anything else raises EFOpenError naming it and why.
    void LoadFromFile(const std::string& fileName, size_t maxSize = MaxTextFileSize);
    void SaveToFile(const std::string& fileName) const;  // raises EFCreateError

    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

protected:
    // Case rule of IndexOf, IndexOfName and sorting; the base compares without regard to case.
    virtual int CompareStrings(const std::string& s1, const std::string& s2) const;
    virtual void SetUpdateState(bool updating) {}
    static void IndexError(int index);  // raises EStringListError

private:
    std::string DelimitedTextWith(char delimiter, char quoteChar) const;
    void SetDelimitedTextWith(const std::string& text, char delimiter, char quoteChar);

    char FNameValueSeparator = '=';
    char FDelimiter = ',';
    char FQuoteChar = '"';
    int FUpdateCount = 0;
};

// ---------------------------------------------------------------------------------------------------
// TStringList: strings with objects in memory, optionally sorted. A list that owns its objects frees
// each one it deletes or replaces, and the rest when it is destroyed; Assign and AddStrings copy
// object pointers, so only one of two lists may own them.

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList;
using TStringListSortCompare = std::function<int(TStringList* list, int index1, int index2)>;

class TStringList : public TStrings {
    QV_CLASS(TStringList, TStrings)
public:
    TStringList() = default;
    explicit TStringList(bool ownsObjects) : FOwnsObjects(ownsObjects) {}
    ~TStringList() override;

    int Count() const override { return static_cast<int>(FItems.size()); }
    std::string Get(int index) const override;
    void Put(int index, const std::string& s) override;  // not on a sorted list
    TObject* GetObject(int index) const override;
    void PutObject(int index, TObject* object) override;
    void Insert(int index, const std::string& s) override;  // not on a sorted list
    void InsertObject(int index, const std::string& s, TObject* object) override;
    void Delete(int index) override;
    void Clear() override;
    void Exchange(int index1, int index2) override;
    int Add(const std::string& s) override;
    int AddObject(const std::string& s, TObject* object) override;
    int IndexOf(const std::string& s) const override;

    // Binary search of a sorted list: true when found; index gets the first match or the place where
    // s would be inserted.
    bool Find(const std::string& s, int& index) const;
    virtual void Sort();
    virtual void CustomSort(const TStringListSortCompare& compare);

    bool Sorted() const { return FSorted; }
    void SetSorted(bool value);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates value) { FDuplicates = value; }
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool value);  // a sorted list is sorted again
    bool OwnsObjects() const { return FOwnsObjects; }
    void SetOwnsObjects(bool value) { FOwnsObjects = value; }

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    int CompareStrings(const std::string& s1, const std::string& s2) const override;
    void SetUpdateState(bool updating) override;
    virtual void Changed();
    virtual void Changing();

private:
    struct TItem {
        std::string S;
        TObject* Object = nullptr;
    };
    void CheckIndex(int index) const;
    void InsertItem(int index, const std::string& s, TObject* object);
    void SortItems(const TStringListSortCompare& compare);
    void FreeObject(TObject* object) const;

    std::vector<TItem> FItems;
    bool FSorted = false;
    TDuplicates FDuplicates = dupIgnore;
    bool FCaseSensitive = false;
    bool FOwnsObjects = false;
};

// ---------------------------------------------------------------------------------------------------
// TBits: a growable set of bits. Writing past Size grows it; reading past it or a negative index
// raises EBitsError "Bits index out of range".

class TBits : public TObject {
    QV_CLASS(TBits, TObject)
public:
    int Size() const { return static_cast<int>(FBits.size()); }
    void SetSize(int value);
    bool Bits(int index) const;
    void SetBits(int index, bool value);
    bool operator[](int index) const { return Bits(index); }
    int OpenBit() const;  // the first clear bit, or Size when every bit is set

private:
    std::vector<bool> FBits;
};
