#include "host/QvAnswers.h"

#include <utility>

#include "framework/UQvMSSink.h"
#include "platform/core/fileutils.h"
#include "platform/core/sysutils.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/input.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/HVKDialogBackGroundPanel.h"

namespace {

std::string WithoutAmpersands(const std::string& Text) {
    std::string plain;
    for (char c : Text)
        if (c != '&') plain += c;
    return plain;
}

// The buttons of a form or panel, at any depth, in the order of their controls.
void CollectButtons(TWinControl* Root, std::vector<TControl*>& Buttons) {
    for (int i = 0; i < Root->ControlCount(); ++i) {
        TControl* c = Root->Controls(i);
        if (dynamic_cast<TButton*>(c) || dynamic_cast<TSpeedButton*>(c)) Buttons.push_back(c);
        if (auto* w = dynamic_cast<TWinControl*>(c)) CollectButtons(w, Buttons);
    }
}

TControl* FindButton(TWinControl* Root, const std::string& Name, bool ShownOnly) {
    std::vector<TControl*> buttons;
    CollectButtons(Root, buttons);
    const std::string name = WithoutAmpersands(Name);
    for (TControl* b : buttons) {
        if (ShownOnly && !b->Showing()) continue;
        if (WithoutAmpersands(b->Caption()) == name || (!b->Hint().empty() && b->Hint() == name)) return b;
    }
    return nullptr;
}

// The buttons a person sees on a form.
std::vector<TControl*> ShownButtons(TWinControl* Root) {
    std::vector<TControl*> buttons;
    CollectButtons(Root, buttons);
    std::erase_if(buttons, [](TControl* b) { return !b->Showing(); });
    return buttons;
}

// The title a person reads on a form: its caption, or that of the frame it is drawn in.
std::string TitleOf(TCustomForm& Form) {
    std::string title = Trim(Form.Caption());
    for (int i = 0; title.empty() && i < Form.ControlCount(); ++i) {
        if (auto* frame = dynamic_cast<THVKDialogBackGroundPanel*>(Form.Controls(i))) title = Trim(frame->Caption());
    }
    return title;
}

// The texts of the labels a person sees on a form or panel, at any depth, in the order of its controls,
// joined by blanks.
void CollectTexts(TWinControl* Root, std::string& Text) {
    for (int i = 0; i < Root->ControlCount(); ++i) {
        TControl* c = Root->Controls(i);
        if (!c->Showing()) continue;
        if (dynamic_cast<TLabel*>(c)) {
            const std::string line = Trim(c->Caption());
            if (!line.empty()) Text += (Text.empty() ? "" : " ") + line;
        }
        if (auto* w = dynamic_cast<TWinControl*>(c)) CollectTexts(w, Text);
    }
}

// A question as it is told: its title, and what it asks where it says more than its title (an
// overwrite question's title is the file's name), each of its lines as a person reads them.
std::string QuestionOf(TCustomForm& Form, const std::string& Title) {
    std::string text;
    CollectTexts(&Form, text);
    std::string plain;
    for (char c : text) plain += c == '\r' || c == '\n' ? ' ' : c;
    return "\"" + Title + "\"" + (plain.empty() || plain == Title ? "" : " (\"" + plain + "\")");
}

// The captions of the buttons a person sees on a form, each in double quotes, joined by ", ".
std::string ButtonList(TWinControl* Form) {
    std::string shown;
    for (TControl* b : ShownButtons(Form)) {
        if (!shown.empty()) shown += ", ";
        shown += '"';
        shown += WithoutAmpersands(b->Caption());
        shown += '"';
    }
    return shown;
}

// What a form with a single button tells: a message box of a panel, a warning of a dialog.
bool MessageOf(TCustomForm& Form, TQvPanelMessage& Message) {
    if (PanelMessageOf(Form, Message)) return ShownButtons(&Form).size() <= 1;
    if (auto* box = dynamic_cast<TMessageForm*>(&Form)) {
        if (ShownButtons(box).size() > 1) return false;
        Message = {TitleOf(Form), box->Message()->Caption()};
        return true;
    }
    return false;
}

// A message as one line: its first line (what it is about) and the rest after ": ", line breaks as blanks.
std::string OneLine(const std::string& Text) {
    std::string line;
    bool first = true;
    for (char c : Text) {
        if (c == '\r') continue;
        if (c != '\n') line += c;
        else line += std::exchange(first, false) ? ": " : " ";
    }
    return line;
}

}  // namespace

TQvDialogAnswerer::TQvDialogAnswerer(const TQvDialogAnswers& Answers, std::vector<TQvPanelMessage>& Trouble,
                                     std::vector<std::string>& Answered)
    : FAnswers(Answers), FTrouble(Trouble), FAnswered(Answered), FScope([this](TCustomForm& Form) { Answer(Form); }) {}

TQvDialogAnswerer::~TQvDialogAnswerer() = default;

std::vector<TQvPanelMessage> TQvDialogAnswerer::Unused() const {
    std::vector<TQvPanelMessage> unused;
    const auto tell = [&](const std::vector<std::string>& Answers, size_t Used, const char* Option, const char* Dialog) {
        for (size_t i = Used; i < Answers.size(); ++i)
            unused.push_back({std::string(Option) + " " + Answers[i], std::string("not used: no ") + Dialog + " asked for it"});
    };
    tell(FAnswers.Files, FFile, "--file", "file dialog");
    tell(FAnswers.Prints, FPrint, "--print", "print dialog");
    tell(FAnswers.Buttons, FButton, "--answer", "question");
    return unused;
}

