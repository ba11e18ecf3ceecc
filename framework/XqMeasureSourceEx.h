#pragma once
// The data-source panel: its channel descriptions, the measure links attached to it, and SendData,
// which hands a block to every link and then frees the block's sample buffers. A processing stage is
// a data source that is itself fed by another source through its input link.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/UQvSourceControlClient.h"
#include "framework/XqMeasData.h"

class TXqMeasureLinkEx;

class TXqMeasureSourceEx : public TQvSourceControlClient {
    QV_CLASS(TXqMeasureSourceEx, TQvSourceControlClient)
public:
    explicit TXqMeasureSourceEx(TComponent* AOwner);
    // Tells OnSourceDestroy, then detaches every link (Source cleared, UpdateSettingsEx, then its
    // OnDataSourceDestroyed with this source as Sender).
    ~TXqMeasureSourceEx() override;

    // Operations introduced by the source, in slot order. Links call them through
    // TXqMeasureLinkEx::SetXqMeasureSourceEx.
    virtual void MeasureLinkExAdd(TXqMeasureLinkEx* Link);
    virtual void MeasureLinkExRemove(TXqMeasureLinkEx* Link);

    static std::string GetDescription(TClass Self);

    int LinkCount() const { return static_cast<int>(FLinks.size()); }
    TXqMeasureLinkEx* Links(int Index) const;

    // 1, 2, 3 ...; never reused within the life of the source.
    uint32_t GetNewChannelHandle();
    int32_t ChannelHandleCounter() const { return FChannelHandleCounter; }
    // A source whose module numbered channels itself continues the count after them.
    void SetChannelHandleCounter(int32_t Value) { FChannelHandleCounter = Value; }
    // Every attached link re-resolves its channels, in attach order.
    void ChannelChangeUpdate();
    // Attaches Link, an input of this source (its owner is this source), to Source. When the link
    // refuses Source, which this source's blocks reach (SourceChain), it stays detached and a message box
    // tells the user so, naming the panels of the cycle. Answers whether Link has Source now.
    bool AttachInput(TXqMeasureLinkEx& Link, TXqMeasureSourceEx* Source);

    void ChannelListAdd(const std::string& OrigName, const std::string& Name, const std::string& Unit, double Min,
                        double Max, TXqMSChannelFlags Flags, TColor Color, uint32_t Handle, bool AutoRange);
    void ChannelListAdd(const std::string& OrigName, const std::string& Name, const std::string& Unit, double Min,
                        double Max, TXqMSChannelFlags Flags, TColor Color, double ScaleX1, double ScaleX2,
                        double ScaleY1, double ScaleY2, bool AutoRange, uint32_t Handle);
    void ChannelListAdd(const std::string& OrigName, const std::string& Name, const std::string& Unit, double Min,
                        double Max, TXqMSChannelFlags Flags, TColor Color, double ScaleX1, double ScaleX2,
                        double ScaleY1, double ScaleY2, bool AutoRange, const std::array<double, 7>& Coefficients,
                        _TXqVTOperation Operation, int32_t OperationParam, int32_t Input1, int32_t Input2,
                        uint32_t Handle);
    void ChannelListAdd(const std::string& OrigName, const std::string& Name, const std::string& Unit, double Min,
                        double Max, TXqMSChannelFlags Flags, TColor Color, double ScaleX1, double ScaleX2,
                        double ScaleY1, double ScaleY2, bool AutoRange, const std::array<double, 7>& Coefficients,
                        _TXqVTOperation Operation, int32_t OperationParam, int32_t Input1, int32_t Input2,
                        const std::string& Input1Name, const std::string& Input2Name, uint32_t Handle);
    void ChannelListClear();
    // nullptr for an index at or above the count; a negative index raises EListError.
    TXqMSExChannelInformation* GetChannelList(int Index) const;
    int GetChannelListCount() const { return static_cast<int>(FChannels.size()); }
    // Copies every field but Gain; an index outside the list is ignored.
    void UpdateChannelInformation(int Index, const TXqMSExChannelInformation& Info);

    // Hands the block to every attached link in attach order, frees every data and time buffer
    // (entries become (none, 0)), then fires the data event. When a link raises, the buffers are
    // still freed and the exception goes on; later links and the data event are skipped. The header
    // array and the two arrays themselves stay the caller's.
    void SendData(const TRkShortdefs& shortdefs, TRkDataDoubleArray& data, TRkDataDoubleArray& timechannel,
                  double starttime);

    TNotifyEvent OnSourceDestroy;

private:
    TXqMSExChannelInformation& AppendChannel(const std::string& OrigName, const std::string& Name,
                                             const std::string& Unit, double Min, double Max,
                                             TXqMSChannelFlags Flags, TColor Color, uint32_t Handle,
                                             bool AutoRange);

    std::vector<std::unique_ptr<TXqMSExChannelInformation>> FChannels;
    std::vector<TXqMeasureLinkEx*> FLinks;
    int32_t FChannelHandleCounter = 0;
};

// Named apart from the acquisition modules' TQvSynchonizerMode, which a data-source panel over a
// module sees together with this one.
enum TXqSourceSynchonizerMode { syncWait, syncTriggered, syncAsync, syncBuffered };

class TXqMeasureSourceExSingle : public TXqMeasureSourceEx {
    QV_CLASS(TXqMeasureSourceExSingle, TXqMeasureSourceEx)
public:
    explicit TXqMeasureSourceExSingle(TComponent* AOwner) : TXqMeasureSourceEx(AOwner) {}
    TXqSourceSynchonizerMode SynchonizerMode = syncWait;
    virtual void SetSynchonizerMode(TXqSourceSynchonizerMode Value) { SynchonizerMode = Value; }
};

// A processing stage: a data source fed by another source through its own input link.
class TXqMLSBaseEx : public TXqMeasureSourceEx {
    QV_CLASS(TXqMLSBaseEx, TXqMeasureSourceEx)
public:
    explicit TXqMLSBaseEx(TComponent* AOwner);
    // Frees the input link (which detaches it) before the source is taken down.
    ~TXqMLSBaseEx() override;

    TXqMeasureLinkEx* InputLink() const { return FInputLink; }
    TXqMeasureSourceEx* MeasureSourceEx() const;
    // Ignored for the current source and for the stage itself; a source the stage's blocks reach is
    // refused by the link.
    void SetMeasureSourceEx(TXqMeasureSourceEx* Value);

    // Hooks of the input link, empty here.
    virtual void MLSOnUpdateSettings(TObject* Sender) {}
    virtual void MLSOnNewData(TObject* Link, const TRkShortdefs& shortdefs, const TRkDataDoubleArray& data,
                              const TRkDataDoubleArray& timechannel, double starttime) {}

private:
    TXqMeasureLinkEx* FInputLink = nullptr;
};

PUBLISHED(TXqMLSBaseEx, TXqMeasureSourceEx,
          PROPERTY("MeasureSourceEx", &TXqMLSBaseEx::MeasureSourceEx, &TXqMLSBaseEx::SetMeasureSourceEx));
