#include "toolkit/HVKDialogBackGroundPanel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>

#include "platform/gfx/rasterdevice.h"
#include "platform/ui/application.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/input.h"
#include "platform/ui/stdctrls.h"

namespace {

class DialogFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        FForm = std::make_unique<TForm>(nullptr);
        FForm->SetBorderStyle(bsNone);
        FForm->SetBounds(100, 100, 300, 200);
        FPanel = new THVKDialogBackGroundPanel(FForm.get());
        FPanel->SetParent(FForm.get());
        FPanel->SetAlign(alClient);
        FPanel->SetHasCaption(true);
        FPanel->SetCaption("Frame");
    }
    void ShowAndPaint() {
        FForm->Show();
        Application->ProcessMessages();
    }
    // Down at a panel point, up at another, as a user's press and release.
    void Press(TPoint down, TPoint up, TShiftState shift = {}) {
        SimulateMouseDown(FPanel, mbLeft, shift, down.X, down.Y);
        SimulateMouseUp(FPanel, mbLeft, shift, up.X, up.Y);
    }
    static TPoint Centre(const TRect& r) { return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }

    std::unique_ptr<TForm> FForm;
    THVKDialogBackGroundPanel* FPanel = nullptr;
};

}  // namespace

TEST_F(DialogFrameTest, ClientAreaAndIconGeometry) {
    FPanel->SetBorderIcons({gbiClose, gbiMinimize, gbiMaximize, gbiCaptionize});
    auto* child = new TPanel(FForm.get());
    child->SetParent(FPanel);
    child->SetAlign(alClient);
    ShowAndPaint();
    EXPECT_EQ(child->BoundsRect(), (TRect{1, 28, 299, 199}));
    // Bar bottom 29: the icons are 19-pixel squares at y 5, the close icon 34 pixels left of the edge;
    // the hit areas lie inside their 1-pixel frames.
    EXPECT_EQ(FPanel->CloseIconRect(), Bounds(300 - 34 + 1, 6, 17, 17));
    EXPECT_EQ(FPanel->MaximizeIconRect(), Bounds(300 - 34 - 20 + 1, 6, 17, 17));
    EXPECT_EQ(FPanel->MinimizeIconRect(), Bounds(300 - 34 - 20 - 18 + 1, 6, 17, 17));
    EXPECT_EQ(FPanel->CaptionizeIconRect(), Bounds(300 - 34 - 20 - 36 + 1, 6, 17, 17));

    FPanel->SetHasCaption(false);
    EXPECT_EQ(child->BoundsRect(), (TRect{0, 0, 300, 200}));
}

TEST_F(DialogFrameTest, ResizeZones) {
    struct Case {
        int captionHeight;
        TPoint point;
        THVKResizingMethod zone;
    };
    const Case cases[] = {
        {26, {299, 199}, resiLowerRight}, {26, {290, 198}, resiLowerRight}, {26, {288, 11}, resiUpperRight},
        {26, {11, 11}, resiUpperLeft},    {26, {12, 1}, resiUpper},         {26, {11, 198}, resiLowerLeft},
        {26, {1, 100}, resiLeft},         {26, {298, 100}, resiRight},      {26, {150, 198}, resiLower},
        {26, {150, 100}, resiNone},       {26, {2, 100}, resiNone},         {6, {5, 5}, resiUpperLeft},
        {6, {6, 1}, resiUpper},            {9, {11, 11}, resiUpperLeft},     {6, {300, 5}, resiNone},
    };
    for (const Case& c : cases) {
        FPanel->SetCaptionHeight(c.captionHeight);
        EXPECT_EQ(FPanel->CheckResizeArea(c.point.X, c.point.Y), c.zone)
            << "caption " << c.captionHeight << " at " << c.point.X << "," << c.point.Y;
    }
}

TEST_F(DialogFrameTest, ThePlainLeftClickOnTheCloseIconClosesTheModalFormWithCancel) {
    int closes = 0;
    FPanel->OnClose = [&](TObject* Sender) {
        EXPECT_EQ(Sender, FPanel);
        ++closes;
    };
    bool stillOpen = false;
    TModalResponderScope scope([&](TCustomForm& form) {
        Application->ProcessMessages();
        const TPoint close = Centre(FPanel->CloseIconRect());
        Press(close, close, TShiftState{ssCtrl});  // with Ctrl held: nothing
        Press(close, TPoint{150, 100});            // released elsewhere: nothing
        stillOpen = form.ModalResult() == mrNone && closes == 0;
        Press(close, close);
    });
    EXPECT_EQ(FForm->ShowModal(), mrCancel);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(closes, 1);
}

