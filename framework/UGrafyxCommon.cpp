#include "framework/UGrafyxCommon.h"

TQvGrafyxUI::TQvGrafyxUI(TComponent* AOwner) : THVKGrafyxUI(AOwner) {}

void TQvGrafyxUI::Paint() {
    THVKGrafyxUI::Paint();
    if (OnAfterPaint) OnAfterPaint(this);
}
