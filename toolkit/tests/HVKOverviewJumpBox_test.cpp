#include "toolkit/HVKOverviewJumpBox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/gfx/rasterdevice.h"
#include "platform/ui/application.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/input.h"

namespace {

// A virtual area of twice the screen's size; the box shows it at a tenth.
class OverviewBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        FForm = std::make_unique<TForm>(nullptr);
        FForm->SetBorderStyle(bsNone);
        FForm->SetBounds(0, 0, 500, 300);
        FView = new TPanel(FForm.get());
        FView->SetParent(FForm.get());
        FView->SetBounds(-100, -50, 400, 200);
        for (int i = 0; i < 3; ++i) {
            auto* part = new TPanel(FForm.get());
            part->SetParent(FView);
            part->SetBounds(200 + 900 * i, 300 + 500 * i, 600, 400);
        }
        FBox = new THVKOverviewJumpBox(FForm.get());
        FBox->SetParent(FForm.get());
        FBox->SetAlign(alRight);
        FBox->SetViewWindow(FView);
        FBox->SetBounds(100, 10, 384, 216);
        FBox->SetVirtualWidth(2 * 1920);
        FBox->SetVirtualHeight(2 * 1080);
        FForm->Show();
    }
    std::unique_ptr<TForm> FForm;
    TPanel* FView = nullptr;
    THVKOverviewJumpBox* FBox = nullptr;
};

}  // namespace

TEST_F(OverviewBoxTest, TheViewWindowGivesTheViewportAndFollowsTheVirtualValues) {
    EXPECT_EQ(FBox->Align(), alNone);
    EXPECT_EQ(FBox->ViewportWidth(), Screen->Width());
    EXPECT_EQ(FBox->VirtualLeft(), 100);
    EXPECT_EQ(FBox->VirtualTop(), 50);
    EXPECT_EQ(FView->BoundsRect(), Bounds(-100, -50, 3840, 2160));
    FBox->SetVirtualLeft(300);
    EXPECT_EQ(FView->Left(), -300);
}

TEST_F(OverviewBoxTest, DraggingTheViewportStopsAtTheEdgesOfTheVirtualArea) {
    // The viewport (1920 x 1080 at a tenth) starts at (10, 5).
    SimulateMouseDown(FBox, mbLeft, {}, 20, 20);
    ASSERT_TRUE(FBox->Dragging());
    SimulateMouseMove(FBox, TShiftState{ssLeft}, 30, 25);
    EXPECT_EQ(FBox->VirtualLeft(), 200);
    EXPECT_EQ(FBox->VirtualTop(), 100);
    EXPECT_EQ(FView->Left(), -100);  // without live update the view stays until the drop
    SimulateMouseMove(FBox, TShiftState{ssLeft}, 400, 400);
    EXPECT_EQ(FBox->VirtualLeft(), 1920);
    EXPECT_EQ(FBox->VirtualTop(), 1080);
    SimulateMouseMove(FBox, TShiftState{ssLeft}, -300, -300);
    EXPECT_EQ(FBox->VirtualLeft(), 0);
    EXPECT_EQ(FBox->VirtualTop(), 0);
    SimulateMouseUp(FBox, mbLeft, {}, -300, -300);
    EXPECT_FALSE(FBox->Dragging());
    EXPECT_EQ(FView->Left(), 0);
    EXPECT_EQ(FView->Top(), 0);

    FBox->SetViewpLiveUpdate(true);
    SimulateMouseDown(FBox, mbLeft, {}, 5, 5);
    SimulateMouseMove(FBox, TShiftState{ssLeft}, 15, 5);
    EXPECT_EQ(FView->Left(), -100);
    SimulateMouseUp(FBox, mbLeft, {}, 15, 5);
    // Outside the viewport nothing drags.
    SimulateMouseDown(FBox, mbLeft, {}, 380, 210);
    EXPECT_FALSE(FBox->Dragging());
    SimulateMouseUp(FBox, mbLeft, {}, 380, 210);
}

TEST_F(OverviewBoxTest, ABoxWithoutWidthIgnoresTheDrag) {
    SimulateMouseDown(FBox, mbLeft, {}, 20, 20);
    ASSERT_TRUE(FBox->Dragging());
    FBox->SetWidth(0);
    SimulateMouseMove(FBox, TShiftState{ssLeft}, 60, 20);
    EXPECT_EQ(FBox->VirtualLeft(), 100);
    SimulateMouseUp(FBox, mbLeft, {}, 60, 20);
}

TEST_F(OverviewBoxTest, PaintsTheChildrenAndTheViewportAndRendersToPng) {
    Application->ProcessMessages();
    TRasterDevice* image = FForm->WindowImage();
    // The first child at a tenth of (200, 300), scaled by (width - 2) / virtual width.
    const double sx = 382.0 / 3840, sy = 214.0 / 2160;
    const int x = 100 + static_cast<int>(200 * sx + 0.5) + 5, y = 10 + static_cast<int>(300 * sy + 0.5) + 5;
    EXPECT_EQ(image->GetPixel(x, y), ColorToRGB(clBtnShadow));
    std::filesystem::create_directories(QV_TEST_PICTURES);
    EXPECT_TRUE(TakeScreenshot(FBox, std::string(QV_TEST_PICTURES) + "/HVKOverviewJumpBox.png"));
}
