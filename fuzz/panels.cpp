#include "fuzz/panels.h"

#include "framework/UQvMSSink.h"
#include "framework/UQvSourceControlClient.h"
#include "framework/XqControlSource.h"
#include "framework/XqMeasureSourceEx.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"

void FuzzRegisterPanelBases() {
    for (TClass cls : {TQvControlerPanelBase::StaticClass(), TXqControlSource::StaticClass(),
                       TXqDebugEventSource::StaticClass(), TQvMSSink::StaticClass(),
                       TQvSourceControlClient::StaticClass(), TXqMeasureSourceEx::StaticClass(),
                       TXqMeasureSourceExSingle::StaticClass(), TXqMLSBaseEx::StaticClass()})
        RegisterClass(cls);
}

void FuzzRunMessages() {
    Application->ProcessMessages();
    Application->AdvanceClock(1000);
    Application->ProcessMessages();
}

void FuzzShow(TComponent* Component) {
    auto* control = dynamic_cast<TControl*>(Component);
    if (!control) return;
    if (auto* form = dynamic_cast<TCustomForm*>(control)) {
        form->Show();
        FuzzRunMessages();
        form->Hide();
        return;
    }
    TForm host(nullptr);
    host.SetBounds(0, 0, 64, 48);
    control->SetParent(&host);
    host.Show();
    FuzzRunMessages();
    control->SetParent(nullptr);
}
