#pragma once
// The channel selector: a data source that re-publishes a chosen subset of the channels of one other
// data source, in the order they were chosen, so that sinks can attach to a small source instead of
// one with many channels. A chosen channel the source lacks stays chosen and keeps its place, without
// a name and without values, until the source has it again; the load names such channels.
#include <memory>
#include <string>

#include "framework/XqMeasureSourceEx.h"

class TBitmap;
class TFiler;
class TReader;
class TWriter;
class TXqMeasureLinkSelectEx;

extern const char* const rsChannelSelector;

class TZmSelector : public TXqMeasureSourceEx {
    QV_CLASS(TZmSelector, TXqMeasureSourceEx)
public:
    explicit TZmSelector(TComponent* AOwner);
    ~TZmSelector() override;

    void DefineProperties(TFiler* Filer) override;
    void LoadFinished() override;
    void InitializeAfterPaste() override;
    TXqMeasureSourceEx* GetMeasureSource() override;
    // A source that reads the selector's blocks is refused with a message box naming the panels of the
    // cycle; the selector has no source then.
    void SetMeasureSource(TXqMeasureSourceEx* Source) override;
    void CallSetup() override;
    static std::string GetDescription(TClass Self);
    static bool GetClassIcon(TClass Self, TBitmap*& Bitmap);
    static std::string GetDependencies(TClass Self);

    TXqMeasureLinkSelectEx* Link() const { return FLink.get(); }
    // Rebuilds the channel list and the link's selection from the chosen channels.
    void DoUpdateSettings();
    void DoOnDataSourceDestroyed();

    void WritePropertiesEx(TWriter& Writer);
    void ReadPropertiesEx(TReader& Reader);

protected:
    bool CanResize(int& NewWidth, int& NewHeight) override;
    void Paint() override;

private:
    void DoOnNewData(const TRkShortdefs& shortdefs, const TRkDataDoubleArray& data,
                     const TRkDataDoubleArray& timechannel, double starttime);
    // The source's description of the channel chosen at Position; nullptr when the source lacks it.
    const TXqMSExChannelInformation* ChosenChannel(int Position) const;
    // A message box naming the source and the chosen channels it lacks, when it lacks any.
    void TellMissingChannels();

    std::unique_ptr<TBitmap> FClientBitmap;
    std::unique_ptr<TXqMeasureLinkSelectEx> FLink;
    bool FSizing = false;
};
