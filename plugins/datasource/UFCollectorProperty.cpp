/*
 * Builds the property page of a collector in code and carries its description, sources and
 * channels between the collector and three sheets. Showing the form takes FPanel over as
 * FCollector and reads everything from it. OK, cancel and apply all pass through CloseWith, and
 * the close query then decides by the modal result whether to write and whether to stay open. Add
 * and Remove change the collector's source list at once and then apply, which refreshes the
 * channel table and announces the change. The nodes of both source trees hold positions in lists,
 * so a tree must be refilled whenever its list changes.
 */
#include "plugins/datasource/UFCollectorProperty.h"

#include <algorithm>

#include "framework/UQvSourceControlClient.h"
#include "framework/XqHostConnection.h"
#include "framework/XqMeasureLinkEx.h"
#include "framework/XqMeasureSourceEx.h"
#include "platform/gfx/graphics.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/treeview.h"
#include "plugins/datasource/LanekitResources.h"
#include "plugins/datasource/QvChannelTableTree.h"
#include "plugins/datasource/UZmCollector.h"
#include "toolkit/HVKSmartEdit.h"
#include "toolkit/HVKTransparentControl.h"
#include "toolkit/HVKWizardSwitcher.h"
#include "toolkit/WizardTopicDot.h"

namespace {
const char* const rsGeneral = "General";
const char* const rsDataSources = "Data sources";
const char* const rsGeneralHint =
    "Combines data from several data sources, including buffered and single value data sources, but does not "
    "synchronize the data. You can then display or write all the data.";
const char* const rsDataSourcesHint =
    "From the Available Data Sources window, add or remove the Analog Input panels that you want to synchronize.";
const char* const rsChannelsHint = "Display channel properties. ";
const char* const rsEnterName = "Enter the name of the Channel Collector panel.";
const char* const rsAvailable = "Available data sources";
const char* const rsSelected = "Selected data sources";
const char* const rsChannelTable = "Channel table";
const char* const rsAdd = "Add";
const char* const rsRemove = "Rem.";
// The panel class that is a synchronizer of its own and never a source of the collector.
const char* const MasterSyncClass = "TQvMasterSyncPanel";
// FormCloseQuery tells apply from OK by this value: both write, but only this one keeps the form
// open.
constexpr TModalResult ApplyResult = 6;

// Owner decides who frees the control, Parent where it appears. Bounds is a rectangle with right
// and bottom edges, while SetBounds takes width and height, hence the subtractions: left 16 and
// right 176 give a width of 160.
template <class T>
T* AddControl(TComponent* Owner, TWinControl* Parent, const char* Name, const TRect& Bounds) {
    auto* c = New<T>(Owner);
    c->SetName(Name);
    c->SetParent(Parent);
    c->SetBounds(Bounds.Left, Bounds.Top, Bounds.Right - Bounds.Left, Bounds.Bottom - Bounds.Top);
    return c;
}

// The entry of a source tree's selected node, or nullptr.
template <class List>
TQvControlSourcePropListItem* SelectedEntry(const TTreeView* Tree, const List& Entries) {
    // Callers pass a temporary vector of pointers, so the entry returned is not tied to the
    // vector. The range check also covers a tree that is out of step with its list.
    const TTreeNode* node = Tree->Selected();
    if (!node || node->Data() < 0 || node->Data() >= static_cast<intptr_t>(Entries.size())) return nullptr;
    return Entries[static_cast<size_t>(node->Data())];
}

// One root node per entry (data: its index) in list order; an entry whose panel name equals that of
// the entry added just before it is left out (before the first, the empty name counts as added).
void FillSourceTree(TTreeView* Tree, const std::vector<TQvControlSourcePropListItem*>& Entries,
                    const std::string* Select) {
    TTreeNodes* nodes = Tree->Items();
    nodes->BeginUpdate();
    nodes->Clear();
    std::string previous;
    TTreeNode* selected = nullptr;
    for (size_t i = 0; i < Entries.size(); ++i) {
        // The node keeps the position in Entries, not its own place in the tree. Names A, A, B
        // give two nodes with data 0 and 2, so SelectedEntry still finds B. Equal names that are
        // not neighbours both stay.
        if (Entries[i]->FPanelName == previous) continue;
        previous = Entries[i]->FPanelName;
        TTreeNode* node = nodes->AddChildObject(nullptr, Entries[i]->PanelDescription, static_cast<intptr_t>(i));
        if (Select && !selected && Entries[i]->FPanelName == *Select) selected = node;
    }
    nodes->EndUpdate();
    // With no name given, selection and focus are left alone. A name that is not found passes null
    // on to SetSelected, so no entry is selected.
    if (!Select) return;
    Tree->SetSelected(selected);
    if (Tree->CanFocus()) Tree->SetFocus();
}
}  // namespace

