#include "userdata/UserFormulaFile.h"

#include "common/QuotedField.h"
#include "formula/TFormulaObject.h"
#include "userdata/UserFormulaEditing.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

QStringList SplitUserFormulaFields(const QString &line)
{
    if (!line.contains(u'"'))
        return line.split(u'|'); // no quoted field: the common line, split at once
    QStringList fields;
    QString field;
    qsizetype i = 0;
    const qsizetype n = line.size();
    bool atFieldStart = true;
    while (i < n) {
        const QChar c = line[i];
        if (atFieldStart && c == u'"') {
            field = TakeQuotedField(line, i);
            atFieldStart = false;
            continue;
        }
        if (c == u'|') {
            fields << field;
            field.clear();
            atFieldStart = true;
        } else {
            field += c;
            atFieldStart = false;
        }
        ++i;
    }
    fields << field;
    return fields;
}

UserLineKind ClassifyUserFormulaLine(const QString &line)
{
    const QString t = line.trimmed();
    if (t.startsWith(u"//"_s))
        return UserLineKind::Comment;
    if (t.isEmpty())
        return UserLineKind::Blank;
    if (SplitUserFormulaFields(t).first().trimmed() == u"0"_s)
        return UserLineKind::Hide;
    return UserLineKind::Formula;
}

namespace {
QStringList splitLines(const DecodedText &decoded)
{
    // CR, LF and CR LF each end a line; a line end after the last line adds no line.
    const QString &text = decoded.text;
    QStringList lines;
    const qsizetype size = text.size();
    qsizetype begin = 0;
    while (begin < size) {
        qsizetype end = begin;
        while (end < size && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        lines << text.mid(begin, end - begin);
        if (end < size && text[end] == u'\r' && end + 1 < size && text[end + 1] == u'\n')
            ++end;
        begin = end + 1;
    }
    return lines;
}
} // namespace

QStringList ReadUserFormulaFile(const QString &path, TextEncoding *encoding)
{
    const UserFileRead read = ReadUserFile(path);
    if (read.status != UserFileRead::Ok)
        return {};
    return ReadUserFormulaLines(read.bytes, encoding);
}

QStringList ReadUserFormulaLines(const QByteArray &bytes, TextEncoding *encoding)
{
    const DecodedText decoded = decodeText(bytes);
    if (encoding)
        *encoding = decoded.encoding;
    return splitLines(decoded);
}

QList<const UserFormulaRecord *> UserFormulaData::recordsOfCity(const QString &province, const QString &city) const
{
    QList<const UserFormulaRecord *> result;
    const auto it = recordsOf.constFind(CityKey(province, city));
    if (it != recordsOf.constEnd())
        for (const qsizetype i : *it)
            result << &records[i];
    return result;
}

namespace {

// nullopt when the formula of a line's trimmed fields computes at one of the points
// (P in years, t in minutes), else the evaluator's message at the first.
std::optional<QString> evaluationError(const QStringList &fields)
{
    UserFormulaInput input;
    input.type = fields[3].toInt();
    input.a1 = fields[4];
    input.c = (input.type & FormulaTypeBits::Style2) ? fields[6] : fields[5];
    input.b = fields[7];
    input.n = fields[8];
    std::optional<QString> first;
    for (const auto &[P, t] : {std::pair{2.0, 10.0}, std::pair{10.0, 10.0}, std::pair{100.0, 120.0}}) {
        const std::optional<QString> error = UserFormulaEvaluationError(input, P, t);
        if (!error)
            return std::nullopt;
        if (!first)
            first = error;
    }
    return first;
}

} // namespace

UserFormulaData ParseUserFormulaLines(QStringList lines)
{
    UserFormulaData d;
    d.records.reserve(lines.size());
    bool hideSeen = false;
    QSet<QString> provinceSeen;
    QSet<QString> citySeen;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The kinds of ClassifyUserFormulaLine, with the line split only once.
        const QString t = lines[i].trimmed();
        if (t.isEmpty() || t.startsWith(u"//"_s))
            continue;
        QStringList fields = SplitUserFormulaFields(t);
        if (fields.first().trimmed() == u"0"_s) {
            // Only the first hide line counts; its ids are kept as stored.
            if (!hideSeen)
                for (qsizetype k = 1; k < fields.size(); ++k)
                    d.hiddenIds.insert(fields[k]);
            hideSeen = true;
            continue;
        }
        for (QString &f : fields)
            f = f.trimmed();
        while (fields.size() < 9)
            fields << QString();
        bool ok = false;
        const int type = fields[3].toInt(&ok);
        if (!ok) {
            if (d.badLines.isEmpty())
                d.firstBadReason = u"“%1”不是有效的整数"_s.arg(fields[3]);
            d.badLines << int(i + 1);
            continue;
        }
        // A formula that computes at none of these design points (a coefficient that is no
        // number, as "20x1") fails every calculation with the evaluator's bare message: the
        // note names its line at once. It stays in the list, as it always has, so that a
        // file calculates as before. Coefficients in P that compute only for larger P
        // (lg(P-4.5)) are no fault.
        if (const std::optional<QString> error = evaluationError(fields)) {
            if (d.uncomputableLines.isEmpty())
                d.firstUncomputableReason = *error;
            d.uncomputableLines << int(i + 1);
        }
        UserFormulaRecord r;
        r.line = int(i + 1);
        r.id = fields[0];
        r.province = fields[1];
        r.city = fields[2];
        r.type = type;
        r.a1 = fields[4];
        r.c = fields[5];
        r.a1c = fields[6];
        r.b = fields[7];
        r.n = fields[8];
        if (!r.province.isEmpty()) {
            if (!provinceSeen.contains(r.province)) {
                provinceSeen.insert(r.province);
                d.provinces << r.province;
            }
            const QString key = UserFormulaData::CityKey(r.province, r.city);
            if (!r.city.isEmpty() && !citySeen.contains(key)) {
                citySeen.insert(key);
                d.citiesOf[r.province] << r.city;
            }
            d.recordsOf[key] << d.records.size();
        }
        d.records << std::move(r);
    }
    d.lines = std::move(lines);
    return d;
}

