/*
 * Exercises the picture box from construction through property writes, fitting geometry, streaming
 * and painting to its setup page. Most tests build a TPictureSheet and fill its box through
 * AddPicture with bitmaps from Image, whose plain colours let one sampled pixel tell which
 * picture, or which half of it, was drawn there. Picture numbers count from 1, with 0 for none,
 * while collection items count from 0, so picture 2 is Items(1). Before the box's own pixels are
 * sampled it has to be painted, through the sheet's Picture or by processing messages. The setup
 * page edits copies, which reach the box when AspectFactoryConnection->OK() runs.
 */
#include "plugins/operator/imagepane/UQvPictureBox.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "framework/XqHostConnection.h"
#include "host/QvHost.h"
#include "toolkit/UQvPageControl.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/graphics.h"
#include "platform/gfx/jpegimage.h"
#include "platform/gfx/picture.h"
#include "platform/gfx/tests/pictureblock.h"
#include "platform/stream/filer.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/grids.h"
#include "platform/ui/input.h"
#include "platform/ui/stdctrls.h"
#include "plugins/operator/imagepane/UFormZmWizPropPageMuFuGoupBox.h"
#include "plugins/operator/tests/OperatorTestHost.h"
#include "toolkit/HVKSmartEdit.h"

using namespace optest;

namespace {

// The member initialiser runs after the TOperatorHost base is complete, so the host exists before
// the box is added to it.
struct TPictureSheet : TOperatorHost {
    TQvPictureBox* Box = Add<TQvPictureBox>("PictureBox1", "Picture Box", 8);
};

// A W x H bitmap in two colours (left half Left, right half Right), or a JPEG image of it.
template <class TImage = TBitmap>
std::unique_ptr<TImage> Image(int W, int H, TColor Left = clRed, TColor Right = clBlue) {
    auto image = std::make_unique<TImage>();
    image->SetSize(W, H);
    image->Canvas()->Brush()->SetColor(Left);
    // W / 2 is an integer division and both rectangles share that edge, so no column stays
    // unpainted. With an odd width the right half takes the extra column: W = 5 gives 2 columns of
    // Left and 3 of Right.
    image->Canvas()->FillRect(TRect{0, 0, W / 2, H});
    image->Canvas()->Brush()->SetColor(Right);
    image->Canvas()->FillRect(TRect{W / 2, 0, W, H});
    return image;
}

// Appends an item to the box's collection and sets its graphic; a null Graphic leaves an item that
// counts as a picture but has nothing to draw. The collection holds the item, so the returned
// pointer is not for the caller to delete. The active picture is not touched: a test that wants
// the new one shown has to call SetActivePicture itself.
TMyPictureItem* AddPicture(TQvPictureBox* Box, const TGraphic* Graphic) {
    auto* item = Box->PictureCollection()->AddItem<TMyPictureItem>();
    item->Picture()->SetGraphic(Graphic);
    return item;
}

}  // namespace

