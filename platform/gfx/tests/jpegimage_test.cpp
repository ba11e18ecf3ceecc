#include "platform/gfx/jpegimage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "platform/gfx/canvas.h"
#include "platform/gfx/picture.h"

namespace {
int Distance(TColor a, TColor b) {
    return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
           std::abs(GetBValue(a) - GetBValue(b));
}
}  // namespace

TEST(JPEGImage, RoundTripIsClose) {
    TJPEGImage a;
    a.SetSize(32, 16);
    a.Canvas()->Brush()->SetColor(RGB(200, 40, 40));
    a.Canvas()->FillRect(Rect(0, 0, 16, 16));
    const std::vector<uint8_t> bytes = a.SaveToBytes();
    ASSERT_GT(bytes.size(), 4u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    TJPEGImage b;
    b.LoadFromBytes(bytes.data(), bytes.size());
    ASSERT_EQ(b.Width(), 32);
    ASSERT_EQ(b.Height(), 16);
    EXPECT_LT(Distance(b.Canvas()->Pixels(4, 4), RGB(200, 40, 40)), 24);
    EXPECT_LT(Distance(b.Canvas()->Pixels(28, 8), clWhite), 24);
    a.SetCompressionQuality(0);  // ignored
    EXPECT_EQ(a.CompressionQuality(), 90);
}

TEST(JPEGImage, TruncatedAndCorruptDataRaise) {
    TJPEGImage a;
    a.SetSize(40, 40);
    a.Canvas()->Ellipse(0, 0, 40, 40);
    const std::vector<uint8_t> bytes = a.SaveToBytes();
    for (size_t n : {size_t{0}, size_t{2}, size_t{100}, bytes.size() / 2, bytes.size() - 2}) {
        TJPEGImage b;
        EXPECT_THROW(b.LoadFromBytes(bytes.data(), n), EInvalidGraphic) << n;
    }
    const uint8_t junk[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 2, 3, 4, 5};
    TJPEGImage b;
    EXPECT_THROW(b.LoadFromBytes(junk, sizeof junk), EInvalidGraphic);
}

namespace {
// A JPEG file with a comment segment after its start marker: an encoder of ours never writes one,
// so finding it again shows that the file's own bytes were saved.
std::vector<uint8_t> CommentedJpeg() {
    TJPEGImage a;
    a.SetSize(24, 12);
    a.Canvas()->Brush()->SetColor(RGB(30, 120, 200));
    a.Canvas()->FillRect(Rect(0, 0, 12, 12));
    a.SetCompressionQuality(60);
    std::vector<uint8_t> bytes = a.SaveToBytes();
    const std::string comment = "kept as loaded";
    std::vector<uint8_t> segment{0xFF, 0xFE, 0, static_cast<uint8_t>(comment.size() + 2)};
    segment.insert(segment.end(), comment.begin(), comment.end());
    bytes.insert(bytes.begin() + 2, segment.begin(), segment.end());
    return bytes;
}
}  // namespace

TEST(JPEGImage, SavesTheLoadedBytesWhileThePixelsAreUnchanged) {
    const std::vector<uint8_t> file = CommentedJpeg();
    TJPEGImage a;
    a.LoadFromBytes(file.data(), file.size());
    EXPECT_EQ(a.SaveToBytes(), file);
    EXPECT_EQ(a.SaveToBytes(), file) << "a second save is the same";
    // a copy (as a picture takes one) carries the bytes on, and a picture's stream form holds them
    TPicture picture;
    picture.SetGraphic(&a);
    EXPECT_EQ(picture.Graphic()->SaveToBytes(), file);
    TPicture reread;
    const std::vector<uint8_t> data = picture.SaveToData();
    reread.LoadFromData(data.data(), data.size());
    EXPECT_EQ(reread.SaveToData(), data);
    // a bitmap assigned to it has no such bytes
    TBitmap bitmap;
    bitmap.Assign(&a);
    TJPEGImage fromBitmap;
    fromBitmap.Assign(&bitmap);
    EXPECT_NE(fromBitmap.SaveToBytes(), file);
}

TEST(JPEGImage, EncodesAgainAfterAChangeOfItsPixelsOrQuality) {
    const std::vector<uint8_t> file = CommentedJpeg();
    struct Case {
        const char* what;
        std::function<void(TJPEGImage&)> change;
        TColor at00;
    };
    const Case cases[] = {
        {"canvas",
         [](TJPEGImage& j) {
             j.Canvas()->Brush()->SetColor(clBlack);
             j.Canvas()->FillRect(Rect(0, 0, 8, 8));
         },
         clBlack},
        {"scan line",
         [](TJPEGImage& j) {
             for (int y = 0; y < 8; ++y) std::fill_n(j.ScanLine(y), 8, 0xFFFF0000u);
         },
         clRed},
        {"size", [](TJPEGImage& j) { j.SetSize(25, 12); }, clNone},
        {"quality", [](TJPEGImage& j) { j.SetCompressionQuality(95); }, clNone},
    };
    for (const Case& c : cases) {
        TJPEGImage a;
        a.LoadFromBytes(file.data(), file.size());
        c.change(a);
        const std::vector<uint8_t> saved = a.SaveToBytes();
        EXPECT_NE(saved, file) << c.what;
        ASSERT_GT(saved.size(), 4u) << c.what;
        EXPECT_EQ(std::search(saved.begin(), saved.end(), file.begin() + 6, file.begin() + 20), saved.end())
            << c.what << ": the comment is gone with the new encoding";
        TJPEGImage b;
        b.LoadFromBytes(saved.data(), saved.size());
        EXPECT_EQ(b.Width(), a.Width()) << c.what;
        if (c.at00 != clNone) {
            EXPECT_LT(Distance(b.Canvas()->Pixels(0, 0), c.at00), 60) << c.what;
        }
    }
}
