#pragma once
// The topic line of pages and dialogs: a word-wrapped label with a bullet at its left, showing only
// whole lines and an ellipsis where the caption does not fit.
#include <string>

#include "platform/ui/stdctrls.h"

class TCanvas;

class TWizardTopicDotLabel : public TLabel {
    QV_CLASS(TWizardTopicDotLabel, TLabel)
public:
    explicit TWizardTopicDotLabel(TComponent* AOwner);

    int TextIndent() const { return FTextIndent; }
    void SetTextIndent(int Value);
    // Setting the caption sets the hint to the same text.
    void SetText(const std::string& Value) override;
    std::string GetCaption() const { return Caption(); }
    // The height of one line of its font: a label lower than that shows no text.
    int LineHeight() const;

    // Text as it fits into Area (whole lines) with the DrawText Format: unchanged when it fits, else cut
    // at a word (or character) and ended with "...".
    static std::string FitText(TCanvas& Canvas, const std::string& Text, const TRect& Area, unsigned Format);

protected:
    void Paint() override;

private:
    int FTextIndent = 12;
};
