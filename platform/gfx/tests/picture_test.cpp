#include "platform/gfx/picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/core/tests/scratchfile.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/jpegimage.h"
#include "platform/gfx/pngimage.h"
#include "platform/gfx/tests/pictureblock.h"
#include "platform/stream/filer.h"
#include "platform/stream/streams.h"

namespace {
void Fill(TBitmap& b, TColor c) {
    b.SetSize(3, 2);
    b.Canvas()->Brush()->SetColor(c);
    b.Canvas()->FillRect(Rect(0, 0, 3, 2));
}

}  // namespace

TEST(Picture, StreamFormRecordsTheClassNameThenTheData) {
    TBitmap bitmap;
    Fill(bitmap, clRed);
    TPicture a;
    a.SetGraphic(&bitmap);
    const std::vector<uint8_t> data = a.SaveToData();
    ASSERT_GT(data.size(), 12u);
    EXPECT_EQ(data[0], 7);
    EXPECT_EQ(std::string(data.begin() + 1, data.begin() + 8), "TBitmap");
    EXPECT_EQ(data[12], 'B');  // after the 4-byte size comes the BMP file
    TPicture b;
    b.LoadFromData(data.data(), data.size());
    ASSERT_NE(b.Graphic(), nullptr);
    EXPECT_EQ(b.Graphic()->ClassName(), "TBitmap");
    EXPECT_EQ(b.Bitmap()->Canvas()->Pixels(2, 1), clRed);

    TPicture empty;
    EXPECT_EQ(empty.SaveToData(), std::vector<uint8_t>{0});
    b.LoadFromData(empty.SaveToData().data(), 1);
    EXPECT_EQ(b.Graphic(), nullptr);
}

TEST(Picture, JpegAndMetafileKeepTheirClass) {
    TJPEGImage jpeg;
    Fill(jpeg, clBlue);
    TPicture a;
    a.SetGraphic(&jpeg);
    TPicture b;
    const std::vector<uint8_t> data = a.SaveToData();
    b.LoadFromData(data.data(), data.size());
    EXPECT_EQ(b.Graphic()->ClassName(), "TJPEGImage");
    EXPECT_EQ(b.Width(), 3);

    const std::vector<uint8_t> meta = PictureBlock("TMetafile", {1, 2, 3, 4, 5});
    b.LoadFromData(meta.data(), meta.size());
    ASSERT_NE(b.Graphic(), nullptr);
    EXPECT_EQ(b.Graphic()->ClassName(), "TMetafile");
    EXPECT_EQ(b.SaveToData(), meta);  // written back unchanged
}

TEST(Picture, UntrustedBlocks) {
    TPicture p;
    // A class name that is not recognised (the comparison is exact) leaves no graphic.
    for (const char* name : {"TBITMAP", "TGIFImage", "TComponent"}) {
        const std::vector<uint8_t> block = PictureBlock(name, {0, 0, 0, 0});
        p.LoadFromData(block.data(), block.size());
        EXPECT_EQ(p.Graphic(), nullptr) << name;
    }
    // A length byte of 200 is honoured: the long name is read whole and not recognised.
    const std::vector<uint8_t> longName = PictureBlock(std::string(200, 'T'), {});
    p.LoadFromData(longName.data(), longName.size());
    EXPECT_EQ(p.Graphic(), nullptr);
    // ... but a length beyond the block is refused.
    const std::vector<uint8_t> shortBlock = {200, 'T', 'B'};
    EXPECT_THROW(p.LoadFromData(shortBlock.data(), shortBlock.size()), EInvalidGraphic);
    // A bitmap claiming more data than the block holds.
    const std::vector<uint8_t> claim = PictureBlock("TBitmap", {0x00, 0x10, 0x00, 0x00, 'B', 'M'});
    EXPECT_THROW(p.LoadFromData(claim.data(), claim.size()), EReadError);
    // A truncated JPEG.
    TJPEGImage jpeg;
    Fill(jpeg, clBlue);
    std::vector<uint8_t> bytes = jpeg.SaveToBytes();
    bytes.resize(bytes.size() / 2);
    std::vector<uint8_t> rest(4 + bytes.size());
    rest[0] = static_cast<uint8_t>(bytes.size());
    rest[1] = static_cast<uint8_t>(bytes.size() >> 8);
    std::copy(bytes.begin(), bytes.end(), rest.begin() + 4);
    const std::vector<uint8_t> truncated = PictureBlock("TJPEGImage", rest);
    EXPECT_THROW(p.LoadFromData(truncated.data(), truncated.size()), EInvalidGraphic);
}

