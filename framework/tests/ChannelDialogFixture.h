#pragma once
// What the channel dialogs' tests share: a data source with channels of every kind and the
// properties the dialogs read.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/XqMeasureSourceEx.h"
#include "framework/XqNamedProperties.h"
#include "platform/core/classes.h"
#include "platform/ui/forms.h"
#include "platform/ui/stdctrls.h"

// Channels 0 "AD.Board.In0" and 1 "AD.Board.In1" (analog), 2 "AD.Board.Level" (single value),
// 3 "AD.Board.DIN" (digital input), 4 "AD.Board.Count" (single value).
struct TChannelSource {
    TXqMeasureSourceEx Source{nullptr};

    TChannelSource() {
        Add("AD.Board.In0", {msexArrayData, msexADChannel});
        Add("AD.Board.In1", {msexArrayData, msexADChannel});
        Add("AD.Board.Level", {msexSingleValue});
        Add("AD.Board.DIN", {msexArrayData, msexDIGINData});
        Add("AD.Board.Count", {msexSingleValue});
    }
    void Add(const std::string& Name, TXqMSChannelFlags Flags) {
        Source.ChannelListAdd(Name, Name, "V", -10, 10, Flags, clRed, Source.GetNewChannelHandle(), true);
    }
    // A plain property answering Value.
    void AddValue(const std::string& Name, const Variant& Value) {
        RegisterNamedProperties(Source, {XqValue(
                                            Name, Name, xqvtDouble, [Value] { return Value; }, [](const Variant&) {},
                                            TXqWrite::Always)});
    }
    // An enumeration property whose current item is Current of Items.
    void AddEnum(const std::string& Name, const std::vector<std::string>& Items, int Current) {
        RegisterNamedProperties(Source, {XqEnum(
                                            Name, Name, Items, [Current] { return Current; }, [](const Variant&) {},
                                            TXqWrite::Always)});
    }
};

// The two points of a channel's scaling.
inline void ExpectPoints(const TXqMSExChannelInformation& Info, double X1, double X2, double Y1, double Y2) {
    EXPECT_EQ(Info.ScaleX1, X1);
    EXPECT_EQ(Info.ScaleX2, X2);
    EXPECT_EQ(Info.ScaleY1, Y1);
    EXPECT_EQ(Info.ScaleY2, Y2);
}

inline std::vector<std::string> ItemTexts(const TComboBox* List) {
    std::vector<std::string> texts;
    for (int i = 0; i < List->Items()->Count(); ++i) texts.push_back(List->Items()->Strings(i));
    return texts;
}
