/*
 * Covers the base layer for worksheet panels: registration of panel classes by name, their
 * descriptions and dependency lists, the worksheet page with its grid and background image, the
 * windowless panel base, and the drag object. Registration tests work on global lists that other
 * tests also extend, so they compare with a count taken beforehand. Painting is checked in two
 * ways: by the draw calls a recording device collects, and by pixels of a shown form. Panel tests
 * send mouse events to the form, in the form's coordinates.
 */
#include "framework/UQvMSSink.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/UZmBaseTools.h"
#include "platform/core/classes.h"
#include "platform/core/tests/stringitems.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/picture.h"
#include "platform/gfx/rasterdevice.h"
#include "platform/gfx/recordingdevice.h"
#include "platform/stream/filer.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/input.h"
#include "platform/ui/timer.h"

namespace {

// Has both a description and dependencies of its own; the static functions hide those of the base
// class.
class TRegTestPanelA : public TQvMSSink {
    QV_CLASS(TRegTestPanelA, TQvMSSink)
public:
    explicit TRegTestPanelA(TComponent* AOwner) : TQvMSSink(AOwner) {}
    static std::string GetDescription(TClass) { return "Panel A"; }
    static std::string GetDependencies(TClass) { return "framekit.so,plugin_a.so"; }
};

// Leaves out a description on purpose, so a query has to answer with the default text that
// contains the class name.
class TRegTestPanelB : public TQvMSSink {
    QV_CLASS(TRegTestPanelB, TQvMSSink)
public:
    explicit TRegTestPanelB(TComponent* AOwner) : TQvMSSink(AOwner) {}
    // Differs from panel A's entry only in case and ends with empty items, to test that the merged
    // list drops duplicates and blanks.
    static std::string GetDependencies(TClass) { return "FRAMEKIT.so,plugin_b.so,,"; }
};

// Has an empty dependency list, so it must add nothing to the merged result.
class TRegTestSilentPanel : public TQvMSSink {
    QV_CLASS(TRegTestSilentPanel, TQvMSSink)
public:
    explicit TRegTestSilentPanel(TComponent* AOwner) : TQvMSSink(AOwner) {}
    static std::string GetDependencies(TClass) { return ""; }
};

// The page's painting on a canvas of the test's choice.
class TPaintablePage : public TQvPanelTabPage {
    QV_CLASS(TPaintablePage, TQvPanelTabPage)
public:
    explicit TPaintablePage(TComponent* AOwner) : TQvPanelTabPage(AOwner) {}
    using TQvPanelTabPage::PaintPage;
};

// Counts the requests for the setup page instead of opening one.
class TTestControler : public TQvControlerPanelBase {
    QV_CLASS(TTestControler, TQvControlerPanelBase)
public:
    explicit TTestControler(TComponent* AOwner) : TQvControlerPanelBase(AOwner) {}
    void CallSetup() override { ++Setups; }
    int Setups = 0;
};

// Counts exact, case-sensitive matches, so a name that was listed twice gives 2.
int CountOf(const TStringList* list, const std::string& s) {
    int n = 0;
    for (int i = 0; i < list->Count(); ++i) n += list->Get(i) == s ? 1 : 0;
    return n;
}


}  // namespace

// ---------------------------------------------------------------------------------------------
// Registration

TEST(PanelRegistration, ListsExistAtLoadAndThePageStreams) {
    ASSERT_NE(ClassNames, nullptr);
    ASSERT_NE(SourceClassNames, nullptr);
    EXPECT_EQ(GetClass("TQvPanelTabPage"), TQvPanelTabPage::StaticClass());
}