TEST(Picture, FilesByExtensionAndStreams) {
    const std::string dir = ScratchFile("gfx_picture");
    std::filesystem::create_directories(dir);
    const std::string base = dir;
    TBitmap bitmap;
    Fill(bitmap, clGreen);
    bitmap.SaveToFile(base + "/a.bmp");
    TPngImage png;
    Fill(png, clGreen);
    png.SaveToFile(base + "/a.PNG");
    TJPEGImage jpeg;
    Fill(jpeg, clGreen);
    jpeg.SaveToFile(base + "/a.jpeg");
    struct Case {
        const char* File;
        const char* Class;
    };
    for (const Case& c : {Case{"/a.bmp", "TBitmap"}, Case{"/a.PNG", "TPngImage"}, Case{"/a.jpeg", "TJPEGImage"}}) {
        TPicture p;
        p.LoadFromFile(base + c.File);
        ASSERT_NE(p.Graphic(), nullptr);
        EXPECT_EQ(p.Graphic()->ClassName(), c.Class);
        EXPECT_EQ(p.Width(), 3);
    }
    TPicture p;
    EXPECT_THROW(p.LoadFromFile(base + "/a.txt"), EInvalidGraphic);

    p.LoadFromFile(base + "/a.bmp");
    TMemoryStream stream;
    p.SaveToStream(stream);
    stream.SetPosition(0);
    TPicture q;
    q.LoadFromStream(stream);
    EXPECT_EQ(q.Bitmap()->Canvas()->Pixels(0, 0), clGreen);
    std::filesystem::remove_all(dir);
}

TEST(Picture, AssignCopiesAndBitmapReplacesOtherKinds) {
    TPngImage png;
    Fill(png, clRed);
    TPicture a;
    int changes = 0;
    a.OnChange = [&](TObject*) { ++changes; };
    a.Assign(&png);
    EXPECT_EQ(a.Graphic()->ClassName(), "TPngImage");
    EXPECT_NE(a.Graphic(), &png);
    TPicture b;
    b.Assign(&a);
    EXPECT_EQ(b.Graphic()->ClassName(), "TPngImage");
    TBitmap* bitmap = b.Bitmap();
    EXPECT_EQ(bitmap->ClassName(), "TBitmap");
    EXPECT_TRUE(bitmap->Empty());
    EXPECT_GE(changes, 1);
    a.Assign(nullptr);
    EXPECT_EQ(a.Graphic(), nullptr);
}

namespace {
class TPictureHolder : public TComponent {
    QV_CLASS(TPictureHolder, TComponent)
public:
    using TComponent::TComponent;
    TPicture* Picture() const { return FPicture.get(); }
    void SetPicture(TPicture* value) { FPicture->Assign(value); }

private:
    std::unique_ptr<TPicture> FPicture = std::make_unique<TPicture>();
};
}  // namespace

PUBLISHED(TPictureHolder, TComponent, PROPERTY("Picture", &TPictureHolder::Picture, &TPictureHolder::SetPicture));

TEST(Picture, DataInTheTextFormOfAComponent) {
    TPictureHolder holder(nullptr);
    holder.SetName("Holder");
    EXPECT_EQ(ComponentToText(&holder).find("Picture.Data"), std::string::npos);
    TBitmap bitmap;
    Fill(bitmap, clFuchsia);
    holder.Picture()->SetGraphic(&bitmap);
    const std::string text = ComponentToText(&holder);
    EXPECT_NE(text.find("Picture.Data = {"), std::string::npos) << text;
    EXPECT_NE(text.find("07544269746D6170"), std::string::npos) << text;  // 7, "TBitmap"
    TPictureHolder copy(nullptr);
    ReadComponentTextInto(text, &copy);
    ASSERT_NE(copy.Picture()->Graphic(), nullptr);
    EXPECT_EQ(copy.Picture()->Bitmap()->Canvas()->Pixels(1, 1), clFuchsia);
}

namespace {
class TIconHolder : public TComponent {
    QV_CLASS(TIconHolder, TComponent)
public:
    using TComponent::TComponent;
    TIcon* Icon() const { return FIcon.get(); }
    void SetIcon(TIcon* value) { FIcon->Assign(value); }

private:
    std::unique_ptr<TIcon> FIcon = std::make_unique<TIcon>();
};
}  // namespace

PUBLISHED(TIconHolder, TComponent, PROPERTY("Icon", &TIconHolder::Icon, &TIconHolder::SetIcon));

TEST(Picture, IconKeepsItsBytesAndStreamsAsData) {
    std::vector<uint8_t> ico = {0, 0, 1, 0, 1, 0, 32, 0, 0, 0, 1, 0, 32, 0, 4, 0, 0, 0, 22, 0, 0, 0, 9, 9, 9, 9};
    TIconHolder holder(nullptr);
    holder.SetName("Holder");
    holder.Icon()->LoadFromBytes(ico.data(), ico.size());
    EXPECT_EQ(holder.Icon()->Width(), 32);
    EXPECT_EQ(holder.Icon()->Height(), 256);
    const std::string text = ComponentToText(&holder);
    EXPECT_NE(text.find("Icon.Data = {"), std::string::npos) << text;
    TIconHolder copy(nullptr);
    ReadComponentTextInto(text, &copy);
    EXPECT_EQ(copy.Icon()->Data(), ico);
    TIcon other;
    other.Assign(holder.Icon());
    EXPECT_EQ(other.Data(), ico);
    TMetafile meta;
    EXPECT_THROW(meta.Assign(&other), EConvertError);  // an icon is no metafile
}
