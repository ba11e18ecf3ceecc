/*
 * Gathers the numbers at the end of key or section names and tests whether they run on from 0.
 * StoredRun expects the set that StoredNumbers returns, while RefuseRepeatedSections is a separate
 * check on the section names alone.
 */
#include "plugins/datasource/QvStoredSettings.h"

#include <algorithm>
#include <string_view>

#include "platform/core/classes.h"
#include "platform/core/exception.h"
#include "platform/core/sysutils.h"
#include "toolkit/UQvPropIniFile.h"

std::set<int> StoredNumbers(const TQvPropIniFile& Ini, const std::string& Section, const std::string& Prefix) {
    TStringList names;
    if (Section.empty())
        Ini.ReadSections(names);
    else
        Ini.ReadSection(Section, names);
    std::set<int> numbers;
    for (int i = 0; i < names.Count(); ++i) {
        const std::string name = names[i];
        if (name.size() <= Prefix.size() || !SameText(std::string_view(name).substr(0, Prefix.size()), Prefix))
            continue;
        const std::string digits = name.substr(Prefix.size());
        // Nine digits at most keep stoi within int. "0" counts but "07" does not, so no two
        // spellings stand for one number.
        const bool written = digits.size() <= 9 && (digits.size() == 1 || digits[0] != '0') &&
                             std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (written) numbers.insert(std::stoi(digits));
    }
    return numbers;
}

int FirstMissing(const std::set<int>& Numbers) {
    int i = 0;
    while (Numbers.count(i)) ++i;
    return i;
}

int StoredRun(const std::set<int>& Numbers, const std::function<std::string(int)>& Name) {
    const int run = FirstMissing(Numbers);
    // {0, 1, 2} lacks 3 first and holds 3 numbers, so the run is 3. {0, 2} lacks 1 but holds 2, so
    // the error names 1. An empty set gives 0.
    if (Numbers.size() != static_cast<size_t>(run)) throw EReadError(Name(run) + " is missing before later ones");
    return run;
}

void RefuseRepeatedSections(const TQvPropIniFile& Ini) {
    TStringList sections;
    Ini.ReadSections(sections);
    std::set<std::string> seen;
    // Lower-casing first makes "Panel0" and "PANEL0" count as the same section.
    for (int i = 0; i < sections.Count(); ++i)
        if (!seen.insert(LowerCase(sections[i])).second)
            throw EReadError("section " + Quoted(sections[i]) + " comes twice");
}

std::string Quoted(const std::string& Name) { return "\"" + Name + "\""; }
