// Pictures. An image file goes to the reader of its format, known by its first bytes; of any other
// input the first byte chooses the reader (the stream form of a picture's data, BMP, PNG, an icon or
// JPEG) and the rest is what it reads. What a reader takes is drawn; what it writes reads again as the
// same image (the same size; the same pixels where the format keeps them exactly).
#include <algorithm>
#include <memory>
#include <string_view>

#include "fuzz/fuzzing.h"
#include "platform/core/exception.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/jpegimage.h"
#include "platform/gfx/picture.h"
#include "platform/gfx/pngimage.h"

namespace {

enum TKind { kPictureData, kBmp, kPng, kIcon, kJpeg, kKinds };

std::unique_ptr<TGraphic> NewGraphic(int kind) {
    switch (kind) {
        case kBmp:
            return std::make_unique<TBitmap>();
        case kPng:
            return std::make_unique<TPngImage>();
        case kIcon:
            return std::make_unique<TIcon>();
        default:
            return std::make_unique<TJPEGImage>();
    }
}

void DrawOnce(TGraphic* graphic) {
    TBitmap target;
    target.SetSize(16, 12);
    target.Canvas()->Draw(-3, -2, graphic);
    target.Canvas()->StretchDraw(TRect{1, 1, 15, 11}, graphic);
}

void PictureData(const uint8_t* data, size_t size) {
    TPicture picture;
    try {
        picture.LoadFromData(data, size);
    } catch (const Exception& e) {
        FuzzRefused(e);
        return;
    }
    if (picture.Graphic()) DrawOnce(picture.Graphic());
    const std::vector<uint8_t> written = picture.SaveToData();
    TPicture again;
    try {
        again.LoadFromData(written.data(), written.size());
    } catch (const Exception& e) {
        FuzzFail("a picture's data does not read back: " + e.Message());
    }
    FuzzCheck(again.SaveToData() == written, "a picture's data reads back as another");
}

void ImageFile(int kind, const uint8_t* data, size_t size) {
    std::unique_ptr<TGraphic> graphic = NewGraphic(kind);
    try {
        graphic->LoadFromBytes(data, size);
    } catch (const Exception& e) {
        FuzzRefused(e);
        return;
    }
    DrawOnce(graphic.get());
    const std::vector<uint8_t> written = graphic->SaveToBytes();
    std::unique_ptr<TGraphic> again = NewGraphic(kind);
    try {
        again->LoadFromBytes(written.data(), written.size());
    } catch (const Exception& e) {
        FuzzFail("a written image does not read back: " + e.Message());
    }
    FuzzCheck(again->Width() == graphic->Width() && again->Height() == graphic->Height(),
              "a written image reads back with another size");
    if (kind == kBmp || kind == kPng) {
        const TImagePixels before = static_cast<TBitmap*>(graphic.get())->ToPixels();
        const TImagePixels after = static_cast<TBitmap*>(again.get())->ToPixels();
        FuzzCheck(before.Alpha || before.Data == after.Data, "a written image reads back with other pixels");
    }
}

// The format whose signature the bytes start with, or kKinds.
int FormatOf(const uint8_t* data, size_t size) {
    const std::string_view start(reinterpret_cast<const char*>(data), std::min<size_t>(size, 4));
    if (start.starts_with("BM")) return kBmp;
    if (start == "\x89PNG") return kPng;
    if (start.starts_with("\xFF\xD8")) return kJpeg;
    if (start == std::string_view("\0\0\1\0", 4)) return kIcon;
    return kKinds;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    if (const int format = FormatOf(data, size); format != kKinds) {
        ImageFile(format, data, size);
        return 0;
    }
    const int kind = data[0] % kKinds;
    if (kind == kPictureData)
        PictureData(data + 1, size - 1);
    else
        ImageFile(kind, data + 1, size - 1);
    return 0;
}
