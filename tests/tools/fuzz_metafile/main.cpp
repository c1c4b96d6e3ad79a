// fuzz_metafile: the logo metafile path under a fuzzer: both record walkers, then the
// converter and Qt SVG on whatever a walker lets through, drawn on a small picture.
//
// Corpus run (built with the tests, any compiler):
//   fuzz_metafile FILE_OR_FOLDER...     each file once; a crash or a sanitizer report fails
// The seeds are tests/data/metafile (sound files and the damaged files that once reached the
// converters). ctest runs them.
//
// libFuzzer run (clang 14 with libclang-rt-14-dev), from the source folder, one command each:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -DSTRATIVORE_LIBFUZZER
//     -DSTRATIVORE_HAVE_EMF2SVG=1 -I. tests/tools/fuzz_metafile/main.cpp platform/Metafile.cpp
//     platform/MetafileCheck.cpp platform/Files.cpp
//     $(pkg-config --cflags --libs Qt6Gui Qt6Svg libwmf) -lemf2svg -o /tmp/fuzz_metafile
//   mkdir -p /tmp/corpus; QT_QPA_PLATFORM=offscreen /tmp/fuzz_metafile -max_total_time=900
//     -rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=10 /tmp/corpus tests/data/metafile
// The converters are system libraries without sanitizer instrumentation: a read past the bytes
// inside them shows as a crash only when it leaves mapped memory. Linking a converter built
// from its sources with -fsanitize=address makes every such read a report.
#include "platform/Metafile.h"
#include "platform/MetafileCheck.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace {

void run(const QByteArray& bytes)
{
    // The walkers on every input, whatever its kind.
    (void)plat::checkedEmf(bytes);
    (void)plat::checkedWmf(bytes);
    QImage canvas(64, 64, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    try {
        plat::drawMetafile(bytes, painter, QRectF(0, 0, 64, 64), QStringLiteral("fuzz"));
    } catch (const std::runtime_error&) {
        // A refused file: the expected outcome for most inputs.
    }
}

QGuiApplication* application()
{
    static int argc = 1;
    static char name[] = "fuzz_metafile";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
    return &app;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    application();
    run(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}

#if !defined(STRATIVORE_LIBFUZZER)
int main(int argc, char** argv)
{
    application();
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        QStringList paths;
        if (QFileInfo(arg).isDir()) {
            QDirIterator it(arg, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                paths << it.next();
        } else {
            paths << arg;
        }
        for (const QString& path : paths) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "fuzz_metafile: cannot read %s\n", qPrintable(path));
                return 2;
            }
            const QByteArray bytes = f.readAll();
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
            ++files;
        }
    }
    if (files == 0) {
        std::fprintf(stderr, "usage: fuzz_metafile FILE_OR_FOLDER...\n");
        return 2;
    }
    std::printf("fuzz_metafile: %d files run\n", files);
    return 0;
}
#endif
