// The standard controls, each from the marker line of its name: TLabel, TButton, TCustomEdit (the
// one-line field: caret, selection, keys, clipboard), TMemo, TCheckBox, TRadioButton, TGroupBox,
// TComboBox, TListBox, TCheckListBox, TScrollBar; then the classes streams create by name. Their
// shared look is controlfaces, the combo box's list combolist, the scroll bar's parts scrollbarparts.
#include "platform/ui/stdctrls.h"

#include <algorithm>
#include <cstdlib>

#include "platform/core/classes.h"
#include "platform/core/exception.h"
#include "platform/core/sysutils.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/graphics.h"
#include "platform/ui/clipbrd.h"
#include "platform/ui/combolist.h"
#include "platform/ui/controlfaces.h"
#include "platform/ui/scrollbarparts.h"

namespace {

using namespace controlfaces;

// Side in pixels of the square in a check list row. Drawing the row and testing a press both use
// it, so a change here moves the two together.
constexpr int kCheckSize = 13;

}  // namespace

// Passes DT_NOPREFIX, so an ampersand in the text is drawn as it stands instead of underlining the
// next letter. Controls whose caption carries an access key go through DrawCaptionText instead.
void DrawControlText(TCanvas* Canvas, const std::string& Text, TRect Rect, TAlignment Alignment,
                     TTextLayout Layout, bool WordWrap, bool Enabled) {
    DrawTextAs(Canvas, Text, Rect, Alignment, Layout, WordWrap, Enabled, DT_NOPREFIX);
}

// Measures on a canvas of its own, so it needs no control that is already showing. DT_CALCRECT
// makes DrawText fit the rectangle to the wrapped text and draw nothing; the flags must match
// those used for drawing, or the size is wrong.
TSize WrappedTextExtent(const TFont* Font, const std::string& Text, int Width) {
    TCanvas measure;
    measure.Font()->Assign(Font);
    // A width of 0 or less becomes 1, so there is a positive width to wrap at; the height starts
    // at 0 and is filled in by the measuring.
    TRect r = Bounds(0, 0, std::max(Width, 1), 0);
    measure.DrawText(Text, r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    return TSize{r.Width(), r.Height()};
}

// TLabel

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetParentColor(true);
    SetBounds(0, 0, 65, 17);
}

// Switching it on fits the label at once. Switching it off leaves the present size, because
// AdjustBounds returns early without FAutoSize.
void TLabel::SetAutoSize(bool Value) {
    if (Value == FAutoSize) return;
    FAutoSize = Value;
    AdjustBounds();
}

void TLabel::SetAlignment(TAlignment Value) {
    if (Value == FAlignment) return;
    FAlignment = Value;
    Invalidate();
}

// The bounds may come out unchanged, or be left alone without AutoSize, while the text still flows
// differently, so the repaint is asked for separately.
void TLabel::SetWordWrap(bool Value) {
    if (Value == FWordWrap) return;
    FWordWrap = Value;
    AdjustBounds();
    Invalidate();
}

void TLabel::SetTransparent(bool Value) {
    if (Value == FTransparent) return;
    FTransparent = Value;
    Invalidate();
}

void TLabel::SetLayout(TTextLayout Value) {
    if (Value == FLayout) return;
    FLayout = Value;
    Invalidate();
}

// The label is fitted before the base class reacts, so whatever follows the change finds the new
// size.
void TLabel::TextChanged() {
    AdjustBounds();
    TGraphicControl::TextChanged();
}

void TLabel::FontChanged() {
    AdjustBounds();
    TGraphicControl::FontChanged();
}

// AdjustBounds does nothing while csReading is set, so the fitting skipped by the setters during
// reading is made up here, when caption, font and alignment are known together.
void TLabel::Loaded() {
    TGraphicControl::Loaded();
    AdjustBounds();
}

// Fits the label to its text when AutoSize is on. With WordWrap the width is kept and the height
// follows the number of lines; otherwise both follow the one measured text, and the alignment
// decides which edge stays in place.
void TLabel::AdjustBounds() {
    if (!FAutoSize || ComponentState().Contains(csReading)) return;
    // An empty caption is measured as one space, so the label keeps the height of a line instead
    // of shrinking to nothing.
    const std::string text = Caption().empty() ? " " : Caption();
    if (FWordWrap) {
        // Keeps the width, takes the height of the wrapped text.
        int lines = 1;
        int width = 0;
        std::string word;
        std::string line;
        // Runs one step past the last character, so the end of the text closes the last word just
        // as a space does.
        for (size_t i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == ' ') {
                const std::string candidate = line.empty() ? word : line + " " + word;
                // A word that starts a line is taken even when it is wider than the label, so no
                // empty line is counted before it. If "aa bb" fits but "aa bb cc" does not, lines
                // goes from 1 to 2 and the new line starts as "cc".
                if (!line.empty() && ScreenTextExtent(Font(), candidate).cx > Width()) {
                    ++lines;
                    line = word;
                } else {
                    line = candidate;
                }
                width = std::max(width, ScreenTextExtent(Font(), line).cx);
                word.clear();
            } else {
                word += text[i];
            }
        }
        // The height of "Wg", with a capital and a descender, stands for each line: 3 lines of 13
        // pixels make a label 39 high.
        SetBounds(Left(), Top(), Width(), lines * ScreenTextExtent(Font(), "Wg").cy);
        return;
    }
    const TSize size = ScreenTextExtent(Font(), text);
    int left = Left();
    // Keeps the right edge, or the middle, where it was. At Left 10 and Width 65, a text 45 wide
    // moves a right-justified label to 30, so its right edge stays at 75, and a centred one to 20.
    if (FAlignment == taRightJustify) left += Width() - size.cx;
    else if (FAlignment == taCenter) left += (Width() - size.cx) / 2;
    SetBounds(left, Top(), size.cx, size.cy);
}

void TLabel::Paint() {
    TCanvas* c = Canvas();
    // A transparent label skips the fill, so what was painted beneath it shows between the
    // letters.
    if (!FTransparent) Fill(c, ClientRect(), Color());
    UseFont(c, Font());
    DrawControlText(c, Caption(), ClientRect(), FAlignment, FLayout, FWordWrap, Enabled());
}

// TButton

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
    SetTabStop(true);
    SetBounds(0, 0, 75, 25);
}

void TButton::SetDefault(bool Value) {
    if (Value == FDefault) return;
    FDefault = Value;
    Invalidate();
}

// The form gets its modal result before the base Click, so a click handler run from there finds it
// set and can still change it, for example back to mrNone to keep the dialog open. A button
// without a form is just clicked.
void TButton::Click() {
    if (FModalResult != mrNone) {
        if (TCustomForm* form = ParentForm()) form->SetModalResult(FModalResult);
    }
    TWinControl::Click();
}

// Lets the button answer Enter as the default button or Escape as the cancel button without
// looking at the focus. True tells the caller that the key was used.
bool TButton::DialogKeyAction(uint16_t Key) {
    if ((Key == VK_RETURN && FDefault) || (Key == VK_ESCAPE && FCancel)) {
        Click();
        return true;
    }
    return false;
}

