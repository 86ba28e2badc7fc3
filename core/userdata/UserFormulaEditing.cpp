/*
 * Edits the user formula file as a list of text lines, each formula stored as nine "|"-separated
 * fields: id, province, city, type code, a1, c, a1c, b, n. EditUserFormulaFile takes the file lock
 * and reads the lines with the encoding they had. It lets a caller's edit change them, for example
 * with NextUserFormulaId, ComposeUserFormulaLine, RemoveUserFormulaLines or HideDatabaseFormula,
 * then writes them back whole in that encoding, falling back to UTF-8 with a BOM. The dialog side
 * composes type codes from its three list indexes and reads them back with FormulaChoicesFromType.
 * Before storing, UserFormulaEvaluationError checks that a new formula can be computed.
 */
#include "userdata/UserFormulaEditing.h"

#include "common/Error.h"
#include "common/FileWrite.h"
#include "common/UserFileRead.h"
#include "formula/FormulaChoice.h"
#include "formula/TFormula.h"
#include "formula/TFormulaObject.h"
#include "userdata/UserFormulaFile.h"

#include <QDir>
#include <set>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

constexpr int FirstUserFormulaId = 50001;
const QString UserFormulaTitle = u"自定义"_s;

// `index` counts from 0; the message counts lines from 1, as an editor shows them.
int IdOfFormulaLine(const QString &line, qsizetype index)
{
    // Only the first field is parsed; a line whose id is not an integer throws instead of being
    // skipped.
    const QString field = SplitUserFormulaFields(line.trimmed()).first().trimmed();
    bool ok = false;
    const int id = field.toInt(&ok);
    if (!ok)
        throw UserFormulaLineError(int(index + 1), u"编号“%1”不是有效的整数"_s.arg(field));
    return id;
}

bool IsCommentOrBlank(const QString &line)
{
    const UserLineKind kind = ClassifyUserFormulaLine(line);
    return kind == UserLineKind::Comment || kind == UserLineKind::Blank;
}

} // namespace

int ComposeFormulaType(int unitIndex, int styleIndex, int logIndex)
{
    static constexpr int units[] = {17, 34, 50};
    static constexpr int styles[] = {256, 512};
    static constexpr int logs[] = {4096, 8192};
    // Indexes outside the lists are clamped, and the three parts are added. For example unit 1,
    // style 0 and log 1 give 34 + 256 + 8192 = 8482, while unit 5 counts as 2.
    return units[qBound(0, unitIndex, 2)] + styles[qBound(0, styleIndex, 1)] + logs[qBound(0, logIndex, 1)];
}

FormulaChoices FormulaChoicesFromType(int code)
{
    namespace Bits = FormulaTypeBits;
    FormulaChoices choices;
    // Style1 wins when both style bits are set; a part with no matching bits stays empty, so the
    // dialog keeps its current choice.
    if (code & Bits::Style1)
        choices.style = StyleOne;
    else if (code & Bits::Style2)
        choices.style = StyleTwo;
    // The mm/h unit needs the whole unit mask to match exactly, while the other two units only
    // need their bit set.
    if ((code & Bits::ResultI) && (code & Bits::UnitMask) == Bits::UnitMmH)
        choices.unit = UnitIMmH;
    else if ((code & Bits::ResultI) && (code & Bits::UnitMmMin))
        choices.unit = UnitIMmMin;
    else if ((code & Bits::ResultQ) && (code & Bits::UnitLsha))
        choices.unit = UnitQ;
    if (code & Bits::LogLg)
        choices.log = LogLg;
    else if (code & Bits::LogLn)
        choices.log = LogLn;
    return choices;
}

bool IsDialogFormulaType(int code)
{
    // Tries all 3 × 2 × 2 = 12 combinations, so only codes the dialog can produce pass.
    for (int u = 0; u < 3; ++u)
        for (int s = 0; s < 2; ++s)
            for (int l = 0; l < 2; ++l)
                if (ComposeFormulaType(u, s, l) == code)
                    return true;
    return false;
}

