/*
 * Checks a string grid's layout, selection and row moving through simulated mouse and keyboard
 * input, and in places by the pixels of the window image. Cells follow one another with a
 * one-pixel line between, and the tests take the points they press from CellRect, so the later
 * tests rest on the layout that the first one fixes. Moving a row is one gesture: a press on it,
 * moves with the button held and a release. OnRowMoved reports it only when the release is over
 * another data row that shows at that point.
 */
#include "platform/ui/grids.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/rasterdevice.h"
#include "platform/ui/application.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/input.h"

TEST(Grids, CellsLayOutInColumnsAndRowsWithOneLineBetween) {
    TStringGrid grid(nullptr);
    grid.SetColCount(3);
    grid.SetRowCount(2);
    grid.SetColWidths(1, 100);
    // Columns are 64 wide and rows 24 high unless set. Column 1 starts at 64 + 1 = 65 and, being
    // 100 wide, puts column 2 at 65 + 100 + 1 = 166. An index past the end gives an empty
    // rectangle.
    EXPECT_EQ(grid.CellRect(0, 0), Bounds(0, 0, 64, 24));
    EXPECT_EQ(grid.CellRect(1, 1), Bounds(65, 25, 100, 24));
    EXPECT_EQ(grid.CellRect(2, 1), Bounds(166, 25, 64, 24));
    EXPECT_TRUE(grid.CellRect(3, 0).IsEmpty());
    int c = 0, r = 0;
    grid.MouseToCell(170, 30, c, r);
    EXPECT_EQ(c, 2);
    EXPECT_EQ(r, 1);
    // Column 2 ends at 230, so 500 is past the last column and gives -1.
    grid.MouseToCell(500, 30, c, r);
    EXPECT_EQ(c, -1);
    grid.SetCells(2, 1, "text");
    // A write outside the grid is dropped and a read there gives an empty text; neither raises an
    // error or adds a column.
    grid.SetCells(7, 1, "outside");
    EXPECT_EQ(grid.Cells(2, 1), "text");
    EXPECT_EQ(grid.Cells(7, 1), "");
}

TEST(Grids, SizesNearTheIntegerLimitsSaturate) {
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    auto* grid = new TStringGrid(&form);
    grid->SetParent(&form);
    grid->SetColCount(300);
    grid->SetDefaultColWidth(std::numeric_limits<int>::max());
    grid->SetDefaultRowHeight(std::numeric_limits<int>::max());
    grid->SetCells(299, 4, "last");
    // The width is capped at MaxControlCoord, but 299 such columns together still exceed an int,
    // so the left edge stops at the largest int instead of wrapping to a negative one.
    EXPECT_EQ(grid->DefaultColWidth(), MaxControlCoord);
    EXPECT_EQ(grid->CellRect(299, 4).Left, std::numeric_limits<int>::max());
    int c = 0, r = 0;
    // Column 0 takes the pixels below MaxControlCoord and the line takes the next one, so column 1
    // starts at MaxControlCoord + 1.
    grid->MouseToCell(MaxControlCoord + 1, 5, c, r);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(r, 0);
    form.Show();
    Application->ProcessMessages();
}

TEST(Grids, AClickOrAnArrowAsksSelectCellBeforeTheCurrentCellMoves) {
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    auto* grid = new TStringGrid(&form);
    grid->SetParent(&form);
    grid->SetColCount(3);
    grid->SetRowCount(3);
    form.Show();
    std::vector<std::pair<int, int>> asked;
    bool allow = false;
    grid->OnSelectCell = [&](TObject*, int c, int r, bool& can) {
        asked.emplace_back(c, r);
        can = allow;
    };
    const TRect cell = grid->CellRect(2, 2);
    SimulateClick(grid, mbLeft, {}, cell.Left + 3, cell.Top + 3);
    // The click gives the grid the focus even though the cell is refused.
    EXPECT_TRUE(grid->Focused());
    EXPECT_EQ(grid->Col(), 1);  // refused
    allow = true;
    SimulateClick(grid, mbLeft, {}, cell.Left + 3, cell.Top + 3);
    EXPECT_EQ(grid->Col(), 2);
    EXPECT_EQ(grid->Row(), 2);
    SimulateClick(grid, mbLeft, {}, 3, 3);  // a header cell is not selected
    SimulateKeyDown(grid, VK_UP, {});
    EXPECT_EQ(grid->Row(), 1);
    SimulateKeyDown(grid, VK_UP, {});  // not into the header row
    EXPECT_EQ(grid->Row(), 1);
    // One question for each try at a data cell: the refused click, the accepted one and the first
    // arrow up. The header click and the arrow towards the header row are dropped before the
    // handler is asked.
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{2, 2}, {2, 2}, {2, 1}}));
    Application->ProcessMessages();
    // The highlight is a system colour, so it is turned into RGB before it can be compared with a
    // pixel.
    EXPECT_EQ(form.WindowImage()->GetPixel(cell.Left + 1, grid->CellRect(2, 1).Top + 1), ColorToRGB(clHighlight));
}

