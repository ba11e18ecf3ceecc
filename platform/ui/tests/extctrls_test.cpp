#include "platform/ui/extctrls.h"

#include <gtest/gtest.h>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/picture.h"
#include "platform/gfx/rasterdevice.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"

TEST(Panel, AlignedChildrenKeepInsideBevelsAndBorder) {
    TPanel p(nullptr);
    p.SetBounds(0, 0, 100, 80);
    p.SetBevelInner(bvLowered);
    p.SetBevelWidth(2);
    p.SetBorderWidth(3);
    auto* child = new TPanel(&p);
    child->SetParent(&p);
    child->SetAlign(alClient);
    EXPECT_EQ(child->BoundsRect(), Rect(7, 7, 93, 73));
    p.SetBevelOuter(bvNone);
    EXPECT_EQ(child->BoundsRect(), Rect(5, 5, 95, 75));
    p.SetBevelWidth(0);
    EXPECT_EQ(p.BevelWidth(), 1);
}

TEST(Image, StretchCentreAndProportionalPlaceThePicture) {
    TImage img(nullptr);
    img.SetBounds(0, 0, 100, 50);
    TBitmap bmp;
    bmp.SetSize(20, 20);
    img.Picture()->SetGraphic(&bmp);
    EXPECT_EQ(img.DestRect(), Rect(0, 0, 20, 20));
    img.SetCenter(true);
    EXPECT_EQ(img.DestRect(), Rect(40, 15, 60, 35));
    img.SetStretch(true);
    img.SetProportional(true);
    EXPECT_EQ(img.DestRect(), Rect(25, 0, 75, 50));
    img.SetProportional(false);
    EXPECT_EQ(img.DestRect(), Rect(0, 0, 100, 50));
    img.SetAutoSize(true);
    EXPECT_EQ(img.Width(), 20);
}

TEST(Image, PaintsItsPictureOnTheForm) {
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetBounds(0, 0, 60, 60);
    auto* img = new TImage(&form);
    img->SetParent(&form);
    img->SetBounds(10, 10, 20, 20);
    TBitmap bmp;
    bmp.SetSize(20, 20);
    bmp.Canvas()->Brush()->SetColor(clRed);
    bmp.Canvas()->FillRect(Bounds(0, 0, 20, 20));
    img->Picture()->SetGraphic(&bmp);
    form.Show();
    Application->ProcessMessages();
    EXPECT_EQ(ColorToRGB(form.WindowImage()->GetPixel(15, 15)), clRed);
}