QString ComposeUserFormulaLine(int id, const UserFormulaInput &input)
{
    const bool style2 = input.type & FormulaTypeBits::Style2;
    // For style two the c text goes into the seventh field and the sixth stays empty; style one is
    // the other way round, e.g. "50001|p|c|8466|a1|c||b|n".
    return QStringList{QString::number(id),          input.province, input.city,
                       QString::number(input.type),  input.a1,       style2 ? QString() : input.c,
                       style2 ? input.c : QString(), input.b,        input.n}
        .join(u'|');
}

TFormulaObject UserFormulaObject(const QString &id, const UserFormulaInput &input)
{
    const bool style2 = input.type & FormulaTypeBits::Style2;
    TFormulaObject f;
    f.id = id;
    f.Formula_Type = input.type;
    f.a1 = input.a1;
    f.c = style2 ? QString() : input.c;
    f.a1c = style2 ? input.c : QString();
    f.b = input.b;
    f.n = input.n;
    f.A_title = UserFormulaTitle;
    return f;
}

bool IsStorableUserFormulaField(const QString &text)
{
    const QString t = text.trimmed();
    // The check runs on the trimmed text, which is how fields are stored, so " \"x" is refused
    // like "\"x".
    return !t.contains(u'|') && !t.startsWith(u'"') && !t.contains(u'\r') && !t.contains(u'\n');
}

UserFormulaLineError::UserFormulaLineError(int line, const QString &reason)
    : Error(u"文件“自定义暴雨强度公式.txt”第%1行：%2"_s.arg(line).arg(reason)), m_line(line), m_reason(reason)
{ }

std::optional<QString> UserFormulaEvaluationError(const UserFormulaInput &input, double P, double t)
{
    // As a city without automatic choice computes it: the texts straight into the evaluator.
    TFormulaObject f = UserFormulaObject(QString(), input);
    // The message of the first, direct attempt is the one reported, even when the second attempt
    // also fails.
    QString firstError;
    try {
        BuildFormulaTexts(f);
        TFormula().Calc(SubstitutePT(f.A_计算公式, P, t));
        return std::nullopt;
    } catch (const Error &e) {
        firstError = e.message();
    }
    // Coefficients written in P and t ("11.9+8.5lgP") are worked out first where the
    // city's automatic choice runs them; a formula that computes that way is accepted.
    const auto hasVariable = [](const QString &s) {
        return s.contains(u'P', Qt::CaseInsensitive) || s.contains(u'T', Qt::CaseInsensitive);
    };
    TFormulaObject g = UserFormulaObject(QString(), input);
    // With no P or T in any coefficient the second attempt could not come out differently, so the
    // first error stands.
    if (!hasVariable(g.a1) && !hasVariable(g.c) && !hasVariable(g.a1c) && !hasVariable(g.b) && !hasVariable(g.n))
        return firstError;
    try {
        for (QString *co : {&g.a1, &g.c, &g.a1c, &g.b, &g.n}) {
            const QString trimmed = co->trimmed();
            // Empty coefficients and a c of "0" are left untouched instead of being evaluated.
            if (trimmed.isEmpty() || (co == &g.c && trimmed == u"0"_s))
                continue;
            *co = EvaluateCoefficient(*co, P, t);
        }
        BuildFormulaTexts(g);
        TFormula().Calc(SubstitutePT(g.A_计算公式, P, t));
        return std::nullopt;
    } catch (const Error &) {
        return firstError;
    }
}

int NextUserFormulaId(const QStringList &lines)
{
    std::set<int> used;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (ClassifyUserFormulaLine(lines[i]) == UserLineKind::Formula)
            used.insert(IdOfFormulaLine(lines[i], i));
    int id = FirstUserFormulaId;
    // Returns the smallest unused id from 50001 up, so gaps are refilled: with 50001 and 50003
    // used, the result is 50002.
    while (used.count(id))
        ++id;
    return id;
}