// Pins the class-level answers and the state of a newly made box. The defaults matter beyond
// construction, because the published properties declare some of the same values as stream
// defaults, and the two have to agree.
TEST(PictureBoxPanel, ClassQueriesConstructionAndRegistry) {
    EXPECT_EQ(TQvPictureBox::GetDescription(TQvPictureBox::StaticClass()), "Picture Box");
    EXPECT_EQ(TQvPictureBox::GetDependencies(TQvPictureBox::StaticClass()),
              "Imagepane.bpl," + TQvMSSink::GetDependencies(TQvMSSink::StaticClass()));
    TBitmap* icon = nullptr;
    ASSERT_TRUE(TQvPictureBox::GetClassIcon(TQvPictureBox::StaticClass(), icon));
    // GetClassIcon hands over a bitmap through its reference parameter, and the caller has to
    // delete it.
    delete icon;
    EXPECT_NE(FindClass("TBitmap"), nullptr);

    TPictureSheet w;
    TQvPictureBox* b = w.Box;
    EXPECT_EQ(b->Version(), "2001.1");
    EXPECT_EQ(b->ChannelNeeds, qvmsnSingleChannel);
    EXPECT_EQ(b->WindowMinSize(), (TPoint{8, 26}));
    EXPECT_EQ(b->Width(), 80);
    EXPECT_EQ(b->Height(), 80);
    EXPECT_EQ(b->BkgColor(), clBtnFace);
    EXPECT_TRUE(b->FitImageToFrame());
    EXPECT_FALSE(b->FitFrameToImage());
    EXPECT_FALSE(b->CenterImageOnFrame());
    EXPECT_TRUE(b->KeepAspectRation());
    EXPECT_EQ(b->ActivePicture(), 0);
    // The run-time property is called BkColor, while the published, streamed one is BkgColor. Both
    // spellings are in use and they are not interchangeable.
    for (const char* name : {"ActivePicture", "BkColor"}) {
        TXqPropertyItem* item = b->FindProperty(HandleOf(b, name));
        ASSERT_NE(item, nullptr) << name;
        EXPECT_EQ(item->VarType, xqvtInteger);
    }
    // Starting from false shows that DragOver itself sets the flag, and it does so even without a
    // drag source.
    bool accept = false;
    b->DragOver(nullptr, 1, 1, dsDragMove, accept);
    EXPECT_TRUE(accept);
}

// Writes the run-time property rather than calling the setter, so the clamping is checked on the
// path a connected value takes. With three pictures the range is 0 to 3: -3 becomes 0 and 99
// becomes 3. Reading the property back has to give the clamped number, not the one written.
TEST(PictureBoxPanel, ActivePictureIsClampedToThePictures) {
    TPictureSheet w;
    const auto bmp = Image(4, 4);
    for (int i = 0; i < 3; ++i) AddPicture(w.Box, bmp.get());
    const struct {
        int Written, Read;
    } cases[] = {{-3, 0}, {99, 3}, {2, 2}, {0, 0}};
    for (const auto& c : cases) {
        Variant v = c.Written;
        w.Box->SetPropertyValue(nullptr, HandleOf(w.Box, "ActivePicture"), v);
        EXPECT_EQ(w.Box->ActivePicture(), c.Read) << c.Written;
        EXPECT_EQ(ValueOf(w.Box, "ActivePicture"), Variant(c.Read));
    }
    // The last case left picture 0 active, so a write of 1 that got through would be seen. While
    // PanelEnable is 0, neither the picture nor the colour may change.
    Write(w.Box, "PanelEnable", 0);
    Write(w.Box, "ActivePicture", 1);
    Write(w.Box, "BkColor", static_cast<int32_t>(clRed));
    EXPECT_EQ(w.Box->ActivePicture(), 0);
    EXPECT_EQ(w.Box->BkgColor(), clBtnFace);
}

// Checks the fitting geometry without a window. Keeping the ratio, 200 x 100 in a 100 x 100 frame
// is halved to 100 x 50, and the remaining 50 rows are split into 25 above and 25 below. Centring
// without scaling may give negative edges: a width of 140 starts at (100 - 140) / 2 = -20. A
// picture without width gives the frame itself.
TEST(PictureBoxPanel, PictureRectangleByTheFittingOptions) {
    const TRect frame{0, 0, 100, 100};
    const struct {
        int W, H;
        bool FitImage, FitFrame, Center, Keep;
        TRect Expected;
    } cases[] = {
        {200, 100, true, false, false, true, {0, 25, 100, 75}},
        {100, 200, true, false, false, true, {25, 0, 75, 100}},
        {200, 100, true, false, false, false, frame},
        {120, 90, false, true, false, true, {0, 12, 120, 102}},
        {40, 20, false, false, true, true, {30, 40, 70, 60}},
        {140, 120, false, false, true, true, {-20, -10, 120, 110}},
        {40, 20, false, false, false, true, {0, 0, 40, 20}},
        {0, 20, false, false, false, true, frame},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QvPictureRect(frame, c.W, c.H, c.FitImage, c.FitFrame, c.Center, c.Keep), c.Expected)
            << c.W << "x" << c.H;
}

