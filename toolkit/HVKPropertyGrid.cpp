/*
 * Runs the life of one embedded editor at a time over a string grid. SelectCell is the centre: it
 * writes the old editor's value back, asks the events for the new cell's editor, then places and
 * shows it. Focus changes, a combo box pick and the file name button all end in SelectCell(0, 0),
 * mostly through SafeFinish and Finish. FEditor, FEditorType, FEditCol and FEditRow describe the
 * open editor and must change together, while FSelecting keeps focus events raised during a switch
 * from starting another one.
 */
#include "toolkit/HVKPropertyGrid.h"

#include "platform/core/classes.h"
#include "platform/core/exception.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/HVKSmartEdit.h"

namespace {

// Walks up the parent chain starting with the control itself, so a container counts as inside
// itself. A null control, as when nothing has the focus, gives false.
bool Inside(const TWinControl* Container, const TControl* Control) {
    for (const TControl* c = Control; c; c = c->Parent()) {
        if (c == Container) return true;
    }
    return false;
}

}  // namespace

// ---- TEditSetButton --------------------------------------------------------------------------------

TEditSetButton::TEditSetButton(TComponent* AOwner) : TCustomControl(AOwner) {
    SetBounds(0, 0, 121, 21);
    Button = new TButton(this);
    Button->SetParent(this);
    Button->SetCaption("...");
    Button->SetWidth(20);
    // The button takes 20 pixels at the right and the edit fills the rest, 101 of the initial 121.
    Button->SetAlign(alRight);
    // The click is passed on with the whole control as sender, not the inner button.
    Button->OnClick = [this](TObject*) {
        if (OnButtonClick) OnButtonClick(this);
    };
    Edit = New<THVKSmartEdit>(this);
    Edit->SetParent(this);
    Edit->SetAlign(alClient);
}

std::string TEditSetButton::Text() const { return Edit->Text(); }

void TEditSetButton::SetText(const std::string& Value) {
    Edit->SetText(Value);
    Edit->SetHint(Value);
}

// ---- THVKPropertyGrid ------------------------------------------------------------------------------

THVKPropertyGrid::THVKPropertyGrid(TComponent* AOwner) : TStringGrid(AOwner) {
    SetColCount(2);
    SetRowCount(2);
    // Common setup for the editors that take the focus themselves. The editor pointer is captured
    // by value because the handler outlives this call.
    auto hidden = [this](TWinControl* editor) {
        editor->SetParent(this);
        editor->Hide();
        editor->OnExit = [this, editor](TObject*) { EditorExit(editor); };
    };
    EditorPanel = new TPanel(this);
    EditorPanel->OnClick = [this](TObject* Sender) {
        if (OnClickEmbededControl) OnClickEmbededControl(Sender);
    };
    hidden(EditorPanel);
    EditorEdit = New<THVKSmartEdit>(this);
    hidden(EditorEdit);
    EditorPassword = New<THVKSmartEdit>(this);
    EditorPassword->SetPasswordChar('*');
    hidden(EditorPassword);
    EditorComboBox = new TComboBox(this);
    EditorComboBox->SetStyle(csDropDownList);
    // a pick closes the editor at once
    EditorComboBox->OnChange = [this](TObject*) {
        // FEditor is still null while OnInitEmbededControl prepares the list, so a change raised
        // then does not close anything.
        if (FEditor == EditorComboBox && EditorComboBox->Visible()) SafeFinish();
    };
    hidden(EditorComboBox);
    EditorScrollBar = new TScrollBar(this);
    hidden(EditorScrollBar);
    EditorMemo = new TMemo(this);
    EditorMemo->SetWordWrap(true);
    hidden(EditorMemo);
    EditorFileName = new TEditSetButton(this);
    EditorFileName->SetParent(this);
    EditorFileName->Hide();
    EditorFileName->OnButtonClick = [this](TObject*) { SetButtonClick(); };
    // The focus lands on the inner edit or button, so both report their exit in the name of the
    // whole control.
    EditorFileName->Edit->OnExit = [this](TObject*) { EditorExit(EditorFileName); };
    EditorFileName->Button->OnExit = [this](TObject*) { EditorExit(EditorFileName); };
}

TWinControl* THVKPropertyGrid::EditorOf(THVKPropertyGridEmbededControlType Type) const {
    switch (Type) {
        case PCTPanel: return EditorPanel;
        case PCTEdit: return EditorEdit;
        case PCTComboBox: return EditorComboBox;
        case PCTScrollBar: return EditorScrollBar;
        case PCTEditPass: return EditorPassword;
        case PCTEditFileName: return EditorFileName;
        case PCTMemo: return EditorMemo;
        // No editor for this type; SelectCell then leaves the cell without one.
        case PCTNone: break;
    }
    return nullptr;
}

