#include "platform/core/debugout.h"

#include <mutex>

namespace {

struct TDebugSink {
    std::recursive_mutex Mutex;
    TDebugOutputListener Listener;
};

TDebugSink& Sink() {
    static TDebugSink sink;
    return sink;
}

}  // namespace

void OutputDebugString(const std::string& text) {
    TDebugSink& sink = Sink();
    std::lock_guard lock(sink.Mutex);
    if (sink.Listener) sink.Listener(text);
}

void SetDebugOutputListener(TDebugOutputListener listener) {
    TDebugSink& sink = Sink();
    std::lock_guard lock(sink.Mutex);
    sink.Listener = std::move(listener);
}
