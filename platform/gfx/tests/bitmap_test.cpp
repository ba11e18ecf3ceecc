/*
 * Checks the bitmap class, and in places the PNG and JPEG readers, by building small pictures or
 * raw BMP bytes in memory and reading the result back pixel by pixel. Two helpers carry most
 * tests: one paints a known 5 x 3 pattern, the other compares two bitmaps after a trip through
 * bytes, a file or a stream. A third assembles BMP files by hand, so that depths, row orders and
 * sizes can be fed in directly. Broken input has to raise EInvalidGraphic, and tests that write
 * files use a scratch folder that they remove at the end.
 */
#include "platform/gfx/bitmap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/tests/notregularfiles.h"
#include "platform/core/tests/scratchfile.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/device.h"
#include "platform/gfx/jpegimage.h"
#include "platform/gfx/pngimage.h"
#include "platform/stream/streams.h"

namespace {
// Gives all 15 pixels different colours, so a swapped row or column shows up in a comparison. The
// largest values, 4 * 40 and 2 * 80, are both 160 and fit a byte; the constant 7 keeps pixels from
// being plain black or white.
void Sample(TBitmap& b) {
    b.SetSize(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) b.Canvas()->SetPixels(x, y, RGB(x * 40, y * 80, 7));
}

// The sizes are asserted first so that the loops read pixels both bitmaps have. A failed ASSERT
// leaves this helper, not the test that called it.
void ExpectSame(TBitmap& a, TBitmap& b) {
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.Height(), b.Height());
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) EXPECT_EQ(a.Canvas()->Pixels(x, y), b.Canvas()->Pixels(x, y));
}

// A BMP file: 14-byte file header, 40-byte info header, then palette and rows.
std::vector<uint8_t> Bmp(int w, int h, int bpp, std::vector<uint8_t> palette, std::vector<uint8_t> rows) {
    std::vector<uint8_t> b = {'B', 'M'};
    // Appends the n low bytes of v, lowest first, as BMP stores its numbers: put(54, 4) adds 54,
    // 0, 0, 0.
    auto put = [&b](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b.push_back((v >> (8 * i)) & 0xFF);
    };
    // The rows begin after both headers and the palette; two palette entries of 4 bytes give 54 +
    // 8 = 62.
    const uint32_t offset = 54 + static_cast<uint32_t>(palette.size());
    put(offset + static_cast<uint32_t>(rows.size()), 4);
    put(0, 4);
    put(offset, 4);
    put(40, 4);
    put(static_cast<uint32_t>(w), 4);
    // A negative height keeps its two's complement bits in the cast: -2 is written as 0xFFFFFFFE,
    // which a reader takes back as a signed -2.
    put(static_cast<uint32_t>(h), 4);
    put(1, 2);
    put(static_cast<uint32_t>(bpp), 2);
    put(0, 4);
    put(static_cast<uint32_t>(rows.size()), 4);
    put(0, 4);
    put(0, 4);
    put(static_cast<uint32_t>(palette.size() / 4), 4);
    put(0, 4);
    b.insert(b.end(), palette.begin(), palette.end());
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}
}  // namespace

TEST(Bitmap, SizeKeepsPixelsAndNewOnesAreWhite) {
    TBitmap b;
    Sample(b);
    // From 5 x 3 to 7 x 2: row 2 is dropped, columns 5 and 6 are new, and the old pixel (4, 1)
    // keeps its RGB(4 * 40, 80, 7).
    b.SetSize(7, 2);
    EXPECT_EQ(b.Canvas()->Pixels(4, 1), RGB(160, 80, 7));
    EXPECT_EQ(b.Canvas()->Pixels(6, 0), clWhite);
    // A negative side leaves an empty bitmap instead of raising; asking that bitmap for a row is
    // what raises.
    b.SetSize(-3, 2);
    EXPECT_TRUE(b.Empty());
    EXPECT_THROW(b.ScanLine(0), EInvalidGraphic);
}

