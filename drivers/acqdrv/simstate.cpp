#include "drivers/acqdrv/simstate.h"

#include <map>
#include <mutex>
#include <string>

#include "drivers/acqdrv/acqsim.h"

namespace {

struct TFailure {
    ECODE Status = QZNOERROR;
    int Count = 0;  // below 0: every call
};

struct TFailures {
    std::mutex Lock;
    std::map<std::string, TFailure> ByFunction;
};

TFailures& Failures() {
    static TFailures failures;
    return failures;
}

}  // namespace

void AcqSimFailCall(const std::string& Function, ECODE Status, int Count) {
    auto& f = Failures();
    std::lock_guard<std::mutex> g(f.Lock);
    if (Count == 0 || Status == QZNOERROR) {
        f.ByFunction.erase(Function);
        return;
    }
    f.ByFunction[Function] = TFailure{Status, Count};
}

void AcqSimClearFailures() {
    auto& f = Failures();
    std::lock_guard<std::mutex> g(f.Lock);
    f.ByFunction.clear();
}

namespace acqsim {

ECODE TakeFailure(const char* Function) {
    auto& f = Failures();
    std::lock_guard<std::mutex> g(f.Lock);
    if (f.ByFunction.empty()) return QZNOERROR;
    auto it = f.ByFunction.find(Function);
    if (it == f.ByFunction.end()) return QZNOERROR;
    const ECODE status = it->second.Status;
    if (it->second.Count > 0 && --it->second.Count == 0) f.ByFunction.erase(it);
    return status;
}

}  // namespace acqsim
