/*
 * Walks the sections and keys an ini object lists and gathers their values as text. The typed
 * reads drop their results: they are there to run the conversions on whatever the text holds.
 * Nothing is caught here, so an exception from a read goes to the caller and the values gathered
 * so far are lost.
 */
#include "fuzz/ini.h"

#include "platform/core/classes.h"
#include "platform/core/inifiles.h"

std::vector<TFuzzIniValue> FuzzReadIni(const TCustomIniFile& Ini) {
    std::vector<TFuzzIniValue> values;
    TStringList sections, keys, lines;
    Ini.ReadSections(sections);
    for (int s = 0; s < sections.Count(); ++s) {
        const std::string section = sections[s];
        Ini.ReadSection(section, keys);
        Ini.ReadSectionValues(section, lines);
        Ini.SectionExists(section);
        for (int k = 0; k < keys.Count(); ++k) {
            const std::string key = keys[k];
            values.push_back({section, key, Ini.ReadString(section, key, "")});
            Ini.ValueExists(section, key);
            Ini.ReadInteger(section, key, 0);
            Ini.ReadBool(section, key, false);
            Ini.ReadFloat(section, key, 0.0);
            Ini.ReadDate(section, key, 0.0);
            Ini.ReadDateTime(section, key, 0.0);
            Ini.ReadTime(section, key, 0.0);
        }
    }
    return values;
}
