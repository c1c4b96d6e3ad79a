#pragma once
// Keys devsim sets in the program's Configuration.ini for as long as it runs, and puts back.
// What the keys held first is kept beside the file (FILE.devsim) until they are put back, so a
// run that ends without that (killed, machine off) is put right by the next one.
#include <QList>
#include <QString>

namespace devsim {

struct IniValue {
    QString section;
    QString key;
    QString value;
};

class IniChanges {
public:
    explicit IniChanges(const QString& iniPath);

    QString backupPath() const { return m_ini + QStringLiteral(".devsim"); }
    enum class Leftover { None, PutBack, Running };
    // Puts back the keys of an earlier run that did not; an earlier run still going keeps them
    // (Running).
    Leftover restoreLeftover();
    // Keeps what the keys hold, then writes the values; false when a file could not be written.
    bool apply(const QList<IniValue>& values);
    // Puts the keys back as they were (absent keys removed); false when the file could not be
    // written, the kept values then stay beside it.
    bool restore();

private:
    QString m_ini;
};

} // namespace devsim
