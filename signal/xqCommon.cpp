/*
 * Serves SI prefix data by identifier and offers it in a combo box. A constant table of texts and
 * factors is turned once into records that double as the objects of the box's items. Item
 * position, identifier and table index are the same number, so a selection becomes an identifier
 * after a range check, without a search.
 */
#include "signal/xqCommon.h"

#include <array>

#include "platform/core/classes.h"
#include "platform/core/sysutils.h"
#include "platform/ui/stdctrls.h"

namespace {

constexpr int SiFirst = sipNone;
constexpr int SiLast = sipYotta;
constexpr size_t SiCount = SiLast + 1;

// The identifier type can hold any int, and a box without a selection reports -1, so values are
// checked before they index the table.
bool ValidId(int Id) { return Id >= SiFirst && Id <= SiLast; }

// The user-visible texts of the table; the factors are fixed data.
struct TSiResource {
    const char* Name;
    const char* Symbol;
    double Factor;
    const char* LongName;
};

// Must follow the order of TSiPrefixesId, since entries are found by index. A forgotten row would
// still compile and leave an entry with null texts at the end.
constexpr std::array<TSiResource, SiCount> SiResources = {{
    {"None", "", 1, "None"},
    {"Yocto", "y", 1e-24, "Quadrillionstel"},
    {"Zepto", "z", 1e-21, "Trilliardstel"},
    {"Atto", "a", 1e-18, "Trillionstel"},
    {"Femto", "f", 1e-15, "Billiardstel"},
    {"Pico", "p", 1e-12, "Billionstel"},
    {"Nano", "n", 1e-9, "Milliardstel"},
    {"Micro", "\u00b5", 1e-6, "Millionstel"},
    {"Milli", "m", 1e-3, "Tausendstel"},
    {"Centi", "c", 0.01, "Hundertstel"},
    {"Deci", "d", 0.1, "Zehntel"},
    {"Deca", "da", 10, "Zehn"},
    {"Hecto", "h", 100, "Hundert"},
    {"Kilo", "k", 1000, "Tausend Tsd."},
    {"Mega", "M", 1e6, "Million Mio."},
    {"Giga", "G", 1e9, "Milliarde Mrd. 1)"},
    {"Tera", "T", 1e12, "Billion Bio. 1)"},
    {"Peta", "P", 1e15, "Billiarde"},
    {"Exa", "E", 1e18, "Trillion"},
    {"Zetta", "Z", 1e21, "Trilliarde"},
    {"Yotta", "Y", 1e24, "Quadrillion"},
}};

// A table entry as a combo-box item's object.
class TSiPrefixesEntry : public TObject {
public:
    TSiPrefixesStruct Info;
};

// Built once per process from the texts, names and symbols cut to their field lengths.
struct TSiTable {
    TSiTable() {
        for (size_t i = 0; i < SiCount; ++i) {
            Entries[i].Info.Name = Format("%.8s", {SiResources[i].Name});
            Entries[i].Info.Symbol = Format("%.2s", {SiResources[i].Symbol});
            Entries[i].Info.Factor = SiResources[i].Factor;
            Entries[i].Info.LongName = SiResources[i].LongName;
        }
    }
    std::array<TSiPrefixesEntry, SiCount> Entries;
};

const std::array<TSiPrefixesEntry, SiCount>& SiTable() {
    // Built on first use and kept until the program ends, so the pointers handed to boxes stay
    // valid.
    static const TSiTable table;
    return table.Entries;
}

}  // namespace

int InitSIComboBox(TComboBox* Box, TSiPrefixesId Id) {
    if (Box == nullptr) {
        return -1;
    }
    Box->Clear();
    for (const TSiPrefixesEntry& entry : SiTable()) {
        // The item points to the table's own entry, not to a copy, hence the cast; nothing may
        // change or delete it through the box.
        Box->Items()->AddObject(Format("%s [%s]", {entry.Info.Name, entry.Info.Symbol}),
                                const_cast<TSiPrefixesEntry*>(&entry));
    }
    Box->SetItemIndex(ValidId(Id) ? Id : -1);
    return Box->ItemIndex();
}

bool GetSIFromComboBox(TComboBox* Box, TSiPrefixesId& Id) {
    if (Box == nullptr || !ValidId(Box->ItemIndex())) {
        return false;
    }
    Id = static_cast<TSiPrefixesId>(Box->ItemIndex());
    return true;
}

bool SetSIOnComboBox(TComboBox* Box, TSiPrefixesId Id) {
    if (Box == nullptr || !ValidId(Id)) {
        return false;
    }
    Box->SetItemIndex(Id);
    return true;
}

bool GetSIInfos(TSiPrefixesId Id, TSiPrefixesStruct& Info) {
    if (!ValidId(Id)) {
        return false;
    }
    Info = SiTable()[static_cast<size_t>(Id)].Info;
    return true;
}