void RemoveUserFormulaLines(QStringList &lines, int id)
{
    std::vector<qsizetype> doomed;
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        // Every line that is not a comment or blank is parsed for an id, so any malformed line
        // throws before anything has been removed.
        if (IsCommentOrBlank(lines[i]))
            continue;
        if (IdOfFormulaLine(lines[i], i) == id)
            doomed.push_back(i);
    }
    for (qsizetype i : doomed) // from the last line up: the indexes stay valid
        lines.removeAt(i);
}

bool RemoveFirstUserFormulaLine(QStringList &lines, const QString &id)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (ClassifyUserFormulaLine(lines[i]) != UserLineKind::Formula)
            continue;
        // Ids are compared as trimmed text, not as numbers, so "050001" does not match "50001".
        if (SplitUserFormulaFields(lines[i].trimmed()).first().trimmed() == id.trimmed()) {
            lines.removeAt(i);
            return true;
        }
    }
    return false;
}

void HideDatabaseFormula(QStringList &lines, const QString &id)
{
    for (QString &line : lines) {
        // The id joins the first hide line. The list is not checked for an id that is already
        // there.
        if (ClassifyUserFormulaLine(line) == UserLineKind::Hide) {
            line += u'|' + id;
            return;
        }
    }
    lines << u"0|"_s + id;
}

QByteArray EncodeUserFormulaLines(const QStringList &lines, TextEncoding encoding, TextEncoding *written)
{
    QString text;
    for (const QString &line : lines)
        text += line + u"\r\n"_s;
    bool ok = true;
    QByteArray bytes = encodeText(text, encoding, &ok);
    if (!ok) {
        encoding = TextEncoding::Utf8Bom;
        bytes = encodeText(text, encoding);
    }
    // Reports the encoding actually used, which can be the UTF-8 fallback rather than the one
    // asked for.
    if (written)
        *written = encoding;
    return bytes;
}

UserFormulaFileLines ReadUserFormulaFileForEdit(const QString &path)
{
    const UserFileRead read = ReadUserFile(path);
    if (read.status == UserFileRead::Failed)
        throw Error(u"文件“%1”未能完整读取（%2），为免丢失其中的公式，没有修改它"_s.arg(QDir::toNativeSeparators(path),
                                                                                        read.reason));
    UserFormulaFileLines file;
    // Any status other than Ok or Failed yields no lines and the default encoding, so an edit then
    // starts from an empty file.
    if (read.status == UserFileRead::Ok)
        file.lines = ReadUserFormulaLines(read.bytes, &file.encoding);
    ReachWriteStep(WriteStep::Read);
    return file;
}

void WriteUserFormulaFile(const QString &path, const QStringList &lines, TextEncoding encoding)
{
    const QString reason = WriteWholeFile(path, EncodeUserFormulaLines(lines, encoding));
    if (!reason.isEmpty())
        throw Error(u"无法保存文件“%1”：%2"_s.arg(QDir::toNativeSeparators(path), reason));
}

void WriteUserFormulaFile(const QString &path, const QStringList &lines)
{
    // Reads the file only to keep its encoding, so an unreadable file throws here instead of being
    // overwritten.
    WriteUserFormulaFile(path, lines, ReadUserFormulaFileForEdit(path).encoding);
}

bool EditUserFormulaFile(const QString &path, const std::function<bool(QStringList &lines)> &edit)
{
    // Taken before the read and held until the write, so another writer cannot change the file
    // between them.
    const UserFileLock lock(path);
    UserFormulaFileLines file = ReadUserFormulaFileForEdit(path);
    try {
        // An edit that returns false leaves the file unwritten.
        if (!edit(file.lines))
            return false;
    } catch (const UserFormulaLineError &e) {
        // Only line errors are rewrapped with the path; other errors from the edit pass through
        // unchanged.
        throw Error(
            u"文件“%1”第%2行：%3，没有修改该文件"_s.arg(QDir::toNativeSeparators(path)).arg(e.line()).arg(e.reason()));
    }
    WriteUserFormulaFile(path, file.lines, file.encoding);
    return true;
}

} // namespace pluvenor