// The base class sees the key first and may set it to 0, in which case the button does not click.
void TButton::KeyDown(uint16_t& Key, TShiftState Shift) {
    TWinControl::KeyDown(Key, Shift);
    if (Key == VK_SPACE || Key == VK_RETURN) {
        // Key is cleared before Click, so the caller finds it used whatever the click goes on to
        // do.
        Key = 0;
        Click();
    }
}

void TButton::Paint() {
    TCanvas* c = ControlCanvas();
    TRect r = ClientRect();
    // The black frame takes one pixel on each side, and the face is drawn inside it, so a default
    // or focused button has a slightly smaller face in the same bounds.
    if (FDefault || Focused()) {
        c->Brush()->SetColor(clBlack);
        c->FrameRect(r);
        r = TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    }
    // Holding the mouse capture counts as being pressed, so no separate pressed flag is kept.
    const bool down = MouseCapture();
    RaisedFace(c, r, down);
    UseFont(c, Font());
    // Moves the caption one pixel right and down with the sunken face; both corners shift, so the
    // text area keeps its size.
    if (down) r = TRect{r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1};
    DrawCaptionText(c, Caption(), r, taCenter, tlCenter, false, Enabled());
    const TRect all = ClientRect();
    if (Focused()) DrawFocusMark(c, TRect{all.Left + 4, all.Top + 4, all.Right - 4, all.Bottom - 4});
}

// TCustomEdit

namespace {

// In UTF-8 the bytes after the first of a character have the form 10xxxxxx. For a character stored
// as C3 A9, C3 & C0 gives C0, a start, and A9 & C0 gives 80, a continuation.
bool Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The start of the character before Pos, and the end of the character at Pos.
int PrevChar(const std::string& t, int pos) {
    // Positions in the edit are byte offsets, so a step must skip continuation bytes. With a
    // two-byte character at offset 0, position 2 goes back over byte 1 to 0.
    if (pos <= 0) return 0;
    --pos;
    while (pos > 0 && Continuation(t[static_cast<size_t>(pos)])) --pos;
    return pos;
}

// Counterpart of PrevChar. At or past the end it keeps returning the length, so a loop that steps
// with it needs its own stop at the end.
int NextChar(const std::string& t, int pos) {
    const int n = static_cast<int>(t.size());
    if (pos >= n) return n;
    ++pos;
    while (pos < n && Continuation(t[static_cast<size_t>(pos)])) ++pos;
    return pos;
}

// Pos must lie inside the text; the callers check the range first. Blanks are single bytes that do
// not occur inside a longer UTF-8 character, so the word functions can walk byte by byte and still
// stop between characters.
bool Blank(const std::string& t, int pos) { return t[static_cast<size_t>(pos)] == ' ' || t[static_cast<size_t>(pos)] == '\t'; }

// Ctrl+Left: the start of the word before Pos; Ctrl+Right: the start of the word after it.
int PrevWord(const std::string& t, int pos) {
    while (pos > 0 && Blank(t, pos - 1)) --pos;
    while (pos > 0 && !Blank(t, pos - 1)) --pos;
    return pos;
}

// Leaves the current word, then the blanks behind it. In "ab  cd", position 1 goes to 2 and then
// to 4; PrevWord from 4 passes the blanks back to 2 and the word back to 0.
int NextWord(const std::string& t, int pos) {
    const int n = static_cast<int>(t.size());
    while (pos < n && !Blank(t, pos)) ++pos;
    while (pos < n && Blank(t, pos)) ++pos;
    return pos;
}

// Where the text starts in an edit field: inside its sunken frame, two pixels in.
constexpr int kEditTextLeft = 4;

}  // namespace

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
    SetTabStop(true);
    SetColor(clWindow);
    ControlStyle.Exclude(csSetCaption);
    SetBounds(0, 0, 121, 21);
}

// Limits and compares the text, then hands it to the base class. FMaxLength counts bytes, and 0
// means no limit.
void TCustomEdit::SetText(const std::string& Value) {
    std::string text = Value;
    if (FMaxLength > 0 && static_cast<int>(text.size()) > FMaxLength) text.resize(static_cast<size_t>(FMaxLength));
    // Compared after the limit is applied: with a limit of 3 and "abc" in the field, setting
    // "abcd" is no change.
    if (text == Text()) return;
    TWinControl::SetText(text);
}

// Anchor and caret are pulled back into the new text before anything measures or reports it; Shown
// and SelText cut the text at these offsets. OnChange comes last, through Change, so a handler
// finds valid positions.
void TCustomEdit::TextChanged() {
    const int len = static_cast<int>(Text().size());
    FAnchor = std::min(FAnchor, len);
    FCaret = std::min(FCaret, len);
    ScrollToCaret();
    TWinControl::TextChanged();
    Change();
}

void TCustomEdit::Change() {
    if (OnChange) OnChange(this);
}

// A negative limit becomes 0, no limit. Text already in the field is not shortened here; the limit
// takes effect at the next SetText or insertion.
void TCustomEdit::SetMaxLength(int Value) { FMaxLength = std::max(Value, 0); }

// Also drops the selection, since anchor and caret meet at the new place. To select a range, set
// SelStart first and SelLength after it.
void TCustomEdit::SetSelStart(int Value) {
    FAnchor = FCaret = std::clamp(Value, 0, static_cast<int>(Text().size()));
    ScrollToCaret();
    Invalidate();
}

// Keeps the start, also of a selection made backwards, and puts the caret at the far end. In a
// text of 10 bytes with the start at 7, a length of 5 is cut to 3 and the caret stands at 10.
void TCustomEdit::SetSelLength(int Value) {
    FAnchor = SelStart();
    FCaret = FAnchor + std::clamp(Value, 0, static_cast<int>(Text().size()) - FAnchor);
    ScrollToCaret();
    Invalidate();
}

std::string TCustomEdit::SelText() const {
    return Text().substr(static_cast<size_t>(SelStart()), static_cast<size_t>(SelLength()));
}

// Replaces the selection, or inserts at the caret when nothing is selected. Typing and pasting
// both come through here, so the length limit is kept in this one place for them.
void TCustomEdit::SetSelText(const std::string& Value) {
    std::string text = Text();
    std::string insert = Value;
    const int start = SelStart();
    if (FMaxLength > 0) {
        // The selected bytes are about to go, so they count as free: a limit of 10 with 8 bytes of
        // text, 3 of them selected, leaves room for 5. When the text outside the selection already
        // fills the limit, nothing is replaced.
        const int room = FMaxLength - (static_cast<int>(text.size()) - SelLength());
        if (room <= 0) return;
        if (static_cast<int>(insert.size()) > room) {
            // whole characters only
            int cut = room;
            while (cut > 0 && Continuation(insert[static_cast<size_t>(cut)])) --cut;
            // The cut was moved back to the start of a character. With room for 3 and two
            // characters of 2 bytes each, it goes from 3 to 2, so one whole character goes in.
            insert.resize(static_cast<size_t>(cut));
        }
    }
    text.replace(static_cast<size_t>(start), static_cast<size_t>(SelLength()), insert);
    // Worked out before SetText, because the text change pulls anchor and caret about on its way.
    const int caret = start + static_cast<int>(insert.size());
    SetText(text);
    // Anchor and caret meet behind the inserted text. The stored text can be shorter than the one
    // handed over, so the place is checked against what is there now.
    FAnchor = FCaret = std::min(caret, static_cast<int>(Text().size()));
    ScrollToCaret();
    Invalidate();
}