namespace {
// A form with a grid of one header row and rows "r1".."r4", the first of them 30 high.
struct TMovingGrid {
    // Form must stay declared before Grid, whose initializer passes the form's address as owner;
    // the form then frees the grid.
    TForm Form{nullptr};
    TStringGrid* Grid = new TStringGrid(&Form);
    std::vector<std::pair<int, int>> Moves;
    TMovingGrid() {
        Form.SetBorderStyle(bsNone);
        Form.SetBounds(0, 0, 400, 300);
        Grid->SetParent(&Form);
        Grid->SetBounds(10, 10, 200, 200);
        Grid->SetColCount(2);
        // The one different height shows whether a row's height travels with its texts.
        Grid->SetRowHeights(1, 30);
        for (int r = 1; r < Grid->RowCount(); ++r) Grid->SetCells(1, r, std::string("r").append(std::to_string(r)));
        Grid->SetOptions(TGridOptions{goRowMoving});
        // The handler holds this, so a TMovingGrid must stay where it was built.
        Grid->OnRowMoved = [this](TObject*, int From, int To) { Moves.emplace_back(From, To); };
        Form.Show();
        Application->ProcessMessages();
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> t;
        for (int r = 1; r < Grid->RowCount(); ++r) t.push_back(Grid->Cells(1, r));
        return t;
    }
    // Gives a point 5 pixels inside the row's cell as it is laid out now; after a move the same
    // row number may give another point.
    TPoint In(int Row) const {
        const TRect cell = Grid->CellRect(1, Row);
        return TPoint{cell.Left + 5, cell.Top + 5};
    }
    // What a user's drag sends: the press, moves with the button down, the release.
    void Drag(TPoint From, TPoint To) {
        SimulateMouseDown(Grid, mbLeft, {}, From.X, From.Y);
        SimulateMouseMove(Grid, TShiftState{ssLeft}, (From.X + To.X) / 2, (From.Y + To.Y) / 2);
        SimulateMouseMove(Grid, TShiftState{ssLeft}, To.X, To.Y);
        SimulateMouseUp(Grid, mbLeft, {}, To.X, To.Y);
    }
};
}  // namespace

TEST(Grids, ARowDraggedOverAnotherMovesThereWithItsTextsAndHeight) {
    TMovingGrid g;
    g.Drag(g.In(1), g.In(3));
    // Row 1 is taken out and put in at 3, so r2 and r3 shift up by one and r4 stays.
    EXPECT_EQ(g.Texts(), (std::vector<std::string>{"r2", "r3", "r1", "r4"}));
    EXPECT_EQ(g.Moves, (std::vector<std::pair<int, int>>{{1, 3}}));
    EXPECT_EQ(g.Grid->RowHeights(3), 30);
    EXPECT_EQ(g.Grid->RowHeights(1), 24);
    EXPECT_EQ(g.Grid->Row(), 3);  // the current row went with the row
    // The grid painted the rows at their new places: the current cell's highlight is on row 3.
    Application->ProcessMessages();
    const TPoint at = g.Grid->ClientToScreen(g.In(3));
    // The point is already 5 below the row's top, so this looks 25 down: inside row 3 only because
    // it is now 30 high and not 24.
    EXPECT_EQ(g.Form.WindowImage()->GetPixel(at.X - 3, at.Y + 20), ColorToRGB(clHighlight));
    EXPECT_NE(g.Form.WindowImage()->GetPixel(at.X - 3, g.Grid->ClientToScreen(g.In(1)).Y), ColorToRGB(clHighlight));

    // Upwards; the current row stays on its row, which shifts down by one.
    g.Drag(g.In(4), g.In(2));
    EXPECT_EQ(g.Texts(), (std::vector<std::string>{"r2", "r4", "r3", "r1"}));
    EXPECT_EQ(g.Moves.back(), (std::pair<int, int>{4, 2}));
    // The press on row 4 made it the current row, which then goes with its row to 2.
    EXPECT_EQ(g.Grid->Row(), 2);
    EXPECT_EQ(g.Grid->RowHeights(4), 30);
}

