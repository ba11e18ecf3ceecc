#pragma once
// Standard controls with a plain look: label, button, edit, memo, check box, radio button, group box,
// combo box, list box and scroll bar.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/forms.h"

class TStrings;
class TStringList;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout { tlTop, tlCenter, tlBottom };
QV_ENUM_IDENTS(TAlignment, taLeftJustify, taRightJustify, taCenter)
QV_ENUM_IDENTS(TTextLayout, tlTop, tlCenter, tlBottom)

// Draws Text in Rect with the alignment and layout (and word wrap) in the canvas's font; disabled text
// is drawn grey.
void DrawControlText(TCanvas* Canvas, const std::string& Text, TRect Rect, TAlignment Alignment,
                     TTextLayout Layout, bool WordWrap, bool Enabled);

// The size Text takes drawn by DrawControlText word-wrapped within Width in Font: each of its lines, a
// line too long broken at its blanks (a word wider than Width stands alone, as wide as it is).
TSize WrappedTextExtent(const TFont* Font, const std::string& Text, int Width);

class TLabel : public TGraphicControl {
    QV_CLASS(TLabel, TGraphicControl)
public:
    explicit TLabel(TComponent* AOwner);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    // A transparent label leaves what is beneath it; an opaque one fills with Color first.
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    TTextLayout Layout() const { return FLayout; }
    void SetLayout(TTextLayout Value);
    TWinControl* FocusControl = nullptr;

protected:
    void Paint() override;
    void TextChanged() override;
    void FontChanged() override;
    void Loaded() override;

private:
    // Takes the size of the caption when AutoSize; not while a stream sets the properties one by one
    // (the size read stays until Loaded), so the order they are read in does not matter.
    void AdjustBounds();
    bool FAutoSize = true;
    TAlignment FAlignment = taLeftJustify;
    bool FWordWrap = false;
    bool FTransparent = false;
    TTextLayout FLayout = tlTop;
};

class TButton : public TWinControl {
    QV_CLASS(TButton, TWinControl)
public:
    explicit TButton(TComponent* AOwner);
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult Value) { FModalResult = Value; }
    // Enter on the form clicks the default button, Escape the cancel button.
    bool Default() const { return FDefault; }
    void SetDefault(bool Value);
    bool Cancel() const { return FCancel; }
    void SetCancel(bool Value) { FCancel = Value; }
    // Sets the form's ModalResult to the button's (when not mrNone), then OnClick.
    void Click() override;
    bool DialogKeyAction(uint16_t Key) override;

protected:
    void Paint() override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;

private:
    TModalResult FModalResult = mrNone;
    bool FDefault = false;
    bool FCancel = false;
};

// A one-line text editor, as the platform's edit field. A caret shows where typing goes while the field has
// the focus; a click places it, a drag selects, a double click selects the word under it. The arrows
// (Ctrl: by words), Home and End move it, and with Shift they select. Typing, Backspace and Delete replace
// the selection. Ctrl+A selects all; Ctrl+C, Ctrl+X and Ctrl+V copy, cut and paste through the clipboard
// (clipbrd.h; they come as the characters 1, 3, 24 and 22 that those keys type). With AutoSelect the text
// is selected whenever the field gets the focus (by Tab, as its form shows, in code; a click then places
// the caret). A text too long for the field scrolls to keep the caret in view. Positions are byte
// offsets into the UTF-8 text; the caret moves by whole characters.
class TCustomEdit : public TWinControl {
    QV_CLASS(TCustomEdit, TWinControl)
public:
    explicit TCustomEdit(TComponent* AOwner);
    // Every change of the text fires OnChange.
    void SetText(const std::string& Value) override;
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool Value) { FAutoSelect = Value; }
    // Shown once for each character in place of the text; 0 shows the text. Such a text is not copied.
    char PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(char Value);
    int MaxLength() const { return FMaxLength; }  // 0: no limit (bytes of the UTF-8 text)
    void SetMaxLength(int Value);
    int SelStart() const { return std::min(FAnchor, FCaret); }
    // Puts the caret there, selecting nothing.
    void SetSelStart(int Value);
    int SelLength() const { return FCaret > FAnchor ? FCaret - FAnchor : FAnchor - FCaret; }
    // Selects from SelStart on, the caret at the selection's end.
    void SetSelLength(int Value);
    // Where the caret stands: the end of the selection that Shift moves.
    int CaretPos() const { return FCaret; }
    std::string SelText() const;
    void SetSelText(const std::string& Value);
    void SelectAll();
    void ClearSelection() { SetSelText(""); }
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    void Clear() { SetText(""); }
    TNotifyEvent OnChange;