void TCustomEdit::SelectAll() {
    FAnchor = 0;
    FCaret = static_cast<int>(Text().size());
    ScrollToCaret();
    Invalidate();
}

// With a password character set nothing is copied, so the hidden text does not reach the
// clipboard.
void TCustomEdit::CopyToClipboard() {
    if (FPasswordChar == 0 && SelLength() > 0) Clipboard()->SetAsText(SelText());
}

void TCustomEdit::CutToClipboard() {
    // The password test is repeated here because CopyToClipboard would just do nothing, and the
    // selection would then be deleted without a copy of it.
    if (FReadOnly || FPasswordChar != 0 || SelLength() == 0) return;
    CopyToClipboard();
    ClearSelection();
}

void TCustomEdit::PasteFromClipboard() {
    if (FReadOnly) return;
    std::string text = Clipboard()->AsText();
    // A one-line field takes the clipboard's first line.
    if (!MultiLine()) text = text.substr(0, text.find_first_of("\r\n"));
    // An empty clipboard, or a first line that is empty, leaves the selection as it is instead of
    // deleting it.
    if (!text.empty()) SetSelText(text);
}

// The common way for keys and mouse to move the caret. With Extend the anchor stays and the
// selection spans from it to the caret; without it both meet.
void TCustomEdit::MoveCaret(int Pos, bool Extend) {
    FCaret = std::clamp(Pos, 0, static_cast<int>(Text().size()));
    if (!Extend) FAnchor = FCaret;
    ScrollToCaret();
    Invalidate();
}

// Selecting comes before the base DoEnter, so an enter handler run from there can still set a
// selection of its own. A multi-line field keeps its caret and selection.
void TCustomEdit::DoEnter() {
    if (FAutoSelect && !MultiLine()) SelectAll();
    TWinControl::DoEnter();
}

// The control characters of Ctrl+A, C, V and X are taken before the read-only test, so selecting
// and copying work in a read-only field; cut and paste test FReadOnly themselves.
void TCustomEdit::KeyPress(char& Key) {
    TWinControl::KeyPress(Key);
    switch (Key) {
        // The base class has set the key to 0, which marks it as used.
        case 0: return;
        case '\x01': SelectAll(); return;
        case '\x03': CopyToClipboard(); return;
        case '\x16': PasteFromClipboard(); return;
        case '\x18': CutToClipboard(); return;
        default: break;
    }
    if (FReadOnly) return;
    if (Key == '\b') {
        // With nothing selected, Backspace selects the character before the caret and then deletes
        // the selection. At position 0 the anchor stays on the caret and nothing goes.
        if (SelLength() == 0) FAnchor = PrevChar(Text(), FCaret);
        ClearSelection();
    } else if (static_cast<unsigned char>(Key) >= 0x20) {
        // The unsigned comparison lets in bytes from 0x80 up, which are negative in a signed char.
        // A longer UTF-8 character therefore goes in byte by byte, one call for each.
        SetSelText(std::string(1, Key));
    }
}

void TCustomEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
    TWinControl::KeyDown(Key, Shift);
    const std::string& text = Text();
    const bool extend = Shift.Contains(ssShift);
    const bool words = Shift.Contains(ssCtrl);
    // Without Shift an arrow ends a selection at its side.
    const bool collapse = !extend && !words && SelLength() > 0;
    switch (Key) {
        case VK_LEFT:
            // With bytes 1 to 3 of the text selected, plain Left goes to 1 and plain Right to 3,
            // wherever the caret was. Ctrl walks words from the caret instead, and Shift keeps the
            // anchor.
            MoveCaret(collapse ? SelStart() : words ? PrevWord(text, FCaret) : PrevChar(text, FCaret), extend);
            break;
        case VK_RIGHT:
            MoveCaret(collapse ? SelStart() + SelLength() : words ? NextWord(text, FCaret) : NextChar(text, FCaret),
                      extend);
            break;
        case VK_HOME: MoveCaret(0, extend); break;
        case VK_END: MoveCaret(static_cast<int>(text.size()), extend); break;
        case VK_DELETE:
            if (FReadOnly) break;
            // Delete stretches an empty selection over the next character by moving the caret, the
            // mirror image of Backspace, which moves the anchor. At the end of the text NextChar
            // stays put and nothing is deleted.
            if (SelLength() == 0) FCaret = NextChar(text, FCaret);
            ClearSelection();
            break;
        default: break;
    }
}

void TCustomEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TWinControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    const int at = PosAt(X);
    if (Shift.Contains(ssDouble)) {
        // The word under the pointer, or the blanks there.
        const std::string& text = Text();
        const int n = static_cast<int>(text.size());
        // Behind the last character there is nothing to look at, so the character before is taken.
        const int on = at < n ? at : PrevChar(text, at);
        // Must stand before the first call of Blank, which reads the byte at its position.
        if (n == 0) return;
        const bool blank = Blank(text, on);
        int from = on, to = on;
        while (from > 0 && Blank(text, from - 1) == blank) --from;
        while (to < n && Blank(text, to) == blank) ++to;
        // The anchor goes to the start and MoveCaret then extends to the end. In "ab  cd", a
        // double click at 1 selects 0 to 2; one at 2 selects the two blanks, 2 to 4.
        FAnchor = from;
        MoveCaret(to, true);
        // Small mouse moves while the button is still down would otherwise shrink the selected
        // word to the pointer.
        FSelecting = false;
        return;
    }
    MoveCaret(at, Shift.Contains(ssShift));
    FSelecting = true;
}

void TCustomEdit::MouseMove(TShiftState Shift, int X, int Y) {
    TWinControl::MouseMove(Shift, X, Y);
    // The button state is tested besides FSelecting, so moving the mouse without the left button
    // held does not stretch the selection.
    if (FSelecting && Shift.Contains(ssLeft)) MoveCaret(PosAt(X), true);
}

void TCustomEdit::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == mbLeft) FSelecting = false;
    TWinControl::MouseUp(Button, Shift, X, Y);
}

// The text as it appears up to a byte offset. Measuring and painting both take it from here, so
// the caret stays in line with the password marks. Bytes must fall between two characters.
std::string TCustomEdit::Shown(int Bytes) const {
    const std::string part = Text().substr(0, static_cast<size_t>(Bytes));
    // one mark per character, not per byte of its UTF-8 form
    return FPasswordChar != 0 ? std::string(Utf8CharCount(part), FPasswordChar) : part;
}

// Where the character at byte offset Pos starts in the control. With the field scrolled by 30 and
// 50 pixels of text before Pos, that is 4 - 30 + 50 = 24.
int TCustomEdit::TextX(int Pos) const { return kEditTextLeft - FScroll + ScreenTextExtent(Font(), Shown(Pos)).cx; }

// The reverse of TextX: the boundary between characters nearest to X. Positions grow to the right,
// so the walk can stop as soon as the distance grows. With boundaries at 4, 12 and 20 and X at 10,
// the distances are 6, 2 and 10, and the second one is taken.
int TCustomEdit::PosAt(int X) const {
    const std::string& text = Text();
    const int n = static_cast<int>(text.size());
    int best = 0;
    int bestDistance = std::abs(X - TextX(0));
    for (int pos = NextChar(text, 0); pos <= n && bestDistance > 0; pos = NextChar(text, pos)) {
        const int distance = std::abs(X - TextX(pos));
        if (distance > bestDistance) break;  // past the pointer
        best = pos;
        bestDistance = distance;
        // NextChar returns n again at the end, so without this the loop would not finish for a
        // pointer right of the text.
        if (pos == n) break;
    }
    return best;
}

