#include "toolkit/UDescriptionDialogs.h"

#include <algorithm>

#include "platform/core/fileutils.h"
#include "platform/gfx/graphics.h"
#include "platform/ui/extctrls.h"

namespace {

std::string& SharedDescription() {
    static std::string text;
    return text;
}

// The memo's text without the line end it gives its last line.
std::string MemoText(const TMemo* Memo) {
    std::string text = Memo->Text();
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
    return text;
}

}  // namespace

void TQvZmMemo::WndProc(TMessage& Message) {
    if (Message.Msg == WM_RBUTTONUP) {
        MouseUp(mbRight, KeysToShiftState(Message.WParam), LParamX(Message.LParam), LParamY(Message.LParam));
        return;
    }
    TMemo::WndProc(Message);
}

// ---- TDescriptionPane ------------------------------------------------------------------------------

TDescriptionPane::TDescriptionPane(TComponent* Owner, bool AEditable) : Editable(AEditable) {
    DescriptionPanel = new TPanel(Owner);
    DescriptionPanel->SetName("DescriptionPanel");
    DescriptionPanel->SetCaption("");
    DescriptionPanel->SetBevelOuter(bvNone);
    DescriptionPanel->SetBevelInner(bvLowered);
    DescriptionPanel->SetBevelWidth(1);
    DescriptionPanel->SetBorderWidth(2);
    DescriptionTitel = new TLabel(Owner);
    DescriptionTitel->SetName("DescriptionTitel");
    DescriptionTitel->SetParent(DescriptionPanel);
    DescriptionTitel->SetCaption("Description:");
    DescriptionTitel->Font()->SetStyle({fsBold});
    DescriptionTitel->SetAlign(alTop);
    DescriptionMemo = new TQvZmMemo(Owner);
    DescriptionMemo->SetName("DescriptionMemo");
    DescriptionMemo->SetParent(DescriptionPanel);
    DescriptionMemo->SetAlign(alClient);
    DescriptionMemo->SetWordWrap(true);
}

void TDescriptionPane::Prepare(TOpenDialog& Dialog) {
    DescriptionMemo->SetColor(MemoColor);
    DescriptionTitel->Font()->SetColor(TitleColor);
    DescriptionMemo->SetEnabled(Editable);
    if (Editable) DescriptionMemo->SetText(SharedDescription());
    Dialog.TemplateWidth = Dialog.Options.Contains(ofOldStyleDialog) ? 0 : PictureTemplateWidth;
}

// From 3 pixels left of the standard controls' right edge to 3 pixels inside the window, from 31 to
// 346 pixels below the top of its client area.
void TDescriptionPane::Show(TOpenDialog& Dialog) {
    TFileDialogWindow* window = Dialog.FileWindow();
    if (!window) return;
    const int left = window->StandardArea().Right - 3;
    DescriptionPanel->SetParent(window);
    DescriptionPanel->SetBounds(left, 31, std::max(window->ClientWidth() - 3 - left, 0), 346 - 31);
    // The template's room stays at the right when a host sizes the window.
    DescriptionPanel->SetAnchors({akTop, akRight});
}

void TDescriptionPane::SelectionChanged(const std::string& FileName) {
    if (!SelectionProvider || !FileExists(FileName)) return;
    std::string description;
    SelectionProvider(FileName, description);
    DescriptionMemo->SetText(description);
}

void TDescriptionPane::Close() {
    SharedDescription() = MemoText(DescriptionMemo);
    DescriptionPanel->SetParent(nullptr);
}

// ---- the dialogs -----------------------------------------------------------------------------------

TOpenDescriptionDialog::TOpenDescriptionDialog(TComponent* AOwner) : TOpenDialog(AOwner), Pane(this, false) {}

std::string TOpenDescriptionDialog::DefaultDescriptionText() { return SharedDescription(); }

void TOpenDescriptionDialog::SetDefaultDescriptionText(const std::string& Value) { SharedDescription() = Value; }

bool TOpenDescriptionDialog::Execute() {
    Pane.Prepare(*this);
    return TOpenDialog::Execute();
}

void TOpenDescriptionDialog::DoShow() {
    Pane.Show(*this);
    TOpenDialog::DoShow();
}

void TOpenDescriptionDialog::DoSelectionChange() {
    Pane.SelectionChanged(FileName);
    TOpenDialog::DoSelectionChange();
}

void TOpenDescriptionDialog::DoClose() {
    Pane.Close();
    TOpenDialog::DoClose();
}

TSaveDescriptionDialog::TSaveDescriptionDialog(TComponent* AOwner) : TSaveDialog(AOwner), Pane(this, true) {}

bool TSaveDescriptionDialog::Execute() {
    Pane.Prepare(*this);
    return TSaveDialog::Execute();
}

void TSaveDescriptionDialog::DoShow() {
    Pane.Show(*this);
    TSaveDialog::DoShow();
}

void TSaveDescriptionDialog::DoSelectionChange() {
    Pane.SelectionChanged(FileName);
    TSaveDialog::DoSelectionChange();
}

void TSaveDescriptionDialog::DoClose() {
    Pane.Close();
    TSaveDialog::DoClose();
}
