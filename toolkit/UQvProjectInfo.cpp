/*
 * Registers the control's class during static initialisation, so streams can name it.
 */
#include "toolkit/UQvProjectInfo.h"

#include "platform/core/classes.h"

namespace {
const bool UQvProjectInfoRegistered = [] {
    RegisterClass(TQvProjectInfo::StaticClass());
    return true;
}();
}  // namespace