// Scrolls by no more than it takes to show the caret. A field 121 wide has room for 113 pixels;
// with 200 pixels of text and the caret at 150, the scroll goes from 0 to 37. Moving the caret
// back to 20 then makes it 20.
void TCustomEdit::ScrollToCaret() {
    const int room = std::max(ClientWidth() - 2 * kEditTextLeft, 1);
    const int caret = ScreenTextExtent(Font(), Shown(FCaret)).cx;
    const int all = ScreenTextExtent(Font(), Shown(static_cast<int>(Text().size()))).cx;
    int scroll = std::min(FScroll, std::max(all - room, 0));  // no room left empty at the right
    if (caret - scroll > room) scroll = caret - room;
    if (caret < scroll) scroll = caret;
    // Paint calls this too, so a repaint is asked for only when the scroll moved; otherwise
    // painting would keep asking for the next painting.
    if (scroll == FScroll) return;
    FScroll = scroll;
    Invalidate();
}

void TCustomEdit::SetPasswordChar(char Value) {
    if (Value == FPasswordChar) return;
    FPasswordChar = Value;
    Invalidate();
}

void TCustomEdit::Paint() {
    TCanvas* c = ControlCanvas();
    const TRect inner = SunkenField(c, ClientRect(), Color());
    UseFont(c, Font());
    // Font, size or password character may have changed since the caret last moved, so the scroll
    // is settled before TextX is used below.
    ScrollToCaret();
    const std::string shown = Shown(static_cast<int>(Text().size()));
    const int height = c->TextHeight("");
    const int top = inner.Top + (inner.Height() - height) / 2;
    const int left = TextX(0);
    const TColor color = c->Font()->Color();
    if (!Enabled()) c->Font()->SetColor(clGrayText);
    c->TextRect(inner, left, top, shown);
    // Without the focus neither selection nor caret is drawn, though both are kept.
    if (!Focused()) return;
    if (SelLength() > 0) {
        // The selected part is cut to the inside of the field. The whole text is then drawn again
        // from the same left edge but clipped to this part, so the highlighted letters fall on the
        // ones already there.
        const TRect selected = IntersectRect(inner, TRect{TextX(SelStart()), top, TextX(SelStart() + SelLength()), top + height});
        Fill(c, selected, clHighlight);
        c->SetBkMode(bkTransparent);
        c->Font()->SetColor(clHighlightText);
        c->TextRect(selected, left, top, shown);
        c->Font()->SetColor(color);
    }
    // The caret: a line as high as the text where typing goes.
    const int x = TextX(FCaret);
    // The right edge is excluded, so the caret line does not run over the frame.
    if (x < inner.Left || x >= inner.Right) return;
    c->Pen()->SetColor(clWindowText);
    c->Pen()->SetWidth(1);
    c->MoveTo(x, std::max(top, inner.Top));
    c->LineTo(x, std::min(top + height, inner.Bottom));
}

// TMemo

TMemo::TMemo(TComponent* AOwner) : TCustomEdit(AOwner), FLines(std::make_unique<TStringList>()) {
    // Lines and Text hold the same content, and this carries an edit of the lines over to the
    // text. FSyncing stops the echo when SetText is the one filling the lines.
    FLines->OnChange = [this](TObject*) {
        if (FSyncing) return;
        FSyncing = true;
        std::string text = FLines->Text();
        // The base SetText is named outright, because TMemo::SetText would write the text back
        // into the lines that just changed.
        TCustomEdit::SetText(text);
        FSyncing = false;
    };
    SetBounds(0, 0, 185, 89);
}

// The handler holds a pointer to this memo, so it is taken off before the members go.
TMemo::~TMemo() { FLines->OnChange = nullptr; }

TStrings* TMemo::Lines() const { return FLines.get(); }

// Assigns the strings into the memo's own list, whose change handler then updates the text. Value
// is dereferenced and must not be null.
void TMemo::SetLines(const TStrings* Value) { FLines->Assign(*Value); }

// The text passes through the lines and is read back from them, so both sides agree on the line
// breaks. The flag is up meanwhile, so the handler of FLines does not set the text a second time.
void TMemo::SetText(const std::string& Value) {
    if (FSyncing) {
        TCustomEdit::SetText(Value);
        return;
    }
    FSyncing = true;
    FLines->SetText(Value);
    TCustomEdit::SetText(FLines->Text());
    FSyncing = false;
}

// Enter is taken here because the one-line KeyPress ignores characters below 0x20 such as this
// one. It replaces the selection as typing does. In a read-only memo it goes on to the base class
// and inserts nothing.
void TMemo::KeyPress(char& Key) {
    if (Key == '\r' && !ReadOnly()) {
        SetSelText("\r\n");
        Key = 0;
        return;
    }
    TCustomEdit::KeyPress(Key);
}

// A press in the lines places no caret: the one-line field's geometry is not theirs.
void TMemo::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TWinControl::MouseDown(Button, Shift, X, Y);
}

void TMemo::MouseMove(TShiftState Shift, int X, int Y) { TWinControl::MouseMove(Shift, X, Y); }

void TMemo::Paint() {
    TCanvas* c = ControlCanvas();
    TRect r = SunkenField(c, ClientRect(), Color());
    UseFont(c, Font());
    const int lineHeight = c->TextHeight("Wg");
    int y = r.Top + 1;
    for (int i = 0; i < FLines->Count() && y < r.Bottom; ++i) {
        TRect line{r.Left + 2, y, r.Right - 2, r.Bottom};
        const int h = c->DrawText(FLines->Strings(i), line, DT_NOPREFIX | (FWordWrap ? DT_WORDBREAK : DT_SINGLELINE));
        // A wrapped line takes the height it was drawn with; an empty one still takes a full line,
        // so the lines below it keep their place.
        y += std::max(h, lineHeight);
    }
}

// TCheckBox

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner) {
    SetTabStop(true);
    SetBounds(0, 0, 97, 17);
}

// A change of state made from code counts as a click too. While Click itself changes the state the
// flag holds this back, so one user click is reported once.
void TCheckBox::SetState(TCheckBoxState Value) {
    if (Value == FState) return;
    FState = Value;
    Invalidate();
    if (!FClicking) TWinControl::Click();
}

void TCheckBox::Click() {
    FClicking = true;
    switch (FState) {
        case cbUnchecked: SetState(cbChecked); break;
        // With AllowGrayed the clicks go unchecked, checked, grayed, unchecked; without it the
        // grayed step is left out. A box set to grayed from code still goes to unchecked.
        case cbChecked: SetState(FAllowGrayed ? cbGrayed : cbUnchecked); break;
        case cbGrayed: SetState(cbUnchecked); break;
    }
    FClicking = false;
    TWinControl::Click();
}

void TCheckBox::KeyDown(uint16_t& Key, TShiftState Shift) {
    TWinControl::KeyDown(Key, Shift);
    if (Key == VK_SPACE) {
        Key = 0;
        Click();
    }
}

