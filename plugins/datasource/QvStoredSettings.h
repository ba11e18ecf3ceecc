#pragma once
// The numbering in the data-source panels' stored settings texts: keys and sections named Prefix + 0,
// Prefix + 1, ... count as they are there, so a count stored beside them that does not agree is read
// as they say; a numbering with a gap, or a section the text holds twice, is refused with an
// EReadError that names it, since only part of such a text would be read and then saved as another.
#include <functional>
#include <set>
#include <string>

class TQvPropIniFile;

// The numbers of the keys of Section (of the sections, when Section is empty) named Prefix + number:
// the number as IntToStr writes it, the rest compared as the text compares names, without regard to
// letter case.
std::set<int> StoredNumbers(const TQvPropIniFile& Ini, const std::string& Section, const std::string& Prefix);
// The first number from 0 that Numbers lacks.
int FirstMissing(const std::set<int>& Numbers);
// How far the numbers run from 0; refused when one lies beyond a gap, which Name (of a number) names.
int StoredRun(const std::set<int>& Numbers, const std::function<std::string(int)>& Name);
// Refused when a section comes twice: only the first would be read.
void RefuseRepeatedSections(const TQvPropIniFile& Ini);
// A key or section name as the refusals quote it.
std::string Quoted(const std::string& Name);
