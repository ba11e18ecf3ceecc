#pragma once
// What a sink panel's property page uses to choose the data source and the channels the panel
// shows: a "Data sources:" list of the worksheet's data-source panels and a "Channels:" heading above
// the page's channel tree, which shows the chosen source's channels. Choices go straight into the
// panel.
#include <string>

#include "platform/stream/component.h"
#include "toolkit/HVKTansparentTreeView.h"

class TComboBox;
class TQvMSSink;
class TXqMeasureSourceEx;

// A component only to hear when the panel, a listed source or one of its controls is freed.
class TQvPropertyPageHandler : public TComponent {
    QV_CLASS(TQvPropertyPageHandler, TComponent)
public:
    // The tree must lie on a parent control, which receives and owns the headings and the list.
    TQvPropertyPageHandler(TQvMSSink* Sink, THVKTansparentTreeView* TreeView);
    ~TQvPropertyPageHandler() override;

    TQvMSSink* Sink() const { return FSink; }
    // The source whose channels the tree shows, or nullptr.
    TXqMeasureSourceEx* Source() const { return FSource; }
    // Shows another source's channels; the list stays as it is.
    void SetMeasureSource(TXqMeasureSourceEx* Source);
    void FillTreeViewChannels();
    THVKTansparentTreeView* TreeView() const { return FTreeView; }
    TComboBox* SourceComboBox() const { return FSourceComboBox; }

    void DoOnMeasureSourceComboDropDown(TObject* Sender);
    void DoOnMeasureSourceComboChange(TObject* Sender);
    void DoOnClickTreeviewChannel(TObject* Sender, int Id, THVKTreeViewItemStates State);
    void DoOnToMuchChannels(TObject* Sender);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void AddSourceEntry(TXqMeasureSourceEx* Source);
    bool ReadsTheSink(const TXqMeasureSourceEx* Source) const;
    void SelectEntry(const std::string& Text);
    void Watch(TComponent* Component);

    bool FSkipNextClick = false;
    TQvMSSink* FSink = nullptr;
    TXqMeasureSourceEx* FSource = nullptr;
    THVKTansparentTreeView* FTreeView = nullptr;
    TComboBox* FSourceComboBox = nullptr;
};