TEST(PanelRegistration, RegisteringTwiceListsTheNameTwice) {
    const int before = ClassNames->Count();
    RegisterQvPanels<TRegTestPanelA, TRegTestPanelB>();
    RegisterQvPanels<TRegTestPanelA>();
    // A and B from the first call and A again from the second make three; a repeated name is not
    // filtered out.
    ASSERT_EQ(ClassNames->Count(), before + 3);
    EXPECT_EQ(ClassNames->Get(before), "TRegTestPanelA");
    EXPECT_EQ(ClassNames->Get(before + 1), "TRegTestPanelB");
    EXPECT_EQ(CountOf(ClassNames, "TRegTestPanelA"), 2);
    // Registering as a panel leaves the list of sources alone; that takes RegisterQvSources,
    // tested below.
    EXPECT_EQ(CountOf(SourceClassNames, "TRegTestPanelA"), 0);

    // The host creates a panel by class name and asks the class about itself.
    TClass cls = GetClass("TRegTestPanelA");
    ASSERT_EQ(cls, TRegTestPanelA::StaticClass());
    std::unique_ptr<TObject> panel(cls->Create(nullptr));
    EXPECT_NE(dynamic_cast<TRegTestPanelA*>(panel.get()), nullptr);
    EXPECT_EQ(FindQvMSSinkClass("TRegTestPanelA").GetDescription(), "Panel A");
    EXPECT_EQ(FindQvMSSinkClass("TRegTestPanelB").GetDescription(), "Unassigned description for TRegTestPanelB");

    const int sources = SourceClassNames->Count();
    RegisterQvSources<TRegTestPanelB>();
    EXPECT_EQ(SourceClassNames->Count(), sources + 1);
    EXPECT_EQ(SourceClassNames->Get(sources), "TRegTestPanelB");
}

TEST(PanelRegistration, StringListsAndVariantArrays) {
    // Starts as a string, so that a call which left it untouched would be noticed.
    Variant v = "x";
    StringlistToOleVariant(nullptr, v);
    EXPECT_EQ(VarType(v), varInteger);
    EXPECT_EQ(v.AsInteger(), 0);
    TStringList list;
    StringlistToOleVariant(&list, v);
    // An empty list gives the integer 0, the same as no list at all, and not an empty array.
    EXPECT_FALSE(VarIsArray(v));
    EXPECT_EQ(v.AsInteger(), 0);

    list.Add("one");
    list.Add("");
    list.Add("three");
    StringlistToOleVariant(&list, v);
    ASSERT_TRUE(VarIsArray(v));
    EXPECT_EQ(VarArrayLowBound(v, 1), 0);
    // Three strings give the bounds 0 to 2; the empty one in the middle takes up an element too.
    EXPECT_EQ(VarArrayHighBound(v, 1), 2);

    TStringList back;
    // Must be gone afterwards, because the conversion replaces the contents and does not append.
    back.Add("old");
    OleVariantToStringList(v, &back);
    EXPECT_EQ(Items(back), (std::vector<std::string>{"one", "", "three"}));

    // Bounds other than 0, elements of other types, and a value that is no array.
    Variant numbers = VarArrayCreate({2, 4}, varVariant);
    VarArrayPut(numbers, 1, {2});
    VarArrayPut(numbers, 2.5, {3});
    VarArrayPut(numbers, "z", {4});
    OleVariantToStringList(numbers, &back);
    EXPECT_EQ(Items(back), (std::vector<std::string>{"1", "2.5", "z"}));
    OleVariantToStringList(Variant(7), &back);
    // A value that is no array empties the target list instead of leaving the previous strings in
    // it.
    EXPECT_EQ(back.Count(), 0);
    // A missing target is accepted; the check is that the call returns.
    OleVariantToStringList(numbers, nullptr);
    // An upper bound at the Integer maximum ends the walk there.
    Variant top = VarArrayCreate({2147483646, 2147483647}, varVariant);
    // An index counted one past this upper bound would no longer fit into a 32-bit integer.
    VarArrayPut(top, "a", {2147483646});
    VarArrayPut(top, "b", {2147483647});
    OleVariantToStringList(top, &back);
    EXPECT_EQ(Items(back), (std::vector<std::string>{"a", "b"}));
}

