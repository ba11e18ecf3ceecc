/*
 * Checks the pointer lists, the string list and the bit set by driving short sequences of calls
 * and comparing the state after them. The tests share no objects, so they can run in any order.
 * Ownership is observed through a counter in the test that a tracked object raises when it dies.
 * Text forms and sorting run from tables of cases, with the string list read back as a plain
 * vector for comparison. The file tests write into a scratch folder and look at raw bytes as well
 * as at reloaded lists.
 */
#include "platform/core/classes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/core/sysutils.h"
#include "platform/core/tests/notregularfiles.h"
#include "platform/core/tests/scratchfile.h"
#include "platform/core/tests/stringitems.h"

namespace {

// An object that counts its destruction, to see who frees what.
class TTracked : public TObject {
public:
    explicit TTracked(int* freed) : FFreed(freed) {}
    // Overrides the base destructor, so a delete through a TObject pointer, the way a list would
    // free it, is counted too.
    ~TTracked() override { ++*FFreed; }

private:
    // Not owned. The counter must outlive the tracked objects, which is why the tests declare it
    // ahead of the list or its block.
    int* FFreed;
};

// ---------------------------------------------------------------------------------------------------
// TList, TObjectList

TEST(TList, AddInsertDeleteAndIndexErrors) {
    int a = 1, b = 2, c = 3;
    TList list;
    EXPECT_EQ(list.Add(&a), 0);
    EXPECT_EQ(list.Add(&c), 1);
    // Turns a, c into a, b, c. Remove below returns the index the item had and leaves b, c;
    // Exchange makes that c, b, and Move(0, 1) turns it back.
    list.Insert(1, &b);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list[1], &b);
    EXPECT_EQ(list.IndexOf(&c), 2);
    EXPECT_EQ(list.Remove(&a), 0);
    EXPECT_EQ(list.First(), &b);
    EXPECT_EQ(list.Last(), &c);
    list.Exchange(0, 1);
    EXPECT_EQ(list[0], &c);
    list.Move(0, 1);
    EXPECT_EQ(list[1], &c);
    EXPECT_EQ(list.IndexOf(&a), -1);
    try {
        list.Items(5);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (5)");
    }
    EXPECT_THROW(list.Insert(-1, &a), EListError);
    // Two items remain, so 2 is the first index past the end.
    EXPECT_THROW(list.Delete(2), EListError);
}

TEST(TList, MoveItemShiftsTheItemsBetween) {
    struct TCase {
        // To is the index the item has afterwards, not a gap counted before its removal: 0 to 3
        // puts the 0 at index 3 of 1, 2, 3, 0, 4.
        size_t From, To;
        std::vector<int> After;
    };
    const TCase cases[] = {{0, 3, {1, 2, 3, 0, 4}}, {4, 1, {0, 4, 1, 2, 3}}, {2, 2, {0, 1, 2, 3, 4}}, {3, 4, {0, 1, 2, 4, 3}}};
    for (const TCase& c : cases) {
        std::vector<int> items{0, 1, 2, 3, 4};
        MoveItem(items, c.From, c.To);
        EXPECT_EQ(items, c.After) << c.From << " to " << c.To;
    }
}

TEST(TList, SetCountPackAndSort) {
    int v[3] = {30, 10, 20};
    TList list;
    // Growing by count fills the new slots with null. Before Pack the list is null, 30, 10, null,
    // 20, so a leading and an inner null both have to go.
    list.SetCount(2);
    EXPECT_EQ(list[0], nullptr);
    list.SetItems(1, &v[0]);
    list.Add(&v[1]);
    list.Add(nullptr);
    list.Add(&v[2]);
    list.Pack();
    ASSERT_EQ(list.Count(), 3);
    // The comparison receives the stored pointers themselves, not pointers to the slots.
    // Subtracting is enough here because the values are too small to overflow.
    list.Sort([](void* x, void* y) { return *static_cast<int*>(x) - *static_cast<int*>(y); });
    EXPECT_EQ(*static_cast<int*>(list[0]), 10);
    EXPECT_EQ(*static_cast<int*>(list[2]), 30);
    EXPECT_THROW(list.SetCount(-1), EListError);
}

