#pragma once
// The SI prefixes, from yocto to yotta, and the routines that offer them in a combo box.
#include <string>

#include "platform/stream/typinfo.h"

class TComboBox;

// Of a fixed width, so that an identifier outside the table (which the routines refuse) is a value.
enum TSiPrefixesId : int {
    sipNone,
    sipYocto,
    sipZepto,
    sipAtto,
    sipFemto,
    sipPiko,
    sipNano,
    sipMikro,
    sipMilli,
    sipZenti,
    sipDezi,
    sipDeka,
    sipHekto,
    sipKilo,
    sipMega,
    sipGiga,
    sipTera,
    sipPeta,
    sipExa,
    sipZetta,
    sipYotta
};
QV_ENUM_IDENTS(TSiPrefixesId, sipNone, sipYocto, sipZepto, sipAtto, sipFemto, sipPiko, sipNano, sipMikro,
               sipMilli, sipZenti, sipDezi, sipDeka, sipHekto, sipKilo, sipMega, sipGiga, sipTera, sipPeta,
               sipExa, sipZetta, sipYotta)

struct TSiPrefixesStruct {
    std::string Name;    // at most 8 characters
    std::string Symbol;  // at most 2 characters
    double Factor = 1;   // the value of one unit of the prefix
    std::string LongName;
};

// Clears the box and fills it with "Name [Symbol]" per prefix in identifier order, each item's object
// holding its prefix record; selects item Id (none when Id lies outside the table). Answers the box's
// item index, or −1 without a box.
int InitSIComboBox(TComboBox* Box, TSiPrefixesId Id);
// The selected item as a prefix; false (Id unchanged) without a box or a valid selection.
bool GetSIFromComboBox(TComboBox* Box, TSiPrefixesId& Id);
// Selects item Id; false without a box or for an identifier outside the table.
bool SetSIOnComboBox(TComboBox* Box, TSiPrefixesId Id);
// A copy of the prefix's record; false for an identifier outside the table.
bool GetSIInfos(TSiPrefixesId Id, TSiPrefixesStruct& Info);
