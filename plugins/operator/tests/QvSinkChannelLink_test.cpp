// The one-channel link of the label and the picture box, as their stream carries it.
#include "plugins/operator/QvSinkChannelLink.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/stream/filer.h"
#include "plugins/operator/imagepane/UQvPictureBox.h"
#include "plugins/operator/textpane/UQvPureLabel.h"

namespace {

// The property names must be the ones under which the panels stream their link, as
// TQvPureLabel::DefineProperties does with the first.
const struct {
    const char* Class;
    const char* Property;
} Panels[] = {{"TQvPureLabel", "FakePureLabelProperties"}, {"TQvPictureBox", "FakePictureBoxProperties"}};

// Builds a panel in the text form of the stream. The link is a list whose order matters, channel
// first and then method: channel 0 and method 7 give "(", 0, 7 and ")".
std::string PanelText(const char* Class, const char* Property, int Channel, int64_t Method) {
    return std::string("object Panel1: ") + Class + "\r\n  " + Property + " = (\r\n    " + std::to_string(Channel) +
           "\r\n    " + std::to_string(Method) + ")\r\nend\r\n";
}

// Panel must be one of the two classes above, as the second cast is not checked.
_TQvRkLinkSingleCompressionMethod ReductionOf(TComponent* Panel) {
    if (auto* label = dynamic_cast<TQvPureLabel*>(Panel)) return label->DataReduction();
    return dynamic_cast<TQvPictureBox*>(Panel)->DataReduction();
}

}  // namespace

TEST(SinkChannelLink, AStoredReductionOutsideItsListIsRefusedAndNeverWrittenBack) {
    for (const auto& p : Panels) {
        SCOPED_TRACE(p.Class);
        for (const int64_t method : {int64_t{7}, int64_t{99}, int64_t{-1}, int64_t{2147483647}}) {
            SCOPED_TRACE(method);
            try {
                // Reading has to throw, so the next line is reached only when the bad value was
                // accepted; the pointer then frees the component.
                std::unique_ptr<TComponent> read(ReadComponentFromText(PanelText(p.Class, p.Property, 0, method), nullptr));
                ADD_FAILURE() << "read";
            } catch (const EReadError& e) {
                // The message is checked as well, so a read error for some other reason does not
                // pass for the refusal.
                EXPECT_NE(e.Message().find("Invalid property value"), std::string::npos) << e.Message();
            }
        }
        // Every method of the list reads and writes back as it was.
        for (const int64_t method : {rkcompFirst, rkcompAverage, rkcompSDev}) {
            const std::string text = PanelText(p.Class, p.Property, 2, method);
            std::unique_ptr<TComponent> read(ReadComponentFromText(text, nullptr));
            EXPECT_EQ(ReductionOf(read.get()), method);
            std::string saved;
            WriteComponentToText(read.get(), saved);
            // Reads the saved text again and compares the method instead of the text, so
            // differences in layout do not matter.
            std::unique_ptr<TComponent> again(ReadComponentFromText(saved, nullptr));
            EXPECT_EQ(ReductionOf(again.get()), method);
        }
    }
}