void TCheckBox::Paint() {
    TCanvas* c = ControlCanvas();
    // Alignment tells the side of the text, so taRightJustify puts the box at the left.
    const bool boxLeft = Alignment == taRightJustify;
    TRect box = MarkBox(this, boxLeft);
    DrawCheckMark(c, box, FState, Enabled());
    UseFont(c, Font());
    TRect text = boxLeft ? TRect{box.Right + 4, 0, ClientWidth(), ClientHeight()}
                         : TRect{0, 0, box.Left - 4, ClientHeight()};
    DrawCaptionText(c, Caption(), text, taLeftJustify, tlCenter, false, Enabled());
    if (Focused()) FocusMarkAroundCaption(c, Caption(), text);
}

// TRadioButton

TRadioButton::TRadioButton(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 113, 17); }

// Checking one button unchecks the other radio buttons placed directly in the same parent. Buttons
// inside a nested container form a group of their own.
void TRadioButton::SetChecked(bool Value) {
    if (Value == FChecked) return;
    FChecked = Value;
    // The tab stop follows the check, so Tab reaches a group at its checked button.
    SetTabStop(Value);
    Invalidate();
    // Unchecking ends here without a click or a look at the siblings; that also keeps the calls
    // made in the loop below from going round the group again.
    if (!Value) return;
    if (TWinControl* p = Parent()) {
        for (int i = 0; i < p->ControlCount(); ++i) {
            auto* other = dynamic_cast<TRadioButton*>(p->Controls(i));
            if (other && other != this) other->SetChecked(false);
        }
    }
    if (!FClicking) TWinControl::Click();
}

// A click on a button already checked changes nothing in SetChecked but is still reported, once,
// by the last line.
void TRadioButton::Click() {
    FClicking = true;
    SetChecked(true);
    FClicking = false;
    TWinControl::Click();
}

void TRadioButton::SetWordWrap(bool Value) {
    if (Value == FWordWrap) return;
    FWordWrap = Value;
    Invalidate();
}

void TRadioButton::Paint() {
    TCanvas* c = ControlCanvas();
    const TRect box = MarkBox(this, true);
    c->Pen()->SetColor(clBtnShadow);
    c->Brush()->SetColor(Enabled() ? clWindow : clBtnFace);
    c->Brush()->SetStyle(bsSolid);
    c->Ellipse(box);
    if (FChecked) {
        c->Brush()->SetColor(clWindowText);
        c->Pen()->SetColor(clWindowText);
        // The dot stands four pixels inside the ring on each side.
        c->Ellipse(box.Left + 4, box.Top + 4, box.Right - 4, box.Bottom - 4);
    }
    UseFont(c, Font());
    const TRect text{box.Right + 4, 0, ClientWidth(), ClientHeight()};
    DrawCaptionText(c, Caption(), text, taLeftJustify, tlCenter, FWordWrap, Enabled());
    if (Focused()) FocusMarkAroundCaption(c, Caption(), text);
}

// TGroupBox

TGroupBox::TGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
    ControlStyle.Include(csAcceptsControls);
    SetBounds(0, 0, 185, 105);
}

// Keeps child controls clear of the frame: a text height off the top for the caption, two pixels
// off the other sides. From 185 by 105 with text 13 high, the area becomes 2, 13 to 183, 103.
void TGroupBox::AdjustClientRect(TRect& Rect) {
    TCustomControl::AdjustClientRect(Rect);
    const int h = ScreenTextExtent(Font(), "0").cy;
    Rect = TRect{Rect.Left + 2, Rect.Top + h, Rect.Right - 2, Rect.Bottom - 2};
}

void TGroupBox::TextChanged() {
    TCustomControl::TextChanged();
    Realign();
}

void TGroupBox::Paint() {
    TCanvas* c = Canvas();
    UseFont(c, Font());
    const int h = c->TextHeight("0");
    // The frame starts half a text height down, so its top line runs through the middle of the
    // caption.
    TRect frame{0, h / 2, ClientWidth(), ClientHeight()};
    Frame3D(c, frame, clBtnShadow, clBtnHighlight, 1);
    // The second frame swaps the colours inside the first, and the two together look like an
    // engraved line.
    Frame3D(c, frame, clBtnHighlight, clBtnShadow, 1);
    if (!Caption().empty()) {
        const TRect text = Bounds(8, 0, c->TextWidth(Caption()) + 4, h);
        // Painting the background over the frame opens a gap for the caption; the four extra
        // pixels, with the text centred, leave two on either side.
        Fill(c, text, Color());
        UseFont(c, Font());
        DrawCaptionText(c, Caption(), text, taCenter, tlTop, false, Enabled());
    }
}

// TComboBox

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner), FItems(std::make_unique<TStringList>()) {
    FItems->OnChange = [this](TObject*) { ItemsChanged(); };
    SetTabStop(true);
    SetColor(clWindow);
    ControlStyle.Exclude(csSetCaption);
    SetBounds(0, 0, 145, 21);
}

// The handler captures this combo box, so it must be off before the members are destroyed.
TComboBox::~TComboBox() { FItems->OnChange = nullptr; }

TStrings* TComboBox::Items() const { return FItems.get(); }

void TComboBox::SetItems(const TStrings* Value) { FItems->Assign(*Value); }

// When the list has become too short for the chosen index, SetItemIndex drops the choice and
// empties the text with it.
void TComboBox::ItemsChanged() {
    if (FItemIndex >= FItems->Count()) SetItemIndex(-1);
    Invalidate();
}

void TComboBox::SetStyle(TComboBoxStyle Value) {
    if (Value == FStyle) return;
    FStyle = Value;
    // A list without an edit field cannot keep free text, so the text falls back to the chosen
    // item, or to nothing.
    if (FStyle == csDropDownList) TWinControl::SetText(FItemIndex >= 0 ? FItems->Strings(FItemIndex) : "");
    if (FStyle != csSimple) SetHeight(FieldHeight());
    Invalidate();
}

// Looks the text up among the items, so that the index follows the text. For csDropDownList a text
// that is no item clears the choice.
void TComboBox::SetText(const std::string& Value) {
    const int index = FItems->IndexOf(Value);
    if (FStyle == csDropDownList) {
        // A list without edit field only shows its items.
        SetItemIndex(index);
        return;
    }
    // Set directly, because SetItemIndex(-1) would empty the text that is about to be stored.
    FItemIndex = index;
    TWinControl::SetText(Value);
}

// The path for a choice made by the person: index and text first, then the click, then OnSelect,
// or OnChange when there is no OnSelect. SetItemIndex called from code runs none of these. An
// index out of range is ignored.
void TComboBox::SelectByUser(int Index) {
    if (Index < 0 || Index >= FItems->Count()) return;
    SetItemIndex(Index);
    TWinControl::Click();
    if (OnSelect) OnSelect(this);
    else if (OnChange) OnChange(this);
}

void TComboBox::Clear() {
    FItems->Clear();
    // Needed besides clearing the items: with free text the index is already -1, so ItemsChanged
    // does not touch the text, and this empties it.
    SetItemIndex(-1);
}

