#pragma once
// JPEG images through libjpeg. Decoding is strict: a truncated or damaged file raises
// EInvalidGraphic instead of giving a partly grey picture.
#include "platform/gfx/bitmap.h"

TImagePixels DecodeJpeg(const uint8_t* data, size_t size);
std::vector<uint8_t> EncodeJpeg(const TPixelBuffer& pixels, int quality);

class TJPEGImage : public TBitmap {
    QV_CLASS(TJPEGImage, TBitmap)
public:
    // 1 .. 100, used when the image is saved.
    int CompressionQuality() const { return FCompressionQuality; }
    void SetCompressionQuality(int value);

    void LoadFromBytes(const uint8_t* data, size_t size) override;
    std::vector<uint8_t> SaveToBytes() const override;

private:
    int FCompressionQuality = 90;
};