TEST(TObjectList, OwningListFreesDeletedItemsButNotExtractedOnes) {
    int freed = 0;
    auto* kept = new TTracked(&freed);
    {
        TObjectList list;
        list.Add(new TTracked(&freed));
        list.Add(kept);
        list.Add(new TTracked(&freed));
        list.Delete(0);
        EXPECT_EQ(freed, 1);
        // Extract hands the object back to the caller without freeing it, so the test has to
        // delete it at the end.
        EXPECT_EQ(list.Extract(kept), kept);
        EXPECT_EQ(list.Count(), 1);
        list.SetItems(0, new TTracked(&freed));  // the replaced one is freed
        EXPECT_EQ(freed, 2);
    }
    // Four objects were made. The deleted one, the replaced one and the replacement still in the
    // list at its end make 3; the extracted one is still alive.
    EXPECT_EQ(freed, 3);
    delete kept;
}

TEST(TObjectList, NonOwningListLeavesItems) {
    int freed = 0;
    // Lives on the stack, so a list that tried to free it would be deleting memory that never came
    // from new.
    TTracked item(&freed);
    {
        TObjectList list(false);
        list.Add(&item);
        list.Clear();
        // Added again so that the destructor also meets a list with an item in it, not just Clear.
        list.Add(&item);
    }
    EXPECT_EQ(freed, 0);
}

// ---------------------------------------------------------------------------------------------------
// TStringList: basics, objects, errors

TEST(TStringList, AddInsertDeleteObjectsAndErrors) {
    TStringList list;
    TObject o1, o2;
    list.Add("b");
    list.AddObject("c", &o1);
    list.Insert(0, "a");
    // An index equal to the count is accepted and appends. With three strings left, the Insert at
    // 5 further down lies beyond that and throws.
    list.InsertObject(3, "d", &o2);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(list.Objects(2), &o1);
    EXPECT_EQ(list.IndexOfObject(&o2), 3);
    list.SetStrings(1, "B");
    EXPECT_EQ(list.Strings(1), "B");
    EXPECT_EQ(list.IndexOf("c"), 2);
    EXPECT_EQ(list.IndexOf("C"), 2);  // case ignored by default
    list.Delete(0);
    EXPECT_EQ(list.Count(), 3);
    try {
        list.Get(3);
        FAIL();
    } catch (const EStringListError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (3)");
    }
    EXPECT_THROW(list.Insert(5, "x"), EStringListError);
    EXPECT_THROW(list.Delete(-1), EStringListError);
    EXPECT_THROW(list.SetObjects(3, nullptr), EStringListError);
}

TEST(TStringList, CaseSensitiveIndexOf) {
    TStringList list;
    list.SetCaseSensitive(true);
    list.Add("Abc");
    EXPECT_EQ(list.IndexOf("abc"), -1);
    EXPECT_EQ(list.IndexOf("Abc"), 0);
}

TEST(TStringList, OwnsObjectsFreesThemOnDeleteReplaceAndDestroy) {
    int freed = 0;
    {
        TStringList list(true);
        list.AddObject("a", new TTracked(&freed));
        list.AddObject("b", new TTracked(&freed));
        list.AddObject("c", new TTracked(&freed));
        list.Delete(0);
        EXPECT_EQ(freed, 1);
        // After the deletion index 0 holds the object of "b". Setting another object there frees
        // it, which brings the count to 2.
        list.SetObjects(0, new TTracked(&freed));
        EXPECT_EQ(freed, 2);
    }
    EXPECT_EQ(freed, 4);
}

// ---------------------------------------------------------------------------------------------------
// Sorting and duplicates

TEST(TStringList, SortedAddKeepsOrderAndHandlesDuplicates) {
    struct Case {
        TDuplicates Duplicates;
        std::vector<std::string> Expected;
    };
    // The list ignores case, so "b" equals the stored "B". dupIgnore drops it and returns the
    // index of "B"; dupAccept puts it in front of "B". Both give 1, so the cases share one check
    // of the index.
    const Case cases[] = {
        {dupIgnore, {"a", "B", "c"}},
        {dupAccept, {"a", "b", "B", "c"}},  // before its first equal
    };
    for (const Case& c : cases) {
        TStringList list;
        list.SetSorted(true);
        list.SetDuplicates(c.Duplicates);
        list.Add("c");
        list.Add("B");
        list.Add("a");
        const int index = list.Add("b");
        EXPECT_EQ(index, 1);
        EXPECT_EQ(Items(list), c.Expected);
    }
    TStringList strict;
    strict.SetSorted(true);
    strict.SetDuplicates(dupError);
    strict.Add("x");
    try {
        strict.Add("X");
        FAIL();
    } catch (const EStringListError& e) {
        EXPECT_STREQ(e.what(), "String list does not allow duplicates");
    }
}