TEST(Grids, ARowReleasedOutsideTheRowsOrOverItselfStays) {
    struct TCase {
        const char* What;
        TPoint To;  // grid client coordinates; row 1 is pressed
        bool Moving;
    };
    // Only lends its layout for the points in the table; each case then builds its own grid of the
    // same layout, so no case sees another's moves.
    TMovingGrid probe;
    const TPoint row1 = probe.In(1), row3 = probe.In(3);
    // The rows end at y 130 in a grid 200 high, so 190 is inside the grid but below them, while
    // 260 is past the grid. Row 1 covers 25 to 54, so a release at 30 + 10 = 40 is still over
    // itself.
    const TCase cases[] = {
        {"below the last row", TPoint{row1.X, 190}, true},
        {"outside the grid", TPoint{row1.X, 260}, true},
        {"left of the grid", TPoint{-40, row3.Y}, true},
        {"over the header row", TPoint{row1.X, 3}, true},
        {"over the row itself", TPoint{row1.X, row1.Y + 10}, true},
        {"over another row without row moving", row3, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TMovingGrid g;
        if (!c.Moving) g.Grid->SetOptions({});
        g.Drag(row1, c.To);
        EXPECT_EQ(g.Texts(), (std::vector<std::string>{"r1", "r2", "r3", "r4"}));
        EXPECT_TRUE(g.Moves.empty());
        EXPECT_EQ(g.Grid->RowHeights(1), 30);
    }
}

TEST(Grids, ARowMovesOnlyOverARowInViewInsideTheControl) {
    // Laid out as the picture page lays its grid out: rows taller than the control shows, so rows 3 to 5
    // lie wholly or partly past its bottom, and column 1 past its right side.
    struct TCase {
        const char* What;
        int X, Y;  // grid client coordinates; row 1 is pressed
        int To;    // where row 1 went, or 0 where it stays
    };
    // Row 2 covers y 103 to 182, row 3 184 to 263 and row 5 346 to 425. The control is 300 wide
    // and 200 high, so 299 and 199 are its last pixels and 300 and 200 the first outside, though
    // the layout goes on there.
    const TCase cases[] = {
        {"over row 2", 100, 120, 2},
        {"over the part of row 3 in view", 100, 190, 3},
        {"over row 3 on the control's last line", 100, 199, 3},
        {"over row 3 just below the control", 100, 200, 0},
        {"over row 3 below the control", 100, 230, 0},
        {"over row 5 below the control", 100, 400, 0},
        {"over row 2 on the control's last column", 299, 120, 2},
        {"over row 2 right of the control", 300, 120, 0},
        {"over row 2 far right of the control", 380, 120, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TForm form(nullptr);
        form.SetBorderStyle(bsNone);
        // Large enough to hold the release points, the lowest at 60 + 400 = 460, so a refusal
        // comes from the grid's edge and not from the form's.
        form.SetBounds(0, 0, 500, 700);
        auto* grid = new TStringGrid(&form);
        grid->SetParent(&form);
        grid->SetBounds(20, 60, 300, 200);
        grid->SetColCount(2);
        grid->SetRowCount(6);
        grid->SetDefaultRowHeight(80);
        grid->SetRowHeights(0, 21);
        grid->SetColWidths(1, 400);
        for (int r = 1; r < 6; ++r) grid->SetCells(1, r, std::string("p").append(std::to_string(r)));
        grid->SetOptions(TGridOptions{goRowMoving});
        std::vector<std::pair<int, int>> moves;
        grid->OnRowMoved = [&moves](TObject*, int From, int To) { moves.emplace_back(From, To); };
        form.Show();
        Application->ProcessMessages();
        // The limits in the table hold only if no border or scroll bar takes space from the client
        // area.
        ASSERT_EQ(grid->ClientHeight(), 200);
        ASSERT_EQ(grid->ClientWidth(), 300);
        const TRect pressed = grid->CellRect(1, 1);
        SimulateMouseDown(grid, mbLeft, {}, pressed.Left + 5, pressed.Top + 5);
        SimulateMouseMove(grid, TShiftState{ssLeft}, c.X, c.Y);
        SimulateMouseUp(grid, mbLeft, {}, c.X, c.Y);
        if (c.To == 0) {
            EXPECT_TRUE(moves.empty());
            EXPECT_EQ(grid->Cells(1, 1), "p1");
        } else {
            EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{1, c.To}}));
            EXPECT_EQ(grid->Cells(1, c.To), "p1");
        }
    }
}

