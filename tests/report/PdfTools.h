/*
 * Runs command-line tools as child processes and turns pdftotext's -bbox output into Word records,
 * which find then looks up by exact text. run returns standard output followed by standard error,
 * so a failing tool's message still reaches the test.
 */
#pragma once
// Reading written PDF files back with poppler: command output and word boxes.
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace pdftools {

// Blocks for at most 60 seconds while the program runs.
inline QString run(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

struct Word {
    QString text;
    double xMin, yMin, xMax, yMax;
};

// Words of one page, positions in points from the top-left corner.
inline QList<Word> words(const QString& pdf, int page)
{
    const QString html = run("pdftotext", {"-bbox", "-f", QString::number(page), "-l",
                                           QString::number(page), pdf, "-"});
    // Static so it is compiled only once. It expects the four attributes in this order and plain
    // unsigned decimal numbers.
    static const QRegularExpression re(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    QList<Word> list;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        QString text = m.captured(5);
        // pdftotext escapes these characters in word text; turning them back lets callers compare
        // against the text as drawn.
        text.replace("&amp;", "&").replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&apos;", "'");
        list.push_back({text, m.captured(1).toDouble(), m.captured(2).toDouble(),
                        m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    return list;
}

// Returns the first exact match or nullptr. The pointer stays valid only while list is left
// unchanged.
inline const Word* find(const QList<Word>& list, const QString& text)
{
    for (const Word& w : list)
        if (w.text == text)
            return &w;
    return nullptr;
}

} // namespace pdftools
