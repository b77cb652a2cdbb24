/*
 * Holds an INI file in memory as sections of key and value pairs, kept in file order and searched
 * without regard to case. Loading goes through SetStrings and saving through GetStrings; reads
 * give the caller's default when nothing usable is stored, and writes create what is missing.
 * Changes reach the disk only with SaveToFile. Comments and blank lines are not kept, so saving a
 * loaded file drops them.
 */
#include "dfe_base/DAZuDFeIni.h"

#include <QFile>
#include <QSaveFile>

namespace dfe {

// Replaces the whole content. A repeated section header continues the earlier section, and lines
// ahead of the first header are ignored.
void TMemIniFile::SetStrings(const QStringList &lines)
{
    m_sections.clear();
    Section *current = nullptr;
    for (const QString &raw : lines) {
        // Trimming also takes off the carriage return that remains when a CRLF file is split at
        // line feeds.
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            current = &findOrAdd(line.mid(1, line.size() - 2).trimmed());
            continue;
        }
        if (!current)
            continue;
        // The first equals sign splits the line, so "k=YWI=" keeps the whole value "YWI=". Lines
        // without one, or with nothing before it, are skipped.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        // For a duplicate key the last value wins, at the position of the first.
        bool replaced = false;
        for (Entry &e : current->entries) {
            if (e.key.compare(key, Qt::CaseInsensitive) == 0) {
                e.value = value;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            current->entries.push_back({key, value});
    }
}

QStringList TMemIniFile::GetStrings() const
{
    QStringList out;
    for (const Section &s : m_sections) {
        out << QLatin1Char('[') + s.name + QLatin1Char(']');
        for (const Entry &e : s.entries)
            out << e.key + QLatin1Char('=') + e.value;
        out << QString();
    }
    return out;
}

bool TMemIniFile::LoadFromFile(const QString &fileName)
{
    // Cleared before opening, so a failed load leaves the object empty rather than with its old
    // content.
    m_sections.clear();
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    SetStrings(QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')));
    return true;
}

bool TMemIniFile::SaveToFile(const QString &fileName) const
{
    // QSaveFile writes to a temporary file and replaces the target at commit, which fails if a
    // write failed; the old file then stays.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(GetStrings().join(QLatin1Char('\n')).toUtf8());
    return f.commit();
}

const TMemIniFile::Section *TMemIniFile::find(const QString &section) const
{
    for (const Section &s : m_sections)
        if (s.name.compare(section, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

TMemIniFile::Section &TMemIniFile::findOrAdd(const QString &section)
{
    for (Section &s : m_sections)
        if (s.name.compare(section, Qt::CaseInsensitive) == 0)
            return s;
    m_sections.push_back({section, {}});
    return m_sections.back();
}

bool TMemIniFile::SectionExists(const QString &section) const
{
    return find(section) != nullptr;
}

bool TMemIniFile::ValueExists(const QString &section, const QString &key) const
{
    if (const Section *s = find(section))
        for (const Entry &e : s->entries)
            if (e.key.compare(key, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

QStringList TMemIniFile::ReadSections() const
{
    QStringList out;
    for (const Section &s : m_sections)
        out << s.name;
    return out;
}

QStringList TMemIniFile::ReadSection(const QString &section) const
{
    QStringList out;
    if (const Section *s = find(section))
        for (const Entry &e : s->entries)
            out << e.key;
    return out;
}

void TMemIniFile::EraseSection(const QString &section)
{
    for (auto it = m_sections.begin(); it != m_sections.end(); ++it) {
        if (it->name.compare(section, Qt::CaseInsensitive) == 0) {
            m_sections.erase(it);
            return;
        }
    }
}

// A section that loses its last key stays in the list and is still found by SectionExists.
void TMemIniFile::DeleteKey(const QString &section, const QString &key)
{
    for (Section &s : m_sections) {
        if (s.name.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        for (auto it = s.entries.begin(); it != s.entries.end(); ++it) {
            if (it->key.compare(key, Qt::CaseInsensitive) == 0) {
                s.entries.erase(it);
                return;
            }
        }
    }
}

// A key stored with an empty value returns the empty text, not def.
QString TMemIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    if (const Section *s = find(section))
        for (const Entry &e : s->entries)
            if (e.key.compare(key, Qt::CaseInsensitive) == 0)
                return e.value;
    return def;
}

// Missing, empty, out-of-range or partly numeric text such as "12x" gives def.
int TMemIniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    bool ok = false;
    const int v = ReadString(section, key).toInt(&ok);
    return ok ? v : def;
}

// Numbers are tried first: "0" is false and "2" is true. Then the words true and false count in
// upper or lower case, and other text such as "yes" gives def.
bool TMemIniFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    const QString v = ReadString(section, key);
    if (v.isEmpty())
        return def;
    bool ok = false;
    const int n = v.toInt(&ok);
    if (ok)
        return n != 0;
    if (v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return def;
}

void TMemIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    Section &s = findOrAdd(section);
    // One line per key: line breaks cannot be stored.
    QString v = value;
    // Otherwise the text after a break would be read as a separate line on the next load. Each
    // character becomes a blank, so CR LF gives two.
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    for (Entry &e : s.entries) {
        if (e.key.compare(key, Qt::CaseInsensitive) == 0) {
            e.value = v;
            return;
        }
    }
    s.entries.push_back({key, v});
}

void TMemIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TMemIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace dfe
