/*
 * Implements the in-memory lists: pointers with add and remove notifications, strings with
 * attached objects, and growable bits. TList reports changes through the virtual Notify, and
 * TObjectList frees objects there. TStrings builds name=value lines, line and delimited text and
 * file transfer on the few virtual methods that a concrete list supplies, and TStringList supplies
 * them over a vector. Changes to a TStringList run between Changing and Changed, which stay silent
 * while the update count is above zero, so a BeginUpdate and EndUpdate pair turns many edits into
 * one pair of events. The sorted flag keeps one rule: the items stay in CompareStrings order,
 * because Find searches them by halves.
 */
#include "platform/core/classes.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <sstream>

#include "platform/core/filecontent.h"
#include "platform/core/fileutils.h"
#include "platform/core/sysutils.h"

const char* const sLineBreak = "\r\n";

namespace {

// The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative and pass for
// a control character, so accented text would be quoted and split.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

// ---------------------------------------------------------------------------------------------------
// TList

void ListIndexError(int index) { throw EListError("List index out of bounds (" + std::to_string(index) + ")"); }

void TList::CheckIndex(int index) const {
    if (index < 0 || index >= Count())
        ListIndexError(index);
}

void TList::SetCount(int value) {
    if (value < 0)
        throw EListError("List count out of bounds (" + std::to_string(value) + ")");
    // Shrinking goes through Delete, so each non-null item gets its lnDeleted notification and an
    // owning list frees it. Growing adds null entries without any notification.
    while (Count() > value)
        Delete(Count() - 1);
    FItems.resize(static_cast<size_t>(value), nullptr);
}

void* TList::Items(int index) const {
    CheckIndex(index);
    return FItems[static_cast<size_t>(index)];
}

void TList::SetItems(int index, void* item) {
    CheckIndex(index);
    void*& slot = FItems[static_cast<size_t>(index)];
    // Storing the pointer already there must do nothing: an owning list would otherwise free the
    // object that the slot still holds.
    if (slot == item)
        return;
    void* old = slot;
    // The new item is in place before the old one is reported, so a Notify that frees the old
    // object does not leave its pointer in the list.
    slot = item;
    if (old)
        Notify(old, lnDeleted);
    if (item)
        Notify(item, lnAdded);
}

int TList::Add(void* item) {
    FItems.push_back(item);
    if (item)
        Notify(item, lnAdded);
    return Count() - 1;
}

void TList::Insert(int index, void* item) {
    // An index equal to Count is allowed and appends.
    if (index < 0 || index > Count())
        ListIndexError(index);
    FItems.insert(FItems.begin() + index, item);
    if (item)
        Notify(item, lnAdded);
}

void TList::Delete(int index) {
    CheckIndex(index);
    // The pointer is taken out before the notification, so the list no longer holds an object that
    // Notify may free. Null entries leave without a notification.
    void* item = FItems[static_cast<size_t>(index)];
    FItems.erase(FItems.begin() + index);
    if (item)
        Notify(item, lnDeleted);
}

int TList::Remove(void* item) {
    const int index = IndexOf(item);
    if (index >= 0)
        Delete(index);
    return index;
}

void* TList::Extract(void* item) {
    const int index = IndexOf(item);
    if (index < 0)
        return nullptr;
    FItems.erase(FItems.begin() + index);
    // Reported as lnExtracted, which TObjectList does not act on, so the caller receives an object
    // that is still alive and now has to free it.
    Notify(item, lnExtracted);
    return item;
}

int TList::IndexOf(void* item) const {
    auto it = std::find(FItems.begin(), FItems.end(), item);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void TList::Clear() {
    // Items go one by one from the end, so a notification sees a consistent list.
    while (!FItems.empty())
        Delete(Count() - 1);
}

void TList::Exchange(int index1, int index2) {
    CheckIndex(index1);
    CheckIndex(index2);
    std::swap(FItems[static_cast<size_t>(index1)], FItems[static_cast<size_t>(index2)]);
}

void TList::Move(int curIndex, int newIndex) {
    // Equal indexes return before the range checks, so such a call does nothing even when the
    // index is out of range.
    if (curIndex == newIndex)
        return;
    CheckIndex(curIndex);
    CheckIndex(newIndex);
    MoveItem(FItems, static_cast<size_t>(curIndex), static_cast<size_t>(newIndex));
}

// Erases the null entries in one pass and keeps the order of the others. No notification is sent,
// in line with Delete, which sends none for a null entry.
void TList::Pack() { std::erase(FItems, nullptr); }

// The sort is stable: items that compare as 0 keep their order. The comparison must be a
// consistent ordering, negative when its first argument goes first.
void TList::Sort(const TListSortCompare& compare) {
    std::stable_sort(FItems.begin(), FItems.end(), [&compare](void* a, void* b) { return compare(a, b) < 0; });
}

// ---------------------------------------------------------------------------------------------------
// TObjectList

TObjectList::~TObjectList() { Clear(); }  // here, while Notify still frees

// Frees on lnDeleted alone, so added and extracted items are untouched. The cast back from void*
// relies on the stored address being that of a TObject, which the typed Add, Insert and SetItems
// ensure; code that adds through a TList reference must pass a TObject* as well.
void TObjectList::Notify(void* item, TListNotification action) {
    if (FOwnsObjects && action == lnDeleted)
        delete static_cast<TObject*>(item);
}

// ---------------------------------------------------------------------------------------------------
// TStrings

void TStrings::IndexError(int index) {
    throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

int TStrings::CompareStrings(const std::string& s1, const std::string& s2) const {
    return AnsiCompareText(s1, s2);
}

// Fallback for lists without a replace of their own: the line is deleted and inserted again at the
// same index. The object is read first, since Delete drops it along with the line.
void TStrings::Put(int index, const std::string& s) {
    TObject* object = GetObject(index);
    BeginUpdate();
    Delete(index);
    InsertObject(index, s, object);
    EndUpdate();
}

void TStrings::InsertObject(int index, const std::string& s, TObject* object) {
    Insert(index, s);
    PutObject(index, object);
}

// Both values of index1 are saved before the first Put overwrites them. TStringList overrides this
// with a plain swap of its entries, so objects it owns change places without passing through
// PutObject, which frees what it replaces.
void TStrings::Exchange(int index1, int index2) {
    BeginUpdate();
    const std::string s1 = Get(index1);
    TObject* o1 = GetObject(index1);
    Put(index1, Get(index2));
    PutObject(index1, GetObject(index2));
    Put(index2, s1);
    PutObject(index2, o1);
    EndUpdate();
}

int TStrings::Add(const std::string& s) {
    const int index = Count();
    Insert(index, s);
    return index;
}

int TStrings::AddObject(const std::string& s, TObject* object) {
    const int index = Add(s);
    PutObject(index, object);
    return index;
}

void TStrings::AddStrings(const TStrings& strings) {
    BeginUpdate();
    // Items go through the virtual AddObject, so a sorted TStringList puts them in its own order
    // and applies its duplicate rule instead of appending them.
    for (int i = 0; i < strings.Count(); ++i)
        AddObject(strings.Get(i), strings.GetObject(i));
    EndUpdate();
}

void TStrings::Assign(const TStrings& source) {
    // Assigning a list to itself has to stop here, because Clear would empty the source before it
    // is copied.
    if (&source == this)
        return;
    BeginUpdate();
    Clear();
    FNameValueSeparator = source.FNameValueSeparator;
    FDelimiter = source.FDelimiter;
    FQuoteChar = source.FQuoteChar;
    AddStrings(source);
    EndUpdate();
}

void TStrings::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex)
        return;
    BeginUpdate();
    const std::string s = Get(curIndex);
    TObject* object = GetObject(curIndex);
    Delete(curIndex);
    InsertObject(newIndex, s, object);
    EndUpdate();
}

bool TStrings::Equals(const TStrings& other) const {
    if (Count() != other.Count())
        return false;
    for (int i = 0; i < Count(); ++i)
        if (Get(i) != other.Get(i))
            return false;
    return true;
}

int TStrings::IndexOf(const std::string& s) const {
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(Get(i), s) == 0)
            return i;
    return -1;
}

