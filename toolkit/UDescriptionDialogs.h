#pragma once
// The open and save dialogs with a description pane at the right: the open dialog shows the chosen
// file's description read-only, the save dialog lets the user write one. Both share one description
// text per process: what the pane held when the last of them closed.
#include <functional>
#include <string>

#include "platform/ui/filedialogs.h"
#include "platform/ui/stdctrls.h"

class TLabel;
class TPanel;

// A memo without a context menu.
class TQvZmMemo : public TMemo {
    QV_CLASS(TQvZmMemo, TMemo)
public:
    explicit TQvZmMemo(TComponent* AOwner) : TMemo(AOwner) {}

protected:
    void WndProc(TMessage& Message) override;
};

// Gives the description of a file.
using TDescriptionProvider = std::function<void(const std::string& FileName, std::string& Description)>;

// The pane and its behaviour, the same in both dialogs; its controls belong to the dialog.
class TDescriptionPane {
public:
    TDescriptionPane(TComponent* Owner, bool Editable);
    TPanel* DescriptionPanel = nullptr;
    TLabel* DescriptionTitel = nullptr;
    TQvZmMemo* DescriptionMemo = nullptr;
    TDescriptionProvider SelectionProvider;
    bool Editable;
    TColor MemoColor = clWindow;
    TColor TitleColor = clBtnText;

    // Before the run: the template's room, and the memo for open (read-only) or save (the text).
    void Prepare(TOpenDialog& Dialog);
    // The window shows: the pane goes into its right part.
    void Show(TOpenDialog& Dialog);
    void SelectionChanged(const std::string& FileName);
    // The window closes: the pane's text becomes the shared text, and the pane leaves the window.
    void Close();
};

class TOpenDescriptionDialog : public TOpenDialog {
    QV_CLASS(TOpenDescriptionDialog, TOpenDialog)
public:
    explicit TOpenDescriptionDialog(TComponent* AOwner);
    TDescriptionPane Pane;
    bool Execute() override;
    static std::string DefaultDescriptionText();
    static void SetDefaultDescriptionText(const std::string& Value);

protected:
    void DoShow() override;
    void DoSelectionChange() override;
    void DoClose() override;
};

class TSaveDescriptionDialog : public TSaveDialog {
    QV_CLASS(TSaveDescriptionDialog, TSaveDialog)
public:
    explicit TSaveDescriptionDialog(TComponent* AOwner);
    TDescriptionPane Pane;
    bool Execute() override;
    static std::string DefaultDescriptionText() { return TOpenDescriptionDialog::DefaultDescriptionText(); }
    static void SetDefaultDescriptionText(const std::string& Value) {
        TOpenDescriptionDialog::SetDefaultDescriptionText(Value);
    }

protected:
    void DoShow() override;
    void DoSelectionChange() override;
    void DoClose() override;
};
