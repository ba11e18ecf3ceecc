#pragma once
// Building blocks of a chart panel around the chart control.
#include "chart/UHVKGrafyxInterface.h"

// The chart control with one callback after each completed paint, where a chart panel draws what
// it lays over the chart.
class TQvGrafyxUI : public THVKGrafyxUI {
    QV_CLASS(TQvGrafyxUI, THVKGrafyxUI)
public:
    explicit TQvGrafyxUI(TComponent* AOwner);

    TNotifyEvent OnAfterPaint;  // sender: the chart itself

    void Paint() override;
};
