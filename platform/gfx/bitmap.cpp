/*
 * Carries pictures between memory, files, streams and stored properties, and implements the
 * bitmap, whose pixels live in a raster device that its canvas draws on. The TGraphic loads all
 * end in LoadFromBytes and the saves start from SaveToBytes, so a picture kind supplies just those
 * two. For a bitmap, LoadFromBytes decodes BMP data into a TImagePixels and AssignPixels moves
 * that into the device, so malformed data throws before the old picture is touched. Setters that
 * alter something finish in Changed, which tells the owner through OnChange.
 */
#include "platform/gfx/bitmap.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/core/filecontent.h"
#include "platform/core/fileutils.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/rasterdevice.h"
#include "platform/stream/filer.h"
#include "platform/stream/streams.h"

namespace {
[[noreturn]] void Invalid() { throw EInvalidGraphic("Bitmap image is not valid"); }

// Bounds-checked little-endian reads from a byte block.
struct Bytes {
    // Borrowed, not copied: the block must outlive the reader.
    const uint8_t* Data;
    size_t Size;
    uint32_t U8(size_t at) const {
        if (at >= Size) Invalid();
        return Data[at];
    }
    uint32_t U16(size_t at) const { return U8(at) | (U8(at + 1) << 8); }
    // Put together from single bytes, so the offset needs no alignment and a read that runs over
    // the end throws: 28 00 00 00 gives 40.
    uint32_t U32(size_t at) const { return U16(at) | (U16(at + 2) << 16); }
    int32_t I32(size_t at) const { return static_cast<int32_t>(U32(at)); }
};

// The writing side of Bytes, low byte first: Put32 of 54 appends 36 00 00 00.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A colour channel given by a bit mask, scaled to 8 bits.
uint32_t Channel(uint32_t value, uint32_t mask) {
    // Without this the search below for the lowest set bit would never find one.
    if (!mask) return 0;
    int shift = 0;
    while (!(mask & (1u << shift))) ++shift;
    // The largest value the field can hold, which maps to 255. With mask 0x7C00 the shift is 10
    // and max is 31, so a field of 16 becomes 16 * 255 / 31 = 131.
    const uint32_t max = mask >> shift;
    return ((value & mask) >> shift) * 255 / max;
}
}  // namespace

// Both sides are bounded before they are multiplied, so the 64-bit product cannot overflow.
bool ImageSizeAllowed(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= MaxImageSide && height <= MaxImageSide &&
           width * height <= MaxImagePixels;
}

void CheckImageSize(const char* kind, int64_t width, int64_t height) {
    if (ImageSizeAllowed(width, height)) return;
    // A side of zero or less is reported as invalid data; what remains is a size over one of the
    // limits.
    if (width <= 0 || height <= 0) throw EInvalidGraphic(std::string(kind) + " image is not valid");
    throw EInvalidGraphic(std::string(kind) + " image of " + std::to_string(width) + " x " + std::to_string(height) +
                          " pixels is larger than allowed (at most " + std::to_string(MaxImageSide) +
                          " pixels a side and " + std::to_string(MaxImagePixels) + " pixels in all)");
}

// ---- TGraphic

void TGraphic::SetTransparent(bool value) {
    if (FTransparent == value) return;
    FTransparent = value;
    Changed();
}

// The flag is set before the handler runs, so a handler already finds the graphic modified.
void TGraphic::Changed() {
    FModified = true;
    if (OnChange) OnChange(this);
}

void TGraphic::LoadFromFile(const std::string& fileName) {
    std::string data;
    if (!ReadFileContent(fileName, data, MaxPictureFileSize))
        throw EFOpenError("Cannot open file \"" + fileName + "\"");
    LoadFromBytes(reinterpret_cast<const uint8_t*>(data.data()), data.size());
}

void TGraphic::SaveToFile(const std::string& fileName) const { WriteImageFile(fileName, SaveToBytes()); }

void WriteImageFile(const std::string& fileName, const std::vector<uint8_t>& data) {
    TFileAside file(fileName);
    if (!file.Open()) throw EFCreateError("Cannot create file \"" + fileName + "\". " + file.Error());
    // Commit is not tried after a failed write, and a failure of either throws with the file's own
    // error text.
    if (!file.Write(data.data(), data.size()) || !file.Commit())
        throw EFCreateError("Cannot write file \"" + fileName + "\". " + file.Error());
}