// With FitFrameToImage set, the picture keeps its 120 x 90 pixels even though the box is only 80 x
// 80. The expected rectangle is the same as in the table above for a 100 x 100 frame, so the
// frame's size plays no part in it.
TEST(PictureBoxPanel, FitFrameToImageDrawsAtNaturalSizeAndRefusesResizing) {
    TPictureSheet w;
    const auto bmp = Image(120, 90);
    AddPicture(w.Box, bmp.get());
    w.Box->SetFitImageToFrame(false);
    w.Box->SetFitFrameToImage(true);
    w.Box->SetActivePicture(1);
    EXPECT_EQ(w.Box->PictureRect(), (TRect{0, 12, 120, 102}));
    // The whole resize is refused, so both sides keep their initial 80. Once the option is off,
    // the same call goes through, which ties the refusal to the option and not to the bounds asked
    // for.
    w.Box->SetBounds(w.Box->Left(), w.Box->Top(), 150, 130);
    EXPECT_EQ(w.Box->Width(), 80);
    EXPECT_EQ(w.Box->Height(), 80);
    w.Box->SetFitFrameToImage(false);
    w.Box->SetBounds(w.Box->Left(), w.Box->Top(), 150, 130);
    EXPECT_EQ(w.Box->Width(), 150);
}

// Sends one picture of each supported graphic class, and one item without a graphic, through the
// text form and back. The empty item has to survive as an item, since dropping it would shift the
// numbers of the pictures after it and change what ActivePicture means.
TEST(PictureBoxPanel, StreamsItsPicturesOptionsAndChannel) {
    TPictureSheet w;
    const auto bmp = Image(20, 10);
    const auto jpeg = Image<TJPEGImage>(16, 16);
    TMetafile meta;
    const std::vector<uint8_t> metaBytes{1, 0, 0, 0, 'E', 'M', 'F', 0};
    meta.LoadFromBytes(metaBytes.data(), metaBytes.size());
    AddPicture(w.Box, bmp.get());
    AddPicture(w.Box, jpeg.get());
    AddPicture(w.Box, &meta);
    AddPicture(w.Box, nullptr);
    w.Box->SetActivePicture(2);
    w.Box->SetCenterImageOnFrame(true);
    w.Box->SetBkgColor(clNavy);
    w.Box->SetChannel(2);
    w.Box->SetDataReduction(rkcompAverage);
    const std::string text = ComponentToText(w.Box);
    std::string lines = text;
    // Line ends are stripped in a separate copy used for the search, so the pattern matches with
    // either line ending. The untouched text is the one read back.
    std::erase(lines, '\r');
    EXPECT_NE(lines.find("FakePictureBoxProperties = (\n    2\n    2)"), std::string::npos) << text;
    std::unique_ptr<TComponent> back(ReadComponentFromText(text, nullptr));
    // copy only points into the component that back owns.
    auto* copy = dynamic_cast<TQvPictureBox*>(back.get());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->PictureCollection()->Count(), 4);
    auto picture = [&](int i) { return static_cast<TMyPictureItem*>(copy->PictureCollection()->Items(i))->Picture(); };
    EXPECT_EQ(picture(0)->Graphic()->ClassName(), "TBitmap");
    EXPECT_EQ(picture(0)->Width(), 20);
    EXPECT_EQ(picture(1)->Graphic()->ClassName(), "TJPEGImage");
    EXPECT_EQ(picture(2)->Graphic()->ClassName(), "TMetafile");
    EXPECT_EQ(static_cast<TMetafile*>(picture(2)->Graphic())->Data(), metaBytes);
    EXPECT_EQ(picture(3)->Graphic(), nullptr);
    EXPECT_EQ(copy->ActivePicture(), 2);
    EXPECT_TRUE(copy->CenterImageOnFrame());
    EXPECT_EQ(copy->BkgColor(), clNavy);
    EXPECT_EQ(copy->GetChannelArray(0), 2);
    EXPECT_EQ(copy->DataReduction(), rkcompAverage);
    // The JPEG read back is written as the bytes it was read from.
    EXPECT_EQ(picture(1)->Width(), 16);
    // Comparing the two texts covers what the single checks above leave out, since a property lost
    // or altered on reading would make them differ.
    EXPECT_EQ(ComponentToText(copy), ComponentToText(w.Box));
}

