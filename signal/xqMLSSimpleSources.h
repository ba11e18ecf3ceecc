#pragma once
// Stages that regroup or reduce channels without transforming them: one chosen channel, two chosen
// channels, a routing matrix given as text entries, and the analyzer that reduces channel 0 of each
// block to one value.
#include <array>
#include <functional>
#include <string>
#include <utility>

#include "signal/xqMeasIntf.h"

class TStringList;

// Shared by the four: the input's state changes go on to the output links, and the selectors'
// request for harmonized data.
class TXqSimpleSourceBase : public TXqMLSBase {
    QV_CLASS(TXqSimpleSourceBase, TXqMLSBase)
public:
    explicit TXqSimpleSourceBase(TComponent* AOwner);

    bool RequestHarmonizedData() const { return FRequestHarmonizedData; }

protected:
    void MLSOnChangedState(TObject* Sender, TXqMeasureSourceState State) override;
    // The input source stores the request when it can harmonize; one that cannot leaves it False.
    // Without input the request is kept only when KeepWithoutSource.
    void ApplyHarmonizeRequest(bool Value, bool KeepWithoutSource);

    bool FRequestHarmonizedData = false;
};

class TXqSelectorSingle : public TXqSimpleSourceBase {
    QV_CLASS(TXqSelectorSingle, TXqSimpleSourceBase)
public:
    explicit TXqSelectorSingle(TComponent* AOwner);

    void SetRequestHarmonizedData(bool Value) { ApplyHarmonizeRequest(Value, true); }
    int Channel0() const { return FChannel0; }
    void SetChannel0(int Value);  // 0..64

    void GetSettings(TXqMeasureSourceSettings& Settings) override;

protected:
    void MLSOnUpdateSettings(TObject* Sender) override;
    void MLSOnNewData(TObject* Sender, TXqDescArraySingle& Data) override;

private:
    int FChannel0 = 0;
};

class TXqSelectorDual : public TXqSimpleSourceBase {
    QV_CLASS(TXqSelectorDual, TXqSimpleSourceBase)
public:
    explicit TXqSelectorDual(TComponent* AOwner);

    void SetRequestHarmonizedData(bool Value) { ApplyHarmonizeRequest(Value, false); }
    int Channel0() const { return FChannel0; }
    void SetChannel0(int Value);  // 0..64
    int Channel1() const { return FChannel1; }
    void SetChannel1(int Value);  // 0..64

    void GetSettings(TXqMeasureSourceSettings& Settings) override;

protected:
    void MLSOnUpdateSettings(TObject* Sender) override;
    void MLSOnNewData(TObject* Sender, TXqDescArraySingle& Data) override;

private:
    int FChannel0 = 0;
    int FChannel1 = 0;
};

class TXqSelectorMatrix : public TXqSimpleSourceBase {
    QV_CLASS(TXqSelectorMatrix, TXqSimpleSourceBase)
public:
    using TRoutes = std::array<int, XqChannelTop + 1>;  // output channel per input channel, −1 for none

    explicit TXqSelectorMatrix(TComponent* AOwner);
    ~TXqSelectorMatrix() override;

    void SetRequestHarmonizedData(bool Value) { ApplyHarmonizeRequest(Value, false); }
    TStringList* Selector() const { return FSelector; }
    // Takes a copy of Value; an entry that does not convert raises and changes nothing.
    void SetSelector(TStringList* Value);
    void InstallSelector();
    const TRoutes& Routes() const { return FRoutes; }

    // "i -> o": the input and output channel of an entry, each limited to 0..64.
    static std::pair<int, int> ConvertSelectorEntry(const std::string& Text);
    static std::string CreateSelectorEntry(int Input, int Output);

    void GetSettings(TXqMeasureSourceSettings& Settings) override;
    void Loaded() override;

protected:
    void MLSOnUpdateSettings(TObject* Sender) override;
    void MLSOnNewData(TObject* Sender, TXqDescArraySingle& Data) override;

private:
    static TRoutes ConvertEntries(const TStringList& Entries);

    TRoutes FRoutes{};
    TStringList* FSelector = nullptr;
};

enum TXqMLSCompression { mcoFirst, mcoLast, mcoAverage, mcoMin, mcoMax, mcoRMS, mcoDev };

// A value computed by the user from the block's channels.
using TXqMLSUserData = std::function<void(float& Value, const XqDescArraySingle& Data)>;

class TXqAnalyzer : public TXqSimpleSourceBase {
    QV_CLASS(TXqAnalyzer, TXqSimpleSourceBase)
public:
    explicit TXqAnalyzer(TComponent* AOwner);

    TXqMLSCompression Compression() const { return FCompression; }
    void SetCompression(TXqMLSCompression Value) { FCompression = Value; }
    TXqMLSUserData OnUserData;

    // Each on channel 0 of the table, which holds at least one sample.
    static float CompressFirst(const XqDescArraySingle& Data);
    static float CompressLast(const XqDescArraySingle& Data);
    static float CompressAverage(const XqDescArraySingle& Data);
    static float CompressMin(const XqDescArraySingle& Data);
    static float CompressMax(const XqDescArraySingle& Data);
    static float CompressRMS(const XqDescArraySingle& Data);
    static float CompressDev(const XqDescArraySingle& Data);

    void GetSettings(TXqMeasureSourceSettings& Settings) override { InputSettings(Settings); }

protected:
    void MLSOnUpdateSettings(TObject* Sender) override;
    void MLSOnNewData(TObject* Sender, TXqDescArraySingle& Data) override;

private:
    TXqMLSCompression FCompression = mcoFirst;
};
