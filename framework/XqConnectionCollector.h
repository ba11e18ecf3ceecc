#pragma once
// A read-only overview of who is connected to whom under a root control: every data source with the
// panels that take its channels, every panel with the panels that listen to its events, and every
// control panel with the panels whose properties it drives.
#include <memory>
#include <string>
#include <vector>

#include "platform/stream/component.h"

class TQvMSSink;
class TQvSourceControlClient;
class TStringList;
class TWinControl;
class TXqConnectionRoot;
class TXqMeasureSourceEx;

class TXqConnectionTarget : public TObject {
    QV_CLASS(TXqConnectionTarget, TObject)
public:
    TXqConnectionTarget();
    ~TXqConnectionTarget() override;

    // One line per connection.
    std::unique_ptr<TStringList> Lines;
    std::string PanelDescription;
    std::string PanelClassName;
    std::string PanelName;
    // The connected panel (not owned; none for a data-source target). Cleared when the panel goes.
    TComponent* Panel = nullptr;

    int GetConnectionCount() const;
    // Empty outside the lines.
    std::string GetConnection(int Index) const;
};

class TXqConnectionRoot : public TObject {
    QV_CLASS(TXqConnectionRoot, TObject)
public:
    std::vector<std::unique_ptr<TXqConnectionTarget>> Targets;
    std::string PanelDescription;
    std::string PanelClassName;
    std::string PanelName;

    int GetConnectionTargetCount() const { return static_cast<int>(Targets.size()); }
    // nullptr outside the list.
    TXqConnectionTarget* GetConnectionTarget(int Index) const;
};

// A component only to hear when a target's panel is freed, so the overview never names a freed one.
class TXqConnectionCollector : public TComponent {
    QV_CLASS(TXqConnectionCollector, TComponent)
public:
    TXqConnectionCollector();
    ~TXqConnectionCollector() override;

    void Clear();
    // Appends the roots of everything under Root; earlier roots stay.
    void ScanRoot(TWinControl* Root);

    int GetDataSourceRootCount() const { return static_cast<int>(FDataSourceRoots.size()); }
    TXqConnectionRoot* GetDataSourceRoot(int Index) const;
    int GetEventSourceRootCount() const { return static_cast<int>(FEventSourceRoots.size()); }
    TXqConnectionRoot* GetEventSourceRoot(int Index) const;
    int GetControlSourceRootCount() const { return static_cast<int>(FControlSourceRoots.size()); }
    TXqConnectionRoot* GetControlSourceRoot(int Index) const;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    using TRoots = std::vector<std::unique_ptr<TXqConnectionRoot>>;
    void ScanDataSources(TComponent* Owner);
    void ScanEventAndControlSources(TComponent* Owner);
    void ScanPanel(TQvMSSink& Panel);
    std::unique_ptr<TXqConnectionRoot> ControlSourceRoot(TQvSourceControlClient& Client);
    std::unique_ptr<TXqConnectionRoot> EventSourceRoot(TQvMSSink& Panel);
    std::unique_ptr<TXqConnectionRoot> DataSourceRoot(TXqMeasureSourceEx& Source);
    TXqConnectionTarget* AddTarget(TXqConnectionRoot& Root, TComponent* Panel);

    TRoots FDataSourceRoots;
    TRoots FEventSourceRoots;
    TRoots FControlSourceRoots;
};
