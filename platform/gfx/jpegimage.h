#pragma once
// JPEG images through libjpeg. Decoding is strict: a truncated or damaged file raises
// EInvalidGraphic instead of giving a partly grey picture. A loaded image is saved as the bytes it
// came from until its pixels change, so saving it again neither alters nor degrades it.
#include "platform/gfx/bitmap.h"

TImagePixels DecodeJpeg(const uint8_t* data, size_t size);
std::vector<uint8_t> EncodeJpeg(const TPixelBuffer& pixels, int quality);

class TJPEGImage : public TBitmap {
    QV_CLASS(TJPEGImage, TBitmap)
public:
    // 1 .. 100, used when the image is encoded. A new quality asks for a new encoding, so the bytes
    // the image was loaded from are not saved after it.
    int CompressionQuality() const { return FCompressionQuality; }
    void SetCompressionQuality(int value);

    // A JPEG source hands on the bytes it was loaded from with its pixels.
    void Assign(const TPersistent* Source) override;
    void LoadFromBytes(const uint8_t* data, size_t size) override;
    // The loaded bytes while the pixels are those they decoded to, else a new encoding.
    std::vector<uint8_t> SaveToBytes() const override;

private:
    int FCompressionQuality = 90;
    // The bytes the image was loaded from (empty when it was not loaded, or when its quality was
    // changed) and the fingerprint of the pixels they decoded to. Pixels change through the canvas
    // and scan lines as well, which report nothing, so saving compares fingerprints.
    std::vector<uint8_t> FLoaded;
    uint64_t FLoadedPixels = 0;
};
