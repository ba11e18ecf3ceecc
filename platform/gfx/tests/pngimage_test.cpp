#include "platform/gfx/pngimage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/core/tests/scratchfile.h"
#include "platform/gfx/canvas.h"

TEST(PngImage, RoundTripAndScreenshotWriter) {
    TPngImage a;
    a.SetSize(6, 4);
    a.Canvas()->Brush()->SetColor(clNavy);
    a.Canvas()->FillRect(Rect(1, 1, 4, 3));
    const std::vector<uint8_t> bytes = a.SaveToBytes();
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes[1], 'P');
    TPngImage b;
    b.LoadFromBytes(bytes.data(), bytes.size());
    ASSERT_EQ(b.Width(), 6);
    ASSERT_EQ(b.Height(), 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(b.Canvas()->Pixels(x, y), a.Canvas()->Pixels(x, y));

    const std::string dir = ScratchFile("gfx_png");
    std::filesystem::create_directories(dir);
    const std::string file = std::string(dir) + "/shot.png";
    TBitmap plain;
    plain.Assign(&a);
    SavePngFile(plain, file);
    TPngImage c;
    c.LoadFromFile(file);
    EXPECT_EQ(c.Canvas()->Pixels(2, 2), clNavy);
    EXPECT_THROW(SavePngFile(plain, std::string(dir) + "/no/such/dir.png"), EFCreateError);
    std::filesystem::remove_all(dir);
}

TEST(PngImage, CorruptAndTruncatedFilesRaise) {
    TPngImage a;
    a.SetSize(20, 20);
    a.Canvas()->Ellipse(0, 0, 20, 20);
    const std::vector<uint8_t> bytes = a.SaveToBytes();
    for (size_t n : {size_t{0}, size_t{7}, size_t{30}, bytes.size() / 2, bytes.size() - 13}) {
        TPngImage b;
        EXPECT_THROW(b.LoadFromBytes(bytes.data(), n), EInvalidGraphic) << n;
    }
    std::vector<uint8_t> bad = bytes;
    bad[bad.size() / 2] ^= 0xFF;  // a damaged compressed block fails its checksum
    TPngImage b;
    EXPECT_THROW(b.LoadFromBytes(bad.data(), bad.size()), EInvalidGraphic);
}