void TComboBox::KeyDown(uint16_t& Key, TShiftState Shift) {
    TWinControl::KeyDown(Key, Shift);
    // With nothing chosen the index is -1, so Down takes item 0. At either end of the list the key
    // does nothing.
    if (Key == VK_DOWN && FItemIndex + 1 < FItems->Count()) SelectByUser(FItemIndex + 1);
    else if (Key == VK_UP && FItemIndex > 0) SelectByUser(FItemIndex - 1);
}

void TComboBox::KeyPress(char& Key) {
    TWinControl::KeyPress(Key);
    if (Key == 0 || FStyle == csDropDownList) return;
    std::string text = Text();
    if (Key == '\b') {
        if (text.empty()) return;
        text.pop_back();
    } else if (static_cast<unsigned char>(Key) >= 0x20) {
        text += Key;
    } else {
        return;
    }
    // SetText looks the index up again, so typing the last letter of an item's text makes it the
    // chosen item.
    SetText(text);
    if (OnChange) OnChange(this);
}

void TComboBox::Paint() {
    TCanvas* c = ControlCanvas();
    TRect r = SunkenField(c, ClientRect(), Color());
    // The drop-down button is 16 pixels wide, inside the frame. MouseDown tests for the same
    // strip, so the two widths belong together.
    const TRect button{r.Right - 16, r.Top, r.Right, r.Bottom};
    RaisedFace(c, button, false);
    c->Brush()->SetColor(Enabled() ? clBtnText : clGrayText);
    c->Pen()->SetColor(Enabled() ? clBtnText : clGrayText);
    const int cx = (button.Left + button.Right) / 2;
    const int cy = (button.Top + button.Bottom) / 2;
    const TPoint arrow[3] = {{cx - 4, cy - 2}, {cx + 4, cy - 2}, {cx, cy + 2}};
    c->Polygon(arrow, 3);
    UseFont(c, Font());
    const TRect text{r.Left + 2, r.Top, button.Left - 1, r.Bottom};
    // Focused, the text stands highlighted inside the focus mark, as the platform shows a chosen item.
    if (Focused()) {
        const TRect mark{r.Left + 1, r.Top + 1, button.Left - 1, r.Bottom - 1};
        Fill(c, mark, clHighlight);
        c->Font()->SetColor(clHighlightText);
        DrawFocusMark(c, mark);
    }
    DrawControlText(c, Text(), text, taLeftJustify, tlCenter, false, Enabled());
}


// Sets index and text together without a click or a select event. An index out of range means no
// choice: -1 and an empty text. An open list is scrolled and repainted to match.
void TComboBox::SetItemIndex(int Value) {
    if (Value < 0 || Value >= FItems->Count()) Value = -1;
    FItemIndex = Value;
    TWinControl::SetText(Value >= 0 ? FItems->Strings(Value) : "");
    Invalidate();
    if (DroppedDown()) {
        auto* list = static_cast<TComboListWindow*>(FList.get());
        list->ShowItem(Value);
        list->Invalidate();
    }
}

bool TComboBox::DroppedDown() const { return FList && FList->Visible(); }

// Creates the list on first use, and the combo box owns it from then on. FList is filled nowhere
// else here, which is what the casts to TComboListWindow rely on.
TWinControl* TComboBox::ListWindow() {
    if (!FList) {
        FList = std::make_unique<TComboListWindow>(this);
        FList->SetBounds(0, 0, Width(), 0);
    }
    return FList.get();
}

// Negative values become 0, which leaves the list as wide as the control, since the larger of the
// two widths is used.
void TComboBox::SetDroppedWidth(int Value) { FDroppedWidth = std::max(Value, 0); }

void TComboBox::SetDroppedDown(bool Value) {
    // Asking for the state it is already in does nothing, so DoExit can close without checking and
    // OnCloseUp does not run for a closed list.
    if (Value == DroppedDown()) return;
    auto* list = static_cast<TComboListWindow*>(ListWindow());
    if (!Value) {
        // Hidden before CloseUp, so the handler already finds DroppedDown false.
        list->Hide();
        CloseUp();
        return;
    }
    // OnDropDown runs before the list is measured, so a handler can still fill the items and the
    // height below will fit them.
    DropDown();
    const TPoint at = ClientToScreen(TPoint{0, Height()});
    // Two pixels go to the border: 8 rows of 13 make a height of 106. Place and first item are set
    // before Show, so the list appears ready.
    list->SetBounds(at.X, at.Y, std::max(Width(), FDroppedWidth), list->Rows() * list->ItemHeight() + 2);
    // The chosen item shows at the top, as far as the items reach.
    list->SetTopIndex(FItemIndex);
    list->Show();
}

void TComboBox::DropDown() {
    if (OnDropDown) OnDropDown(this);
}

void TComboBox::CloseUp() {
    if (OnCloseUp) OnCloseUp(this);
}

// Text height plus 8, but at least 21: text of 13 gives 21, text of 20 gives 28.
int TComboBox::FieldHeight() const { return std::max(21, ScreenTextExtent(Font(), "Wg").cy + 8); }

bool TComboBox::CanResize(int& NewWidth, int& NewHeight) {
    // The height belongs to the font, so another height asked for is replaced; only csSimple can
    // be made taller.
    if (FStyle != csSimple) NewHeight = FieldHeight();
    return TWinControl::CanResize(NewWidth, NewHeight);
}

void TComboBox::FontChanged() {
    TWinControl::FontChanged();
    if (FStyle != csSimple) SetHeight(FieldHeight());
}

void TComboBox::WndProc(TMessage& Message) {
    switch (Message.Msg) {
        case CB_SETDROPPEDWIDTH:
            SetDroppedWidth(static_cast<int>(Message.WParam));
            // Answers with the width as stored, after a negative one has become 0; the reading
            // message answers with the width the list really gets.
            Message.Result = FDroppedWidth;
            return;
        case CB_GETDROPPEDWIDTH: Message.Result = std::max(Width(), FDroppedWidth); return;
        default: TWinControl::WndProc(Message);
    }
}

void TComboBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TWinControl::MouseDown(Button, Shift, X, Y);
    // A press anywhere opens a list without edit field; otherwise it must hit the button, 16
    // pixels plus the frame. In a control 145 wide that is from X 127 on.
    if (Button == mbLeft && (FStyle == csDropDownList || X >= ClientWidth() - 18)) SetDroppedDown(!DroppedDown());
}

void TComboBox::DoExit() {
    SetDroppedDown(false);
    TWinControl::DoExit();
}

// TListBox

TListBox::TListBox(TComponent* AOwner) : TWinControl(AOwner), FItems(std::make_unique<TStringList>()) {
    FItems->OnChange = [this](TObject*) { ItemsChanged(); };
    SetTabStop(true);
    SetColor(clWindow);
    SetBounds(0, 0, 121, 97);
}

// Reached through the items' change handler. An index past the end is dropped directly, without a
// click.
void TListBox::ItemsChanged() {
    if (FItemIndex >= FItems->Count()) FItemIndex = -1;
    Invalidate();
}

TListBox::~TListBox() { FItems->OnChange = nullptr; }

TStrings* TListBox::Items() const { return FItems.get(); }

void TListBox::SetItems(const TStrings* Value) { FItems->Assign(*Value); }

