/*
 * Builds forms in memory, saves them or one of their controls through TakeScreenshot, and checks
 * the returned result, the files left on disk and, for painted content, pixels of the window
 * image. Put() creates and places the controls, TempDir() supplies the directory the shots go to,
 * and each test removes that directory as its last step. A form must be shown before it can be
 * shot. The failure test also reads the reason that TakeScreenshot stores through its optional
 * third argument.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/classes.h"
#include "platform/core/tests/filesizelimit.h"
#include "platform/core/tests/scratchfile.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/picture.h"
#include "platform/gfx/rasterdevice.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/stdctrls.h"

namespace {

// create_directories accepts a directory that is already there, so a test may call this more than
// once. Removing it is left to the caller.
std::filesystem::path TempDir() {
    const std::filesystem::path dir = ScratchFile("ui_shot");
    std::filesystem::create_directories(dir);
    return dir;
}

// The parent is passed to the constructor as well as to SetParent, and no test deletes the result.
// An empty caption skips SetCaption, which leaves the control with whatever caption it starts
// with.
template <class T>
T* Put(TWinControl* parent, int l, int t, int w, int h, const std::string& caption = "") {
    auto* c = new T(parent);
    c->SetParent(parent);
    c->SetBounds(l, t, w, h);
    if (!caption.empty()) c->SetCaption(caption);
    return c;
}

// Takes window coordinates, not client ones: a caller adds ClientOffset() to a control's position
// first.
TColor PixelAt(TCustomForm& f, int x, int y) { return f.WindowImage()->GetPixel(x, y); }

}  // namespace

TEST(Screenshot, AFormWithEveryControlRendersToPng) {
    TForm form(nullptr);
    form.SetCaption("All controls");
    form.SetBounds(10, 10, 640, 420);
    auto* panel = Put<TPanel>(&form, 8, 8, 200, 60, "Panel");
    panel->SetBevelInner(bvLowered);
    panel->SetBevelWidth(2);
    Put<TLabel>(&form, 220, 8, 100, 17, "A label");
    Put<TButton>(&form, 220, 30, 75, 25, "Button")->SetDefault(true);
    auto* speed = Put<TSpeedButton>(&form, 300, 30, 60, 25, "Speed");
    speed->SetGroupIndex(1);
    speed->SetDown(true);
    Put<TEdit>(&form, 8, 80, 150, 21)->SetText("Edit text");
    auto* memo = Put<TMemo>(&form, 8, 110, 150, 60);
    memo->Lines()->Add("Memo line 1");
    memo->Lines()->Add("Memo line 2");
    Put<TCheckBox>(&form, 170, 80, 120, 17, "Check box")->SetChecked(true);
    Put<TRadioButton>(&form, 170, 100, 120, 17, "Radio one")->SetChecked(true);
    Put<TRadioButton>(&form, 170, 120, 120, 17, "Radio two");
    auto* group = Put<TGroupBox>(&form, 300, 70, 150, 100, "Group box");
    Put<TLabel>(group, 10, 30, 100, 17, "Inside");
    auto* combo = Put<TComboBox>(&form, 8, 180, 150, 21);
    combo->Items()->Add("First");
    combo->Items()->Add("Second");
    combo->SetItemIndex(1);
    auto* list = Put<TListBox>(&form, 170, 180, 120, 80);
    list->Items()->Add("Alpha");
    list->Items()->Add("Beta");
    list->Items()->Add("Gamma");
    list->SetItemIndex(1);
    auto* pages = Put<TPageControl>(&form, 300, 180, 200, 120);
    // Tab sheets bypass Put(): they join their page control through SetPageControl and are given
    // no bounds of their own.
    auto* sheet1 = new TTabSheet(&form);
    sheet1->SetCaption("General");
    sheet1->SetPageControl(pages);
    auto* sheet2 = new TTabSheet(&form);
    sheet2->SetCaption("More");
    sheet2->SetPageControl(pages);
    Put<TLabel>(sheet1, 8, 8, 80, 17, "On page 1");
    auto* scroll = Put<TScrollBar>(&form, 8, 270, 150, 17);
    scroll->SetPosition(40);
    auto* image = Put<TImage>(&form, 520, 8, 100, 100);
    // A green 20 x 20 square with a yellow 10 x 10 one in its middle; stretched to the 100 x 100
    // image, each bitmap pixel covers 5 x 5.
    TBitmap bmp;
    bmp.SetSize(20, 20);
    bmp.Canvas()->Brush()->SetColor(clGreen);
    bmp.Canvas()->FillRect(Bounds(0, 0, 20, 20));
    bmp.Canvas()->Brush()->SetColor(clYellow);
    bmp.Canvas()->FillRect(Bounds(5, 5, 10, 10));
    image->Picture()->SetGraphic(&bmp);
    image->SetStretch(true);
    // A paint box with rotated text and a self-crossing poly-polygon under both fill rules.
    auto* box = Put<TPaintBox>(&form, 170, 300, 320, 80);
    // Set before Show() so that the first paint already draws the stars. The pointer is captured
    // by value because the handler runs later, from the message loop.
    box->OnPaint = [box](TObject*) {
        TCanvas* c = box->Canvas();
        c->Brush()->SetColor(clWhite);
        c->FillRect(box->ClientRect());
        const TPoint star[5] = {{40, 5}, {65, 70}, {5, 30}, {75, 30}, {15, 70}};
        const int counts[1] = {5};
        c->Brush()->SetColor(clRed);
        c->SetFillMode(fmAlternate);
        c->PolyPolygon(star, counts, 1);
        // The same star 90 pixels to the right: x runs from 95 to 165 instead of 5 to 75, so the
        // two do not overlap.
        TPoint moved[5];
        for (int i = 0; i < 5; ++i) moved[i] = TPoint{star[i].X + 90, star[i].Y};
        c->Brush()->SetColor(clBlue);
        c->SetFillMode(fmWinding);
        c->PolyPolygon(moved, counts, 1);
        // Orientation counts tenths of a degree, so 450 turns the text by 45 degrees. It goes back
        // to 0 after the text is drawn.
        c->Font()->SetOrientation(450);
        c->Font()->SetColor(clNavy);
        c->SetBkMode(bkTransparent);
        c->TextOut(200, 70, "Rotated");
        c->Font()->SetOrientation(0);
    };
    form.Show();
    Application->ProcessMessages();

    const auto file = TempDir() / "controls.png";
    // Asserted, because file_size() below throws when the file is missing.
    ASSERT_TRUE(TakeScreenshot(&form, file.string()));
    EXPECT_GT(std::filesystem::file_size(file), 1000u);
    // The star's centre is empty under the alternate rule and filled under the winding rule.
    const TPoint boxAt{box->Left() + form.ClientOffset().X, box->Top() + form.ClientOffset().Y};
    // The star's outline winds twice around (40, 38): an even count, so the alternate rule leaves
    // the white background, while a nonzero count fills (130, 38) in the shifted copy.
    EXPECT_EQ(ColorToRGB(PixelAt(form, boxAt.X + 40, boxAt.Y + 38)), clWhite);
    EXPECT_EQ(ColorToRGB(PixelAt(form, boxAt.X + 130, boxAt.Y + 38)), clBlue);
    // The upper tip is wound only once, so it is red; this shows that the first star was drawn at
    // all.
    EXPECT_EQ(ColorToRGB(PixelAt(form, boxAt.X + 40, boxAt.Y + 12)), clRed);
    // A part of the window on its own.
    const auto part = TempDir() / "panel.png";
    ASSERT_TRUE(TakeScreenshot(panel, part.string()));
    EXPECT_TRUE(std::filesystem::exists(part));
    // Names an existing directory that receives a copy of the full shot. The copy has to come
    // before remove_all() below.
    if (const char* keep = std::getenv("QV_KEEP_SHOTS")) {
        std::filesystem::copy_file(file, std::filesystem::path(keep) / "controls.png",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    std::filesystem::remove_all(file.parent_path());
}

TEST(Screenshot, AHiddenWindowHasNoScreenshot) {
    TForm form(nullptr);
    const auto dir = TempDir();
    // The form was never shown, so the call returns false. The reason argument may be omitted.
    EXPECT_FALSE(TakeScreenshot(&form, (dir / "x.png").string()));
    std::filesystem::remove_all(dir);
}

// A shot that cannot be written (past the file-size limit, or onto a FIFO) says why and leaves the
// earlier file as it was, and nothing beside it; a control whose size no image can take is refused
// with its size and name before any file is touched.
TEST(Screenshot, AFailedShotSaysWhyAndLeavesTheEarlierFile) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 100);
    auto* panel = Put<TPanel>(&form, 10, 10, 50, 30);
    // The refusal message checked below quotes this name.
    panel->SetName("Sheet1");
    form.Show();
    Application->ProcessMessages();
    const auto dir = TempDir();
    const std::string file = (dir / "run.png").string();
    { std::ofstream(file) << "earlier"; }
    std::string why;
    {
        // The inner scope ends the limit right after this one call; the final shot to the same
        // path needs to succeed.
        const TFileSizeLimit limit(64);
        EXPECT_FALSE(TakeScreenshot(&form, file, &why));
    }
    EXPECT_EQ(why, "File too large");
    // Nothing reads from this FIFO, so a plain blocking open for writing would hang the test
    // instead of failing.
    ASSERT_EQ(::mkfifo((dir / "fifo.png").c_str(), 0644), 0);
    EXPECT_FALSE(TakeScreenshot(&form, (dir / "fifo.png").string(), &why));
    EXPECT_EQ(why, "Not a regular file");
    // One side too small and one too large, each paired with a valid side: 0 is below 1, and 40000
    // is above 32767.
    for (const auto& [width, height] : {std::pair{50, 0}, std::pair{40000, 30}}) {
        panel->SetBounds(10, 10, width, height);
        EXPECT_FALSE(TakeScreenshot(panel, file, &why));
        EXPECT_EQ(why, "the size " + std::to_string(width) + " x " + std::to_string(height) +
                           " of Sheet1 is outside what a screenshot can take (1 to 32767 pixels a side)");
    }
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "earlier");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order. A leftover temporary file would show up as an extra
    // name.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"fifo.png", "run.png"}));
    // After all the refusals the same path still takes a shot, over the existing file.
    EXPECT_TRUE(TakeScreenshot(&form, file, &why));
    std::filesystem::remove_all(dir);
}
