#pragma once
// PNG images (through cairo's reader and writer) and the PNG writer that screenshots use.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/bitmap.h"

// PNG file bytes of an image (with its alpha channel when alpha is set).
std::vector<uint8_t> EncodePng(const TPixelBuffer& pixels, bool alpha);
// Decodes PNG file bytes; EInvalidGraphic when they are not a whole, valid PNG image.
TImagePixels DecodePng(const uint8_t* data, size_t size);
// Writes the bitmap as a PNG file; EFCreateError when the file cannot be written.
void SavePngFile(const TBitmap& bitmap, const std::string& fileName);

class TPngImage : public TBitmap {
    QV_CLASS(TPngImage, TBitmap)
public:
    void LoadFromBytes(const uint8_t* data, size_t size) override;
    std::vector<uint8_t> SaveToBytes() const override;
};
