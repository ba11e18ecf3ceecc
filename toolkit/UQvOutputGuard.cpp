/*
 * Keeps one program-wide set of rules, which a scope object swaps in and later puts back, and
 * answers an empty string where a callback is unset.
 */
#include "toolkit/UQvOutputGuard.h"

#include <utility>

namespace {
TQvOutputRules& Rules() {
    static TQvOutputRules rules;
    return rules;
}
}  // namespace

// Nested scopes must end in reverse order, since each restores the rules it displaced.
TQvOutputRulesScope::TQvOutputRulesScope(TQvOutputRules Rules_) : FPrevious(std::exchange(Rules(), std::move(Rules_))) {}

TQvOutputRulesScope::~TQvOutputRulesScope() { Rules() = std::move(FPrevious); }

std::string OutputFileRole(const std::string& FileName) { return Rules().Role ? Rules().Role(FileName) : std::string(); }

std::string OutputRefusal(const std::string& FileName) {
    return Rules().Refusal ? Rules().Refusal(FileName) : std::string();
}