int TStrings::IndexOfName(const std::string& name) const {
    for (int i = 0; i < Count(); ++i) {
        const std::string s = Get(i);
        const size_t pos = s.find(FNameValueSeparator);
        // The name ends at the first separator, so "a=b=c" has the name "a". A line without a
        // separator is not matched, even when the name asked for is empty.
        if (pos != std::string::npos && CompareStrings(s.substr(0, pos), name) == 0)
            return i;
    }
    return -1;
}

int TStrings::IndexOfObject(const TObject* object) const {
    for (int i = 0; i < Count(); ++i)
        if (GetObject(i) == object)
            return i;
    return -1;
}

std::string TStrings::Names(int index) const {
    const std::string s = Get(index);
    const size_t pos = s.find(FNameValueSeparator);
    return pos == std::string::npos ? std::string() : s.substr(0, pos);
}

std::string TStrings::Values(const std::string& name) const {
    const int index = IndexOfName(name);
    return index < 0 ? std::string() : ValueFromIndex(index);
}

void TStrings::SetValues(const std::string& name, const std::string& value) {
    int index = IndexOfName(name);
    if (value.empty()) {
        if (index >= 0)
            Delete(index);
        return;
    }
    // A new name first gets an empty line, and Put then fills it. An existing line is rewritten
    // whole at its place, so it takes the spelling of the name given here.
    if (index < 0)
        index = Add("");
    Put(index, name + FNameValueSeparator + value);
}

