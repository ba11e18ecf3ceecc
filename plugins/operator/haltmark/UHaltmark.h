#pragma once
// The quit panel: an invisible panel whose "Actions" property, written with "Quit" (1), asks the host
// to end the application, after a question unless it is to quit without asking.
#include <cstdint>
#include <string>

#include "framework/UQvMSSink.h"
#include "plugins/operator/QvOperatorPanel.h"

TResourceModule HaltmarkResources();

enum TQuitMethod { qumAsk, qumAlways };
QV_ENUM_IDENTS(TQuitMethod, qumAsk, qumAlways)

class THaltmark : public TQvMSSink {
    QV_CLASS(THaltmark, TQvMSSink)
public:
    explicit THaltmark(TComponent* AOwner);
    ~THaltmark() override;

    static std::string GetDescription(TClass Self);
    static bool GetClassIcon(TClass Self, TBitmap*& Bitmap);
    static std::string GetDependencies(TClass Self);

    void CallSetup() override;

    TQuitMethod QuitMethod() const { return FQuitMethod; }
    void SetQuitMethod(TQuitMethod Value) { FQuitMethod = Value; }
    int32_t LastActionValue() const { return FActionValue; }
    const TQvDesignPicture& DesignPicture() const { return FPicture; }

protected:
    void Paint() override;

private:
    void SetAction(Variant value);
    void RequestQuit();

    TQvDesignPicture FPicture;
    TQuitMethod FQuitMethod = qumAsk;
    int32_t FActionValue = 0;
};

PUBLISHED(THaltmark, TQvMSSink,
          PROPERTY("QuitMethod", &THaltmark::QuitMethod, &THaltmark::SetQuitMethod, Default(qumAsk)));
