#pragma once
// The collector's property page: its name, the data sources whose channels it joins, and the
// channel table that results. Adding or removing a source applies the page at once; the page stays
// open until the host's OK or Cancel.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/forms.h"

class TLabel;
class TPageControl;
class TQvControlSourcePropListItem;
class TTabSheet;
class TTreeView;
class THVKSmartEdit;
class THVKTransparentButton;
class THVKWizardSwitcher;
class TWizardTopicDotLabel;
class TZmCollector;

class TFormCollectorProperties : public TForm {
    QV_CLASS(TFormCollectorProperties, TForm)
public:
    explicit TFormCollectorProperties(TComponent* AOwner);
    ~TFormCollectorProperties() override;

    // The panel the page is for; the collector is taken from it when the page shows.
    void SetCollector(TZmCollector* Panel) { FPanel = Panel; }
    TZmCollector* Collector() const { return FCollector; }

    TPageControl* PageControl = nullptr;
    TTabSheet* TSGeneral = nullptr;
    TTabSheet* TSDataSources = nullptr;
    TTabSheet* TSChannels = nullptr;
    THVKWizardSwitcher* WizardSwitcher = nullptr;
    TWizardTopicDotLabel* NameLabel = nullptr;
    THVKSmartEdit* EDTPanelDescriptionText = nullptr;
    TLabel* AvailableLabel = nullptr;
    TTreeView* AvailableTree = nullptr;
    TLabel* SelectedLabel = nullptr;
    TTreeView* SelectedTree = nullptr;
    THVKTransparentButton* AddButton = nullptr;
    THVKTransparentButton* RemoveButton = nullptr;
    TLabel* ChannelTableLabel = nullptr;
    TTreeView* VCTTreeView = nullptr;

    // Host handlers.
    void DoOnOkEvent(TObject* Sender);
    void DoOnCancelEvent(TObject* Sender);
    void DoOnApplyEvent(TObject* Sender);
    void DoOnProjectChangedEvent(bool Moved);

    void FormShow(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormKeyPress(TObject* Sender, char& Key);
    void AvailableTreeClick(TObject* Sender);
    void SelectedTreeClick(TObject* Sender);
    void AddButtonClick(TObject* Sender);
    void RemoveButtonClick(TObject* Sender);

    void ReadDialogParams();
    void WriteDialogParams();
    void BrowseAvailableDataSources();
    // The data sources the collector may join (none that reads its blocks), sorted by description, then
    // panel name.
    int AvailableCount() const { return static_cast<int>(FAvailable.size()); }
    TQvControlSourcePropListItem* Available(int Index) const;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void Apply();
    void CloseWith(TModalResult Result);
    std::vector<TQvControlSourcePropListItem*> AvailableEntries() const;
    std::vector<TQvControlSourcePropListItem*> SourceEntries() const;
    void FillAvailableTree();
    // Rebuilds SelectedTree from the collector's source list, selecting the node of that panel name.
    void FillSelectedTree(const std::string* Select);
    void FillChannelTable();

    TZmCollector* FPanel = nullptr;
    TZmCollector* FCollector = nullptr;
    std::vector<std::unique_ptr<TQvControlSourcePropListItem>> FAvailable;
};