TEST(TStringList, SortedListRefusesPositionalWrites) {
    TStringList list;
    list.Add("b");
    list.Add("a");
    // Switching sorting on also sorts what the list already holds. From then on a position chosen
    // by the caller could break the order, so such writes throw.
    list.SetSorted(true);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "b"}));
    EXPECT_THROW(list.Insert(0, "c"), EStringListError);
    EXPECT_THROW(list.SetStrings(0, "c"), EStringListError);
}

TEST(TStringList, FindGivesFirstMatchOrInsertPosition) {
    TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(dupAccept);
    for (const char* s : {"a", "c", "c", "e"})
        list.Add(s);
    int index = -1;
    EXPECT_TRUE(list.Find("C", index));
    EXPECT_EQ(index, 1);
    // On a miss the index is where the string would go: "d" belongs before "e" at 3, and "z" goes
    // to 4, the count. Among equal strings Find gives the first, 1 for the two "c".
    EXPECT_FALSE(list.Find("d", index));
    EXPECT_EQ(index, 3);
    EXPECT_FALSE(list.Find("z", index));
    EXPECT_EQ(index, 4);
    EXPECT_EQ(list.IndexOf("E"), 3);
    EXPECT_EQ(list.IndexOf("b"), -1);
}

TEST(TStringList, CaseSensitivityChangeResortsASortedList) {
    TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(dupAccept);
    for (const char* s : {"b", "B", "a", "A"})
        list.Add(s);
    // The list was ordered with case ignored, which is not the order of case-sensitive comparison,
    // so the change must sort again. The pairwise check below leaves just one possible order: A,
    // B, a, b.
    list.SetCaseSensitive(true);
    int index = -1;
    EXPECT_TRUE(list.Find("B", index));
    EXPECT_EQ(list[index], "B");
    EXPECT_FALSE(list.Find("C", index));
    for (int i = 1; i < list.Count(); ++i)
        EXPECT_LE(AnsiCompareStr(list[i - 1], list[i]), 0);
}

TEST(TStringList, CustomSortAndSortKeepObjects) {
    TStringList list;
    TObject o1, o2, o3;
    list.AddObject("10", &o1);
    list.AddObject("9", &o2);
    list.AddObject("100", &o3);
    // The comparison gets indexes into the list rather than strings. The sizes are cast to int
    // before subtracting, since an unsigned difference would wrap instead of going negative.
    list.CustomSort([](TStringList* l, int a, int b) {
        return static_cast<int>(l->Get(a).size()) - static_cast<int>(l->Get(b).size());
    });
    EXPECT_EQ(Items(list), (std::vector<std::string>{"9", "10", "100"}));
    EXPECT_EQ(list.Objects(0), &o2);
    // Plain text order, not numeric: "10" is a prefix of "100" and comes first, and "9" comes
    // last, with its object moving along to index 2.
    list.Sort();
    EXPECT_EQ(Items(list), (std::vector<std::string>{"10", "100", "9"}));
    EXPECT_EQ(list.Objects(2), &o2);
}

// ---------------------------------------------------------------------------------------------------
// Text forms

TEST(TStringList, CommaTextWritesQuotesWhereNeeded) {
    struct Case {
        std::vector<std::string> Lines;
        std::string Text;
    };
    // A single empty string is written as a quoted pair, since without it the text would equal
    // that of an empty list. Next to other items the comma already shows the empty one, so it
    // stays bare.
    const Case cases[] = {
        {{"a", "b", "c"}, "a,b,c"},
        {{"a b", "c"}, "\"a b\",c"},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{"x,y"}, "\"x,y\""},
        {{""}, "\"\""},
        {{"", "a"}, ",a"},
        {{}, ""},
        {{"tab\there"}, "\"tab\there\""},
        {{"ünï"}, "ünï"},
    };
    for (const Case& c : cases) {
        TStringList list;
        for (const std::string& s : c.Lines)
            list.Add(s);
        EXPECT_EQ(list.CommaText(), c.Text);
    }
}