TEST(PanelRegistration, DependenciesOfAllPanels) {
    RegisterQvPanels<TRegTestPanelA, TRegTestPanelB, TRegTestSilentPanel>();
    // A plain pointer, because the function can replace the caller's list, as the checks below
    // show.
    TStringList* list = new TStringList;
    EXPECT_EQ(GetAllPanelDependencies(nullptr, list), 0);
    ASSERT_NE(list, nullptr);  // untouched without a root

    TComponent root(nullptr);
    new TComponent(&root);
    EXPECT_EQ(GetAllPanelDependencies(&root, list), 0);
    // With a root but no panels below it the caller's pointer becomes null, so callers must test
    // it, or the returned count, before use.
    EXPECT_EQ(list, nullptr);

    New<TRegTestPanelA>(&root);
    auto* holder = new TComponent(&root);
    New<TRegTestPanelB>(holder);  // panels deeper in the owner tree count too
    New<TRegTestSilentPanel>(&root);
    // The two spellings of framekit.so count once, in the form met first, and the silent panel and
    // the empty items add nothing, which leaves three.
    ASSERT_EQ(GetAllPanelDependencies(&root, list), 3);
    EXPECT_EQ(Items(*list), (std::vector<std::string>{"framekit.so", "plugin_a.so", "plugin_b.so"}));

    // A panel whose class records no queries of its own answers with the base's list.
    TComponent other(nullptr);
    New<TQvMSSink>(&other);
    EXPECT_EQ(GetAllPanelDependencies(&other, list), 13);
    EXPECT_EQ(CountOf(list, "framekit.bpl"), 1);
    // The list belongs to the caller, who has to free it.
    delete list;
}

// ---------------------------------------------------------------------------------------------
// Worksheet page

TEST(WorksheetPage, PublishedPropertiesSurviveTheTextForm) {
    TPaintablePage page(nullptr);
    page.SetName("Page1");
    page.SetShowGrid(false);
    page.SetRuntimeColor(clYellow);
    page.SetEmbededVisible(true);
    // Appears in the text form under the property name SortOder, which has to stay as spelled for
    // stored pages to be read.
    page.SetForced("3,1,2");
    page.SetBackgroundPaintStyle(bipsTile);
    TBitmap image;
    image.SetSize(3, 2);
    TPicture picture;
    picture.SetGraphic(&image);
    page.SetBackgroundImage(&picture);
    // The page keeps a picture of its own, so the local one can go away without harm.
    EXPECT_NE(page.BackgroundImage(), &picture);
    EXPECT_EQ(page.BackgroundImage()->Width(), 3);

    std::vector<std::string> names;
    for (const TPropInfo* p : GetPropList(TQvPanelTabPage::StaticClass())) names.push_back(p->Name);
    // The page's own properties come after the inherited ones, so the last six are compared, in
    // the order in which they are written.
    const std::vector<std::string> tail(names.end() - 6, names.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"ShowGrid", "RuntimeColor", "EmbededVisible", "SortOder",
                                              "BackgroundImage", "BackgroundPaintStyle"}));

    const std::string text = ComponentToText(&page);
    EXPECT_NE(text.find("SortOder = '3,1,2'"), std::string::npos) << text;
    EXPECT_NE(text.find("BackgroundPaintStyle = bipsTile"), std::string::npos) << text;
    TPaintablePage copy(nullptr);
    // Read into a second page, so the values checked below can come from the text alone.
    ReadComponentTextInto(text, &copy);
    EXPECT_FALSE(copy.ShowGrid());
    EXPECT_EQ(copy.RuntimeColor(), clYellow);
    EXPECT_TRUE(copy.EmbededVisible());
    EXPECT_EQ(copy.GetForced(), "3,1,2");
    EXPECT_EQ(copy.BackgroundPaintStyle(), bipsTile);
    EXPECT_EQ(copy.BackgroundImage()->Width(), 3);
    EXPECT_EQ(copy.BackgroundImage()->Height(), 2);
}

