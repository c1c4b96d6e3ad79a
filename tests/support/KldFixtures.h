#pragma once
// Job descriptions (JSON of support/KldEncoder.h) shared by the job file tests.
#include "model/Settings.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace kld {

// Every item zero or empty, no test: the smallest job file (196 bytes).
QJsonObject zeroJob();
// A test whose every item is zero or empty.
QJsonObject zeroTest();
// A test's creation values, the four test conditions taken from settings.
QJsonObject defaultTest(const Settings& settings);
// A job with every field set (accents, €/œ/’, a 300-byte text, lists, binary impulse records
// with 00/0D/0A, pictures) and two tests; it needs no conversion when read, so it saves back
// to the same bytes.
QJsonObject richJob();
// The settings the tests use: reports folder given, test conditions unlike the creation ones.
Settings fixtureSettings(const QString& reportsFolder);

void writeFile(const QString& path, const QByteArray& bytes);

} // namespace kld
