#pragma once
// Puts the host's DisableProperyDelete back as it was when the test set it.
#include "framework/XqHostConnection.h"

struct DeleteFlagGuard {
    bool Saved = DisableProperyDelete;
    ~DeleteFlagGuard() { DisableProperyDelete = Saved; }
};
