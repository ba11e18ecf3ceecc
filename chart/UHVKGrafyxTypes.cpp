#include "chart/UHVKGrafyxTypes.h"

#include <cstring>

bool ForceBlackAndWhite = false;
bool IsPrinting = false;

int HVKElementSize(int code) {
    switch (code) {
    case hvkShortInt:
    case hvkByte: return 1;
    case hvkSmallInt:
    case hvkWord: return 2;
    case hvkInteger:
    case hvkSingle:
    case hvkCardinal: return 4;
    case hvkDouble:
    case hvkDateTime: return 8;
    default: return 0;
    }
}

double HVKElementValue(const void* p, int code) {
    double value = 0.0;
    HVKWithElementType(code, [&]<class T>() {
        T element;
        std::memcpy(&element, p, sizeof(T));  // samples in files and variant arrays need not be aligned
        value = static_cast<double>(element);
    });
    return value;
}