TEST(Grids, ARowMovesOnlyWhereTheGridsParentsShowIt) {
    // The grid lies partly past the edges of the controls it sits in: an inner panel shows its left
    // 250 pixels, an outer one its top 150.
    struct TCase {
        const char* What;
        int X, Y;  // grid client coordinates; row 1 is pressed
        bool Moves;
    };
    // The grid and the inner panel both start at (0, 0) of their parents, so grid coordinates are
    // the outer panel's too, and what shows is x below 250 and y below 150. Row 4 covers 145 to
    // 184: a release on it counts at y 149 and no longer at 150.
    const TCase cases[] = {
        {"over row 2", 100, 80, true},
        {"on the outer panel's last line", 100, 149, true},
        {"just below the outer panel", 100, 150, false},
        {"below the outer panel", 100, 180, false},
        {"on the inner panel's last column", 249, 80, true},
        {"just right of the inner panel", 250, 80, false},
        {"right of the inner panel", 290, 80, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TForm form(nullptr);
        form.SetBorderStyle(bsNone);
        form.SetBounds(0, 0, 500, 500);
        auto* outer = new TPanel(&form);
        outer->SetParent(&form);
        outer->SetBevelOuter(bvNone);
        outer->SetBounds(20, 60, 400, 150);
        auto* inner = new TPanel(&form);
        inner->SetParent(outer);
        inner->SetBevelOuter(bvNone);
        inner->SetBounds(0, 0, 250, 400);
        auto* grid = new TStringGrid(&form);
        grid->SetParent(inner);
        grid->SetBounds(0, 0, 300, 200);
        grid->SetColCount(2);
        grid->SetRowCount(5);
        grid->SetDefaultRowHeight(40);
        grid->SetRowHeights(0, 21);
        grid->SetColWidths(1, 400);
        for (int r = 1; r < 5; ++r) grid->SetCells(1, r, std::string("p").append(std::to_string(r)));
        grid->SetOptions(TGridOptions{goRowMoving});
        std::vector<std::pair<int, int>> moves;
        grid->OnRowMoved = [&moves](TObject*, int From, int To) { moves.emplace_back(From, To); };
        form.Show();
        Application->ProcessMessages();
        int col = 0, row = 0;
        // MouseToCell goes by the layout and ignores what the panels cut off: at y 180 it finds
        // row 4. With a row found for each release, a refused move must be due to the panels.
        grid->MouseToCell(c.X, c.Y, col, row);
        ASSERT_GT(row, 1);  // every release is over another row of the grid
        const TRect pressed = grid->CellRect(1, 1);
        SimulateMouseDown(grid, mbLeft, {}, pressed.Left + 5, pressed.Top + 5);
        SimulateMouseMove(grid, TShiftState{ssLeft}, c.X, c.Y);
        SimulateMouseUp(grid, mbLeft, {}, c.X, c.Y);
        if (c.Moves) {
            EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{1, row}}));
        } else {
            EXPECT_TRUE(moves.empty());
            EXPECT_EQ(grid->Cells(1, 1), "p1");
        }
    }
}
