#pragma once
// The connection editor as a panel that control panels place on their own wizard pages: the same
// trees, buttons and value editors as the connection page, bound to a panel with SetTheComponent.
#include <functional>
#include <string>

#include "framework/UQvPropConnectionEditor.h"
#include "platform/ui/extctrls.h"

class TWizardTopicDotLabel;

using TItemSequenceClickedNotifyEvent = std::function<void(TObject* Sender, TQvControlSourcePropListItem* Item)>;

class TCtrlClientPropSelector : public TCustomPanel, public TQvPropConnectionEditor {
    QV_CLASS(TCtrlClientPropSelector, TCustomPanel)
public:
    explicit TCtrlClientPropSelector(TComponent* AOwner);
    // The selector owns the controls of its form file, so that they go wherever it goes.
    TComponent* GetChildOwner() override { return this; }
    ~TCtrlClientPropSelector() override;

    TWizardTopicDotLabel* ItemLabel = nullptr;
    TWizardTopicDotLabel* SequenceLabel = nullptr;
    // For the page that carries the selector; the selector itself never calls it.
    TItemSequenceClickedNotifyEvent OnItemSequenceClicked;

    void SetTheComponent(TQvSourceControlClient* Client);
    TQvSourceControlClient* GetTheComponent() const { return EditorClient(); }
    // Binds the same client again.
    void UpdateControl();
    void ShowDefaultValueControls();
    // The actual-value label stays disabled; then the selected connection's value editors.
    void ShowSomeLabelControls(bool Actual, bool Active, bool Passive);
    // The descriptions of clients whose candidates are asked one by one.
    static bool IsMustFilter(const std::string& Text);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    bool FilterWithCandidates() const override;
    bool FirstConnectionAfterRemovingTheLast() const override;
    bool OffersEnumerationEditors(const std::string& Units) const override { return Units.empty(); }
    void ValueControlsHiddenAfterChange() override { ShowDefaultValueControls(); }
    void ValueEditorsShown() override;
    bool KeepsMovedConnectionSelected() const override { return true; }
    // Shows the stored value again.
    void ValueTextRefused(TValueRow Row, const std::string& StoredText) override;
};