TEST(Bitmap, BmpRoundTrip24And32Bits) {
    // Five pixels of 24 bits take 15 bytes, which BMP pads to 16, so the odd width also tests the
    // row padding; at 32 bits there is none.
    for (TPixelFormat format : {pf24bit, pf32bit}) {
        TBitmap a;
    Sample(a);
        a.SetPixelFormat(format);
        const std::vector<uint8_t> bytes = a.SaveToBytes();
        TBitmap b;
        b.LoadFromBytes(bytes.data(), bytes.size());
        ExpectSame(a, b);
    }
}

// Each kind of picture takes only a regular file of at most MaxPictureFileSize bytes: a pipe, a link to
// a device and a bigger file are refused by name and why, and the picture keeps what it held.
TEST(Bitmap, PictureFilesThatAreNoPictureFileAreRefused) {
    const std::string dir = ScratchFile("gfx_refused");
    std::filesystem::create_directories(dir);
    TBitmap bitmap;
    // Filled before the refusals, so that the comparison after the loop can show that a failed
    // load left the old picture in place.
    Sample(bitmap);
    TPngImage png;
    TJPEGImage jpeg;
    for (const TNotRegularFile& c : NotRegularFiles(std::string(dir) + "/picture", MaxPictureFileSize)) {
        ASSERT_FALSE(c.File.empty());
        const std::string refusal = RefusalOf(c);
        EXPECT_EQ(OpenRefusal([&] { bitmap.LoadFromFile(c.File); }), refusal);
        EXPECT_EQ(OpenRefusal([&] { png.LoadFromFile(c.File); }), refusal);
        EXPECT_EQ(OpenRefusal([&] { jpeg.LoadFromFile(c.File); }), refusal);
    }
    TBitmap sample;
    Sample(sample);
    ExpectSame(bitmap, sample);
    std::filesystem::remove_all(dir);
}

TEST(Bitmap, BmpFileRoundTrip) {
    const std::string dir = ScratchFile("gfx_bitmap");
    std::filesystem::create_directories(dir);
    const std::string file = std::string(dir) + "/a.bmp";
    TBitmap a;
    Sample(a);
    a.SaveToFile(file);
    TBitmap b;
    b.LoadFromFile(file);
    ExpectSame(a, b);
    EXPECT_THROW(b.LoadFromFile(std::string(dir) + "/missing.bmp"), EFOpenError);
    // "\" separates folders as "/" does, both ways.
    a.SaveToFile(std::string(dir) + "\\b.bmp");
    TBitmap c;
    // The file written with "\" is read with "/", then the one written with "/" is read with "\",
    // so neither direction can pass by treating the backslash as part of a name.
    c.LoadFromFile(std::string(dir) + "/b.bmp");
    ExpectSame(a, c);
    c.LoadFromFile(std::string(dir) + "\\a.bmp");
    ExpectSame(a, c);
    std::filesystem::remove_all(dir);
}

TEST(Bitmap, PaletteBmpAndTopDown) {
    // 2 x 2, 8 bits: palette red, green; rows padded to 4 bytes; bottom row first.
    const std::vector<uint8_t> palette = {0, 0, 255, 0, 0, 255, 0, 0};
    TBitmap b;
    std::vector<uint8_t> file = Bmp(2, 2, 8, palette, {1, 0, 0, 0, 0, 1, 0, 0});
    // Palette entries are blue, green, red, unused: entry 0 is red and entry 1 is lime. The first
    // stored row {1, 0} is the bottom one, so (0, 1) is lime and (1, 1) red; the second, {0, 1},
    // puts red at (0, 0).
    b.LoadFromBytes(file.data(), file.size());
    EXPECT_EQ(b.Canvas()->Pixels(0, 1), clLime);
    EXPECT_EQ(b.Canvas()->Pixels(1, 1), clRed);
    EXPECT_EQ(b.Canvas()->Pixels(0, 0), clRed);
    file = Bmp(2, -2, 8, palette, {1, 0, 0, 0, 0, 1, 0, 0});  // negative height: top row first
    b.LoadFromBytes(file.data(), file.size());
    EXPECT_EQ(b.Canvas()->Pixels(0, 0), clLime);
    // An index beyond the palette reads as black, not beyond the palette.
    file = Bmp(2, 1, 8, palette, {7, 0, 0, 0});
    b.LoadFromBytes(file.data(), file.size());
    EXPECT_EQ(b.Canvas()->Pixels(0, 0), clBlack);
    // One bit per pixel.
    file = Bmp(3, 1, 1, {0, 0, 0, 0, 255, 255, 255, 0}, {0xA0, 0, 0, 0});
    // The highest bit is the leftmost pixel: 0xA0 is 10100000, so the three pixels take entries 1,
    // 0, 1, that is white, black, white. The other bits are padding.
    b.LoadFromBytes(file.data(), file.size());
    EXPECT_EQ(b.Canvas()->Pixels(0, 0), clWhite);
    EXPECT_EQ(b.Canvas()->Pixels(1, 0), clBlack);
    EXPECT_EQ(b.Canvas()->Pixels(2, 0), clWhite);
}