// Loads and saves a worksheet three times and expects the files to stop changing after the first
// save. It also expects the embedded JPEG to keep the exact bytes of the file it came from, which
// holds only if the image is stored as read and not encoded again.
TEST(PictureBoxPanel, AWorksheetWithAJpegPictureSurvivesAResaveByteForByte) {
    const std::filesystem::path dir = std::filesystem::path(QV_TEST_PICTURES) / "resave";
    std::filesystem::create_directories(dir);
    // A JPEG file as another program writes it: its own quality and a comment segment, which an
    // encoding of ours would not give back.
    auto made = Image<TJPEGImage>(32, 24, clTeal, clMaroon);
    made->SetCompressionQuality(55);
    std::vector<uint8_t> file = made->SaveToBytes();
    const std::vector<uint8_t> comment{0xFF, 0xFE, 0, 7, 'n', 'o', 't', 'e', '!'};
    // The segment goes in behind the two-byte marker that opens a JPEG file. Its length of 7
    // counts the two length bytes and the five characters.
    file.insert(file.begin() + 2, comment.begin(), comment.end());
    WriteImageFile((dir / "photo.jpg").string(), file);

    TPictureSheet w;
    TPicture photo;
    photo.LoadFromFile((dir / "photo.jpg").string());
    AddPicture(w.Box, photo.Graphic());
    w.Box->SetActivePicture(1);
    const std::string project = "object Worksheet: TQvPageControl\n"
                                "  object Page1: TQvPanelTabPage\n"
                                "    Caption = 'Pictures'\n" +
                                ComponentToText(w.Box) +
                                "  end\n"
                                "end\n";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is loaded. Binary mode keeps line ends as they are, which a byte comparison needs.
    std::ofstream((dir / "description.qvx").string(), std::ios::binary) << project;
    const auto read = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    // what the resave command does: load, then save
    const auto resave = [](const std::filesystem::path& from, const std::filesystem::path& to) {
        // A new host for each pass means that nothing but the file carries over from one pass to
        // the next.
        TFormMain host(nullptr);
        LoadProject(&host, from.string());
        SaveProject(&host, to.string());
    };
    resave(dir / "description.qvx", dir / "first.qvx");
    resave(dir / "first.qvx", dir / "second.qvx");
    resave(dir / "second.qvx", dir / "third.qvx");
    // The first saved file is the reference, not description.qvx: that one is pieced together by
    // hand, with the box's text not indented to its depth, so its layout need not match a saved
    // file.
    EXPECT_EQ(read(dir / "second.qvx"), read(dir / "first.qvx"));
    EXPECT_EQ(read(dir / "third.qvx"), read(dir / "first.qvx"));
    TFormMain host(nullptr);
    LoadProject(&host, (dir / "third.qvx").string());
    TQvPictureBox* box = nullptr;
    // Keeps the first picture box found; later panels do not replace it.
    for (TQvMSSink* panel : PanelsOf(host.Worksheet())) box = box ? box : dynamic_cast<TQvPictureBox*>(panel);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->PictureCollection()->Count(), 1);
    const TGraphic* kept = static_cast<TMyPictureItem*>(box->PictureCollection()->Items(0))->Picture()->Graphic();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->ClassName(), "TJPEGImage");
    EXPECT_EQ(kept->SaveToBytes(), file) << "the file's own bytes, comment and all";
}

