#include "toolkit/WizardTopicDot.h"

#include <memory>

#include "platform/core/sysutils.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/stream/typinfo.h"
#include "toolkit/ToolcrateResources.h"

namespace {

// The one bullet of all labels; transparent by its top-left pixel. Null when it cannot be prepared.
std::unique_ptr<TBitmap> LoadTopicDot() {
    auto dot = std::make_unique<TBitmap>();
    if (!LoadBitmapResource(*dot, "WIZARDTOPICDOT") || dot->Empty()) return nullptr;
    dot->SetTransparent(true);
    dot->SetTransparentColor(dot->Canvas()->Pixels(0, 0));
    return dot;
}

const std::unique_ptr<TBitmap> TopicDot = LoadTopicDot();

}  // namespace

TWizardTopicDotLabel::TWizardTopicDotLabel(TComponent* AOwner) : TLabel(AOwner) {
    Font()->SetName("MS Sans Serif");
    Font()->SetSize(10);
    Font()->SetColor(clHotLight);
    SetParentFont(false);
    SetWordWrap(true);
    SetTransparent(true);
    SetAutoSize(false);
    SetShowHint(true);
    SetBounds(Left(), Top(), 100, 16);
}

void TWizardTopicDotLabel::SetTextIndent(int Value) {
    if (Value == FTextIndent) return;
    FTextIndent = Value;
    Invalidate();
}

void TWizardTopicDotLabel::SetText(const std::string& Value) {
    TLabel::SetText(Value);
    SetHint(Value);
}

int TWizardTopicDotLabel::LineHeight() const { return ScreenTextExtent(Font(), "Xy").cy; }

std::string TWizardTopicDotLabel::FitText(TCanvas& Canvas, const std::string& Text, const TRect& Area,
                                          unsigned Format) {
    auto height = [&](const std::string& s) {
        TRect r = Area;
        return Canvas.DrawText(s, r, Format | DT_CALCRECT);
    };
    if (height(Text) <= Area.Height()) return Text;
    std::string base = Text;
    while (!base.empty()) {
        const std::size_t blank = base.find_last_of(' ');
        base = blank == std::string::npos ? DropLastUtf8Char(base) : TrimRight(base.substr(0, blank));
        if (height(base + "...") <= Area.Height()) break;
    }
    return base + "...";
}

void TWizardTopicDotLabel::Paint() {
    TCanvas* c = Canvas();
    if (!Transparent()) {
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(Color());
        c->FillRect(ClientRect());
    }
    c->Font()->Assign(Font());
    if (!Enabled()) c->Font()->SetColor(clGrayText);
    c->SetBkMode(bkTransparent);

    TRect area = ClientRect();
    area.Left = AddCoord(area.Left, FTextIndent);
    const unsigned format = DT_EXPANDTABS | DT_END_ELLIPSIS | (WordWrap() ? DT_WORDBREAK : 0u) |
                            (Alignment() == taCenter ? DT_CENTER : Alignment() == taRightJustify ? DT_RIGHT : 0u);
    const int lineHeight = c->TextHeight(Caption());
    const int lines = lineHeight > 0 && area.Height() > 0 ? area.Height() / lineHeight : 0;
    if (lines > 0) {
        area.Bottom = area.Top + lines * lineHeight;
        const std::string text = FitText(*c, Caption(), area, format);
        TRect block = area;
        c->DrawText(text, block, format | DT_CALCRECT);
        const int free = area.Height() - block.Height();
        if (Layout() == tlBottom) area.Top += free;
        if (Layout() == tlCenter) area.Top += free / 2;
        c->DrawText(text, area, format);
    }

    if (TopicDot) {
        const int64_t size = Round(Font()->Size() * Font()->PixelsPerInch() / 72.0);
        c->Draw(0, static_cast<int>(size) - 10, TopicDot.get());
    }
}

PUBLISHED(TWizardTopicDotLabel, TLabel,
    PROPERTY("TextIndent", &TWizardTopicDotLabel::TextIndent, &TWizardTopicDotLabel::SetTextIndent, Default(12)),
    PROPERTY("Caption", &TWizardTopicDotLabel::GetCaption, &TWizardTopicDotLabel::SetText));

namespace {
const bool WizardTopicDotRegistered = [] {
    RegisterClass(TWizardTopicDotLabel::StaticClass());
    return true;
}();
}  // namespace
