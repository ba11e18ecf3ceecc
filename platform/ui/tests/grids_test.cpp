#include "platform/ui/grids.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "platform/gfx/rasterdevice.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/input.h"

TEST(Grids, CellsLayOutInColumnsAndRowsWithOneLineBetween) {
    TStringGrid grid(nullptr);
    grid.SetColCount(3);
    grid.SetRowCount(2);
    grid.SetColWidths(1, 100);
    EXPECT_EQ(grid.CellRect(0, 0), Bounds(0, 0, 64, 24));
    EXPECT_EQ(grid.CellRect(1, 1), Bounds(65, 25, 100, 24));
    EXPECT_EQ(grid.CellRect(2, 1), Bounds(166, 25, 64, 24));
    EXPECT_TRUE(grid.CellRect(3, 0).IsEmpty());
    int c = 0, r = 0;
    grid.MouseToCell(170, 30, c, r);
    EXPECT_EQ(c, 2);
    EXPECT_EQ(r, 1);
    grid.MouseToCell(500, 30, c, r);
    EXPECT_EQ(c, -1);
    grid.SetCells(2, 1, "text");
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
    EXPECT_EQ(grid->DefaultColWidth(), MaxControlCoord);
    EXPECT_EQ(grid->CellRect(299, 4).Left, std::numeric_limits<int>::max());
    int c = 0, r = 0;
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
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{2, 2}, {2, 2}, {2, 1}}));
    Application->ProcessMessages();
    EXPECT_EQ(form.WindowImage()->GetPixel(cell.Left + 1, grid->CellRect(2, 1).Top + 1), ColorToRGB(clHighlight));
}