// Separates two outcomes for bad blocks. An unusable class name quietly leaves the item without a
// graphic, while a supported class with damaged data raises EReadError. An item without a graphic
// is itself written as a single zero byte, an empty class name, and that block is the first one
// read back.
TEST(PictureBoxPanel, PictureBlocksFromOutsideGiveAnEmptyItemOrAReadError) {
    TMyPictureItem item(nullptr);
    EXPECT_EQ(item.WritePicture(), std::vector<uint8_t>{0});
    const auto bmp = Image(8, 8);
    std::vector<uint8_t> bmpData;
    bmp->WriteData(bmpData);
    const auto jpeg = Image<TJPEGImage>(16, 16);
    std::vector<uint8_t> jpegData;
    jpeg->WriteData(jpegData);
    // A BMP header claiming 4000 x 4000 pixels in a block of a few bytes.
    std::vector<uint8_t> bigBmp(bmpData.begin(), bmpData.begin() + 4 + 54);
    bigBmp[4 + 18] = 0xA0;
    bigBmp[4 + 19] = 0x0F;
    bigBmp[4 + 22] = 0xA0;
    bigBmp[4 + 23] = 0x0F;
    std::vector<uint8_t> shortJpeg(jpegData.begin(), jpegData.begin() + static_cast<long>(jpegData.size() / 2));
    const struct {
        const char* What;
        std::vector<uint8_t> Data;
        bool Error;
    } cases[] = {
        {"empty item", {0}, false},
        {"unknown class", PictureBlock("TPngImage", {1, 2, 3}), false},
        {"name of 200 in a short block", {200, 'T', 'B'}, false},
        {"name over 63 characters", PictureBlock(std::string(70, 'T'), {1, 2}), false},
        {"bitmap larger than its block", PictureBlock("TBitmap", bigBmp), true},
        {"truncated jpeg", PictureBlock("TJPEGImage", shortJpeg), true},
    };
    for (const auto& c : cases) {
        // Each case starts with a real bitmap in the item, so a null graphic afterwards shows that
        // reading removed the old one and did not merely leave an empty item empty.
        item.Picture()->SetGraphic(bmp.get());
        if (c.Error) {
            EXPECT_THROW(item.ReadPicture(c.Data), EReadError) << c.What;
        } else {
            item.ReadPicture(c.Data);
            EXPECT_EQ(item.Picture()->Graphic(), nullptr) << c.What;
        }
    }
    // The same item has just been through a failed read and has to accept a good block again.
    item.ReadPicture(PictureBlock("TBitmap", bmpData));
    ASSERT_NE(item.Picture()->Graphic(), nullptr);
    EXPECT_EQ(item.Picture()->Width(), 8);
}

// A 200 x 100 picture in the 100 x 100 frame is drawn at 100 x 50, leaving background strips of 25
// rows above and below. The colours change at half the width, so x = 20 falls in the red half and
// x = 80 in the blue one. With picture 0 the background shows even though the collection has a
// picture.
TEST(PictureBoxPanel, ShowsTheActivePictureFittedOrItsBackground) {
    TPictureSheet w;
    w.Box->SetBounds(8, 8, 102, 123);  // a frame of 100 x 100
    w.Box->SetBkgColor(clYellow);
    const auto bmp = Image(200, 100);
    AddPicture(w.Box, bmp.get());
    ASSERT_TRUE(w.Picture("PictureBoxEmpty"));
    TCanvas* c = w.Box->Canvas();
    EXPECT_EQ(c->Pixels(50, 62), clYellow);
    w.Box->SetActivePicture(1);
    ASSERT_TRUE(w.Picture("PictureBoxFitted"));
    EXPECT_EQ(c->Pixels(50, 20), clYellow);   // above the picture
    EXPECT_EQ(c->Pixels(20, 62), clRed);
    EXPECT_EQ(c->Pixels(80, 62), clBlue);
    EXPECT_EQ(c->Pixels(50, 105), clYellow);  // below it
    w.Box->SetDesignMode(true);
    EXPECT_TRUE(w.Picture("PictureBoxDesign"));
}