TEST(TStringList, CommaTextReadsQuotesBlanksAndEmptyItems) {
    struct Case {
        std::string Text;
        std::vector<std::string> Lines;
    };
    // Blanks separate items as commas do, but a comma at the start or end also yields an empty
    // item. A quote left open runs to the end of the text, and a closing quote ends its item, so
    // the b right after "a" starts a new one.
    const Case cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"a b c", {"a", "b", "c"}},
        {"  a , b ", {"a", "b"}},
        {"\"a b\",c", {"a b", "c"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {",a", {"", "a"}},
        {"\"\"", {""}},
        {"\"open", {"open"}},
        {"", {}},
        {"\"a\"b,c", {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        TStringList list;
        list.SetCommaText(c.Text);
        EXPECT_EQ(Items(list), c.Lines) << c.Text;
    }
}

TEST(TStringList, DelimitedTextUsesDelimiterAndQuoteChar) {
    TStringList list;
    list.SetDelimiter(';');
    list.SetQuoteChar('\'');
    list.Add("a;b");
    list.Add("it's");
    list.Add("c");
    // The first item is quoted because it contains the delimiter, the second because it contains
    // the quote character, which is doubled inside.
    EXPECT_EQ(list.DelimitedText(), "'a;b';'it''s';c");
    TStringList back;
    back.SetDelimiter(';');
    back.SetQuoteChar('\'');
    back.SetDelimitedText(list.DelimitedText());
    EXPECT_EQ(Items(back), Items(list));
    EXPECT_EQ(list.CommaText(), "a;b,it's,c");  // CommaText ignores both settings
}

TEST(TStringList, TextJoinsWithCrLfAndReadsAnyLineEnd) {
    TStringList list;
    list.Add("a");
    list.Add("");
    list.Add("b");
    EXPECT_EQ(list.Text(), "a\r\n\r\nb\r\n");
    struct Case {
        std::string Text;
        std::vector<std::string> Lines;
    };
    // A line end closes a line and does not open another, so "a\r\nb\r\n" has two lines and a lone
    // "\n" has one empty line. A missing last line end loses nothing.
    const Case cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"\n", {""}},
        {"", {}},
    };
    for (const Case& c : cases) {
        list.SetText(c.Text);
        EXPECT_EQ(Items(list), c.Lines);
    }
}

TEST(TStringList, NamesAndValues) {
    TStringList list;
    // The first "=" splits a line, so A has the value "b=c". A line without one has no name, while
    // "empty=" has a name with an empty value and is still found by IndexOfName.
    list.SetText("Len=3\nflag\nA=b=c\nempty=\n");
    EXPECT_EQ(list.Names(0), "Len");
    EXPECT_EQ(list.Names(1), "");
    EXPECT_EQ(list.ValueFromIndex(1), "");
    EXPECT_EQ(list.Values("len"), "3");
    EXPECT_EQ(list.Values("a"), "b=c");
    EXPECT_EQ(list.Values("flag"), "");
    EXPECT_EQ(list.IndexOfName("EMPTY"), 3);
    EXPECT_EQ(list.IndexOfName("flag"), -1);
    list.SetValues("Len", "4");
    EXPECT_EQ(list[0], "Len=4");
    list.SetValues("New", "x");
    EXPECT_EQ(list[4], "New=x");
    // Setting an empty value removes the whole line. An existing name is otherwise changed in
    // place, and an unknown one is appended.
    list.SetValues("A", "");
    EXPECT_EQ(list.IndexOfName("A"), -1);
    list.SetValueFromIndex(0, "5");
    EXPECT_EQ(list[0], "Len=5");
    EXPECT_EQ(list.ValueFromIndex(-1), "");
}

// ---------------------------------------------------------------------------------------------------
// Change notification, assignment, files

TEST(TStringList, OnChangeFiresOncePerUpdateBlock) {
    TStringList list;
    int changing = 0, changed = 0;
    list.OnChanging = [&](TObject* sender) {
        EXPECT_EQ(sender, &list);
        ++changing;
    };
    list.OnChange = [&](TObject*) { ++changed; };
    list.Add("a");
    EXPECT_EQ(changing, 1);
    EXPECT_EQ(changed, 1);
    // The three edits inside the block count as one change: OnChange waits for EndUpdate, and
    // OnChanging also rises by just one.
    list.BeginUpdate();
    list.Add("b");
    list.Add("c");
    list.Delete(0);
    EXPECT_EQ(changed, 1);
    list.EndUpdate();
    EXPECT_EQ(changing, 2);
    EXPECT_EQ(changed, 2);
    list.SetCommaText("x,y,z");
    EXPECT_EQ(changed, 3);
}