TEST(Bitmap, CorruptBmpRaisesAndNeverReadsBeyond) {
    TBitmap good;
    Sample(good);
    const std::vector<uint8_t> bytes = good.SaveToBytes();
    // Every truncation of a valid file is refused.
    for (size_t n = 0; n < bytes.size(); ++n) {
        // A fresh bitmap for each length, from 0 bytes up to one byte short of the whole file.
        TBitmap b;
        EXPECT_THROW(b.LoadFromBytes(bytes.data(), n), EInvalidGraphic) << n;
    }
    // One damaged header field: the byte offset in the file and the 32-bit value written there.
    struct Case {
        size_t At;
        uint32_t Value;
    };
    const Case cases[] = {
        {18, 100000},     // width beyond any image
        {22, 1000},       // more rows than the data holds
        {10, 0xFFFFFFF0}, // pixel offset past the end
        {28, 7},          // bits per pixel
        {30, 1},          // run-length compression
        {14, 20},         // header size
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = bytes;
        // Stored lowest byte first, as in the file: 100000 is 0x000186A0 and becomes A0 86 01 00.
        for (int i = 0; i < 4; ++i) bad[c.At + i] = (c.Value >> (8 * i)) & 0xFF;
        if (c.At == 28) bad[30] = 0;
        TBitmap b;
        EXPECT_THROW(b.LoadFromBytes(bad.data(), bad.size()), EInvalidGraphic) << c.At;
    }
    TBitmap b;
    const uint8_t text[] = "not a bitmap at all, but long enough to have headers.............";
    EXPECT_THROW(b.LoadFromBytes(text, sizeof text), EInvalidGraphic);
    // A caller that catches EReadError thereby catches a corrupt picture too.
    EXPECT_TRUE((std::is_base_of_v<EReadError, EInvalidGraphic>));
}

