#include "signal/xqGaugeUtils.h"

#include "platform/stream/filer.h"

void XqReadFloats(TReader& Reader, std::initializer_list<double*> Fields) {
    auto field = Fields.begin();
    while (!Reader.EndOfList()) {
        const double value = Reader.ReadFloat();
        if (field != Fields.end()) {
            **field++ = value;
        }
    }
}

int XqReadRangeEntries(TReader& Reader, const std::function<void(int Index)>& ReadEntry) {
    Reader.ReadListBegin();
    int count = 0;
    while (!Reader.EndOfList()) {
        ReadEntry(count++);
    }
    Reader.ReadListEnd();
    return count;
}
