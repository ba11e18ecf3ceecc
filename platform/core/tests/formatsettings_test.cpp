/*
 * Checks that a TFormatSettingsGuard going out of scope restores both its own decimal separator
 * and a thousand separator changed meanwhile.
 */
#include "platform/core/formatsettings.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatSettingsGuard, RestoresTheSettings) {
    {
        TFormatSettingsGuard guard(',');
        FormatSettings.ThousandSeparator = '.';
        EXPECT_EQ(FormatSettings.DecimalSeparator, ',');
    }
    EXPECT_EQ(FormatSettings.DecimalSeparator, '.');
    EXPECT_EQ(FormatSettings.ThousandSeparator, ',');
}

}  // namespace
