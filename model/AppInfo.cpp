/*
 * Builds the program's title and version texts. The title is joined from two scrambled byte
 * arrays, unscrambled again at each call. The version and build texts pass the version macros
 * through the two format functions, which tests can also call on their own numbers.
 */
#include "model/AppInfo.h"

#include "model/Scramble.h"
#include "platform/Version.h"

namespace {
// The two parts of the program title, stored scrambled with TableCodage.
const unsigned char kTitle1[] = {0xF0, 0xF2, 0xE9, 0xCE, 0x12, 0x3F, 0x2B, 0x76, 0x74, 0x47};
const unsigned char kTitle2[] = {0xBD, 0xD4, 0xAF};
} // namespace

QString GetApplicationTitle()
{
    return unscrambledText(kTitle1, sizeof kTitle1) + unscrambledText(kTitle2, sizeof kTitle2);
}

QString FormatVersionString(int major, int minor, int release)
{
    return QStringLiteral("v%1.%2%3").arg(major).arg(minor).arg(release);
}

QString FormatBuildString(int build)
{
    // Width 2 padded with '0': 5 gives "05", while 123 stays "123" because the width is a minimum.
    return QStringLiteral("%1").arg(build, 2, 10, QLatin1Char('0'));
}

QString GetVersionString()
{
    return FormatVersionString(STRATIVORE_VERSION_MAJOR, STRATIVORE_VERSION_MINOR, STRATIVORE_VERSION_RELEASE);
}

QString GetBuildString()
{
    return FormatBuildString(STRATIVORE_VERSION_BUILD);
}
