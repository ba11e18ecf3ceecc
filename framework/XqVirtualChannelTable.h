#pragma once
// Virtual (math) channels of one data source: the table takes each block of the source's acquisition,
// appends the channels it computes from the block (sums, reductions, spectra, scalings, digital bits
// and more) and hands the extended block to the source's SendData. Virtual channels may take other
// virtual channels as input; they are evaluated in passes until nothing more can be computed. The FFT
// wrapper computes the spectra of FFT channels and offers a whole-block FFT of its own.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/XqMeasData.h"
#include "framework/XqMeasureLinkEx.h"
#include "platform/core/variant.h"
#include "signal/xqFFT.h"

class TXqEventLink;
class TXqMeasureSourceEx;

enum TQvFFTSpecType { qvfftSpec, qvfftAutocorr, qvfftPowerSpec };

// The transformed block of ProcessData: headers, spectra, an empty time-channel array.
using TZmOnProcessedData = std::function<void(const TRkShortdefs& shortdefs, const TRkDataDoubleArray& data,
                                              const TRkDataDoubleArray& timechannel)>;

class TQvZmFFT : public TObject {
    QV_CLASS(TQvZmFFT, TObject)
public:
    explicit TQvZmFFT(TObject* Owner);
    ~TQvZmFFT() override;

    TXqLeakType GetWindow() const;
    void SetWindow(TXqLeakType Value);
    TQvFFTSpecType GetSpecType() const { return FSpecType; }
    void SetSpecType(TQvFFTSpecType Value) { FSpecType = Value; }
    int GetSize() const;
    // The size follows the length of the data transformed last.
    void SetSize(int Value) {}

    // The values of Data as 32-bit floats; false when one lies beyond their range.
    bool ConvertToSingle(const TRkDataDouble& Data, std::vector<float>& Buffer) const;
    // Sizes the engine and the vectors for n samples; the vectors stay while they are the engine's
    // and n keeps to the same power-of-two band.
    void ResizeFFTVector(int n);
    // Result: a new buffer with the spectrum (or correlation) of Data by SpecType; (none, 0) when
    // Data has no values, a value does not fit a float, or the transform has no values to give.
    void DoNewFFTOnChannel(const TRkDataDouble& Data, TRkDataDouble& Result);
    // Replaces Data by its transform, freeing the old buffer; false, and Data unchanged, when the
    // transform gives nothing.
    bool DoFFTOnChannel(TRkDataDouble& Data);
    // Transforms every channel of a block in place (data then holds the transforms) with headers for
    // the frequency (or lag) axis in Shortdefs, and hands both to OnProcessedData.
    void ProcessData(const TRkShortdefs& shortdefs, TRkDataDoubleArray& data);

    TXQFFT* FFT() const { return FFFT.get(); }
    TXqVector* RealVector() const { return FRealVector.get(); }
    TXqComplexVector* ComplexVector() const { return FComplexVector.get(); }
    const TRkShortdefs& Shortdefs() const { return FShortdefs; }

    TZmOnProcessedData OnProcessedData;
    // Samples per second of one channel.
    double SampleRate = 1.0;

private:
    TQvFFTSpecType FSpecType = qvfftSpec;
    std::unique_ptr<TXQFFT> FFFT;
    std::unique_ptr<TXqVector> FRealVector;
    std::unique_ptr<TXqComplexVector> FComplexVector;
    TRkShortdefs FShortdefs;
    std::vector<float> FSingles;  // reused from block to block
};

class TXqVirtualChannelTable : public TObject {
    QV_CLASS(TXqVirtualChannelTable, TObject)
public:
    TXqVirtualChannelTable();
    ~TXqVirtualChannelTable() override;

    // One text per operation, indexed by its ordinal (bounds 0 to 17).
    const Variant& OperationList() const { return FOperationList; }
    TXqRkCompressorEx& Compressor() { return FCompressor; }
    TQvZmFFT& FFT() { return *FFFT; }

    // The table does not attach to the source (its owner routes blocks through SendData); it only
    // forgets a source that is freed.
    TXqMeasureSourceEx* GetXqMeasureSource() const { return FSource; }
    void SetXqMeasureSource(TXqMeasureSourceEx* Source);

