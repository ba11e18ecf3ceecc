#include "platform/gfx/pngimage.h"

#include <cairo.h>

#include <cstring>

#include "platform/gfx/device.h"

namespace {
struct ReadCursor {
    const uint8_t* Data;
    size_t Size;
    size_t Pos;
};

cairo_status_t ReadChunk(void* closure, unsigned char* out, unsigned int length) {
    auto* c = static_cast<ReadCursor*>(closure);
    if (length > c->Size - c->Pos) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, c->Data + c->Pos, length);
    c->Pos += length;
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t WriteChunk(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::vector<uint8_t>*>(closure)->insert(static_cast<std::vector<uint8_t>*>(closure)->end(), data,
                                                        data + length);
    return CAIRO_STATUS_SUCCESS;
}
}  // namespace

std::vector<uint8_t> EncodePng(const TPixelBuffer& pixels, bool alpha) {
    std::vector<uint8_t> out;
    if (!pixels.Data || pixels.Width <= 0 || pixels.Height <= 0) throw EInvalidGraphic("Cannot write an empty image");
    cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.Data),
                                                             alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                                             pixels.Width, pixels.Height, pixels.Stride * 4);
    const cairo_status_t status = cairo_surface_write_to_png_stream(s, WriteChunk, &out);
    cairo_surface_destroy(s);
    if (status != CAIRO_STATUS_SUCCESS) throw EInvalidGraphic("Cannot write the PNG image");
    return out;
}

namespace {
// The dimensions in the header chunk, which a valid file has first, before cairo allocates for them.
void CheckPngHeader(const uint8_t* data, size_t size) {
    static const uint8_t kSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (size < 24 || std::memcmp(data, kSignature, sizeof kSignature) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0) {
        return;  // cairo refuses it
    }
    auto big32 = [data](size_t at) {
        return (uint32_t{data[at]} << 24) | (uint32_t{data[at + 1]} << 16) | (uint32_t{data[at + 2]} << 8) | data[at + 3];
    };
    CheckImageSize("PNG", big32(16), big32(20));
}
}  // namespace

TImagePixels DecodePng(const uint8_t* data, size_t size) {
    CheckPngHeader(data, size);
    ReadCursor cursor{data, size, 0};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadChunk, &cursor);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        throw EInvalidGraphic("PNG image is not valid");
    }
    cairo_surface_flush(s);
    TImagePixels image;
    image.Width = cairo_image_surface_get_width(s);
    image.Height = cairo_image_surface_get_height(s);
    const cairo_format_t format = cairo_image_surface_get_format(s);
    image.Alpha = format == CAIRO_FORMAT_ARGB32;
    const unsigned char* bytes = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    if (!bytes || (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24)) {
        cairo_surface_destroy(s);
        throw EInvalidGraphic("PNG image is not valid");
    }
    image.Data.resize(static_cast<size_t>(image.Width) * image.Height);
    for (int y = 0; y < image.Height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(bytes + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < image.Width; ++x) {
            image.Data[static_cast<size_t>(y) * image.Width + x] = image.Alpha ? row[x] : 0xFF000000u | row[x];
        }
    }
    cairo_surface_destroy(s);
    return image;
}

void SavePngFile(const TBitmap& bitmap, const std::string& fileName) {
    WriteImageFile(fileName, EncodePng(bitmap.Pixels(), bitmap.PixelFormat() == pf32bit));
}

void TPngImage::LoadFromBytes(const uint8_t* data, size_t size) { AssignPixels(DecodePng(data, size)); }

std::vector<uint8_t> TPngImage::SaveToBytes() const { return EncodePng(Pixels(), PixelFormat() == pf32bit); }
