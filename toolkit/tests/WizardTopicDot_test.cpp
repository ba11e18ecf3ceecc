#include "toolkit/WizardTopicDot.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/gfx/canvas.h"
#include "platform/gfx/rasterdevice.h"
#include "platform/gfx/recordingdevice.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"

TEST(WizardTopicDotTest, Construction) {
    TWizardTopicDotLabel label(nullptr);
    EXPECT_EQ(label.Font()->Name(), "MS Sans Serif");
    EXPECT_EQ(label.Font()->Size(), 10);
    EXPECT_EQ(label.Font()->Color(), clHotLight);
    EXPECT_TRUE(label.WordWrap());
    EXPECT_TRUE(label.Transparent());
    EXPECT_FALSE(label.AutoSize());
    EXPECT_TRUE(label.ShowHint());
    EXPECT_EQ(label.Width(), 100);
    EXPECT_EQ(label.Height(), 16);
    EXPECT_EQ(label.TextIndent(), 12);
    label.SetCaption("Channel settings");
    EXPECT_EQ(label.GetCaption(), "Channel settings");
    EXPECT_EQ(label.Hint(), "Channel settings");
}

TEST(WizardTopicDotTest, FitTextKeepsWholeLinesAndEndsWithAnEllipsis) {
    TRecordingDevice device;
    TCanvas canvas(&device);
    const int lineHeight = canvas.TextHeight("Xy");
    const TRect area{12, 0, 100, 2 * lineHeight};
    const unsigned format = DT_WORDBREAK | DT_EXPANDTABS | DT_END_ELLIPSIS;
    EXPECT_EQ(TWizardTopicDotLabel::FitText(canvas, "Short", area, format), "Short");

    const std::string longText = "The selected channels are recorded into one data file per measurement run";
    const std::string fitted = TWizardTopicDotLabel::FitText(canvas, longText, area, format);
    ASSERT_GE(fitted.size(), 3u);
    EXPECT_EQ(fitted.substr(fitted.size() - 3), "...");
    EXPECT_EQ(longText.rfind(fitted.substr(0, fitted.size() - 3), 0), 0u);  // a prefix of the caption
    TRect block = area;
    EXPECT_EQ(canvas.DrawText(fitted, block, format | DT_CALCRECT), 2 * lineHeight);

    // A single line too wide is left to DrawText's own end ellipsis.
    const std::string word(60, 'W');
    EXPECT_EQ(TWizardTopicDotLabel::FitText(canvas, word, TRect{0, 0, 40, lineHeight}, format), word);
    // No whole line at all: only the ellipsis remains.
    EXPECT_EQ(TWizardTopicDotLabel::FitText(canvas, longText, TRect{0, 0, 100, lineHeight - 1}, format), "...");
}

TEST(WizardTopicDotTest, PaintsTheBulletAtItsPlace) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 100);
    auto* label = new TWizardTopicDotLabel(&form);
    label->SetParent(&form);
    label->SetBounds(10, 10, 100, 16);
    label->SetCaption("Topic");
    form.Show();
    Application->ProcessMessages();
    const TPoint origin{form.ClientOffset().X + 10, form.ClientOffset().Y + 10};
    // Size 10 at 96 pixels per inch: y = round(10 * 96 / 72) - 10 = 3; the 8 x 8 dot's middle is (3, 6).
    EXPECT_EQ(form.WindowImage()->GetPixel(origin.X + 3, origin.Y + 6), RGB(0x00, 0x66, 0xCC));
    EXPECT_EQ(form.WindowImage()->GetPixel(origin.X + 0, origin.Y + 3), ColorToRGB(form.Color()));
}

namespace {
// A label of one line's height on a white form, and the pixels of its text area that are not white.
struct TLabelOnWhite {
    TForm form{nullptr};
    TWizardTopicDotLabel* label = nullptr;
    TLabelOnWhite() {
        form.SetBounds(0, 0, 200, 100);
        form.SetColor(clWhite);
        label = New<TWizardTopicDotLabel>(&form);
        label->SetParent(&form);
        label->SetCaption("Topic");
        label->SetBounds(10, 10, 100, label->LineHeight());
        form.Show();
    }
    int Inked(int FromX) {
        Application->ProcessMessages();
        const TPoint origin{form.ClientOffset().X + 10, form.ClientOffset().Y + 10};
        int count = 0;
        for (int y = 0; y < label->Height(); ++y) {
            for (int x = FromX; x < label->Width(); ++x) {
                if (form.WindowImage()->GetPixel(origin.X + x, origin.Y + y) != RGB(255, 255, 255)) ++count;
            }
        }
        return count;
    }
};
}  // namespace

TEST(WizardTopicDotTest, ALabelOfOneLineHeightShowsItsCaption) {
    TLabelOnWhite w;
    EXPECT_GT(w.Inked(w.label->TextIndent()), 20);
    // One pixel lower there is no whole line, and no text.
    w.label->SetHeight(w.label->LineHeight() - 1);
    EXPECT_EQ(w.Inked(w.label->TextIndent()), 0);
}

TEST(WizardTopicDotTest, AnIndentNearTheIntegerLimitPaintsNoText) {
    TLabelOnWhite w;
    w.label->SetTextIndent(std::numeric_limits<int>::max());
    EXPECT_EQ(w.Inked(12), 0);
}