void TListBox::SetItemIndex(int Value) {
    if (Value < -1 || Value >= FItems->Count()) Value = -1;
    if (Value == FItemIndex) return;
    FItemIndex = Value;
    Invalidate();
}

// At least 1, because ItemAtPos divides by it and Paint steps by it.
int TListBox::ItemHeight() const { return std::max(ScreenTextExtent(Font(), "Wg").cy, 1); }

void TListBox::SetTopIndex(int Value) {
    // The inner max keeps the upper bound at 0 for an empty list; std::clamp needs a range that is
    // not reversed.
    FTopIndex = std::clamp(Value, 0, std::max(FItems->Count() - 1, 0));
    Invalidate();
}

int TListBox::ItemAtPos(const TPoint& Pos) const {
    if (!ClientRect().Contains(Pos)) return -1;
    // The 2 is the frame above the first row. With rows of 13 and item 5 at the top, Y 30 gives 28
    // / 13 = 2, so item 7. Below the last item the result is -1.
    const int i = FTopIndex + (Pos.Y - 2) / ItemHeight();
    return i >= 0 && i < FItems->Count() ? i : -1;
}

void TListBox::Clear() {
    FItems->Clear();
    FItemIndex = -1;
    FTopIndex = 0;
}

void TListBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == mbLeft) {
        const int i = ItemAtPos(TPoint{X, Y});
        // A press below the last item keeps the selection. The index is set before the base
        // MouseDown, so its handlers find the new one.
        if (i >= 0) SetItemIndex(i);
    }
    TWinControl::MouseDown(Button, Shift, X, Y);
}

void TListBox::KeyDown(uint16_t& Key, TShiftState Shift) {
    TWinControl::KeyDown(Key, Shift);
    int i = FItemIndex;
    // Down from no selection goes to item 0. In an empty list it yields -1, which equals the
    // present index, so nothing happens.
    if (Key == VK_DOWN) i = std::min(i + 1, FItems->Count() - 1);
    else if (Key == VK_UP) i = std::max(i - 1, 0);
    else return;
    if (i != FItemIndex && i >= 0) {
        SetItemIndex(i);
        TWinControl::Click();
    }
}

void TListBox::Paint() {
    TCanvas* c = ControlCanvas();
    TRect r = SunkenField(c, ClientRect(), Color());
    UseFont(c, Font());
    const int h = ItemHeight();
    for (int i = FTopIndex, y = r.Top; i < FItems->Count() && y < r.Bottom; ++i, y += h) {
        // Rows are drawn through DrawItem, so a derived list changes the look of a row without
        // repeating this loop.
        DrawItem(c, i, TRect{r.Left, y, r.Right, y + h});
    }
}

void TListBox::DrawItem(TCanvas* Canvas, int Index, const TRect& Rect) {
    if (Index == FItemIndex) {
        Fill(Canvas, Rect, clHighlight);
        Canvas->Font()->SetColor(clHighlightText);
    } else {
        // The canvas is shared by the rows, so the colour must be set back after a highlighted
        // one.
        Canvas->Font()->SetColor(Font()->Color());
    }
    DrawControlText(Canvas, FItems->Strings(Index), TRect{Rect.Left + 2, Rect.Top, Rect.Right, Rect.Bottom},
                    taLeftJustify, tlCenter, false, Enabled());
}

// TCheckListBox

TCheckListBox::TCheckListBox(TComponent* AOwner) : TListBox(AOwner) {}

// The flags may be fewer than the items; an item without a flag counts as unchecked.
bool TCheckListBox::Checked(int Index) const {
    return Index >= 0 && Index < Items()->Count() && Index < static_cast<int>(FChecked.size()) && FChecked[Index];
}

void TCheckListBox::SetChecked(int Index, bool Value) {
    if (Index < 0 || Index >= Items()->Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    if (Checked(Index) == Value) return;
    // Flags are made when the first one is needed. Clearing an item without a flag has already
    // returned above, so it allocates nothing.
    if (Index >= static_cast<int>(FChecked.size())) FChecked.resize(Items()->Count(), false);
    FChecked[Index] = Value;
    Invalidate();
}

// OnClickCheck belongs to the mouse and the space bar; SetChecked from code does not run it.
void TCheckListBox::ToggleByUser(int Index) {
    SetChecked(Index, !Checked(Index));
    if (OnClickCheck) OnClickCheck(this);
}

void TCheckListBox::ItemsChanged() {
    // Cuts the flags of items that are gone. With 5 flags and the list shortened to 3, items added
    // later at 3 and 4 start unchecked instead of taking over old marks.
    if (static_cast<int>(FChecked.size()) > Items()->Count()) FChecked.resize(Items()->Count());
    TListBox::ItemsChanged();
}

void TCheckListBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    const int i = ItemAtPos(TPoint{X, Y});
    TListBox::MouseDown(Button, Shift, X, Y);
    // The strip of 2 + 13 + 2 = 17 pixels covers frame, box and gap. A press there selects the row
    // and toggles it; further right it just selects.
    if (Button == mbLeft && i >= 0 && X < 2 + kCheckSize + 2) ToggleByUser(i);
}

void TCheckListBox::KeyDown(uint16_t& Key, TShiftState Shift) {
    if (Key == VK_SPACE && ItemIndex() >= 0) {
        // Space is used up here and does not reach the base KeyDown.
        ToggleByUser(ItemIndex());
        return;
    }
    TListBox::KeyDown(Key, Shift);
}

void TCheckListBox::DrawItem(TCanvas* Canvas, int Index, const TRect& Rect) {
    // Centred in the row: in a row 17 high the 13-pixel box starts 2 pixels down.
    const TRect box = Bounds(Rect.Left + 1, Rect.Top + (Rect.Height() - kCheckSize) / 2, kCheckSize, kCheckSize);
    DrawCheckMark(Canvas, box, Checked(Index) ? cbChecked : cbUnchecked, Enabled());
    UseFont(Canvas, Font());
    // The list draws the rest of the row, so the highlight starts right of the box.
    TListBox::DrawItem(Canvas, Index, TRect{box.Right + 2, Rect.Top, Rect.Right, Rect.Bottom});
}

// TScrollBar

TScrollBar::TScrollBar(TComponent* AOwner) : TWinControl(AOwner) {
    SetTabStop(true);
    SetBounds(0, 0, 121, 17);
}

void TScrollBar::SetKind(TScrollBarKind Value) {
    if (Value == FKind) return;
    FKind = Value;
    // Width and height change places, so a bar 121 by 17 becomes 17 by 121 at the same corner.
    SetBounds(Left(), Top(), Height(), Width());
}

// Position, range and repaint go through this one method. A reversed range raises before anything
// is stored. The position is clamped to the new range, so lowering the maximum from 100 to 50 at
// position 80 moves it to 50 and runs OnChange.
void TScrollBar::SetParams(int APosition, int AMin, int AMax) {
    if (AMax < AMin) throw EInvalidOperation("Scroll bar property out of range");
    FMin = AMin;
    FMax = AMax;
    const int pos = std::clamp(APosition, FMin, FMax);
    const bool changed = pos != FPosition;
    FPosition = pos;
    Invalidate();
    // Runs last, so the handler reads range and position that already fit together.
    if (changed && OnChange) OnChange(this);
}

void TScrollBar::SetPosition(int Value) { SetParams(Value, FMin, FMax); }