bool THVKPropertyGrid::SelectCell(int ACol, int ARow) {
    // Moving the focus or hiding an editor below can raise its OnExit, which leads to Finish. The
    // flag makes Finish return at once instead of entering this method again.
    FSelecting = true;
    try {
        if (FEditor && OnInitEmbededControl) {
            // Must run before the fields below change, since it writes to the old cell. Going from
            // an editor in (1, 3) to (1, 5), the value lands in (1, 3) before the type for (1, 5)
            // is asked.
            SelectedCellValue();
            // The focus leaves the editor before it hides, so nothing keeps it.
            if (Inside(FEditor, FocusedControl()) && CanFocus()) SetFocus();
            FEditor->Hide();
        }
        FEditor = nullptr;
        FEditorType = PCTNone;
        THVKPropertyGridEmbededControlType type = PCTNone;
        if (OnGetEmbededControlType) OnGetEmbededControlType(ACol, ARow, type);
        FEditCol = ACol;
        FEditRow = ARow;
        TWinControl* editor = EditorOf(type);
        if (editor && OnInitEmbededControl) {
            OnInitEmbededControl(ACol, ARow, editor);
            // Placed after the init event, so the grid's bounds win over any the handler has set.
            editor->SetBoundsRect(EditorPlace(editor, CellRect(ACol, ARow)));
            FEditor = editor;
            FEditorType = type;
            editor->Show();
            editor->Repaint();
        }
    } catch (...) {
        // If the flag stayed set after an error, Finish would never close an editor again.
        FSelecting = false;
        throw;
    }
    FSelecting = false;
    return true;
}

void THVKPropertyGrid::SelectedCellValue() {
    switch (FEditorType) {
        case PCTEdit: SetCells(FEditCol, FEditRow, EditorEdit->Text()); break;
        case PCTEditPass: SetCells(FEditCol, FEditRow, EditorPassword->Text()); break;
        case PCTEditFileName: SetCells(FEditCol, FEditRow, EditorFileName->Text()); break;
        case PCTMemo: SetCells(FEditCol, FEditRow, EditorMemo->Text()); break;
        case PCTComboBox: {
            const int index = EditorComboBox->ItemIndex();
            // The cell takes the item's text, not its index: index 2 of Red, Green, Blue stores
            // Blue. With no item picked, index -1, it stores Custom.
            SetCells(FEditCol, FEditRow, index >= 0 ? EditorComboBox->Items()->Strings(index) : "Custom");
            break;
        }
        // These have no text to store; the exit event below is where the grid's user can read
        // them.
        case PCTPanel:
        case PCTScrollBar:
        case PCTNone: break;
    }
    if (OnExitEmbededControl) OnExitEmbededControl(FEditCol, FEditRow, FEditor);
}

void THVKPropertyGrid::Finish() {
    if (FSelecting) return;
    if (FEditor == EditorFileName && EditorFileName->Visible()) SetCells(FEditCol, FEditRow, EditorFileName->Text());
    // The type event is asked for (0, 0) as well, so a handler that names an editor for that cell
    // gets it opened here.
    SelectCell(0, 0);
}

// The editors' focus notifications close the editor; an error on the way must not escape into the
// focus change that caused it.
void THVKPropertyGrid::SafeFinish() {
    try {
        Finish();
    } catch (const Exception&) {
    }
}

void THVKPropertyGrid::SetButtonClick() {
    // The handler runs while the editor is still open, so text it puts there is written to the
    // cell by the SelectCell that follows.
    if (OnClickEmbededControl) OnClickEmbededControl(EditorFileName);
    SelectCell(0, 0);
}

void THVKPropertyGrid::EditorExit(TWinControl* Editor) {
    // An exit from an editor that is no longer the current one must not close its successor.
    if (Editor != FEditor) return;
    // Moving between the inner edit and its button is not leaving the editor.
    if (Editor == EditorFileName && Inside(EditorFileName, FocusedControl())) return;
    SafeFinish();
}

void THVKPropertyGrid::DoExit() {
    TStringGrid::DoExit();
    TWinControl* to = FocusedControl();
    // The file name editor is tested on its own: it stays open only while the focus is inside it,
    // and focus elsewhere in the grid closes it. The other editors stay open for focus anywhere in
    // the grid.
    if (FEditor == EditorFileName && Inside(EditorFileName, to)) return;
    if (Inside(this, to) && FEditor != EditorFileName) return;  // into the editor shown
    SafeFinish();
}

void THVKPropertyGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
    TStringGrid::DrawCell(ACol, ARow, ARect, AState);
    // Only the edited cell matters here; when scrolling draws it at a new place, the editor
    // follows.
    if (ACol != FEditCol || ARow != FEditRow || !FEditor || !FEditor->Visible()) return;
    // The editor is a child of the grid and paints right after it.
    const TRect place = EditorPlace(FEditor, ARect);
    if (FEditor->Left() != place.Left || FEditor->Top() != place.Top) FEditor->SetBoundsRect(place);
}

// The combo box opens down over the grid, the memo spans from near the grid's left edge over five
// rows; every other editor covers its cell.
TRect THVKPropertyGrid::EditorPlace(const TWinControl* Editor, const TRect& Cell) const {
    // For a cell from (100, 40) to (300, 60) in a grid 400 high, the combo box gets 200 x 400 at
    // (100, 40).
    if (Editor == EditorComboBox) return Bounds(Cell.Left, Cell.Top, Cell.Width(), Height());
    // For the same cell the memo gets 300 x 100 at (10, 40).
    if (Editor == EditorMemo) return Bounds(10, Cell.Top, Cell.Right, 5 * Cell.Height());
    return Cell;
}

// The property has no setter and is not stored, because the open editor is a passing state of the
// running grid.
PUBLISHED(THVKPropertyGrid, TStringGrid,
    PROPERTY("EmbededControl", &THVKPropertyGrid::EmbededControl, nullptr, Stored(false)));

namespace {
// Both classes are registered during static initialization, the button edit too, as it is a
// control of its own.
const bool HVKPropertyGridRegistered = [] {
    RegisterClass(THVKPropertyGrid::StaticClass());
    RegisterClass(TEditSetButton::StaticClass());
    return true;
}();
}  // namespace
