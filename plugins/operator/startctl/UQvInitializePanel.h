#pragma once
// The initialize panel: an invisible control panel that, when its "Actions" property is written
// with "DoInitialize" (0), writes the active value of each of its property connections into its
// target and then fires "InitialAction".
#include <cstdint>
#include <string>

#include "framework/UQvSourceControlClient.h"
#include "plugins/operator/QvOperatorPanel.h"

// The library's resources.
TResourceModule StartctlResources();

class TQvInitializePanel : public TQvSourceControlClient {
    QV_CLASS(TQvInitializePanel, TQvSourceControlClient)
public:
    explicit TQvInitializePanel(TComponent* AOwner);
    ~TQvInitializePanel() override;

    static std::string GetDescription(TClass Self);
    static bool GetClassIcon(TClass Self, TBitmap*& Bitmap);
    static std::string GetDependencies(TClass Self);

    void CallSetup() override;
    // Any property of any other panel; none of its own.
    bool CanClientHandle(TQvControlSourcePropListItem* Item, uint32_t VarType, const std::string& Units) override;
    bool CanClientAdd(TQvControlSourcePropListItem* Item, uint32_t VarType, const std::string& Units) override;

    // Writes each resolved connection's active value in list order, then fires "InitialAction". A
    // write that comes back to this panel through its connections (another initialize panel writing
    // this one's "Actions") does not act again.
    void DoInitAction();
    int32_t LastActionValue() const { return FActionValue; }
    const TQvDesignPicture& DesignPicture() const { return FPicture; }

protected:
    // The panel keeps the size it was made with.
    bool CanResize(int& NewWidth, int& NewHeight) override;
    void Paint() override;

private:
    void SetAction(Variant value);
    bool AcceptsTarget(const TQvControlSourcePropListItem* Item) const;

    TQvDesignPicture FPicture;
    int32_t FActionValue = 0;
    bool FSizeFixed = false;
    bool FActing = false;
};