TEST(WorksheetPage, GridLinesGoOutInBatchesOfAtMost500) {
    TPaintablePage page(nullptr);
    page.SetBounds(0, 0, 800, 600);
    // A spacing of 2 on 800 by 600 gives 702 lines, enough to need more than one batch.
    page.SetGridXSize(2);
    page.SetGridYSize(2);
    TRecordingDevice device(800, 600);
    TCanvas canvas(&device);
    page.PaintPage(&canvas);

    int lines = 0;
    int calls = 0;
    std::vector<int> verticalX;
    for (const TDrawRecord& r : device.Records()) {
        if (r.Kind != "PolyPolyline") continue;
        ++calls;
        EXPECT_LE(r.Counts.size(), 500u);
        lines += static_cast<int>(r.Counts.size());
        // Each line is a pair of points, hence the step of 2; equal X in both marks a vertical
        // line.
        for (size_t i = 0; i + 1 < r.Points.size(); i += 2) {
            if (r.Points[i].X == r.Points[i + 1].X) verticalX.push_back(r.Points[i].X);
        }
        EXPECT_EQ(r.Pen.Color, clBtnHighlight);
    }
    // 702 lines exceed one batch of 500 and fit into two.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(lines, 401 + 301);  // x = 0, 2, ... 800; y = 0, 2, ... 600
    ASSERT_EQ(verticalX.size(), 401u);
    // The right edge gets a line as well: 401 lines from 0 in steps of 2 end at 800.
    EXPECT_EQ(verticalX.back(), 800);
}

TEST(WorksheetPage, NoGridInRunModeOrWithAZeroSize) {
    // Zero in either direction turns the whole grid off, while the negative size in the last case
    // does not.
    const struct {
        bool Designing;
        int X, Y;
        bool ShowGrid;
        bool Grid;
    } cases[] = {{true, 10, 10, true, true},  {false, 10, 10, true, false}, {true, 0, 10, true, false},
                 {true, 10, 0, true, false},  {true, 10, 10, false, false}, {true, -5, 10, true, true}};
    for (const auto& c : cases) {
        TPaintablePage page(nullptr);
        page.SetBounds(0, 0, 100, 80);
        page.SetIsDesigning(c.Designing);
        page.SetGridXSize(c.X);
        page.SetGridYSize(c.Y);
        page.SetShowGrid(c.ShowGrid);
        TRecordingDevice device(100, 80);
        TCanvas canvas(&device);
        page.PaintPage(&canvas);
        ASSERT_FALSE(device.Records().empty());
        EXPECT_EQ(device.Records()[0].Kind, "FillRect");
        // The background is the first thing painted, and its colour depends on the mode, not on
        // whether a grid follows.
        EXPECT_EQ(device.Records()[0].Brush.Color, c.Designing ? clBtnFace : clWindow);
        bool grid = false;
        for (const TDrawRecord& r : device.Records()) grid = grid || r.Kind == "PolyPolyline";
        EXPECT_EQ(grid, c.Grid) << c.Designing << " " << c.X << " " << c.Y;
    }
}