protected:
    virtual void Change();
    // A multi-line editor takes line breaks in a paste and selects nothing on entry.
    virtual bool MultiLine() const { return false; }
    void KeyPress(char& Key) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void DoEnter() override;
    void Paint() override;
    void TextChanged() override;

private:
    // Moves the caret to Pos; with Extend the anchor stays, so the selection runs from it to Pos.
    void MoveCaret(int Pos, bool Extend);
    // The text as shown: one mark per character for a password.
    std::string Shown(int Bytes) const;
    // The client x where the character at Pos starts, and the position whose start is nearest to X.
    int TextX(int Pos) const;
    int PosAt(int X) const;
    void ScrollToCaret();
    bool FReadOnly = false;
    bool FAutoSelect = true;
    char FPasswordChar = 0;
    int FMaxLength = 0;
    int FAnchor = 0;
    int FCaret = 0;
    int FScroll = 0;  // pixels of the text scrolled out at the left
    bool FSelecting = false;  // a drag selects
};

class TEdit : public TCustomEdit {
    QV_CLASS(TEdit, TCustomEdit)
public:
    explicit TEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}
};

// A multi-line editor whose text is its Lines (lines end with CR LF in Text).
class TMemo : public TCustomEdit {
    QV_CLASS(TMemo, TCustomEdit)
public:
    explicit TMemo(TComponent* AOwner);
    ~TMemo() override;
    TStrings* Lines() const;
    void SetLines(const TStrings* Value);
    void SetText(const std::string& Value) override;
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value) { FWordWrap = Value; }

protected:
    bool MultiLine() const override { return true; }
    void KeyPress(char& Key) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Paint() override;

private:
    std::unique_ptr<TStringList> FLines;
    bool FWordWrap = true;
    bool FSyncing = false;
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
QV_ENUM_IDENTS(TCheckBoxState, cbUnchecked, cbChecked, cbGrayed)

class TCheckBox : public TWinControl {
    QV_CLASS(TCheckBox, TWinControl)
public:
    explicit TCheckBox(TComponent* AOwner);
    bool Checked() const { return FState == cbChecked; }
    void SetChecked(bool Value) { SetState(Value ? cbChecked : cbUnchecked); }
    TCheckBoxState State() const { return FState; }
    // A change fires OnClick, as a user's click does.
    void SetState(TCheckBoxState Value);
    bool AllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool Value) { FAllowGrayed = Value; }
    TAlignment Alignment = taRightJustify;  // the caption's side of the box
    // Unchecked → checked → grayed (when allowed) → unchecked.
    void Click() override;

protected:
    void Paint() override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;

private:
    TCheckBoxState FState = cbUnchecked;
    bool FAllowGrayed = false;
    bool FClicking = false;
};

// Radio buttons of one parent exclude one another.
class TRadioButton : public TWinControl {
    QV_CLASS(TRadioButton, TWinControl)
public:
    explicit TRadioButton(TComponent* AOwner);
    bool Checked() const { return FChecked; }
    // Checking unchecks the siblings and fires OnClick.
    void SetChecked(bool Value);
    void Click() override;
    // A caption that does not fit on one line wraps at words.
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);

protected:
    void Paint() override;

private:
    bool FChecked = false;
    bool FWordWrap = false;
    bool FClicking = false;
};

class TGroupBox : public TCustomControl {
    QV_CLASS(TGroupBox, TCustomControl)
public:
    explicit TGroupBox(TComponent* AOwner);
    void AdjustClientRect(TRect& Rect) override;

protected:
    void Paint() override;
    void TextChanged() override;
};

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
QV_ENUM_IDENTS(TComboBoxStyle, csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable)

