#include "platform/gfx/jpegimage.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/gfx/canvas.h"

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