TEST(WorksheetPage, PaintsTheGridOnScreenAndTheImageOnlyInRunMode) {
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetBounds(0, 0, 120, 90);
    form.Show();
    auto* page = new TQvPanelTabPage(&form);
    page->SetParent(&form);
    page->SetBounds(0, 0, 120, 90);
    page->SetVisible(true);
    TBitmap red;
    // An odd size that does not divide the page evenly, so centring has to round and the last
    // tiles are cut off.
    red.SetSize(7, 5);
    red.Canvas()->Brush()->SetColor(clRed);
    red.Canvas()->FillRect(Rect(0, 0, 7, 5));
    TPicture picture;
    picture.SetGraphic(&red);
    page->SetBackgroundImage(&picture);
    // Turns both sides into plain RGB, since the expected values are system colours and the window
    // image holds pixels.
    auto pixel = [&](int x, int y) { return ColorToRGB(form.WindowImage()->GetPixel(x, y)); };

    // Painting happens while messages are processed, so this is needed before each look at the
    // pixels.
    Application->ProcessMessages();
    // With the default spacing, x = 10 and y = 20 lie on grid lines, while (5, 5) lies between
    // them.
    EXPECT_EQ(pixel(10, 5), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(pixel(5, 20), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(pixel(5, 5), ColorToRGB(clBtnFace));
    EXPECT_EQ(pixel(58, 44), ColorToRGB(clBtnFace));  // no image in design mode

    page->SetIsDesigning(false);
    Application->ProcessMessages();
    EXPECT_EQ(pixel(10, 5), ColorToRGB(clWindow));
    // The offsets are (120 - 7) / 2 = 56 and (90 - 5) / 2 = 42, both rounded down.
    EXPECT_EQ(pixel(56, 42), ColorToRGB(clRed));  // centred: (56, 42) .. (63, 47)
    EXPECT_EQ(pixel(55, 42), ColorToRGB(clWindow));

    page->SetBackgroundPaintStyle(bipsTile);
    Application->ProcessMessages();
    EXPECT_EQ(pixel(0, 0), ColorToRGB(clRed));
    // The corner belongs to a cut tile: column 17 starts at 17 * 7 = 119 and row 17 at 17 * 5 =
    // 85.
    EXPECT_EQ(pixel(119, 89), ColorToRGB(clRed));

    page->SetBackgroundPaintStyle(bipsStretch);
    Application->ProcessMessages();
    EXPECT_EQ(pixel(60, 45), ColorToRGB(clRed));
    EXPECT_EQ(pixel(0, 89), ColorToRGB(clRed));
}

TEST(WorksheetPage, AGraphicWithoutAreaIsNotTiled) {
    // Kept as bytes, these graphics are not empty but measure 0 x 0.
    const uint8_t metafileBytes[] = {1, 0, 0, 0, 0x6C, 0, 0, 0};
    const uint8_t iconWithoutImages[22] = {0, 0, 1, 0, 0, 0};
    TMetafile metafile;
    metafile.LoadFromBytes(metafileBytes, sizeof metafileBytes);
    TIcon icon;
    icon.LoadFromBytes(iconWithoutImages, sizeof iconWithoutImages);
    for (const TGraphic* graphic : {static_cast<const TGraphic*>(&metafile), static_cast<const TGraphic*>(&icon)}) {
        // Makes sure the graphic passes an emptiness test, so that its zero size is what keeps it
        // from being painted.
        ASSERT_FALSE(graphic->Empty());
        TPaintablePage page(nullptr);
        page.SetBounds(0, 0, 100, 80);
        page.SetIsDesigning(false);
        // Tiling advances by the graphic's size; with a step of zero it would never get across the
        // page.
        page.SetBackgroundPaintStyle(bipsTile);
        TPicture picture;
        picture.SetGraphic(graphic);
        page.SetBackgroundImage(&picture);
        TRecordingDevice device(100, 80);
        TCanvas canvas(&device);
        page.PaintPage(&canvas);  // returns
        // The one record is the background fill; nothing of the graphic was drawn.
        ASSERT_EQ(device.Records().size(), 1u) << graphic->ClassName();
        EXPECT_EQ(device.Records()[0].Brush.Color, clWindow);
    }
}

// ---------------------------------------------------------------------------------------------
// Windowless panel base and drag object

namespace {
// A shown form with one panel in design mode at (16, 16), 80 by 48, so its right and bottom edges
// lie at 96 and 64.
struct TControlerSheet {
    TForm Form{nullptr};
    TTestControler* Panel;
    TControlerSheet() {
        Form.SetBorderStyle(bsNone);
        Form.SetBounds(0, 0, 300, 200);
        Form.Show();
        // The form owns the panel and frees it, so the plain pointer needs no delete.
        Panel = new TTestControler(&Form);
        Panel->SetParent(&Form);
        Panel->SetBounds(16, 16, 80, 48);
        Panel->SetDesignMode(true);
        Application->ProcessMessages();
    }
    // Presses at x, y, moves once by the given distance and releases there. The coordinates are
    // the form's, because the panel has no window to receive the mouse.
    void Drag(int x, int y, int dx, int dy, TShiftState shift = {}) {
        SimulateMouseDown(&Form, mbLeft, shift, x, y);
        SimulateMouseMove(&Form, TShiftState{ssLeft}, x + dx, y + dy);
        SimulateMouseUp(&Form, mbLeft, {}, x + dx, y + dy);
    }
};
}  // namespace

TEST(ControlerPanel, ItsTimerIsPartOfItAndNotStreamed) {
    const std::string project =
        "object W: TPageControl\n  object P: TQvPanelTabPage\n    object C: TQvControlerPanelBase\n    end\n  end\nend\n";
    // The reader creates components by class name, so the class must be registered before the text
    // is read.
    RegisterClass(TQvControlerPanelBase::StaticClass());
    std::string text = project;
    std::string previous;
    // The first round turns the handwritten text into the saved form, and the second saves that
    // again; the comparison after the loop is between these two results.
    for (int round = 0; round < 2; ++round) {
        std::unique_ptr<TComponent> root(ReadComponentFromText(text, nullptr));
        previous = text;
        text = ComponentToText(root.get());
        EXPECT_EQ(text.find("TTimer"), std::string::npos) << text;
    }
    EXPECT_EQ(text, previous);  // each save and load gives the same project
}

TEST(ControlerPanel, MovesAndGripResizesWithSnapping) {
    TControlerSheet s;
    TTestControler* p = s.Panel;
    p->SnapToGrid = true;
    p->SetColor(clLime);
    std::vector<std::string> log;
    // Logs 1 if the panel already has its shadow colour when the move starts; the lime checked
    // later shows that it is restored.
    p->OnMoveStart = [&](TObject*) { log.push_back("start " + std::to_string(p->Color() == clBtnShadow)); };
    p->OnBeforeMove = [&](TObject*, int x, int y, int dx, int dy) {
        log.push_back("before " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(dx) + "," +
                      std::to_string(dy));
    };
    p->OnMoveEnd = [&](TObject*) { log.push_back("end"); };

    s.Drag(40, 40, 13, 9);  // left 29 -> 24, top 25 -> 24
    EXPECT_EQ(p->BoundsRect(), Bounds(24, 24, 80, 48));
    EXPECT_TRUE(p->IsSelected());
    EXPECT_EQ(p->Color(), clLime);
    // The handler gets the snapped position and the snapped distance: from 16 to 24 is 8, not the
    // 13 and 9 the mouse moved.
    EXPECT_EQ(log, (std::vector<std::string>{"start 1", "before 24,24 8,8", "end"}));

    // The size grip: width 80 + 13 -> 88, height 48 - 40 -> 8, kept at 20.
    s.Drag(24 + 77, 24 + 45, 13, -40);
    // The minimum of 20 is applied after snapping, so the height need not be a multiple of 8.
    EXPECT_EQ(p->BoundsRect(), Bounds(24, 24, 88, 20));
    EXPECT_EQ(p->Color(), clLime);
}

TEST(ControlerPanel, APinnedPanelIsSelectedButNeverMoved) {
    TControlerSheet s;
    TTestControler* p = s.Panel;
    // The pin button: (Right - 16, 2) .. (Right - 2, 11).
    SimulateClick(&s.Form, mbLeft, {}, 16 + 70, 16 + 5);
    EXPECT_TRUE(p->IsPinned());
    EXPECT_TRUE(p->IsSelected());
    s.Drag(40, 40, 20, 20);
    // The same attempt at the size grip: a pinned panel is not resized either.
    s.Drag(16 + 77, 16 + 45, 20, 20);
    EXPECT_EQ(p->BoundsRect(), Bounds(16, 16, 80, 48));
    EXPECT_TRUE(p->IsSelected());
    SimulateClick(&s.Form, mbLeft, {}, 16 + 70, 16 + 5);
    EXPECT_FALSE(p->IsPinned());
    s.Drag(40, 40, 20, 20);
    // Snapping was not switched on here, so the full distance counts: 16 + 20 = 36.
    EXPECT_EQ(p->BoundsRect(), Bounds(36, 36, 80, 48));
}

TEST(ControlerPanel, RightClickOpensThePage) {
    TControlerSheet s;
    TTestControler* p = s.Panel;
    SimulateClick(&s.Form, mbRight, {}, 40, 40);
    EXPECT_EQ(p->Setups, 1);
    p->SetDesignMode(false);
    SimulateClick(&s.Form, mbRight, {}, 40, 40);
    // Outside design mode the right click still opens the page, until the property set next
    // forbids it.
    EXPECT_EQ(p->Setups, 2);
    p->SetEnableRunTimePropPage(false);
    SimulateClick(&s.Form, mbRight, {}, 40, 40);
    EXPECT_EQ(p->Setups, 2);
    // Ctrl+left toggles the selection in design mode only.
    p->SetDesignMode(true);
    SimulateClick(&s.Form, mbLeft, TShiftState{ssCtrl}, 40, 40);
    EXPECT_TRUE(p->IsSelected());
    SimulateClick(&s.Form, mbLeft, TShiftState{ssCtrl}, 40, 40);
    EXPECT_FALSE(p->IsSelected());
    EXPECT_EQ(TQvControlerPanelBase::GetDescription(TTestControler::StaticClass()),
              "Unassigned description for TTestControler");
}

TEST(ControlerPanel, AreasAndSelectionTimer) {
    TTestControler p(nullptr);
    p.SetBounds(0, 0, 80, 48);
    // On a panel of 80 by 48 the grip begins at 80 - 7 = 73 and includes the corner point itself;
    // 72 is just outside.
    EXPECT_TRUE(p.IsInGrabber(TPoint{73, 41}));
    EXPECT_TRUE(p.IsInGrabber(TPoint{80, 48}));
    EXPECT_FALSE(p.IsInGrabber(TPoint{72, 45}));
    // The left and top edges, 80 - 16 = 64 and 2, belong to the pin button; the right and bottom
    // ones, 78 and 11, do not.
    EXPECT_TRUE(p.IsInPinner(TPoint{64, 2}));
    EXPECT_FALSE(p.IsInPinner(TPoint{78, 5}));
    EXPECT_FALSE(p.IsInPinner(TPoint{70, 11}));
    p.SetIsSelected(true);
    // The timer runs while the panel is selected and stops with the selection.
    EXPECT_TRUE(p.SelectionTimer()->Enabled());
    p.SetIsSelected(false);
    EXPECT_FALSE(p.SelectionTimer()->Enabled());
}

TEST(DragObject, CarriesACopyOfItsBitmap) {
    // EXPECT_THROW looks at the type alone, so the inner handler checks the message and rethrows
    // for the macro to see the exception.
    EXPECT_THROW(
        {
            try {
                THVKDragObject d(nullptr, nullptr);
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), "Unassigned image");
                throw;
            }
        },
        Exception);
    TBitmap bitmap;
    bitmap.SetSize(9, 6);
    THVKDragObject drag(nullptr, &bitmap);
    ASSERT_NE(drag.GetDragImages(), nullptr);
    // A different object with the same size: the caller's bitmap is not handed out.
    EXPECT_NE(drag.GetDragImages(), &bitmap);
    EXPECT_EQ(drag.GetDragImages()->Width(), 9);
    // The hot spot is the middle of the 9 by 6 bitmap, rounded down: 9 / 2 = 4 and 6 / 2 = 3.
    EXPECT_EQ(drag.HotSpot(), (TPoint{4, 3}));
    EXPECT_EQ(drag.DragCursor, crArrow);
}