TFormCollectorProperties::TFormCollectorProperties(TComponent* AOwner) : TForm(AOwner) {
    SetDesignedName("FormCollectorProperties");
    SetBorderStyle(bsNone);
    SetPosition(poScreenCenter);
    // Lets the form see keys before the focused control does; FormKeyPress needs this to catch
    // Enter and Escape while the name is being edited.
    SetKeyPreview(true);
    SetClientWidth(415);
    SetClientHeight(586);

    PageControl = AddControl<TPageControl>(this, this, "PageControl", Bounds(0, 0, 415, 530));
    TSGeneral = AddWizardSheet(PageControl, "TSGeneral", rsGeneral, rsGeneralHint);
    TSDataSources = AddWizardSheet(PageControl, "TSDataSources", rsDataSources, rsDataSourcesHint);
    TSChannels = AddWizardSheet(PageControl, "TSChannels", "TSChannels", rsChannelsHint);

    NameLabel = AddControl<TWizardTopicDotLabel>(this, TSGeneral, "NameLabel", Bounds(16, 16, 380, 17));
    NameLabel->SetCaption(rsEnterName);
    EDTPanelDescriptionText =
        AddControl<THVKSmartEdit>(this, TSGeneral, "EDTPanelDescriptionText", Bounds(32, 40, 360, 21));
    EDTPanelDescriptionText->SetInputKind(SmartEditAll);

    AvailableLabel = AddControl<TLabel>(this, TSDataSources, "AvailableLabel", Bounds(16, 16, 160, 13));
    AvailableLabel->SetCaption(rsAvailable);
    AvailableTree = AddControl<TTreeView>(this, TSDataSources, "AvailableTree", Bounds(16, 32, 160, 480));
    AddButton = AddControl<THVKTransparentButton>(this, TSDataSources, "AddButton", Bounds(178, 200, 56, 25));
    AddButton->SetCaption(rsAdd);
    // Both buttons stay off until a click in one of the trees says which of them applies.
    AddButton->SetEnabled(false);
    RemoveButton = AddControl<THVKTransparentButton>(this, TSDataSources, "RemoveButton", Bounds(178, 232, 56, 25));
    RemoveButton->SetCaption(rsRemove);
    RemoveButton->SetEnabled(false);
    SelectedLabel = AddControl<TLabel>(this, TSDataSources, "SelectedLabel", Bounds(238, 16, 160, 13));
    SelectedLabel->SetCaption(rsSelected);
    SelectedTree = AddControl<TTreeView>(this, TSDataSources, "SelectedTree", Bounds(238, 32, 160, 480));

    ChannelTableLabel = AddControl<TLabel>(this, TSChannels, "ChannelTableLabel", Bounds(16, 16, 380, 13));
    ChannelTableLabel->SetCaption(rsChannelTable);
    VCTTreeView = AddControl<TTreeView>(this, TSChannels, "VCTTreeView", Bounds(16, 32, 382, 480));
    VCTTreeView->SetColor(clWhite);

    WizardSwitcher = AddControl<THVKWizardSwitcher>(this, this, "WizardSwitcher", Bounds(0, 530, 415, 56));
    WizardSwitcher->SetAlign(alBottom);
    WizardSwitcher->SetPageControl(PageControl);
    WizardSwitcher->SetDescriptionPanelText(rsGeneralHint);
    PageControl->SetActivePage(TSGeneral);

    // The handlers are attached once all controls exist, since they reach across sheets. They
    // capture the form, which owns the controls that call them.
    AvailableTree->OnClick = [this](TObject* s) { AvailableTreeClick(s); };
    SelectedTree->OnClick = [this](TObject* s) { SelectedTreeClick(s); };
    AddButton->OnClick = [this](TObject* s) { AddButtonClick(s); };
    RemoveButton->OnClick = [this](TObject* s) { RemoveButtonClick(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnCloseQuery = [this](TObject* s, bool& CanClose) { FormCloseQuery(s, CanClose); };
    OnClose = [this](TObject* s, TCloseAction& Action) { FormClose(s, Action); };
    OnKeyPress = [this](TObject* s, char& Key) { FormKeyPress(s, Key); };
}

TFormCollectorProperties::~TFormCollectorProperties() = default;

// Clears the pointers when the panel goes away while the form is still there. The other methods
// test FCollector for null and then do nothing, or show an empty name. The call for the collector
// is asked for by FreeNotification in FormShow.
void TFormCollectorProperties::Notification(TComponent* AComponent, TOperation Operation) {
    TForm::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == static_cast<TComponent*>(FPanel)) FPanel = nullptr;
    if (AComponent == static_cast<TComponent*>(FCollector)) FCollector = nullptr;
}

// An index out of range gives null. The entry belongs to FAvailable, so the pointer holds only
// until the next BrowseAvailableDataSources.
TQvControlSourcePropListItem* TFormCollectorProperties::Available(int Index) const {
    if (Index < 0 || Index >= AvailableCount()) return nullptr;
    return FAvailable[static_cast<size_t>(Index)].get();
}

// The result must be set before Close, because FormCloseQuery reads it to decide whether to write.
// It is set again afterwards so that the caller finds this result even if Close has changed it.
void TFormCollectorProperties::CloseWith(TModalResult Result) {
    SetModalResult(Result);
    Close();
    SetModalResult(Result);
}

void TFormCollectorProperties::DoOnOkEvent(TObject*) { CloseWith(mrOk); }
void TFormCollectorProperties::DoOnCancelEvent(TObject*) { CloseWith(mrCancel); }
void TFormCollectorProperties::DoOnApplyEvent(TObject*) { CloseWith(ApplyResult); }
void TFormCollectorProperties::Apply() { CloseWith(ApplyResult); }

// The two calls belong together: browsing replaces the entries, and the old nodes would point at
// the wrong positions. The selected sources are not refilled here.
void TFormCollectorProperties::DoOnProjectChangedEvent(bool Moved) {
    if (Moved) return;
    BrowseAvailableDataSources();
    FillAvailableTree();
}

void TFormCollectorProperties::FormKeyPress(TObject*, char& Key) {
    if (Key == '\r') {
        // Clearing the key keeps the focused control from handling it as well.
        Key = 0;
        CloseWith(mrOk);
    } else if (Key == '\x1b') {
        Key = 0;
        CloseWith(mrCancel);
    }
}

void TFormCollectorProperties::FormShow(TObject*) {
    // Registers for the removal notice only when the panel has changed. This comes before
    // ReadDialogParams, which reads from FCollector.
    if (FPanel != FCollector) {
        FCollector = FPanel;
        if (FCollector) FCollector->FreeNotification(this);
    }
    PageControl->SetActivePage(TSGeneral);
    WizardSwitcher->Update();
    ReadDialogParams();
}

// OK writes and lets the form close; apply writes and holds it open; any other result writes
// nothing. Sources added or removed earlier are already in the collector, so cancelling does not
// bring the old list back.
void TFormCollectorProperties::FormCloseQuery(TObject*, bool& CanClose) {
    const TModalResult result = ModalResult();
    if (result == mrOk || result == ApplyResult) WriteDialogParams();
    if (result == ApplyResult) CanClose = false;
}

void TFormCollectorProperties::FormClose(TObject*, TCloseAction& Action) {
    if (AspectFactoryConnection) AspectFactoryConnection->PropertyPageHasClosed();
    // The form frees itself on closing, so whoever opened it must not keep using it.
    Action = caFree;
}

void TFormCollectorProperties::ReadDialogParams() {
    EDTPanelDescriptionText->SetText(FCollector ? FCollector->ObjectDescription() : std::string());
    Font()->SetColor(clWindowText);
    // Without a collector only the name is emptied; the trees keep what they show.
    if (!FCollector) return;
    BrowseAvailableDataSources();
    FillAvailableTree();
    FillSelectedTree(nullptr);
    // The source list is updated before the table is filled, the same order as in
    // WriteDialogParams.
    FCollector->UpdateDataSourceList();
    FillChannelTable();
}

void TFormCollectorProperties::WriteDialogParams() {
    if (!FCollector) return;
    FCollector->SetObjectDescription(EDTPanelDescriptionText->Text());
    FCollector->UpdateDataSourceList();
    FillChannelTable();
    // Fired last, so that listeners find the new description and the updated source list in place.
    FCollector->EventFireAllPropertiesUpdated();
}

// Collects the measure sources that share the collector's owner. The old entries are dropped
// first, even when there is no collector, so pointers from AvailableEntries and the nodes of
// AvailableTree are stale until FillAvailableTree runs.
void TFormCollectorProperties::BrowseAvailableDataSources() {
    FAvailable.clear();
    if (!FCollector || !FCollector->Owner()) return;
    const bool collectorHasProperties = FCollector->GetControlSourceCapabilities().Contains(xqcscSupportsProperties);
    TComponent* owner = FCollector->Owner();
    for (int i = 0; i < owner->ComponentCount(); ++i) {
        auto* source = dynamic_cast<TXqMeasureSourceEx*>(owner->Components(i));
        // The cast gives null for components that are not measure sources. Collectors are left out
        // as a kind, which also keeps this one from being offered to itself.
        if (!source || dynamic_cast<TZmCollector*>(source) || source->ClassName() == MasterSyncClass) continue;
        // Both sides must support properties. If the collector does not, no source passes and the
        // list stays empty.
        if (!collectorHasProperties || !source->GetControlSourceCapabilities().Contains(xqcscSupportsProperties)) continue;
        // A source that reads the collector's blocks would send them round without end.
        if (!SourceChain(FCollector, source).empty()) continue;
        auto entry = std::unique_ptr<TQvControlSourcePropListItem>(New<TQvControlSourcePropListItem>());
        // Name and description are taken at this moment; a later change to the source shows only
        // after the next browse.
        entry->FPanelName = source->Name();
        entry->PanelDescription = source->ObjectDescription();
        FAvailable.push_back(std::move(entry));
    }
    // Sorting comes before the tree is filled, because the nodes store positions in this order.
    // Entries that compare equal keep the order of the owner's components.
    std::stable_sort(FAvailable.begin(), FAvailable.end(), [](const auto& a, const auto& b) {
        return TQvSourceControlClient::SortFunc_ControlSourcePropList(a.get(), b.get()) < 0;
    });
}

// The pointers are borrowed and stand in the same order as FAvailable, which makes a node's data
// valid for both.
std::vector<TQvControlSourcePropListItem*> TFormCollectorProperties::AvailableEntries() const {
    std::vector<TQvControlSourcePropListItem*> entries;
    for (const auto& e : FAvailable) entries.push_back(e.get());
    return entries;
}

std::vector<TQvControlSourcePropListItem*> TFormCollectorProperties::SourceEntries() const {
    std::vector<TQvControlSourcePropListItem*> entries;
    // The collector is tested in the loop condition, so without one the result is an empty list.
    for (int i = 0; FCollector && i < FCollector->SourceCount(); ++i) entries.push_back(FCollector->Source(i));
    return entries;
}

void TFormCollectorProperties::FillAvailableTree() { FillSourceTree(AvailableTree, AvailableEntries(), nullptr); }

void TFormCollectorProperties::FillSelectedTree(const std::string* Select) {
    FillSourceTree(SelectedTree, SourceEntries(), Select);
}

// The paint handler is set again on each fill, so it reads from the same collector the leaves were
// built from, even after FormShow has switched to another panel.
void TFormCollectorProperties::FillChannelTable() {
    if (!FCollector) return;
    FillChannelTableTree(VCTTreeView, *FCollector, ctsJoined);
    DrawChannelColorSquares(VCTTreeView, FCollector);
}

// Enables the button without asking whether a node is selected; AddButtonClick copes with no
// selection by adding nothing.
void TFormCollectorProperties::AvailableTreeClick(TObject*) {
    AddButton->SetEnabled(true);
    RemoveButton->SetEnabled(false);
}

void TFormCollectorProperties::SelectedTreeClick(TObject*) {
    RemoveButton->SetEnabled(true);
    AddButton->SetEnabled(false);
}

void TFormCollectorProperties::AddButtonClick(TObject*) {
    const TQvControlSourcePropListItem* entry = SelectedEntry(AvailableTree, AvailableEntries());
    if (entry && FCollector) {
        const std::vector<TQvControlSourcePropListItem*> sources = SourceEntries();
        // A source counts as present by its panel name, not its description, so two panels with
        // equal descriptions can both be added.
        const bool listed = std::any_of(sources.begin(), sources.end(),
                                        [entry](const auto* s) { return s->FPanelName == entry->FPanelName; });
        if (!listed) {
            // A copy of the name serves both the new entry and the selection after the refill, so
            // neither depends on the list entry any longer.
            const std::string name = entry->FPanelName;
            FCollector->AddSourceEntry(name, entry->PanelDescription);
            FillSelectedTree(&name);
        }
    }
    // Runs even when nothing was added, so an edited description is written by this click too.
    Apply();
}

void TFormCollectorProperties::RemoveButtonClick(TObject*) {
    if (const TQvControlSourcePropListItem* entry = SelectedEntry(SelectedTree, SourceEntries())) {
        // The entry comes from the collector's own list, so its name is copied before the call
        // that deletes it. FCollector cannot be null here: without it SourceEntries is empty and
        // no entry is found.
        FCollector->DeleteSourceEntry(std::string(entry->FPanelName));
        FillSelectedTree(nullptr);
    }
    // As with Add, applying follows in either case and brings the channel table in line with the
    // remaining sources.
    Apply();
}