std::string TStrings::ValueFromIndex(int index) const {
    if (index < 0)
        return {};
    const std::string s = Get(index);
    const size_t pos = s.find(FNameValueSeparator);
    // Everything after the first separator belongs to the value: "a=b=c" gives "b=c".
    return pos == std::string::npos ? std::string() : s.substr(pos + 1);
}

void TStrings::SetValueFromIndex(int index, const std::string& value) {
    if (value.empty()) {
        if (index >= 0)
            Delete(index);
        return;
    }
    // A negative index appends a line; its name is still empty, so the result is the separator
    // followed by the value.
    if (index < 0)
        index = Add("");
    Put(index, Names(index) + FNameValueSeparator + value);
}

std::string TStrings::Text() const {
    std::string result;
    for (int i = 0; i < Count(); ++i) {
        result += Get(i);
        // The last line gets a line end too, which keeps an empty list ("") apart from a list with
        // one empty line (CR LF) when SetText reads the text back.
        result += sLineBreak;
    }
    return result;
}

void TStrings::SetText(const std::string& text) {
    BeginUpdate();
    Clear();
    size_t p = 0;
    const size_t n = text.size();
    while (p < n) {
        const size_t start = p;
        while (p < n && text[p] != '\r' && text[p] != '\n')
            ++p;
        Add(text.substr(start, p - start));
        // CR and then LF are each skipped at most once, so CR LF counts as one line end while LF
        // LF leaves an empty line between. "a\r\n\nb" gives "a", "" and "b"; "a\n" gives just "a",
        // since the loop ends with the text.
        if (p < n && text[p] == '\r')
            ++p;
        if (p < n && text[p] == '\n')
            ++p;
    }
    EndUpdate();
}