    // Appends a virtual channel named Branch + "." + Name (Name alone without branch), with a handle
    // from the source and the flags of its operation, then calls OnChange.
    void AddChannel(const std::string& OrigName, const std::string& Branch, const std::string& Name,
                    const std::string& Unit, double Min, double Max, int32_t Input1, int32_t Input2, TColor Color,
                    _TXqVTOperation Operation, double ScaleX1, double ScaleX2, double ScaleY1, double ScaleY2,
                    const std::array<double, 7>& Coefficients, int32_t OperationParam);
    void AddChannel(const std::string& OrigName, const std::string& Branch, const std::string& Name,
                    const std::string& Unit, double Min, double Max, int32_t Input1, int32_t Input2,
                    const std::string& Input1Name, const std::string& Input2Name, TColor Color,
                    _TXqVTOperation Operation, double ScaleX1, double ScaleX2, double ScaleY1, double ScaleY2,
                    const std::array<double, 7>& Coefficients, int32_t OperationParam);
    // Removes the first channel of that handle and calls OnChange; false when there is none.
    bool DeleteChannel(uint32_t Handle);
    // Frees every virtual channel without OnChange.
    void ChannelListClear();
    // nullptr for an index at or above the count; a negative index raises EListError.
    TXqMSExChannelInformation* GetChannelList(int Index) const;
    int GetChannelListCount() const { return static_cast<int>(FChannels.size()); }
    int CountNumberOfChannelType(TXqMSChannelFlag Flag) const;
    // The FFT's sample rate from the source's "ClockFrequencyReal" and "NrOfCGLChannels".
    void GetSourceSettings();

    // A module's block (the table takes over its buffers): extended by the virtual channels and sent
    // through the source's SendData. Afterwards every entry of data is (none, 0); without a source the
    // block's buffers are freed and nothing is sent.
    void SendData(TObject* Sender, const TRkShortdefs& shortdefs, TRkDataDoubleArray& data,
                  TRkDataDoubleArray& timechannel, double starttime);
    // Computes the virtual channel at Index from the extended block into Result (a new buffer or
    // (none, 0)); for an extend-single-value channel LongestIndex names the longest entry.
    void GetVirtualData(const TRkShortdefs& shortdefs, const TRkDataDoubleArray& data, TRkDataDouble& Result,
                        int& LongestIndex, int Index);

    // One operation each: a new buffer, or (none, 0) when it cannot be computed. Samples whose result
    // is no finite number (a division by 0, an overflow) get NoValue.
    TRkDataDouble DoDuplicate(const TRkDataDouble& x) const;
    TRkDataDouble DoAddChannels(const TRkDataDouble& x, const TRkDataDouble& y) const;
    TRkDataDouble DoSubChannels(const TRkDataDouble& x, const TRkDataDouble& y) const;
    TRkDataDouble DoChannelProduct(const TRkDataDouble& x, const TRkDataDouble& y) const;
    TRkDataDouble DoChannelDivision(const TRkDataDouble& x, const TRkDataDouble& y) const;
    // As long as the longest entry of data, every value the last value x brought.
    TRkDataDouble DoChannelExpand(const TRkDataDoubleArray& data, const TRkDataDouble& x, int& LongestIndex);
    TRkDataDouble DoTwoPointScaling(const TRkDataDouble& x, const TXqMSExChannelInformation& Info) const;
    TRkDataDouble DoPolyLin(const TRkDataDouble& x, const std::array<double, 7>& p) const;
    TRkDataDouble DoSplitChannels(const TRkDataDouble& x, const TXqMSExChannelInformation& Info) const;
    TRkDataDouble DoChannelInversion(const TRkDataDouble& x) const;

    TNotifyEvent OnChange;
    // Called while an extend-single-value input stays without values for more than three blocks.
    TNotifyEvent OnExpandMissing;
    // The value extend-single-value channels repeat: NoValue until an input brought one.
    double ExpandValue() const { return FExpandValue; }
    // Blocks in a row in which an extend-single-value input had no value.
    int32_t MissCounter() const { return FMissCounter; }
    // 0 or 8, added to the bit number of digital splits.
    int32_t DigitalOffset() const { return FDigitalOffset; }

private:
    Variant SourceProperty(const std::string& Name) const;
    bool Computable(const TXqMSExChannelInformation& Channel, const TRkDataDoubleArray& Block, size_t SourceCount,
                    const std::vector<bool>& Computed) const;
    void Evaluate(TRkShortdefs& Headers, TRkDataDoubleArray& Block, size_t SourceCount);

    TXqRkCompressorEx FCompressor;
    Variant FOperationList;
    std::vector<std::unique_ptr<TXqMSExChannelInformation>> FChannels;
    TXqMeasureSourceEx* FSource = nullptr;
    std::unique_ptr<TXqEventLink> FSourceWatch;
    double FExpandValue = NoValue;
    int32_t FMissCounter = 0;
    std::unique_ptr<TQvZmFFT> FFFT;
    int32_t FDigitalOffset = 0;
};