// Follows one editing session: the page shows the box's state, pictures are added and removed on
// the page, and OK writes the result. The box's own count is checked in between, since it has to
// stay at 2 until OK.
TEST(PictureBoxPanel, PageEditsCopiesAndWritesThemOnOk) {
    TPictureSheet w;
    const auto bmp = Image(40, 20);
    AddPicture(w.Box, bmp.get());
    AddPicture(w.Box, nullptr);
    w.Box->SetActivePicture(2);
    w.Box->SetKeepAspectRation(false);
    w.Box->CallSetup();
    auto* page = dynamic_cast<TFormZmWizPropPageMuFuGoupBox*>(w.Host.CurrentPage());
    ASSERT_NE(page, nullptr);
    page->SetBounds(0, 0, 440, 360);
    EXPECT_EQ(page->EDTPanelDescriptionText->Text(), "Picture Box");
    EXPECT_EQ(page->PictureCount(), 2);
    // Row 0 holds the headings, so two pictures make three rows and a picture's number is also its
    // row.
    EXPECT_EQ(page->DRWGImages->RowCount(), 3);
    EXPECT_EQ(page->DRWGImages->Cells(0, 0), "Index");
    EXPECT_EQ(page->DRWGImages->Cells(1, 0), "Picture");
    EXPECT_EQ(page->UDImageIndex->Max(), 2);
    EXPECT_EQ(page->UDImageIndex->Position(), 2);
    EXPECT_EQ(page->EImageIndex->Text(), "2");
    EXPECT_TRUE(page->RBPicDisplayFitImage->Checked());
    EXPECT_FALSE(page->CHBKeepAspectRation->Checked());
    Application->ProcessMessages();
    std::filesystem::create_directories(QV_TEST_PICTURES);
    // The row without a graphic shows its number only.
    EXPECT_TRUE(TakeScreenshot(page, std::string(QV_TEST_PICTURES) + "/PictureBoxPage.png"));

    // Adding: two files, the second one corrupt; the first stays.
    const std::filesystem::path dir = std::filesystem::path(QV_TEST_PICTURES) / "add";
    std::filesystem::create_directories(dir);
    Image(30, 30, clGreen, clGreen)->SaveToFile((dir / "green.bmp").string());
    WriteImageFile((dir / "broken.jpg").string(), {0xFF, 0xD8, 0xFF});
    std::vector<std::string> messages;
    {
        // The dialogs are modal and would wait for a user, so the responder must be in place
        // before the click and is withdrawn at the end of the block. The file dialog is answered
        // with two quoted names; other forms are closed with mrOk, and the text of message boxes
        // is kept.
        TModalResponderScope scope([&](TCustomForm& form) {
            if (auto* files = dynamic_cast<TFileDialogWindow*>(&form)) {
                files->FileNameEdit->SetText("\"" + (dir / "green.bmp").string() + "\" \"" + (dir / "broken.jpg").string() + "\"");
                files->Accept();
                return;
            }
            if (auto* box = dynamic_cast<TMessageForm*>(&form)) messages.push_back(box->Message()->Caption());
            form.SetModalResult(mrOk);
        });
        page->BTNAddPictureClick(nullptr);
    }
    // The corrupt file costs one message and does not undo the picture added before it.
    EXPECT_EQ(messages.size(), 1u) << (messages.empty() ? "" : messages.front());
    ASSERT_EQ(page->PictureCount(), 3);
    EXPECT_EQ(page->RowPicture(3)->Picture()->Width(), 30);
    EXPECT_EQ(page->UDImageIndex->Max(), 3);
    EXPECT_EQ(w.Box->PictureCollection()->Count(), 2);

    // Row 2 is the item without a graphic. Removing it moves the green picture from row 3 to row
    // 2, where its width of 30 identifies it.
    page->DRWGImages->SetRow(2);
    page->BTNRemovePictureClick(nullptr);
    ASSERT_EQ(page->PictureCount(), 2);
    EXPECT_EQ(page->RowPicture(2)->Picture()->Width(), 30);
    // Showing the image as it is has no flag of its own in the box: it is the state with both
    // fitting options and centring off, which the checks after OK confirm.
    page->RBPicDisplayImageAsIs->SetChecked(true);
    page->EImageIndex->SetText("1");
    AspectFactoryConnection->OK();
    ASSERT_EQ(w.Box->PictureCollection()->Count(), 2);
    EXPECT_EQ(static_cast<TMyPictureItem*>(w.Box->PictureCollection()->Items(1))->Picture()->Width(), 30);
    EXPECT_FALSE(w.Box->FitImageToFrame());
    EXPECT_FALSE(w.Box->FitFrameToImage());
    EXPECT_FALSE(w.Box->CenterImageOnFrame());
    EXPECT_EQ(w.Box->ActivePicture(), 1);
    EXPECT_EQ(w.Host.CurrentPage(), nullptr);
    Application->ProcessMessages();
}