// The range and the position may lie anywhere in the Integer range: the arithmetic is 64-bit.
int TScrollBar::Stepped(int64_t Change) const { return ClampToInt(int64_t{FPosition} + Change); }

// For moves by mouse and keys. OnScroll comes first and still finds the old Position; SetPosition
// then stores the new one and runs OnChange if it differs.
void TScrollBar::Scroll(TScrollCode Code, int Pos) {
    int pos = std::clamp(Pos, FMin, FMax);
    if (OnScroll) OnScroll(this, Code, pos);
    SetPosition(pos);
}

void TScrollBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TWinControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    // In a bar 121 long and 17 wide at 50 of 0 to 100, the track leaves 121 - 3 * 17 = 70 and the
    // thumb starts at 17 + 35 = 52. A press at 60 therefore pages down, one at 40 pages up.
    switch (Parts().PressAt(TPoint{X, Y})) {
        // Widened to 64 bits before the minus sign, because the smallest 32-bit integer has no
        // positive counterpart.
        case scLineUp: Scroll(scLineUp, Stepped(-int64_t{SmallChange})); break;
        case scLineDown: Scroll(scLineDown, Stepped(SmallChange)); break;
        case scPageUp: Scroll(scPageUp, Stepped(-int64_t{LargeChange})); break;
        default: Scroll(scPageDown, Stepped(LargeChange)); break;
    }
}

void TScrollBar::KeyDown(uint16_t& Key, TShiftState Shift) {
    TWinControl::KeyDown(Key, Shift);
    switch (Key) {
        case VK_LEFT:
        case VK_UP: Scroll(scLineUp, Stepped(-int64_t{SmallChange})); break;
        case VK_RIGHT:
        case VK_DOWN: Scroll(scLineDown, Stepped(SmallChange)); break;
        case VK_PRIOR: Scroll(scPageUp, Stepped(-int64_t{LargeChange})); break;
        case VK_NEXT: Scroll(scPageDown, Stepped(LargeChange)); break;
        case VK_HOME: Scroll(scTop, FMin); break;
        case VK_END: Scroll(scBottom, FMax); break;
        default: break;
    }
}

void TScrollBar::Paint() { Parts().Paint(ControlCanvas(), Enabled()); }

// Built anew from the present values on each call, so painting and the press test work with the
// same geometry and nothing needs updating when a property changes.
TScrollBarParts TScrollBar::Parts() const { return TScrollBarParts(ClientRect(), FKind == sbHorizontal, FPosition, FMin, FMax); }

// The properties are written through the ordinary setters, so a value set by name is checked and
// refits the label just like one set from code.
PUBLISHED(TLabel, TGraphicControl,
    PROPERTY("Caption", &TLabel::Caption, &TLabel::SetCaption),
    PROPERTY("AutoSize", &TLabel::AutoSize, &TLabel::SetAutoSize, Default(true)),
    PROPERTY("Alignment", &TLabel::Alignment, &TLabel::SetAlignment, Default(taLeftJustify)),
    PROPERTY("WordWrap", &TLabel::WordWrap, &TLabel::SetWordWrap, Default(false)),
    PROPERTY("Transparent", &TLabel::Transparent, &TLabel::SetTransparent, Default(false)),
    PROPERTY("Layout", &TLabel::Layout, &TLabel::SetLayout, Default(tlTop)));

PUBLISHED(TButton, TWinControl,
    PROPERTY("Caption", &TButton::Caption, &TButton::SetCaption),
    PROPERTY("ModalResult", &TButton::ModalResult, &TButton::SetModalResult, Default(mrNone)),
    PROPERTY("Default", &TButton::Default, &TButton::SetDefault, Default(false)),
    PROPERTY("Cancel", &TButton::Cancel, &TButton::SetCancel, Default(false)));

PUBLISHED(TCustomEdit, TWinControl,
    PROPERTY("Text", &TCustomEdit::Text, &TCustomEdit::SetText),
    PROPERTY("ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly, Default(false)),
    PROPERTY("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength, Default(0)),
    PROPERTY("AutoSelect", &TCustomEdit::AutoSelect, &TCustomEdit::SetAutoSelect, Default(true)));

PUBLISHED(TMemo, TCustomEdit,
    PROPERTY("Lines", &TMemo::Lines, &TMemo::SetLines),
    PROPERTY("WordWrap", &TMemo::WordWrap, &TMemo::SetWordWrap, Default(true)));

PUBLISHED(TCheckBox, TWinControl,
    PROPERTY("Caption", &TCheckBox::Caption, &TCheckBox::SetCaption),
    PROPERTY("AllowGrayed", &TCheckBox::AllowGrayed, &TCheckBox::SetAllowGrayed, Default(false)),
    PROPERTY("State", &TCheckBox::State, &TCheckBox::SetState, Default(cbUnchecked)));

PUBLISHED(TRadioButton, TWinControl,
    PROPERTY("Caption", &TRadioButton::Caption, &TRadioButton::SetCaption),
    PROPERTY("Checked", &TRadioButton::Checked, &TRadioButton::SetChecked, Default(false)));

PUBLISHED(TGroupBox, TCustomControl, PROPERTY("Caption", &TGroupBox::Caption, &TGroupBox::SetCaption));

// Text stands after Style and Items: for csDropDownList, SetText keeps a text only if it is among
// the items, so they have to be there first.
PUBLISHED(TComboBox, TWinControl,
    PROPERTY("Style", &TComboBox::Style, &TComboBox::SetStyle, Default(csDropDown)),
    PROPERTY("Items", &TComboBox::Items, &TComboBox::SetItems),
    PROPERTY("Text", &TComboBox::Text, &TComboBox::SetText));

PUBLISHED(TListBox, TWinControl, PROPERTY("Items", &TListBox::Items, &TListBox::SetItems));

// Position stands after Min and Max, because SetPosition clamps to the range in force: 150 set
// while Max is still 100 would be stored as 100.
PUBLISHED(TScrollBar, TWinControl,
    PROPERTY("Kind", &TScrollBar::Kind, &TScrollBar::SetKind, Default(sbHorizontal)),
    PROPERTY("Min", &TScrollBar::Min, &TScrollBar::SetMin, Default(0)),
    PROPERTY("Max", &TScrollBar::Max, &TScrollBar::SetMax, Default(100)),
    PROPERTY("Position", &TScrollBar::Position, &TScrollBar::SetPosition, Default(0)));

// Streams create these classes by name.
namespace {
// The constant exists to run this function once during static initialisation, so the names are
// known before main starts. A new control class has to be added here as well to be created by
// name.
const bool StdctrlsRegistered = [] {
    RegisterClass(TLabel::StaticClass());
    RegisterClass(TButton::StaticClass());
    RegisterClass(TCustomEdit::StaticClass());
    RegisterClass(TEdit::StaticClass());
    RegisterClass(TMemo::StaticClass());
    RegisterClass(TCheckBox::StaticClass());
    RegisterClass(TRadioButton::StaticClass());
    RegisterClass(TGroupBox::StaticClass());
    RegisterClass(TComboBox::StaticClass());
    RegisterClass(TListBox::StaticClass());
    RegisterClass(TCheckListBox::StaticClass());
    RegisterClass(TScrollBar::StaticClass());
    return true;
}();
}  // namespace