TEST_F(DialogFrameTest, CloseIconHidesAFormThatIsNotModal) {
    ShowAndPaint();
    const TPoint close = Centre(FPanel->CloseIconRect());
    Press(close, close);
    EXPECT_FALSE(FForm->Visible());
    EXPECT_EQ(FForm->ModalResult(), mrCancel);
}

TEST_F(DialogFrameTest, IconsActOnlyWhenTheyAreShown) {
    FPanel->SetBorderIcons({gbiClose, gbiMaximize});
    int minimized = 0, maximized = 0, captionized = 0;
    FPanel->OnMinimizeClicked = [&](TObject*) { ++minimized; };
    FPanel->OnCaptionizeClicked = [&](TObject*) { ++captionized; };
    ShowAndPaint();
    // Where the minimize icon would stand, next to maximize.
    const TPoint wouldBeMinimize{FPanel->MaximizeIconRect().Left - 10, 14};
    Press(wouldBeMinimize, wouldBeMinimize);
    EXPECT_EQ(minimized, 0);
    EXPECT_EQ(FForm->WindowState(), wsNormal);
    // Maximize without a handler maximizes the form; with one, only the handler runs.
    const TPoint maximize = Centre(FPanel->MaximizeIconRect());
    Press(maximize, maximize);
    EXPECT_EQ(FForm->WindowState(), wsMaximized);
    FForm->SetWindowState(wsNormal);
    FPanel->OnMaximizeClicked = [&](TObject*) { ++maximized; };
    Press(maximize, maximize);
    EXPECT_EQ(maximized, 1);
    EXPECT_EQ(FForm->WindowState(), wsNormal);

    FPanel->SetBorderIcons({gbiMinimize, gbiCaptionize});
    Application->ProcessMessages();
    const TPoint minimize = Centre(FPanel->MinimizeIconRect());
    Press(minimize, minimize);
    const TPoint captionize = Centre(FPanel->CaptionizeIconRect());
    Press(captionize, captionize);
    EXPECT_EQ(minimized, 1);
    EXPECT_EQ(captionized, 1);
    EXPECT_FALSE(FPanel->Captionized());  // the panel itself changes nothing
}

TEST_F(DialogFrameTest, DraggingTheCaptionMovesTheForm) {
    FPanel->SetBorderIcons({});
    int moves = 0;
    FPanel->OnMove = [&](TObject*) { ++moves; };
    ShowAndPaint();
    EXPECT_TRUE(FPanel->CloseIconRect().IsEmpty());
    // Without icons the whole caption strip drags, also at its right end.
    SimulateMouseDown(FPanel, mbLeft, {}, 290, 10);
    EXPECT_TRUE(FPanel->Dragging());
    const TPoint screen = FPanel->ClientToScreen(TPoint{290, 10});
    const TPoint to = FPanel->ScreenToClient(TPoint{screen.X + 40, screen.Y - 30});
    SimulateMouseMove(FPanel, TShiftState{ssLeft}, to.X, to.Y);
    EXPECT_EQ(FForm->BoundsRect(), Bounds(140, 70, 300, 200));
    EXPECT_EQ(moves, 1);
    const TPoint up = FPanel->ScreenToClient(TPoint{screen.X + 40, screen.Y - 30});
    SimulateMouseUp(FPanel, mbLeft, {}, up.X, up.Y);
    EXPECT_FALSE(FPanel->Dragging());
    // Below the caption nothing drags.
    SimulateMouseDown(FPanel, mbLeft, {}, 150, 100);
    EXPECT_FALSE(FPanel->Dragging());
    SimulateMouseUp(FPanel, mbLeft, {}, 150, 100);
}

