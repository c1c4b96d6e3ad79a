// kldtool dump FILE        prints every item stored in a job file as JSON (test-side decoder,
//                          no conversion applied)
// kldtool build JSON OUT   writes a job file from such JSON through the program's own writer
#include "model/RapportPenetro.h"
#include "model/Settings.h"
#include "tests/support/KldEncoder.h"
#include "tests/support/KldJson.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <cstdio>
#include <exception>

namespace {

// Exit status 2 marks a wrong command line, apart from the status 1 that fail gives to a run that
// went wrong.
int usage()
{
    std::fputs("usage: kldtool dump FILE\n       kldtool build JSON OUT\n", stderr);
    return 2;
}

// Every error path of the tool ends here, so any failure prints one line on stderr and exits with
// 1.
int fail(const QString& text)
{
    std::fprintf(stderr, "kldtool: %s\n", text.toLocal8Bit().constData());
    return 1;
}

int dump(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot open %1").arg(path));
    // The whole file is read into memory and handed to the test-side decoder; an exception it
    // throws reaches the catch in main.
    const QJsonObject json = kld::decode(file.readAll());
    const QByteArray text = QJsonDocument(json).toJson(QJsonDocument::Indented);
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout);
    return 0;
}

int build(const QString& jsonPath, const QString& out)
{
    QFile in(jsonPath);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot open %1").arg(jsonPath));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(in.readAll(), &error);
    // Unparsable text leaves the document null, and valid JSON whose top level is not an object is
    // refused as well.
    if (!doc.isObject())
        return fail(QStringLiteral("%1: %2").arg(jsonPath, error.errorString()));
    Settings settings;
    TRapportPenetro job(settings);
    kld::fromJson(doc.object(), job);
    const QByteArray bytes = job.SaveToBytes();
    // QSaveFile writes to a side file and only commit puts it in place of OUT, so a short or
    // failed write leaves any earlier file at that path as it was.
    QSaveFile file(out);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(bytes) != bytes.size() || !file.commit())
        return fail(QStringLiteral("cannot write %1").arg(out));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    try {
        if (args.size() == 2 && args[0] == QLatin1String("dump"))
            return dump(args[1]);
        if (args.size() == 3 && args[0] == QLatin1String("build"))
            return build(args[1], args[2]);
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }
    return usage();
}
