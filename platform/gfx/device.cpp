#include "platform/gfx/device.h"

uint32_t ApplyCopyMode(TCopyMode mode, uint32_t pattern, uint32_t source, uint32_t dest) {
    constexpr uint32_t m = 0x00FFFFFF;
    const uint32_t p = pattern & m, s = source & m, d = dest & m;
    switch (mode) {
        case cmSrcCopy: return s;
        case cmSrcInvert: return s ^ d;
        case cmSrcAnd: return s & d;
        case cmSrcPaint: return s | d;
        case cmPatCopy: return p;
        case cmDstInvert: return ~d & m;
        case cmBlackness: return 0;
        case cmWhiteness: return m;
        default: break;
    }
    // Bit k of the operation code is the result for pattern, source, destination bits (k = 4P + 2S + D).
    const uint32_t code = (static_cast<uint32_t>(mode) >> 16) & 0xFF;
    uint32_t result = 0;
    for (int k = 0; k < 8; ++k) {
        if (!(code & (1u << k))) continue;
        result |= ((k & 4) ? p : ~p) & ((k & 2) ? s : ~s) & ((k & 1) ? d : ~d);
    }
    return result & m;
}

int PointCount(const int* counts, int n) {
    int total = 0;
    for (int k = 0; k < n; ++k) total += counts[k] > 0 ? counts[k] : 0;
    return total;
}