// Reads from the current position, not from the start. At or past the end the result is empty and
// the stream is not read.
std::vector<uint8_t> ReadToEnd(TStream& stream) {
    const int64_t rest = stream.Size() - stream.Position();
    std::vector<uint8_t> data(static_cast<size_t>(std::max<int64_t>(rest, 0)));
    if (!data.empty()) stream.ReadBuffer(data.data(), static_cast<int64_t>(data.size()));
    return data;
}

void TGraphic::LoadFromStream(TStream& stream) {
    const std::vector<uint8_t> data = ReadToEnd(stream);
    LoadFromBytes(data.data(), data.size());
}

void TGraphic::SaveToStream(TStream& stream) const {
    const std::vector<uint8_t> data = SaveToBytes();
    stream.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
}

// Expects a 4-byte length and then that many bytes of image, as WriteData lays them out. The
// result is the number of bytes used up, so a caller can go on behind the picture: a length of 100
// returns 104.
size_t TGraphic::ReadData(const uint8_t* data, size_t size) {
    const Bytes b{data, size};
    const uint32_t n = b.U32(0);
    // The read of n has already thrown for fewer than four bytes, so size - 4 cannot wrap around.
    if (n > size - 4) throw EInvalidGraphic("Picture data is truncated");
    LoadFromBytes(data + 4, n);
    return 4 + size_t{n};
}