std::string TStrings::DelimitedTextWith(char delimiter, char quoteChar) const {
    // One empty item would otherwise give an empty text, which reads back as no items. Two empty
    // items need no such care: they give a lone delimiter, which reads back as two.
    if (Count() == 1 && Get(0).empty())
        return std::string(2, quoteChar);
    std::string result;
    for (int i = 0; i < Count(); ++i) {
        const std::string s = Get(i);
        // With ',' and '"' the items a, b c and d"e become a,"b c","d""e".
        const bool quote = std::any_of(s.begin(), s.end(), [&](char c) {
            return IsBlankOrControl(c) || c == quoteChar || c == delimiter;
        });
        if (i > 0)
            result += delimiter;
        result += quote ? AnsiQuotedStr(s, quoteChar) : s;
    }
    return result;
}

void TStrings::SetDelimitedTextWith(const std::string& text, char delimiter, char quoteChar) {
    BeginUpdate();
    Clear();
    std::string_view rest(text);
    // A NUL character ends the text as well, so whatever follows it is not read.
    auto atEnd = [&rest] { return rest.empty() || rest.front() == '\0'; };
    auto skipBlanks = [&] {
        while (!atEnd() && IsBlankOrControl(rest.front()))
            rest.remove_prefix(1);
    };
    skipBlanks();
    while (!atEnd()) {
        if (rest.front() == quoteChar) {
            // The call moves rest past the quoted part itself, so this branch, unlike the other,
            // removes nothing afterwards.
            Add(AnsiExtractQuotedStr(rest, quoteChar));
        } else {
            size_t length = 0;
            // A quote inside an unquoted item is an ordinary character. A blank ends the item just
            // as the delimiter does, so "a b,c" gives three items. The length can be 0 when a
            // delimiter stands here, which adds an empty item: "a,,b" gives "a", "" and "b".
            while (length < rest.size() && !IsBlankOrControl(rest[length]) && rest[length] != delimiter)
                ++length;
            Add(std::string(rest.substr(0, length)));
            rest.remove_prefix(length);
        }
        skipBlanks();
        if (!atEnd() && rest.front() == delimiter) {
            rest.remove_prefix(1);
            if (atEnd())
                Add("");  // a trailing delimiter ends with an empty item
            skipBlanks();
        }
    }
    EndUpdate();
}

std::string TStrings::DelimitedText() const { return DelimitedTextWith(FDelimiter, FQuoteChar); }
void TStrings::SetDelimitedText(const std::string& text) { SetDelimitedTextWith(text, FDelimiter, FQuoteChar); }
std::string TStrings::CommaText() const { return DelimitedTextWith(',', '"'); }
void TStrings::SetCommaText(const std::string& text) { SetDelimitedTextWith(text, ',', '"'); }

void TStrings::LoadFromFile(const std::string& fileName, size_t maxSize) {
    // The file is read in full before SetText clears the list, so a failed read raises with the
    // old items still in place.
    std::string text = ReadExistingFileContent(fileName, maxSize);
    // A UTF-8 byte-order mark is not part of the first line.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    SetText(text);
}

void TStrings::SaveToFile(const std::string& fileName) const {
    TFileAside file(fileName);
    if (!file.Open())
        throw EFCreateError("Cannot create file \"" + fileName + "\". " + file.Error());
    // Commit can fail after a successful Write, so both results are checked; either failure raises
    // EWriteError with the file's own reason.
    if (!file.Write(Text()) || !file.Commit())
        throw EWriteError("Write error: \"" + fileName + "\". " + file.Error());
}

void TStrings::BeginUpdate() {
    // SetUpdateState runs before the count rises, and EndUpdate lowers the count before calling
    // it, because TStringList raises its events only at a count of 0. Nested pairs therefore give
    // one OnChanging at the outermost start and one OnChange at the outermost end.
    if (FUpdateCount == 0)
        SetUpdateState(true);
    ++FUpdateCount;
}

void TStrings::EndUpdate() {
    // A call without a matching BeginUpdate is ignored, so the count cannot go below zero.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        SetUpdateState(false);
}

// ---------------------------------------------------------------------------------------------------
// TStringList

