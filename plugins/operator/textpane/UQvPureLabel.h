#pragma once
// The label panel: a fixed text on a background colour. Its one-channel link only makes the caption
// show the text again whenever a value arrives.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/XqMeasIntfEx.h"
#include "platform/gfx/graphics.h"  // the published font property needs the whole class
#include "plugins/operator/QvOperatorPanel.h"
#include "plugins/operator/QvSinkChannelLink.h"

TResourceModule TextpaneResources();

class TQvPureLabel : public TQvMSSink {
    QV_CLASS(TQvPureLabel, TQvMSSink)
public:
    explicit TQvPureLabel(TComponent* AOwner);
    ~TQvPureLabel() override;

    static std::string GetDescription(TClass Self);
    static bool GetClassIcon(TClass Self, TBitmap*& Bitmap);
    static std::string GetDependencies(TClass Self);

    TXqMeasureSourceEx* GetMeasureSource() override { return FLink.Source(); }
    void SetMeasureSource(TXqMeasureSourceEx* Source) override { FLink.SetSource(Source); }
    void CallSetup() override;
    void DefineProperties(TFiler* Filer) override;

    const std::string& LabelText() const { return FText; }
    // Not TControl::SetText: the caption stays the panel's own.
    void SetLabelText(const std::string& Value);
    // The text saved: the one given the label, not one a connection wrote during the run.
    const std::string& StoredText() const { return FStoredText; }
    TColor BkgColor() const { return FBkgColor; }
    void SetBkgColor(TColor Value);
    TFont* DisplayFont() const { return FDisplayFont.get(); }
    // Copies the font.
    void SetDisplayFont(const TFont* Value);
    int Channel() const { return FLink.Channel(); }
    void SetChannel(int Value) { FLink.SetChannel(Value); }
    _TQvRkLinkSingleCompressionMethod DataReduction() const { return FLink.DataReduction(); }
    void SetDataReduction(_TQvRkLinkSingleCompressionMethod Value) { FLink.SetDataReduction(Value); }
    TXqMeasureLinkSingleEx* Link() const { return FLink.Link(); }

protected:
    void Paint() override;

private:
    // Shows Value without making it the text saved.
    void ShowText(const std::string& Value);

    TQvSinkChannelLink FLink{this};
    std::unique_ptr<TFont> FDisplayFont;
    TColor FBkgColor = clBtnFace;
    std::string FText;
    std::string FStoredText;
};

PUBLISHED(TQvPureLabel, TQvMSSink,
          PROPERTY("Text", &TQvPureLabel::StoredText, &TQvPureLabel::SetLabelText),
          PROPERTY("BkgColor", &TQvPureLabel::BkgColor, &TQvPureLabel::SetBkgColor, Idents("TColor")),
          PROPERTY("DisplayFont", &TQvPureLabel::DisplayFont, &TQvPureLabel::SetDisplayFont),
          PROPERTY("Channel", &TQvPureLabel::Channel, &TQvPureLabel::SetChannel),
          PROPERTY("DataReduction", &TQvPureLabel::DataReduction, &TQvPureLabel::SetDataReduction));
