#include "toolkit/UQvProjectInfo.h"

#include "platform/core/classes.h"

namespace {
const bool Registered = [] {
    RegisterClass(TQvProjectInfo::StaticClass());
    return true;
}();
}  // namespace