// Items hold strings with objects (not owned). Text follows ItemIndex; in the editable styles typing
// changes Text and ItemIndex becomes the item of that text, or -1.
class TComboBox : public TWinControl {
    QV_CLASS(TComboBox, TWinControl)
public:
    explicit TComboBox(TComponent* AOwner);
    ~TComboBox() override;
    TComboBoxStyle Style() const { return FStyle; }
    void SetStyle(TComboBoxStyle Value);
    TStrings* Items() const;
    void SetItems(const TStrings* Value);
    int ItemIndex() const { return FItemIndex; }
    // Selects without events; outside the items it selects none (-1).
    void SetItemIndex(int Value);
    void SetText(const std::string& Value) override;
    int DropDownCount = 8;
    // What a user's pick in the drop-down does: select, OnClick, then OnSelect (else OnChange).
    void SelectByUser(int Index);
    void Clear();
    // The drop-down list is a window of its own below the combo box: as wide as the combo box, or as
    // DroppedWidth when that is more, with a vertical scroll bar while there are more items than
    // DropDownCount. Dropping it down runs DropDown first, closing it runs CloseUp after; a pick in it
    // closes it. A click on the combo box's button (anywhere on a drop-down list) drops it down or
    // closes it.
    bool DroppedDown() const;
    void SetDroppedDown(bool Value);
    // The list's least width (CB_SETDROPPEDWIDTH, CB_GETDROPPEDWIDTH).
    int DroppedWidth() const { return FDroppedWidth; }
    void SetDroppedWidth(int Value);
    TWinControl* ListWindow();
    // The height of the edit field; the drop-down styles keep it whatever height is asked for.
    int FieldHeight() const;
    TNotifyEvent OnChange;
    TNotifyEvent OnSelect;
    TNotifyEvent OnDropDown;
    TNotifyEvent OnCloseUp;

protected:
    // Fires OnDropDown.
    virtual void DropDown();
    // Fires OnCloseUp.
    virtual void CloseUp();
    bool CanResize(int& NewWidth, int& NewHeight) override;
    void WndProc(TMessage& Message) override;
    void Paint() override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyPress(char& Key) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void FontChanged() override;
    void DoExit() override;

private:
    void ItemsChanged();
    std::unique_ptr<TStringList> FItems;
    TComboBoxStyle FStyle = csDropDown;
    int FItemIndex = -1;
    int FDroppedWidth = 0;
    std::unique_ptr<TWinControl> FList;
};

class TListBox : public TWinControl {
    QV_CLASS(TListBox, TWinControl)
public:
    explicit TListBox(TComponent* AOwner);
    ~TListBox() override;
    TStrings* Items() const;
    void SetItems(const TStrings* Value);
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int Value);
    int ItemHeight() const;
    int TopIndex() const { return FTopIndex; }
    void SetTopIndex(int Value);
    // The item at a client point, or -1.
    int ItemAtPos(const TPoint& Pos) const;
    void Clear();

protected:
    void Paint() override;
    // Runs after every change of the items.
    virtual void ItemsChanged();
    // Draws one item (its text, highlighted when selected) in Rect.
    virtual void DrawItem(TCanvas* Canvas, int Index, const TRect& Rect);
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;

private:
    std::unique_ptr<TStringList> FItems;
    int FItemIndex = -1;
    int FTopIndex = 0;
};

// A list box with a check box before each item. The ticks belong to item positions; an item added
// at the end starts unticked. A click on an item's box, or Space on the selected item, toggles its tick and
// fires OnClickCheck; setting Checked in code fires nothing.
class TCheckListBox : public TListBox {
    QV_CLASS(TCheckListBox, TListBox)
public:
    explicit TCheckListBox(TComponent* AOwner);
    bool Checked(int Index) const;  // false outside the items
    // Raises EListError outside the items.
    void SetChecked(int Index, bool Value);
    TNotifyEvent OnClickCheck;

protected:
    void ItemsChanged() override;
    void DrawItem(TCanvas* Canvas, int Index, const TRect& Rect) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;

private:
    void ToggleByUser(int Index);
    std::vector<bool> FChecked;
};

enum TScrollBarKind { sbHorizontal, sbVertical };
QV_ENUM_IDENTS(TScrollBarKind, sbHorizontal, sbVertical)
enum TScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll };
using TScrollEvent = std::function<void(TObject* Sender, TScrollCode ScrollCode, int& ScrollPos)>;

class TScrollBarParts;

class TScrollBar : public TWinControl {
    QV_CLASS(TScrollBar, TWinControl)
public:
    explicit TScrollBar(TComponent* AOwner);
    TScrollBarKind Kind() const { return FKind; }
    void SetKind(TScrollBarKind Value);
    int Min() const { return FMin; }
    int Max() const { return FMax; }
    int Position() const { return FPosition; }
    // Limited to Min..Max; a change fires OnChange.
    void SetPosition(int Value);
    void SetMin(int Value) { SetParams(FPosition, Value, FMax); }
    void SetMax(int Value) { SetParams(FPosition, FMin, Value); }
    // Raises EInvalidOperation when Max < Min.
    void SetParams(int APosition, int AMin, int AMax);
    int SmallChange = 1;
    int LargeChange = 1;
    int PageSize = 0;
    TNotifyEvent OnChange;
    TScrollEvent OnScroll;

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;

private:
    void Scroll(TScrollCode Code, int Pos);
    int Stepped(int64_t Change) const;  // the position moved by Change, limited to the Integer range
    TScrollBarParts Parts() const;
    TScrollBarKind FKind = sbHorizontal;
    int FMin = 0;
    int FMax = 100;
    int FPosition = 0;
};
