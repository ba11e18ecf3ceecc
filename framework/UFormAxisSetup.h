#pragma once
// The axis setup dialog of a chart panel: the caller fills one name, minimum and maximum per axis,
// shows the form modally and reads the edited ranges back. Modal results: 1 "OK", 2 "Cancel",
// 5 "Set defaults".
#include <string>
#include <vector>

#include "platform/ui/forms.h"

class TComboBox;
class TLabel;
class TPanel;
class THVKDialogBackGroundPanel;
class THVKSmartEdit;
class THVKTransparentButton;
class TWizardTopicDotLabel;

class TFormAxisSetup : public TForm {
    QV_CLASS(TFormAxisSetup, TForm)
public:
    explicit TFormAxisSetup(TComponent* AOwner);

    int CurrentIndex = 0;  // the axis the edits show
    std::vector<double> MinValues;
    std::vector<double> MaxValues;
    std::vector<std::string> Names;

    THVKDialogBackGroundPanel* HVKDialogBackGroundPanel1 = nullptr;
    TWizardTopicDotLabel* TopicChannel = nullptr;
    TWizardTopicDotLabel* TopicParameters = nullptr;
    TComboBox* CBNames = nullptr;
    TLabel* LMin = nullptr;
    THVKSmartEdit* EMin = nullptr;
    TLabel* LMax = nullptr;
    THVKSmartEdit* EMax = nullptr;
    TPanel* BottomStrip = nullptr;
    THVKTransparentButton* BDefaults = nullptr;
    THVKTransparentButton* BCancel = nullptr;
    THVKTransparentButton* BOK = nullptr;

private:
    void FormShow();
    void ShowEntry(int Index);
    // Texts that are no numbers leave their value as it was.
    void StoreEdits();
    void SelectionChanged();
    // Whether both arrays hold an entry of that index.
    bool HasEntry(int Index) const;
};