std::string TQvDialogAnswerer::PanelName(const TCustomForm& Form) const {
    // A dialog drawn inside a framed one belongs to that one's owner.
    if (const TQvMSSink* panel = PanelAround(&Form)) return panel->Name();
    return FActing ? FActing->Name() : std::string("qvhost");
}

void TQvDialogAnswerer::Answer(TCustomForm& Form) {
    const std::string title = TitleOf(Form);
    const std::string panel = PanelName(Form);
    TQvPanelMessage message;
    if (MessageOf(Form, message)) {
        // A dialog's own word on the answer it was given belongs to that dialog.
        if (FDepth > 0) FRefusal = OneLine(message.Text);
        else FTrouble.push_back(message);
        return;
    }
    ++FDepth;
    try {
        if (auto* file = dynamic_cast<TFileDialogWindow*>(&Form))
            AnswerByTyping({&Form, title, panel, file->FileNameEdit, file->OkButton, file->CancelButton}, FAnswers.Files,
                           FFile, "--file PATH");
        else if (auto* print = dynamic_cast<TPrintDialogWindow*>(&Form))
            AnswerByTyping({&Form, title, panel, print->FileEdit, print->OkButton, print->CancelButton}, FAnswers.Prints,
                           FPrint, "--print FILE.pdf");
        else
            AnswerQuestion(Form, title, panel);
    } catch (...) {
        --FDepth;
        throw;
    }
    --FDepth;
}

void TQvDialogAnswerer::Unanswered(const std::string& Panel, const std::string& Dialog, const std::string& Answer) {
    FTrouble.push_back({Panel, Dialog + " was not answered and counts as cancelled; " + Answer});
    // Whoever opened it was told of a question that was not answered.
    if (FDepth > 1) FRefusal = Dialog + " was not answered";
}

void TQvDialogAnswerer::AnswerByTyping(const TTypedAnswer& Dialog, const std::vector<std::string>& Answers,
                                       size_t& Next, const char* Option) {
    if (Next >= Answers.size()) {
        Unanswered(Dialog.Panel, "\"" + Dialog.Title + "\"", std::string(Option) + " answers it");
        Dialog.Cancel->Click();
        return;
    }
    const std::string text = Answers[Next++];
    FRefusal.clear();
    Dialog.Edit->SetText(text);
    Dialog.Ok->Click();
    if (Dialog.Form->ModalResult() == mrOk) {
        FAnswered.push_back(Dialog.Panel + ": \"" + Dialog.Title + "\" answered with " + text);
        return;
    }
    // A dialog that gives no word of its own refused a folder for a file.
    if (FRefusal.empty() && DirectoryExists(text)) FRefusal = "it is a folder";
    FTrouble.push_back(
        {Dialog.Panel, "\"" + Dialog.Title + "\" did not take " + text + (FRefusal.empty() ? "" : ": " + FRefusal)});
    Dialog.Cancel->Click();
}

void TQvDialogAnswerer::AnswerQuestion(TCustomForm& Form, const std::string& Title, const std::string& Panel) {
    const std::string question = QuestionOf(Form, Title);
    // Unanswered, or answered with a button it has not, a question is cancelled as with Escape.
    if (FButton >= FAnswers.Buttons.size()) {
        Unanswered(Panel, question, "--answer BUTTON answers it (" + ButtonList(&Form) + ")");
        Form.SetModalResult(mrCancel);
        return;
    }
    const std::string name = FAnswers.Buttons[FButton++];
    TControl* button = FindButton(&Form, name, true);
    if (!button) {
        FTrouble.push_back({Panel, question + " has no button \"" + name + "\" (" + ButtonList(&Form) + ") and counts as cancelled"});
        if (FDepth > 1) FRefusal = "\"" + Title + "\" has no button \"" + name + "\"";
        Form.SetModalResult(mrCancel);
        return;
    }
    button->Click();
    FAnswered.push_back(Panel + ": " + question + " answered " + name);
}

TControl* FindPanelButton(TQvMSSink* Panel, const std::string& Name) { return FindButton(Panel, Name, false); }

std::vector<std::string> PanelButtonNames(TQvMSSink* Panel) {
    std::vector<TControl*> buttons;
    CollectButtons(Panel, buttons);
    std::vector<std::string> names;
    for (TControl* b : buttons) {
        const std::string caption = WithoutAmpersands(b->Caption());
        const std::string& name = caption.empty() ? b->Hint() : caption;
        if (!name.empty()) names.push_back(name);
    }
    return names;
}

void PressButton(TControl* Button, const std::string& Name) {
    if (!Button->Showing()) throw EQvHostError("button \"" + Name + "\" cannot be pressed: it is hidden");
    for (TControl* c = Button; c; c = c->Parent()) {
        if (!c->Enabled()) throw EQvHostError("button \"" + Name + "\" cannot be pressed: it is disabled");
    }
    const TPoint middle{Button->Width() / 2, Button->Height() / 2};
    TControl* top = Button;
    while (top->Parent()) top = top->Parent();
    if (ControlAtScreenPos(top, Button->ClientToScreen(middle)) != Button)
        throw EQvHostError("button \"" + Name + "\" cannot be pressed: something covers it");
    SimulateClick(Button, mbLeft, {}, middle.X, middle.Y);
}