TEST_F(DialogFrameTest, ResizingNeverTurnsTheFormInsideOut) {
    FPanel->SetResizeable(true);
    ShowAndPaint();
    // The left edge dragged 400 pixels to the right: the right edge stays where it was and the width
    // stops at the caption and both borders.
    SimulateMouseDown(FPanel, mbLeft, {}, 0, 100);
    EXPECT_EQ(FPanel->ResizeZone(), resiLeft);
    const TPoint screen = FPanel->ClientToScreen(TPoint{0, 100});
    const TPoint to = FPanel->ScreenToClient(TPoint{screen.X + 400, screen.Y});
    SimulateMouseMove(FPanel, TShiftState{ssLeft}, to.X, to.Y);
    EXPECT_EQ(FForm->Width(), 26 + 2);
    EXPECT_EQ(FForm->BoundsRect().Right, 400);
    SimulateMouseUp(FPanel, mbLeft, {}, FPanel->ScreenToClient(TPoint{screen.X + 400, screen.Y}).X, 100);
    EXPECT_EQ(FPanel->ResizeZone(), resiNone);
    EXPECT_EQ(FForm->BoundsRect().Right, 400);

    // The lower right corner follows the mouse, within the form's constraints.
    FForm->SetBounds(100, 100, 300, 200);
    FForm->Constraints.MaxWidth = 350;
    SimulateMouseDown(FPanel, mbLeft, {}, 299, 199);
    EXPECT_EQ(FPanel->ResizeZone(), resiLowerRight);
    const TPoint corner = FPanel->ClientToScreen(TPoint{299, 199});
    const TPoint far = FPanel->ScreenToClient(TPoint{corner.X + 100, corner.Y + 20});
    SimulateMouseMove(FPanel, TShiftState{ssLeft}, far.X, far.Y);
    EXPECT_EQ(FForm->BoundsRect(), Bounds(100, 100, 350, 220));
    SimulateMouseUp(FPanel, mbLeft, {}, far.X, far.Y);
}

TEST_F(DialogFrameTest, CursorShowsTheZone) {
    FPanel->SetResizeable(true);
    ShowAndPaint();
    const struct {
        TPoint point;
        TCursor cursor;
    } cases[] = {{{1, 1}, crSizeNWSE}, {{150, 0}, crSizeNS}, {{298, 2}, crSizeNESW}, {{0, 100}, crSizeWE},
                 {{150, 100}, crDefault}};
    for (const auto& c : cases) {
        SimulateMouseMove(FPanel, {}, c.point.X, c.point.Y);
        EXPECT_EQ(FPanel->Cursor(), c.cursor);
    }
}

TEST_F(DialogFrameTest, PaintsTheActiveCaptionAndRendersToPng) {
    FPanel->SetBorderIcons({gbiClose, gbiMinimize, gbiMaximize, gbiCaptionize});
    FPanel->SetCaption("Framed dialog");
    auto* label = new TLabel(FForm.get());
    label->SetParent(FPanel);
    label->SetBounds(16, 50, 200, 17);
    label->SetCaption("The client area of the frame.");
    std::filesystem::create_directories(QV_TEST_PICTURES);
    bool painted = false;
    TModalResponderScope scope([&](TCustomForm& form) {
        Application->ProcessMessages();
        TRasterDevice* image = form.WindowImage();
        // A modal form: window-frame colour on the border, the gradient from left to right.
        EXPECT_EQ(image->GetPixel(0, 100), ColorToRGB(clWindowFrame));
        EXPECT_EQ(image->GetPixel(1, 15), ColorToRGB(clActiveCaption));
        EXPECT_EQ(image->GetPixel(298, 2), ColorToRGB(clGradientActiveCaption));
        painted = TakeScreenshot(&form, std::string(QV_TEST_PICTURES) + "/HVKDialogBackGroundPanel.png");
    });
    FForm->ShowModal();
    EXPECT_TRUE(painted);
}

TEST_F(DialogFrameTest, FrameSizesNearTheIntegerLimitsAreLimited) {
    auto* child = new TPanel(FForm.get());
    child->SetParent(FPanel);
    child->SetAlign(alClient);
    for (int size : {std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
        FPanel->SetCaptionHeight(size);
        FPanel->SetBorderWidth(size);
        EXPECT_EQ(std::abs(FPanel->BorderWidth()), MaxControlCoord);
        ShowAndPaint();
        FPanel->CheckResizeArea(150, 100);
    }
}
