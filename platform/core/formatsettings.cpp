/*
 * Keeps one changeable settings object beside a constant default one.
 */
#include "platform/core/formatsettings.h"

TFormatSettings FormatSettings;

const TFormatSettings& InvariantFormatSettings() {
    static const TFormatSettings settings;
    return settings;
}

TFormatSettingsGuard::TFormatSettingsGuard() : FSaved(FormatSettings) {}

TFormatSettingsGuard::TFormatSettingsGuard(char decimalSeparator) : FSaved(FormatSettings) {
    FormatSettings.DecimalSeparator = decimalSeparator;
}

// The whole struct is put back, undoing other fields changed within the scope too.
TFormatSettingsGuard::~TFormatSettingsGuard() { FormatSettings = FSaved; }
