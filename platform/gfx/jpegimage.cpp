#include "platform/gfx/jpegimage.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "platform/gfx/device.h"

namespace {
struct ErrorManager {
    jpeg_error_mgr Base;
    std::jmp_buf Jump;
};

[[noreturn]] void OnError(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->Jump, 1); }

// Warnings (a premature end of the data, a corrupt segment) count as errors.
void OnMessage(j_common_ptr info, int level) {
    if (level < 0) OnError(info);
}

// The decoding between setjmp and the end; no object with a destructor lives in this frame. The
// dimensions of the header are left in width and height, also when they are refused.
bool Decode(const uint8_t* data, size_t size, TImagePixels& image, int64_t& width, int64_t& height) {
    jpeg_decompress_struct info;
    ErrorManager err;
    info.err = jpeg_std_error(&err.Base);
    err.Base.error_exit = OnError;
    err.Base.emit_message = OnMessage;
    if (setjmp(err.Jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    width = info.image_width;
    height = info.image_height;
    // Before the decompressor allocates its buffers for the size the header claims.
    if (!ImageSizeAllowed(width, height)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (!ImageSizeAllowed(info.output_width, info.output_height) || info.output_components != 3) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    image.Width = static_cast<int>(info.output_width);
    image.Height = static_cast<int>(info.output_height);
    image.Data.resize(static_cast<size_t>(image.Width) * image.Height);
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               info.output_width * 3, 1);
    while (info.output_scanline < info.output_height) {
        const unsigned y = info.output_scanline;
        jpeg_read_scanlines(&info, row, 1);
        uint32_t* dst = image.Data.data() + static_cast<size_t>(y) * image.Width;
        for (int x = 0; x < image.Width; ++x) {
            dst[x] = 0xFF000000u | (uint32_t{row[0][3 * x]} << 16) | (uint32_t{row[0][3 * x + 1]} << 8) | row[0][3 * x + 2];
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// FNV-1a over the size and the colour of every pixel (alpha left out: a JPEG has none): a change of
// one pixel always changes it.
uint64_t Fingerprint(const TPixelBuffer& pixels) {
    uint64_t hash = 14695981039346656037ull;
    const auto mix = [&hash](uint64_t value) { hash = (hash ^ value) * 1099511628211ull; };
    mix(static_cast<uint32_t>(pixels.Width));
    mix(static_cast<uint32_t>(pixels.Height));
    for (int y = 0; pixels.Data && y < pixels.Height; ++y) {
        const uint32_t* row = pixels.Row(y);
        for (int x = 0; x < pixels.Width; ++x) mix(row[x] & 0xFFFFFFu);
    }
    return hash;
}

bool Encode(const TPixelBuffer& pixels, int quality, unsigned char** buffer, unsigned long* size,
            unsigned char* row) {
    jpeg_compress_struct info;
    ErrorManager err;
    info.err = jpeg_std_error(&err.Base);
    err.Base.error_exit = OnError;
    if (setjmp(err.Jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, buffer, size);
    info.image_width = static_cast<JDIMENSION>(pixels.Width);
    info.image_height = static_cast<JDIMENSION>(pixels.Height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        const uint32_t* src = pixels.Row(static_cast<int>(info.next_scanline));
        for (int x = 0; x < pixels.Width; ++x) {
            row[3 * x] = (src[x] >> 16) & 0xFF;
            row[3 * x + 1] = (src[x] >> 8) & 0xFF;
            row[3 * x + 2] = src[x] & 0xFF;
        }
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}
}  // namespace

TImagePixels DecodeJpeg(const uint8_t* data, size_t size) {
    TImagePixels image;
    int64_t width = 0, height = 0;
    if (size > 0 && Decode(data, size, image, width, height)) return image;
    if (width > 0 && height > 0) CheckImageSize("JPEG", width, height);
    throw EInvalidGraphic("JPEG image is not valid");
}

std::vector<uint8_t> EncodeJpeg(const TPixelBuffer& pixels, int quality) {
    if (!pixels.Data || pixels.Width <= 0 || pixels.Height <= 0) throw EInvalidGraphic("Cannot write an empty image");
    std::vector<unsigned char> row(static_cast<size_t>(pixels.Width) * 3);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool ok = Encode(pixels, quality, &buffer, &size, row.data());
    std::vector<uint8_t> out;
    if (ok && buffer) out.assign(buffer, buffer + size);
    std::free(buffer);
    if (!ok) throw EInvalidGraphic("Cannot write the JPEG image");
    return out;
}

void TJPEGImage::SetCompressionQuality(int value) {
    if (value < 1 || value > 100 || value == FCompressionQuality) return;
    FCompressionQuality = value;
    FLoaded.clear();
}

void TJPEGImage::Assign(const TPersistent* Source) {
    if (Source == this) return;
    TBitmap::Assign(Source);
    if (const auto* jpeg = dynamic_cast<const TJPEGImage*>(Source)) {
        FCompressionQuality = jpeg->FCompressionQuality;
        FLoaded = jpeg->FLoaded;
        FLoadedPixels = jpeg->FLoadedPixels;
    } else {
        FLoaded.clear();
    }
}

void TJPEGImage::LoadFromBytes(const uint8_t* data, size_t size) {
    AssignPixels(DecodeJpeg(data, size));
    FLoaded.assign(data, data + size);
    FLoadedPixels = Fingerprint(Pixels());
}

std::vector<uint8_t> TJPEGImage::SaveToBytes() const {
    const TPixelBuffer pixels = Pixels();
    if (!FLoaded.empty() && Fingerprint(pixels) == FLoadedPixels) return FLoaded;
    return EncodeJpeg(pixels, FCompressionQuality);
}
