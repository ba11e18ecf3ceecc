// A plug-in with one panel class, for the host's tests: a panel with one published value and one
// registered property.
#include "framework/UQvMSSink.h"

class TQvTestPanel : public TQvMSSink {
    QV_CLASS(TQvTestPanel, TQvMSSink)
public:
    explicit TQvTestPanel(TComponent* AOwner) : TQvMSSink(AOwner) {}
    static std::string GetDescription(TClass) { return "Test panel"; }
    static std::string GetDependencies(TClass Self) { return TQvMSSink::GetDependencies(Self) + ",qvtestpanel.so"; }

    int Level() const { return FLevel; }
    void SetLevel(int Value) { FLevel = Value; }
    int LoadFinishedCalls = 0;
    void LoadFinished() override {
        TQvMSSink::LoadFinished();
        ++LoadFinishedCalls;
    }

private:
    int FLevel = 0;
};

PUBLISHED(TQvTestPanel, TQvMSSink, PROPERTY("Level", &TQvTestPanel::Level, &TQvTestPanel::SetLevel, Default(0)));

namespace {
const bool registered = [] {
    RegisterQvPanels<TQvTestPanel>();
    return true;
}();
}  // namespace