void UserFormulaStore::setPath(const QString &path)
{
    if (path == m_path)
        return;
    m_path = path;
    m_read = false;
    m_failed = false;
    m_data = {};
}

void UserFormulaStore::refresh(QStringList &notes)
{
    const UserFileStamp stamp = StampOfUserFile(m_path);
    if (m_read && stamp == m_stamp)
        return;
    m_read = true;
    m_stamp = stamp;
    m_data = {};
    const UserFileRead read = ReadUserFile(m_path);
    m_failed = read.status == UserFileRead::Failed;
    if (m_failed) {
        notes << UserFileLeftOutNote(m_path, read.reason);
        return;
    }
    if (read.status != UserFileRead::Ok)
        return;
    const DecodedText decoded = decodeText(read.bytes);
    m_data = ParseUserFormulaLines(splitLines(decoded));
    m_data.encoding = decoded.encoding;
    if (!m_data.badLines.isEmpty()) {
        QString note = u"文件“%1”第%2行无法读取（%3），已跳过该行"_s.arg(
            QDir::toNativeSeparators(m_path), QString::number(m_data.badLines.first()), m_data.firstBadReason);
        if (m_data.badLines.size() > 1)
            note += u"；另有%1行同样无法读取，已跳过"_s.arg(m_data.badLines.size() - 1);
        notes << note + u"。"_s;
    }
    if (!m_data.uncomputableLines.isEmpty()) {
        QString note = u"文件“%1”第%2行的公式无法计算（%3），请改正该行"_s.arg(
            QDir::toNativeSeparators(m_path), QString::number(m_data.uncomputableLines.first()),
            m_data.firstUncomputableReason);
        if (m_data.uncomputableLines.size() > 1)
            note += u"；另有%1行同样无法计算"_s.arg(m_data.uncomputableLines.size() - 1);
        notes << note + u"。"_s;
    }
}

} // namespace pluvenor
