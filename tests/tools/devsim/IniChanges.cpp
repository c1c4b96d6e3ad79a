/*
 * Sets keys in an INI file while keeping what they held in a side file, and puts them back later.
 * apply() saves the backup first: the names of the keys, the sections it creates, the process id
 * and the old values of the keys that existed. Only then does it write the new values. restore()
 * writes the saved values back, deletes keys that had none, erases created sections left empty and
 * removes the backup only once the INI is saved. restoreLeftover() uses the process id to tell an
 * earlier run that died from one still running.
 */
#include "IniChanges.h"

#include "model/IniFile.h"

#include <QFile>

#include <csignal>
#include <unistd.h>

namespace devsim {

namespace {
// The kept file: [devsim] Keys=Section/Key,..., Created=sections made for them, Pid=the run;
// [Saved] Section/Key=value for the keys that were present.
const QString Own = QStringLiteral("devsim");
const QString Saved = QStringLiteral("Saved");

// Whether the section holds any key line.
bool holdsKeys(const IniFile& ini, const QString& section)
{
    bool inside = false;
    for (const QString& raw : ini.lines()) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            // The header is "[Ports]" → "Ports]" → "Ports" and is compared without case.
            inside = line.mid(1).section(u']', 0, 0).trimmed().compare(section, Qt::CaseInsensitive) == 0;
        } else if (inside && line.contains(u'=')) {
            return true;
        }
    }
    return false;
}
} // namespace

IniChanges::IniChanges(const QString& iniPath) : m_ini(iniPath) {}

IniChanges::Leftover IniChanges::restoreLeftover()
{
    IniFile kept(backupPath());
    if (!kept.load())
        return Leftover::None;
    const int pid = kept.readInteger(Own, QStringLiteral("Pid"), 0);
    // Signal 0 only checks that the process exists. A missing id, or this process's own id, leads
    // to restoring the keys.
    if (pid > 0 && pid != int(::getpid()) && ::kill(pid_t(pid), 0) == 0)
        return Leftover::Running;
    restore();
    return Leftover::PutBack;
}

bool IniChanges::apply(const QList<IniValue>& values)
{
    IniFile ini(m_ini);
    ini.load();
    IniFile kept(backupPath());
    QStringList names, created;
    for (const IniValue& v : values) {
        const QString name = v.section + u'/' + v.key;
        names << name;
        // Absent keys appear only in Keys, so restore() deletes them.
        if (ini.valueExists(v.section, v.key))
            kept.writeString(Saved, name, ini.readString(v.section, v.key, QString()));
        if (!ini.sectionExists(v.section) && !created.contains(v.section))
            created << v.section;
    }
    kept.writeString(Own, QStringLiteral("Keys"), names.join(u','));
    kept.writeString(Own, QStringLiteral("Created"), created.join(u','));
    kept.writeInteger(Own, QStringLiteral("Pid"), int(::getpid()));
    // The backup is written before the INI, so a run killed between the two still leaves the old
    // values on record.
    if (!kept.save())
        return false;
    for (const IniValue& v : values)
        ini.writeString(v.section, v.key, v.value);
    if (ini.save())
        return true;
    // The new values were not saved, so a backup would describe changes that never happened.
    QFile::remove(backupPath());
    return false;
}

bool IniChanges::restore()
{
    IniFile kept(backupPath());
    if (!kept.load())
        return false;
    IniFile ini(m_ini);
    ini.load();
    const QStringList names = kept.readString(Own, QStringLiteral("Keys"), QString()).split(u',', Qt::SkipEmptyParts);
    for (const QString& name : names) {
        // The name is split at its first slash: "Communication/Port-GPS" gives section
        // "Communication" and key "Port-GPS".
        const qsizetype slash = name.indexOf(u'/');
        const QString section = name.left(slash);
        const QString key = name.mid(slash + 1);
        if (kept.valueExists(Saved, name))
            ini.writeString(section, key, kept.readString(Saved, name, QString()));
        else
            ini.deleteKey(section, key);
    }
    // A section made for the keys goes again unless something else was put in it meanwhile.
    for (const QString& section : kept.readString(Own, QStringLiteral("Created"), QString()).split(u',', Qt::SkipEmptyParts))
        if (!holdsKeys(ini, section))
            ini.eraseSection(section);
    // If the save fails, the backup stays, so a later restore or restoreLeftover() can try again.
    if (!ini.save())
        return false;
    QFile::remove(backupPath());
    return true;
}

} // namespace devsim