// Dragging a row has to change the order on the page at once, and in the box and its saved form
// only after OK. Each picture has a single colour, so its colour serves as its identity
// throughout.
TEST(PictureBoxPanel, APictureRowDraggedOnThePageReordersWhatThePanelShowsAndSaves) {
    TPictureSheet w;
    w.Box->SetBounds(8, 8, 102, 123);
    w.Box->SetKeepAspectRation(false);
    const TColor colors[] = {clRed, clGreen, clBlue};
    std::vector<std::unique_ptr<TBitmap>> images;
    for (TColor c : colors) AddPicture(w.Box, images.emplace_back(Image(40, 20, c, c)).get());
    w.Box->CallSetup();
    auto* page = dynamic_cast<TFormZmWizPropPageMuFuGoupBox*>(w.Host.CurrentPage());
    ASSERT_NE(page, nullptr);
    page->SetBounds(0, 0, 440, 360);
    Application->ProcessMessages();
    TStringGrid* grid = page->DRWGImages;
    auto middle = [grid](int Row) {
        const TRect cell = grid->CellRect(1, Row);
        return TPoint{(cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2};
    };
    // The user drags the first picture's row onto the second one (the rows the grid shows).
    const TPoint from = middle(1), to = middle(2);
    // The pointer stops halfway before it reaches the target row, so the grid sees a drag in steps
    // as from a real mouse. Red moves from row 1 to row 2 and green moves up, giving green, red,
    // blue.
    SimulateMouseDown(grid, mbLeft, {}, from.X, from.Y);
    SimulateMouseMove(grid, TShiftState{ssLeft}, to.X, (from.Y + to.Y) / 2);
    SimulateMouseMove(grid, TShiftState{ssLeft}, to.X, to.Y);
    SimulateMouseUp(grid, mbLeft, {}, to.X, to.Y);
    auto color = [](const TMyPictureItem* Item) { return static_cast<TBitmap*>(Item->Picture()->Graphic())->Canvas()->Pixels(1, 1); };
    ASSERT_EQ(page->PictureCount(), 3);
    const TColor shown[] = {clGreen, clRed, clBlue};
    for (int row = 1; row <= 3; ++row) EXPECT_EQ(color(page->RowPicture(row)), shown[row - 1]) << "row " << row;
    // The selection follows the dragged picture to its new row.
    EXPECT_EQ(grid->Row(), 2);
    // The grid shows the pictures in their new rows; the panel keeps its order until OK.
    Application->ProcessMessages();
    EXPECT_EQ(grid->Canvas()->Pixels(middle(1).X, middle(1).Y), clGreen);
    EXPECT_EQ(grid->Canvas()->Pixels(middle(2).X, middle(2).Y), clRed);
    EXPECT_EQ(color(static_cast<TMyPictureItem*>(w.Box->PictureCollection()->Items(0))), clRed);
    EXPECT_TRUE(TakeScreenshot(page, std::string(QV_TEST_PICTURES) + "/PictureBoxPageRowMoved.png"));

    AspectFactoryConnection->OK();
    for (int state = 1; state <= 3; ++state) {
        // Picture numbers start at 1 and the array at 0, hence shown[state - 1]. With the aspect
        // ratio not kept, the picture fills the frame, so the sampled point lies on it.
        w.Box->SetActivePicture(state);
        ASSERT_TRUE(w.Picture("PictureBoxAfterRowMove"));
        EXPECT_EQ(w.Box->Canvas()->Pixels(50, 62), shown[state - 1]) << "picture " << state;
    }
    std::unique_ptr<TComponent> saved(ReadComponentFromText(ComponentToText(w.Box), nullptr));
    auto* copy = dynamic_cast<TQvPictureBox*>(saved.get());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->PictureCollection()->Count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(color(static_cast<TMyPictureItem*>(copy->PictureCollection()->Items(i))), shown[i]) << "item " << i;
}

namespace {
// A panel placed on the box with the transparent window style: it draws only a small mark in its
// top-left corner and leaves the rest to what lies beneath it.
class TGlassPanel : public TCustomControl {
public:
    explicit TGlassPanel(TComponent* AOwner) : TCustomControl(AOwner) {}

protected:
    // Leaves everything outside the 6 x 6 mark unpainted, so what is seen there has to come from
    // the box beneath.
    void Paint() override {
        Canvas()->Brush()->SetColor(clLime);
        Canvas()->FillRect(TRect{0, 0, 6, 6});
    }
};
}  // namespace

// Checks that the box paints beneath a transparent child without wiping it out, and that the child
// can repaint alone without losing the picture behind it.
TEST(PictureBoxPanel, TransparentPanelsOnTheBoxStayVisibleOverItsPicture) {
    TPictureSheet w;
    w.Box->SetBounds(8, 8, 102, 123);
    w.Box->SetKeepAspectRation(false);
    const auto redBlue = Image(200, 100);
    const auto green = Image(200, 100, clGreen, clGreen);
    AddPicture(w.Box, redBlue.get());
    AddPicture(w.Box, green.get());
    auto* glass = New<TGlassPanel>(w.Box);
    glass->SetParent(w.Box);
    glass->SetBounds(10, 40, 30, 30);
    glass->SetColor(clFuchsia);  // never shown: the window keeps what the box painted
    // The flag is added to the present extended style, so the bits already set stay.
    SetWindowLong(glass->Handle(), GWL_EXSTYLE, GetWindowLong(glass->Handle(), GWL_EXSTYLE) | WS_EX_TRANSPARENT);
    TCanvas* c = w.Box->Canvas();
    // Box coordinates: the mark at (10, 40), the panel's picture part below and right of it.
    auto shows = [&](TColor Picture) {
        // The panel covers x 10 to 40 and y 40 to 70 of the box, and its mark ends at (16, 46). So
        // (12, 42) is on the mark and (25, 60) on the see-through part. The point at x = 60 is
        // beside the panel and in the right half of the picture, so it is blue when the left half
        // is red.
        EXPECT_EQ(c->Pixels(12, 42), clLime);
        EXPECT_EQ(c->Pixels(25, 60), Picture);
        EXPECT_EQ(c->Pixels(60, 60), Picture == clRed ? clBlue : Picture);  // beside the panel
    };
    w.Box->SetActivePicture(1);
    ASSERT_TRUE(w.Picture("PictureBoxTransparentPanel"));
    shows(clRed);
    // The box painted again under it (another picture), and the panel painted alone.
    w.Box->SetActivePicture(2);
    // Changing the picture or calling Invalidate only requests a repaint; the pixels are up to
    // date once the messages are processed.
    Application->ProcessMessages();
    shows(clGreen);
    glass->Invalidate();
    Application->ProcessMessages();
    shows(clGreen);
    w.Box->SetDesignMode(true);
    EXPECT_TRUE(w.Picture("PictureBoxTransparentPanelDesign"));
    EXPECT_EQ(c->Pixels(12, 42), clLime);
}
