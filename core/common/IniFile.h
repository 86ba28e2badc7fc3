#pragma once
#include "common/TextCodec.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

namespace pluvenor {

// An INI file the way the Windows INI-file service keeps it: "[section]" lines, each
// followed by "key=value" lines; lines starting with ";" are comments. Qt 6's QSettings
// cannot read the GBK files the program shares with its Windows users, hence this class.
//
// - Encoding: GBK without a byte-order mark; a UTF-8 or UTF-16 byte-order mark selects
//   that encoding. A file is saved in the encoding it was read in (GBK for a new file),
//   with CR LF line ends.
// - Every line is kept in file order; a write changes only its own line, and a missing
//   key or section is added at the end of its section or of the file.
// - Section names and keys are kept as written. A section is looked up by its exact name;
//   keys are compared exactly, or without regard to letter case with
//   KeyCase::Insensitive, as Windows does. With duplicates the first one counts.
// - Values are read as Windows reads them: blanks around the value are dropped, and one
//   pair of double or single quotes enclosing the whole value is removed.
class IniFile {
public:
    enum class KeyCase { Sensitive, Insensitive };

    // An empty file that will be saved at `path` (not read).
    explicit IniFile(QString path = QString(), KeyCase keyCase = KeyCase::Sensitive);

    // Reads the file at `path` (through ReadUserFile: regular files up to its cap). A
    // missing file gives an empty one; a file that exists but cannot be read throws
    // pluvenor::Error.
    static IniFile read(const QString &path, KeyCase keyCase = KeyCase::Sensitive);
    // One edit of the file at `path`, held locked (UserFileLock) from the read to the save
    // so that two programs saving at once both keep their change: read, changed by `edit`,
    // saved. Throws pluvenor::Error as read(), the lock and save() do; nothing is written then.
    static void edit(const QString &path, KeyCase keyCase, const std::function<void(IniFile &)> &edit);
    // Parses file contents (with or without a byte-order mark).
    static IniFile fromData(const QByteArray &bytes, KeyCase keyCase = KeyCase::Sensitive);

    const QString &path() const { return m_path; }
    TextEncoding encoding() const { return m_encoding; }
    void setEncoding(TextEncoding encoding) { m_encoding = encoding; }

    // Section names in file order, as written (a repeated header is listed again).
    QStringList sections() const;
    bool hasSection(const QString &section) const;
    // Every section header in file order with the entries under it (key as written, value
    // as readString gives it), in one pass over the file.
    struct SectionEntries {
        QString name;
        QList<QPair<QString, QString>> entries;
    };
    QList<SectionEntries> allSections() const;
    // Keys of the section in file order, as written.
    QStringList keys(const QString &section) const;
    bool hasKey(const QString &section, const QString &key) const;

    // The value, or `defaultValue` when the section or key is missing. An empty value is
    // a value.
    QString readString(const QString &section, const QString &key, const QString &defaultValue = QString()) const;
    // A value that is not a decimal number counts as missing.
    double readDouble(const QString &section, const QString &key, double defaultValue) const;
    // A value that is not a decimal integer counts as missing.
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    // An integer other than 0 is true; a value that is not an integer counts as missing.
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;

    // Sets one key. Names are trimmed; an empty key, a key with "=" or a leading ";" or
    // "[", a section name with "]", and line breaks anywhere throw pluvenor::Error.
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);
    // Removes every section of that exact name with all its lines.
    void eraseSection(const QString &section);

    // The file contents as save() writes them. Throws pluvenor::Error when the encoding
    // cannot hold a character (nothing is ever written as "?").
    QByteArray toData() const;
    // Writes the whole file atomically to path() (or to `path`): on any failure the old
    // file stays as it was and pluvenor::Error is thrown.
    void save() const;
    void save(const QString &path) const;

private:
    struct Line {
        enum Kind { Other, Comment, Section, Entry };
        Kind kind = Other;
        QString text;  // the line as it stands in the file
        QString name;  // section name or key, trimmed
        QString value; // Entry: the text after "=", trimmed
    };

    static Line parseLine(const QString &text);
    int sectionStart(const QString &section) const; // index of the header line or -1
    int sectionEnd(int start) const;                // one past the section's last line
    int entryIndex(const QString &section, const QString &key) const;
    const QString *rawValue(const QString &section, const QString &key) const;

    QString m_path;
    KeyCase m_keyCase;
    TextEncoding m_encoding = TextEncoding::Gbk;
    QList<Line> m_lines;
};

} // namespace pluvenor