TEST(TStringList, AssignAndAddStringsCopyStringsAndObjects) {
    TStringList source;
    TObject o;
    source.AddObject("a", &o);
    source.Add("b");
    source.SetDelimiter(';');
    TStringList target;
    target.Add("old");
    // Assign replaces the old content and takes over the delimiter and the object pointers,
    // whereas AddStrings appends, giving 2 + 2 = 4.
    target.Assign(source);
    EXPECT_EQ(Items(target), Items(source));
    EXPECT_EQ(target.Objects(0), &o);
    EXPECT_EQ(target.Delimiter(), ';');
    target.AddStrings(source);
    EXPECT_EQ(target.Count(), 4);
    EXPECT_TRUE(source.Equals(source));
    EXPECT_FALSE(target.Equals(source));
    target.Move(3, 0);
    EXPECT_EQ(target[0], "b");
}

TEST(TStringList, SaveAndLoadFile) {
    const TScratchFolder dir("classes");
    TStringList list;
    list.Add("first");
    list.Add("ünïcode");
    list.SaveToFile(dir.File("list.txt"));
    {
        std::ifstream in(dir.File("list.txt"), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Raw bytes are compared, so this pins the CR LF line ends on disk and that no byte order
        // mark is written.
        EXPECT_EQ(bytes, "first\r\nünïcode\r\n");
    }
    TStringList back;
    back.LoadFromFile(dir.File("list.txt"));
    EXPECT_EQ(Items(back), Items(list));
    // The same file under a name with a backslash before its last part, which loading must accept
    // as a folder separator.
    std::string windowsName = dir.File("list.txt");
    windowsName.replace(windowsName.rfind('/'), 1, "\\");
    back.Clear();
    back.LoadFromFile(windowsName);
    EXPECT_EQ(Items(back), Items(list));
    {
        // The inner block closes the stream, so its bytes are in the file before the load. The
        // mark must not end up in the first string, or its name would no longer be "key".
        std::ofstream out(dir.File("bom.txt"), std::ios::binary);
        out << "\xEF\xBB\xBFkey=1\nx";
    }
    back.LoadFromFile(dir.File("bom.txt"));
    EXPECT_EQ(Items(back), (std::vector<std::string>{"key=1", "x"}));
    EXPECT_THROW(back.LoadFromFile(dir.File("missing.txt")), EFOpenError);
    EXPECT_THROW(list.SaveToFile(dir.File("no/such/folder.txt")), EFCreateError);
}

// A pipe, a link to a device and a file beyond the bound are refused by name and why, and the list
// keeps what it held.
TEST(TStringList, LoadFileRefusesWhatIsNoTextFile) {
    const TScratchFolder dir("classes");
    TStringList list;
    list.Add("kept");
    // The same limit of 100 goes to the helper and to the load, so the two must be changed
    // together.
    for (const TNotRegularFile& c : NotRegularFiles(dir.File("list"), 100)) {
        ASSERT_FALSE(c.File.empty());
        EXPECT_EQ(OpenRefusal([&] { list.LoadFromFile(c.File, 100); }), RefusalOf(c));
        EXPECT_EQ(Items(list), std::vector<std::string>{"kept"});
    }
    // Takes the third entry by position, so it depends on the order of the helper's result. The
    // load gets no limit here, which tests the default one.
    const TNotRegularFile huge = NotRegularFiles(dir.File("huge"), MaxTextFileSize)[2];
    ASSERT_FALSE(huge.File.empty());
    EXPECT_EQ(OpenRefusal([&] { list.LoadFromFile(huge.File); }), RefusalOf(huge));
}

// ---------------------------------------------------------------------------------------------------
// TBits

TEST(TBits, GrowsOnWriteAndFindsTheOpenBit) {
    TBits bits;
    EXPECT_EQ(bits.Size(), 0);
    EXPECT_EQ(bits.OpenBit(), 0);
    bits.SetBits(0, true);
    bits.SetBits(1, true);
    EXPECT_EQ(bits.Size(), 2);
    // With no clear bit inside, OpenBit answers the size, the next bit a write would add.
    EXPECT_EQ(bits.OpenBit(), 2);
    // Writing past the end grows the set to index + 1, here 10, and the skipped bits 2 to 8 read
    // as false.
    bits.SetBits(9, true);
    EXPECT_EQ(bits.Size(), 10);
    EXPECT_FALSE(bits[5]);
    EXPECT_EQ(bits.OpenBit(), 2);
    bits.SetSize(2);
    EXPECT_EQ(bits.OpenBit(), 2);
    try {
        // Reading at the size throws, although writing there would grow the set.
        bits.Bits(2);
        FAIL();
    } catch (const EBitsError& e) {
        EXPECT_STREQ(e.what(), "Bits index out of range");
    }
    EXPECT_THROW(bits.SetBits(-1, true), EBitsError);
    EXPECT_THROW(bits.SetSize(-1), EBitsError);
}

}  // namespace
