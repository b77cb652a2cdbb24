#pragma once
// In-memory INI text: "[section]" headers and "key=value" lines; ";" starts a comment line.
// Section and key names are compared without regard to letter case; order is kept.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace dfe {

class TMemIniFile {
public:
    TMemIniFile() = default;
    explicit TMemIniFile(const QString &fileName) : m_fileName(fileName) {}

    const QString &FileName() const { return m_fileName; }

    void Clear() { m_sections.clear(); }
    // Replaces the content with the lines of an INI text.
    void SetStrings(const QStringList &lines);
    QStringList GetStrings() const;
    // Reads the file (UTF-8); a missing file leaves the content empty. Returns whether it was read.
    bool LoadFromFile(const QString &fileName);
    // Writes the content as UTF-8; returns whether the file was written.
    bool SaveToFile(const QString &fileName) const;

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    QStringList ReadSections() const;
    // Keys of a section, in file order.
    QStringList ReadSection(const QString &section) const;
    void EraseSection(const QString &section);
    void DeleteKey(const QString &section, const QString &key);

    QString ReadString(const QString &section, const QString &key, const QString &def = {}) const;
    int ReadInteger(const QString &section, const QString &key, int def = 0) const;
    bool ReadBool(const QString &section, const QString &key, bool def = false) const;
    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);

private:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        std::vector<Entry> entries;
    };
    const Section *find(const QString &section) const;
    Section &findOrAdd(const QString &section);

    QString m_fileName;
    std::vector<Section> m_sections;
};

} // namespace dfe
