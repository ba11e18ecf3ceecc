/*
 * Guards the worksheet's settings, copies assigned pictures, icons and lists into objects the
 * control owns, and decides when the active page may change. An index set during loading is kept
 * until Loaded replays it through SetActivePageIndex, so the range check and the callback apply to
 * it as well. Change lets the base class react first and then tells the registered listeners.
 */
#include "toolkit/UQvPageControl.h"

#include <algorithm>

#include "platform/core/classes.h"
#include "platform/ui/forms.h"

// The virtual page starts at the size of the screen, so Screen must be usable before a control is
// created.
TQvPageControl::TQvPageControl(TComponent* AOwner)
    : TPageControl(AOwner),
      FVirtualWidth(Screen->Width()),
      FVirtualHeight(Screen->Height()),
      FLogoImage(std::make_unique<TPicture>()),
      FAutoDependencies(std::make_unique<TStringList>()),
      FDependencies(std::make_unique<TStringList>()),
      FUserDependencies(std::make_unique<TStringList>()),
      FUnusedDependencies(std::make_unique<TStringList>()),
      FDistributionIcon(std::make_unique<TIcon>()) {}

TQvPageControl::~TQvPageControl() = default;

void TQvPageControl::SetVirtualWidth(int Value) {
    if (Value > 0) FVirtualWidth = Value;
}

void TQvPageControl::SetVirtualHeight(int Value) {
    if (Value > 0) FVirtualHeight = Value;
}

void TQvPageControl::SetGridSizeX(int Value) {
    if (Value >= 1 && Value <= 2000) FGridSizeX = Value;
}

void TQvPageControl::SetGridSizeY(int Value) {
    if (Value >= 1 && Value <= 2000) FGridSizeY = Value;
}

void TQvPageControl::SetLogoImage(const TPicture* Value) { FLogoImage->Assign(Value); }

// Null resets the icon to a new empty one, so FDistributionIcon never becomes null.
void TQvPageControl::SetDistributionIcon(const TIcon* Value) {
    if (Value) {
        FDistributionIcon->Assign(Value);
    } else {
        FDistributionIcon = std::make_unique<TIcon>();
    }
}

namespace {
// Works inside the existing list, so pointers handed out by the getters stay valid; null just
// empties it.
void CopyList(TStringList& List, const TStrings* Value) {
    if (Value) {
        List.Assign(*Value);
    } else {
        List.Clear();
    }
}
}  // namespace

TStrings* TQvPageControl::AutoDependencies() const { return FAutoDependencies.get(); }
void TQvPageControl::SetAutoDependencies(const TStrings* Value) { CopyList(*FAutoDependencies, Value); }
TStrings* TQvPageControl::Dependencies() const { return FDependencies.get(); }
void TQvPageControl::SetDependencies(const TStrings* Value) { CopyList(*FDependencies, Value); }
TStrings* TQvPageControl::UserDependencies() const { return FUserDependencies.get(); }
void TQvPageControl::SetUserDependencies(const TStrings* Value) { CopyList(*FUserDependencies, Value); }
TStrings* TQvPageControl::UnusedDependencies() const { return FUnusedDependencies.get(); }
void TQvPageControl::SetUnusedDependencies(const TStrings* Value) { CopyList(*FUnusedDependencies, Value); }

void TQvPageControl::SetActivePageIndex(int Value) {
    if (ComponentState().Contains(csLoading)) {
        // No range check yet; if the index is set several times while loading, the last one wins.
        FLoadingPageIndex = Value;
        return;
    }
    if (Value < 0 || Value >= PageCount() || Value == ActivePageIndex()) return;
    if (OnActivePageIndexChanged && !OnActivePageIndexChanged(this, Value)) return;
    TPageControl::SetActivePageIndex(Value);
}

void TQvPageControl::Loaded() {
    // This has to come first: as long as csLoading is set, SetActivePageIndex would merely store
    // the index again.
    TPageControl::Loaded();
    if (!FLoadingPageIndex) return;
    const int requested = *FLoadingPageIndex;
    FLoadingPageIndex.reset();
    SetActivePageIndex(requested);
}

void TQvPageControl::AddOnchangeEvent(const TNotifyMethod& Handler) {
    // Nothing looks for duplicates, so a handler added twice is called twice and needs two
    // deletions.
    FListeners.push_back(std::make_shared<TListener>(TListener{Handler}));
}

void TQvPageControl::DeleteOnchangeEvent(const TNotifyMethod& Handler) {
    const auto it = std::find_if(FListeners.begin(), FListeners.end(),
                                 [&Handler](const std::shared_ptr<TListener>& l) { return l->Handler == Handler; });
    if (it == FListeners.end()) return;
    (*it)->Deleted = true;
    // A copy that Change is walking still holds this record, and the Deleted mark set just before
    // makes it skip the handler.
    FListeners.erase(it);
}

void TQvPageControl::Change() {
    TPageControl::Change();
    // A listener may delete registrations, its own among them: walk the list as it was, skipping
    // what has been deleted meanwhile.
    const std::vector<std::shared_ptr<TListener>> listeners = FListeners;
    // Listeners added during the walk are not in the copy and first hear of the next change.
    for (const std::shared_ptr<TListener>& l : listeners) {
        if (l->Deleted || !l->Handler.Assigned()) continue;
        try {
            l->Handler(this);
        } catch (const Exception&) {
            // one listener's failure does not keep the others from hearing of the change
        }
    }
}

namespace {
// Registration happens during static initialisation, before a stream needs to find the class by
// name.
const bool UQvPageControlRegistered = [] {
    RegisterClass(TQvPageControl::StaticClass());
    return true;
}();
}  // namespace
