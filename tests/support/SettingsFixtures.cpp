/*
 * Builds calibration lines for tests out of decimal three-digit groups. Each field is its length
 * group followed by one group per character code. The line is a length group, that payload, then a
 * checksum group.
 */
#include "support/SettingsFixtures.h"

#include "platform/Cp1252.h"


namespace testsupport {

QString etalonGroup(int n)
{
    return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
}

QString etalonLine(const QString& payload, int length, int checksumDelta)
{
    int sum = 0;
    for (const char c : plat::toCp1252(payload))
        sum += static_cast<unsigned char>(c);
    const QString body = payload + etalonGroup((sum + checksumDelta) % 256);
    // The length counts its own three digits. With length -1 and a 9-character body (payload plus
    // checksum group), the line starts with 012.
    return etalonGroup(length < 0 ? int(body.size()) + 3 : length) + body;
}

QString encodeEtalon(const QStringList& fields, int length, int checksumDelta)
{
    QString payload;
    for (const QString& f : fields) {
        payload += etalonGroup(int(f.size()));
        for (QChar c : f)
            payload += etalonGroup(c.unicode());
    }
    return etalonLine(payload, length, checksumDelta);
}

} // namespace testsupport