TStringList::~TStringList() {
    // The handlers are dropped first, so nothing that happens while the objects are freed can call
    // them on a list being destroyed.
    OnChange = nullptr;
    OnChanging = nullptr;
    if (FOwnsObjects)
        for (const TItem& item : FItems)
            delete item.Object;
}

void TStringList::CheckIndex(int index) const {
    if (index < 0 || index >= Count())
        IndexError(index);
}

void TStringList::FreeObject(TObject* object) const {
    if (FOwnsObjects)
        delete object;
}

void TStringList::Changing() {
    if (UpdateCount() == 0 && OnChanging)
        OnChanging(this);
}

void TStringList::Changed() {
    if (UpdateCount() == 0 && OnChange)
        OnChange(this);
}

void TStringList::SetUpdateState(bool updating) {
    if (updating)
        Changing();
    else
        Changed();
}

int TStringList::CompareStrings(const std::string& s1, const std::string& s2) const {
    return FCaseSensitive ? AnsiCompareStr(s1, s2) : AnsiCompareText(s1, s2);
}

std::string TStringList::Get(int index) const {
    CheckIndex(index);
    return FItems[static_cast<size_t>(index)].S;
}

void TStringList::Put(int index, const std::string& s) {
    // Replacing a string in place could break the order that Find depends on.
    if (FSorted)
        throw EStringListError("Operation not allowed on sorted list");
    CheckIndex(index);
    Changing();
    FItems[static_cast<size_t>(index)].S = s;
    Changed();
}

TObject* TStringList::GetObject(int index) const {
    CheckIndex(index);
    return FItems[static_cast<size_t>(index)].Object;
}

void TStringList::PutObject(int index, TObject* object) {
    CheckIndex(index);
    TObject*& slot = FItems[static_cast<size_t>(index)].Object;
    // Setting the same object again must not reach FreeObject, which would destroy the object
    // being kept.
    if (slot == object)
        return;
    Changing();
    FreeObject(slot);
    slot = object;
    Changed();
}

void TStringList::InsertItem(int index, const std::string& s, TObject* object) {
    Changing();
    FItems.insert(FItems.begin() + index, TItem{s, object});
    Changed();
}

// Overrides the base's two steps of insert and set object, so an insertion raises one pair of
// events.
void TStringList::Insert(int index, const std::string& s) { InsertObject(index, s, nullptr); }

void TStringList::InsertObject(int index, const std::string& s, TObject* object) {
    if (FSorted)
        throw EStringListError("Operation not allowed on sorted list");
    if (index < 0 || index > Count())
        IndexError(index);
    InsertItem(index, s, object);
}

void TStringList::Delete(int index) {
    CheckIndex(index);
    Changing();
    // The object is freed after its entry is gone, so code run by its destructor does not find it
    // in the list.
    TObject* object = FItems[static_cast<size_t>(index)].Object;
    FItems.erase(FItems.begin() + index);
    FreeObject(object);
    Changed();
}

void TStringList::Clear() {
    if (FItems.empty())
        return;
    Changing();
    std::vector<TItem> items;
    // The entries are moved out before any object is freed, so a destructor that looks at the list
    // finds it empty. Clearing an empty list raises no events.
    items.swap(FItems);
    for (const TItem& item : items)
        FreeObject(item.Object);
    Changed();
}

void TStringList::Exchange(int index1, int index2) {
    CheckIndex(index1);
    CheckIndex(index2);
    Changing();
    std::swap(FItems[static_cast<size_t>(index1)], FItems[static_cast<size_t>(index2)]);
    Changed();
}

int TStringList::Add(const std::string& s) { return AddObject(s, nullptr); }

int TStringList::AddObject(const std::string& s, TObject* object) {
    int index = Count();
    // An unsorted list skips Find and keeps index at Count, so it appends without looking at
    // duplicates. In a sorted list Find sets index to the insertion place whether or not the
    // string is there; dupAccept then inserts before the equal ones, and dupIgnore returns the
    // existing index without storing the object.
    if (FSorted && Find(s, index)) {
        switch (FDuplicates) {
            case dupIgnore:
                return index;
            case dupError:
                throw EStringListError("String list does not allow duplicates");
            case dupAccept:
                break;
        }
    }
    InsertItem(index, s, object);
    return index;
}