TEST(Bitmap, ReadersRefuseImagesBeyondThePixelBudgetBeforeDecoding) {
    // A file that cannot be opened gives an empty vector here, not an error; the size check in the
    // loop below turns that into a test failure.
    auto file = [](const char* name) {
        std::ifstream in(std::string(QV_TEST_DATA) + "/" + name, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // Headers alone: a BMP's 1-bit rows of 8193 x 8193 pixels would need 8 MB of data.
    std::vector<uint8_t> bmp = Bmp(8193, 8193, 1, {0, 0, 0, 0, 255, 255, 255, 0}, {0, 0, 0, 0});
    TBitmap bitmap;
    TJPEGImage jpeg;
    TPngImage png;
    const struct {
        TGraphic* Reader;
        std::vector<uint8_t> Bytes;
        const char* Message;
    } cases[] = {
        {&jpeg, file("jpeg_32767x32767.jpg"), "JPEG image of 32767 x 32767 pixels is larger than allowed"},
        {&jpeg, file("jpeg_32767x32767_426_bytes.jpg"), "JPEG image of 32767 x 32767 pixels"},
        {&png, file("png_30000x30000.png"), "PNG image of 30000 x 30000 pixels"},
        {&bitmap, bmp, "Bitmap image of 8193 x 8193 pixels"},
    };
    for (const auto& c : cases) {
        ASSERT_GT(c.Bytes.size(), 24u) << c.Message;
        try {
            c.Reader->LoadFromBytes(c.Bytes.data(), c.Bytes.size());
            ADD_FAILURE() << "read: " << c.Message;
        } catch (const EInvalidGraphic& e) {
            // The type of the exception is not enough, since data cut short raises EInvalidGraphic
            // as well. The text with the dimensions shows that the size was the reason, found
            // before the missing rows were.
            EXPECT_NE(e.Message().find(c.Message), std::string::npos) << e.Message();
        }
        EXPECT_TRUE(c.Reader->Empty());
    }
    // Both the area and the side count: 7680 x 4320 is 33,177,600 pixels and passes, 8193 x 8193
    // is 67,125,249 and does not, and a side one over MaxImageSide is refused even at a height of
    // 1.
    EXPECT_TRUE(ImageSizeAllowed(7680, 4320));
    EXPECT_TRUE(ImageSizeAllowed(MaxImageSide, 2048));
    EXPECT_FALSE(ImageSizeAllowed(MaxImageSide + 1, 1));
    EXPECT_FALSE(ImageSizeAllowed(8193, 8193));
}

TEST(Bitmap, StreamFormHasSizeThenFile) {
    TBitmap a;
    Sample(a);
    std::vector<uint8_t> data;
    a.WriteData(data);
    ASSERT_GT(data.size(), 6u);
    // Four bytes of size come first, so the file's "BM" mark stands at index 4.
    EXPECT_EQ(data[4], 'B');
    EXPECT_EQ(data[5], 'M');
    TBitmap b;
    EXPECT_EQ(b.ReadData(data.data(), data.size()), data.size());
    ExpectSame(a, b);
    data[0] += 1;  // claims one byte more than there is
    EXPECT_THROW(b.ReadData(data.data(), data.size()), EInvalidGraphic);
}

TEST(Bitmap, AssignAndTransparency) {
    TBitmap a;
    Sample(a);
    a.SetTransparentColor(clRed);
    a.SetTransparent(true);
    TBitmap b;
    b.Assign(&a);
    ExpectSame(a, b);
    // Assign copies the transparency settings with the pixels. Setting a colour had switched the
    // mode to tmFixed, and that comes along too.
    EXPECT_TRUE(b.Transparent());
    EXPECT_EQ(b.TransparentColor(), clRed);
    EXPECT_EQ(b.TransparentMode(), tmFixed);
    b.SetTransparentMode(tmAuto);
    EXPECT_EQ(b.TransparentColor(), RGB(0, 160, 7));  // the bottom-left pixel
    int changes = 0;
    b.OnChange = [&](TObject*) { ++changes; };
    // The pen change and the resize together must give one notification, so a new pen colour must
    // not count as a change of the picture.
    b.Canvas()->Pen()->SetColor(clBlack);
    b.SetSize(2, 2);
    EXPECT_EQ(changes, 1);
    b.Assign(nullptr);
    EXPECT_TRUE(b.Empty());
}

TEST(Bitmap, ScanLineIsThePixels) {
    TBitmap b;
    Sample(b);
    // The row points into the bitmap's own memory: a write through it is seen by the canvas at
    // once. Stored pixels are not laid out as TColor, hence the conversions both ways.
    uint32_t* row = b.ScanLine(1);
    EXPECT_EQ(ColorOfPixel(row[2]), RGB(80, 80, 7));
    row[0] = PixelOf(clBlue);
    EXPECT_EQ(b.Canvas()->Pixels(0, 1), clBlue);
}

TEST(Bitmap, StreamsCarryTheFileFormat) {
    TBitmap a;
    Sample(a);
    TMemoryStream stream;
    const uint8_t lead = 42;
    // A byte ahead of the picture makes it start at position 1, so loading has to begin at the
    // stream's current position, not at its start. Afterwards the position must be just behind the
    // picture.
    stream.WriteBuffer(&lead, 1);
    a.SaveToStream(stream);
    stream.SetPosition(1);
    TBitmap b;
    b.LoadFromStream(stream);
    ExpectSame(a, b);
    EXPECT_EQ(stream.Position(), stream.Size());
}
