#pragma once
#include "common/TextCodec.h"

#include <QString>
#include <QStringList>

namespace pluvenor {

// The user formula file "自定义暴雨强度公式.txt": one record per line, fields separated by
// "|" (a field that begins with a double quote runs to its closing quote). Lines are
// classified on their trimmed text.
enum class UserLineKind { Comment, Blank, Hide, Formula };

QStringList SplitUserFormulaFields(const QString &line); // fields as stored, not trimmed
UserLineKind ClassifyUserFormulaLine(const QString &line);

// Reads the file into lines (CR, LF and CR LF all end a line); the encoding read from
// its byte-order mark (GBK without one) is returned in *encoding.
QStringList ReadUserFormulaFile(const QString &path, TextEncoding *encoding = nullptr);
// The same for the bytes of the file.
QStringList ReadUserFormulaLines(const QByteArray &bytes, TextEncoding *encoding = nullptr);

} // namespace pluvenor

#include "common/UserFileRead.h"

#include <QHash>
#include <QList>
#include <QSet>

namespace pluvenor {

// A formula line of the user formula file, its fields trimmed.
struct UserFormulaRecord {
    int line = 0; // 1-based line number in the file
    QString id, province, city;
    int type = 0;
    QString a1, c, a1c, b, n;
};

// The user formula file parsed once: records indexed by province and city, the hidden ids
// as a set. A formula line whose type is no integer cannot be read: it is left out and
// counted in badLines. One whose formula cannot compute is kept and counted in
// uncomputableLines.
struct UserFormulaData {
    QStringList lines; // the file's lines as read
    TextEncoding encoding = TextEncoding::Gbk;
    QList<UserFormulaRecord> records; // in file order
    QSet<QString> hiddenIds;
    QStringList provinces;                      // non-empty provinces in file order, once each
    QHash<QString, QStringList> citiesOf;       // province → non-empty cities, file order, once each
    QHash<QString, QList<qsizetype>> recordsOf; // CityKey(province, city) → indexes into records
    QList<int> badLines;                        // 1-based numbers of formula lines left out
    QString firstBadReason;
    // 1-based numbers of formula lines kept whose formula computes at none of the design
    // points P = 2, 10, 100 a with t = 10, 10, 120 min (the evaluator's message of the first).
    QList<int> uncomputableLines;
    QString firstUncomputableReason;

    static QString CityKey(const QString &province, const QString &city) { return province + QChar(u'\x1f') + city; }
    QList<const UserFormulaRecord *> recordsOfCity(const QString &province, const QString &city) const;
};

UserFormulaData ParseUserFormulaLines(QStringList lines);

// The user formula file of a program folder, read once and again only when its
// modification time or size has changed. An unreadable file is left out (empty data) with
// a note; so is every formula line that cannot be read.
class UserFormulaStore {
public:
    explicit UserFormulaStore(QString path = QString()) : m_path(std::move(path)) { }
    void setPath(const QString &path);
    const QString &path() const { return m_path; }

    // Re-reads the file when it changed since the last read; notes for the user (file left
    // out, lines skipped, lines whose formula cannot compute, each naming the file and the
    // line) are appended to `notes` only when the file is read.
    void refresh(QStringList &notes);
    // The next refresh reads the file whatever its stamp (after the program wrote it).
    void invalidate() { m_read = false; }
    const UserFormulaData &data() const { return m_data; }
    // True when the data is the whole file as it stands now: read completely (or no file)
    // and not changed since.
    bool isCurrent() const { return m_read && !m_failed && StampOfUserFile(m_path) == m_stamp; }

private:
    QString m_path;
    bool m_read = false;
    bool m_failed = false;
    UserFileStamp m_stamp;
    UserFormulaData m_data;
};

} // namespace pluvenor