void TGraphic::WriteData(std::vector<uint8_t>& out) const {
    const std::vector<uint8_t> bytes = SaveToBytes();
    Put32(out, static_cast<uint32_t>(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void TGraphic::DefineProperties(TFiler* Filer) {
    Filer->DefineBinaryProperty(
        "Data",
        [this](TStream& s) {
            // The whole property is read, and bytes behind the announced length are ignored, as
            // the count from ReadData is dropped.
            const std::vector<uint8_t> data = ReadToEnd(s);
            ReadData(data.data(), data.size());
        },
        [this](TStream& s) {
            std::vector<uint8_t> data;
            WriteData(data);
            s.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
        },
        !Empty());
}

// ---- TBitmap

TBitmap::TBitmap() : FDevice(std::make_unique<TRasterDevice>(0, 0)), FCanvas(std::make_unique<TCanvas>(FDevice.get())) {}

TBitmap::~TBitmap() = default;

int TBitmap::Width() const { return FDevice->Width(); }
int TBitmap::Height() const { return FDevice->Height(); }

// Sizes are clamped, not refused: -5 becomes 0. The comparison uses the clamped values, so a call
// that ends at the present size does not raise Changed.
void TBitmap::SetSize(int width, int height) {
    width = std::clamp(width, 0, MaxImageSide);
    height = std::clamp(height, 0, MaxImageSide);
    if (width == Width() && height == Height()) return;
    FDevice->SetSize(width, height, FPixelFormat == pf32bit);
    Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat value) {
    if (FPixelFormat == value) return;
    FPixelFormat = value;
    // The size stays; the device is told again because its alpha setting follows pf32bit.
    FDevice->SetSize(Width(), Height(), value == pf32bit);
    Changed();
}

TPixelBuffer TBitmap::Pixels() const { return FDevice->Pixels(); }

// Gives direct access to the row's pixels, and writing through the pointer does not call Changed.
uint32_t* TBitmap::ScanLine(int y) {
    if (y < 0 || y >= Height() || Empty()) throw EInvalidGraphic("Scan line index out of range");
    return Pixels().Row(y);
}

// Unless a colour was fixed, it is taken from the bottom left pixel at each call, so it follows
// the picture's content.
TColor TBitmap::TransparentColor() const {
    if (FTransparentMode == tmFixed) return FTransparentColor;
    if (Empty()) return clDefault;
    return ColorOfPixel(Pixels().Row(Height() - 1)[0]);
}

void TBitmap::SetTransparentColor(TColor value) {
    // Setting the same colour still counts as a change when the mode was not yet tmFixed, because
    // the call also switches the mode.
    if (FTransparentMode == tmFixed && FTransparentColor == value) return;
    FTransparentColor = value;
    FTransparentMode = tmFixed;
    Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode value) {
    if (FTransparentMode == value) return;
    FTransparentMode = value;
    Changed();
}

TImagePixels TBitmap::ToPixels() const {
    TImagePixels image;
    image.Width = Width();
    image.Height = Height();
    image.Alpha = FPixelFormat == pf32bit;
    const TPixelBuffer p = Pixels();
    image.Data.resize(static_cast<size_t>(image.Width) * image.Height);
    // Copied row by row, since the result is packed without gaps while the device's rows are
    // reached only through Row.
    for (int y = 0; p.Data && image.Width > 0 && y < image.Height; ++y) {
        std::memcpy(image.Data.data() + static_cast<size_t>(y) * image.Width, p.Row(y), sizeof(uint32_t) * image.Width);
    }
    return image;
}

void TBitmap::AssignPixels(const TImagePixels& image) {
    FPixelFormat = image.Alpha ? pf32bit : pf24bit;
    // Goes through 0 x 0 first, so the second call does not start from the old picture's size.
    FDevice->SetSize(0, 0, image.Alpha);
    FDevice->SetSize(std::clamp(image.Width, 0, MaxImageSide), std::clamp(image.Height, 0, MaxImageSide), image.Alpha);
    const TPixelBuffer p = Pixels();
    const size_t need = static_cast<size_t>(p.Width) * p.Height;
    // With too few pixels in Data nothing is copied, and the device stays as SetSize left it.
    if (p.Data && need > 0 && image.Data.size() >= need) {
        for (int y = 0; y < p.Height; ++y) {
            std::memcpy(p.Row(y), image.Data.data() + static_cast<size_t>(y) * image.Width, sizeof(uint32_t) * p.Width);
        }
    }
    // The rows were written behind Cairo's back; it must be told, or it may go on drawing from
    // what it cached.
    cairo_surface_mark_dirty(FDevice->CairoSurface());
    Changed();
}

// A null source empties the bitmap, and assigning it to itself does nothing. OnChange can run
// twice for one call, once from SetTransparent, before the new pixels are in, and once from
// AssignPixels.
void TBitmap::Assign(const TPersistent* Source) {
    if (!Source) {
        AssignPixels(TImagePixels{});
        return;
    }
    if (const auto* bitmap = dynamic_cast<const TBitmap*>(Source)) {
        if (bitmap == this) return;
        FTransparentMode = bitmap->FTransparentMode;
        FTransparentColor = bitmap->FTransparentColor;
        SetTransparent(bitmap->Transparent());
        AssignPixels(bitmap->ToPixels());
        // AssignPixels knows only pf32bit and pf24bit, so the source's exact format is put back
        // afterwards.
        FPixelFormat = bitmap->FPixelFormat;
        return;
    }
    TGraphic::Assign(Source);
}

void TBitmap::Draw(TCanvas* canvas, const TRect& rect) {
    canvas->DrawPixels(rect, Pixels(), TRect{0, 0, Width(), Height()}, Transparent() ? TransparentColor() : clNone);
}

// Reads the headers, settles the masks and palette, checks that the pixel data fits, and then
// turns each row into 32-bit pixels. The header reads go through Bytes and throw when the data is
// too short.
void TBitmap::LoadFromBytes(const uint8_t* data, size_t size) {
    const Bytes b{data, size};
    if (b.U8(0) != 'B' || b.U8(1) != 'M') Invalid();
    const size_t bits = b.U32(10);
    const uint32_t headerSize = b.U32(14);
    int64_t width = 0, height = 0;
    uint32_t bpp = 0, compression = 0, colorsUsed = 0;
    size_t palette = 0, paletteEntry = 4;
    uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    // The old short header: 16-bit sizes, and palette entries of three bytes instead of four.
    if (headerSize == 12) {
        width = b.U16(18);
        height = static_cast<int16_t>(b.U16(20));
        bpp = b.U16(24);
        palette = 14 + 12;
        paletteEntry = 3;
    } else if (headerSize >= 40) {
        width = b.I32(18);
        height = b.I32(22);
        bpp = b.U16(28);
        compression = b.U32(30);
        colorsUsed = b.U32(46);
        palette = 14 + size_t{headerSize};
        // Compression 3 means the channel masks are given in the file, at offset 54. Behind a
        // 40-byte header they push the palette on to 14 + 40 + 12 = 66; a longer header already
        // contains them.
        if (compression == 3) {
            for (int k = 0; k < 3; ++k) masks[k] = b.U32(54 + 4 * k);
            if (headerSize == 40) palette += 12;
        }
    } else {
        Invalid();
    }
    // A negative height marks rows stored from the top down. It is held in 64 bits, so even the
    // lowest 32-bit value can be negated.
    const bool topDown = height < 0;
    if (topDown) height = -height;
    CheckImageSize("Bitmap", width, height);
    if (compression != 0 && !(compression == 3 && (bpp == 16 || bpp == 32))) Invalid();
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) Invalid();
    if (compression == 0 && bpp == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    if (compression == 0 && bpp == 16) masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;

    std::vector<uint32_t> colors;
    if (bpp <= 8) {
        // A count of zero, or one above what the depth can address, means the full palette: 16
        // entries at 4 bits.
        const size_t count = colorsUsed && colorsUsed <= (1u << bpp) ? colorsUsed : (1u << bpp);
        for (size_t i = 0; i < count; ++i) {
            const size_t at = palette + i * paletteEntry;
            // Entries are stored blue, green, red and become 0xRRGGBB.
            colors.push_back((b.U8(at + 2) << 16) | (b.U8(at + 1) << 8) | b.U8(at));
        }
    }
    // Rows are padded to a multiple of four bytes: 3 pixels at 24 bits take 9 bytes and occupy 12.
    const size_t rowBytes = ((static_cast<size_t>(width) * bpp + 31) / 32) * 4;
    // The row loop reads through a bare pointer, so this check alone keeps it inside the data.
    // Testing bits first keeps size - bits from wrapping.
    if (bits > size || rowBytes * static_cast<size_t>(height) > size - bits) Invalid();

    TImagePixels image;
    image.Width = static_cast<int>(width);
    image.Height = static_cast<int>(height);
    image.Data.resize(static_cast<size_t>(width) * height);
    for (int64_t row = 0; row < height; ++row) {
        const uint8_t* src = data + bits + rowBytes * static_cast<size_t>(row);
        const int64_t y = topDown ? row : height - 1 - row;
        uint32_t* dst = image.Data.data() + static_cast<size_t>(y) * width;
        for (int64_t x = 0; x < width; ++x) {
            uint32_t px = 0;
            switch (bpp) {
                case 1:
                case 4:
                case 8: {
                    const size_t bit = static_cast<size_t>(x) * bpp;
                    // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4
                    // and takes the upper half of the byte, x = 1 shifts by 0 and takes the lower.
                    const uint32_t index = (src[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                    // An index beyond a shortened palette gives black instead of reading past it.
                    px = index < colors.size() ? colors[index] : 0;
                    break;
                }
                case 16: {
                    const uint32_t v = src[2 * x] | (src[2 * x + 1] << 8);
                    px = (Channel(v, masks[0]) << 16) | (Channel(v, masks[1]) << 8) | Channel(v, masks[2]);
                    break;
                }
                case 24: px = (uint32_t{src[3 * x + 2]} << 16) | (uint32_t{src[3 * x + 1]} << 8) | src[3 * x]; break;
                case 32: {
                    const uint32_t v = src[4 * x] | (src[4 * x + 1] << 8) | (src[4 * x + 2] << 16) |
                                       (uint32_t{src[4 * x + 3]} << 24);
                    px = (Channel(v, masks[0]) << 16) | (Channel(v, masks[1]) << 8) | Channel(v, masks[2]);
                    break;
                }
            }
            // The top byte is set to FF at every depth, so the pixels come out opaque.
            dst[x] = 0xFF000000u | px;
        }
    }
    AssignPixels(image);
}

// Writes an uncompressed BMP with a 40-byte header, at 32 bits for pf32bit and at 24 for other
// formats. The pixels start at 14 + 40 = 54.
std::vector<uint8_t> TBitmap::SaveToBytes() const {
    const int w = Width(), h = Height();
    const bool wide = FPixelFormat == pf32bit;
    const uint32_t bpp = wide ? 32 : 24;
    const size_t rowBytes = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
    const size_t imageSize = rowBytes * h;
    std::vector<uint8_t> out;
    out.reserve(54 + imageSize);
    out.push_back('B');
    out.push_back('M');
    Put32(out, static_cast<uint32_t>(54 + imageSize));
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(w));
    Put32(out, static_cast<uint32_t>(h));
    Put16(out, 1);
    Put16(out, bpp);
    Put32(out, 0);
    Put32(out, static_cast<uint32_t>(imageSize));
    Put32(out, 3780);  // 96 dots per inch in dots per metre
    Put32(out, 3780);
    Put32(out, 0);
    Put32(out, 0);
    const TPixelBuffer p = Pixels();
    // The height was written as a positive number, which means that the bottom row comes first.
    for (int y = h - 1; y >= 0; --y) {
        const uint32_t* row = p.Row(y);
        const size_t start = out.size();
        for (int x = 0; x < w; ++x) {
            out.push_back(row[x] & 0xFF);
            out.push_back((row[x] >> 8) & 0xFF);
            out.push_back((row[x] >> 16) & 0xFF);
            if (wide) out.push_back((row[x] >> 24) & 0xFF);
        }
        // Fills the row with zeros up to its padded length, the same rounding that LoadFromBytes
        // expects.
        out.resize(start + rowBytes, 0);
    }
    return out;
}