int TStringList::IndexOf(const std::string& s) const {
    if (!FSorted)
        return TStrings::IndexOf(s);
    int index;
    return Find(s, index) ? index : -1;
}

bool TStringList::Find(const std::string& s, int& index) const {
    int low = 0;
    int high = Count() - 1;
    bool found = false;
    while (low <= high) {
        const int mid = low + (high - low) / 2;
        const int c = CompareStrings(FItems[static_cast<size_t>(mid)].S, s);
        if (c < 0) {
            low = mid + 1;
        } else {
            // The search goes on to the left after a match, so low ends at the first of several
            // equal strings. For "b" in a, b, b, c: mid 1 matches and high becomes 0, mid 0 is
            // smaller and low becomes 1, the answer. Without a match, low ends where the string
            // belongs.
            high = mid - 1;
            if (c == 0)
                found = true;
        }
    }
    index = low;
    return found;
}

void TStringList::SortItems(const TStringListSortCompare& compare) {
    if (Count() < 2)
        return;
    Changing();
    // The comparison reads the list by index, so it sorts a permutation and applies it afterwards.
    std::vector<int> order(FItems.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    // For c, a, b the order becomes 1, 2, 0, and the entries are then moved out in that order.
    // They must stay put until the sort is over, since compare looks them up by index. Strings
    // that compare equal keep their order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(this, a, b) < 0; });
    std::vector<TItem> sorted;
    sorted.reserve(FItems.size());
    for (int i : order)
        sorted.push_back(std::move(FItems[static_cast<size_t>(i)]));
    FItems.swap(sorted);
    Changed();
}

void TStringList::Sort() {
    SortItems([](TStringList* list, int a, int b) {
        return list->CompareStrings(list->FItems[static_cast<size_t>(a)].S, list->FItems[static_cast<size_t>(b)].S);
    });
}

void TStringList::CustomSort(const TStringListSortCompare& compare) {
    // A sorted list ignores a custom order, which would break the binary search.
    if (!FSorted)
        SortItems(compare);
}

void TStringList::SetSorted(bool value) {
    if (FSorted == value)
        return;
    // The items are put in order before the flag is set, so Find is not used on a list that is
    // still unsorted.
    if (value)
        Sort();
    FSorted = value;
}

void TStringList::SetCaseSensitive(bool value) {
    if (FCaseSensitive == value)
        return;
    // The flag changes before the sort because CompareStrings reads it, and Find will compare by
    // the new rule from then on.
    FCaseSensitive = value;
    if (FSorted)
        Sort();
}

// ---------------------------------------------------------------------------------------------------
// TBits

namespace {
[[noreturn]] void BitsError() { throw EBitsError("Bits index out of range"); }
}  // namespace

void TBits::SetSize(int value) {
    if (value < 0)
        BitsError();
    FBits.resize(static_cast<size_t>(value), false);
}

bool TBits::Bits(int index) const {
    if (index < 0 || index >= Size())
        BitsError();
    return FBits[static_cast<size_t>(index)];
}

void TBits::SetBits(int index, bool value) {
    // The largest int is refused because index + 1 below would overflow.
    if (index < 0 || index == std::numeric_limits<int>::max())
        BitsError();
    // Growth happens for a false value too, and the bits in between are clear: setting bit 5 of an
    // empty set makes Size 6 and leaves OpenBit at 0.
    if (index >= Size())
        SetSize(index + 1);
    FBits[static_cast<size_t>(index)] = value;
}

int TBits::OpenBit() const {
    auto it = std::find(FBits.begin(), FBits.end(), false);
    return static_cast<int>(it - FBits.begin());
}
