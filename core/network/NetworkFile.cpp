#include "network/NetworkFile.h"

#include "common/BuildSettings.h"
#include "common/FileWrite.h"
#include "common/NumberText.h"
#include "common/QuotedField.h"
#include "common/TextCodec.h"
#include "common/UserFileRead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {
const QString TitleWord = u"室外详细计算文件"_s;
const QString Version100 = u"版本号1.00"_s;

bool isBlankOrControl(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= 32;
}

QString damaged(const QString &why)
{
    return u"出错：数据文件已损坏，"_s + why + u"，数据没有载入。"_s;
}

// The first cell of the rows the line cannot take: a text its writers cannot carry, a
// length of 0, a slope out of range. Texts that are no number are left to the calculation,
// which names them as it always did. Empty when every cell is fine.
QString refusedCell(const std::vector<NetworkTable::Row> &rows)
{
    const QStringList &headings = NetworkHeadings();
    for (size_t r = 0; r < rows.size(); ++r) {
        const NetworkTable::Row &row = rows[r];
        // The segment by its number in the file and its id, unless the id is what is wrong.
        const bool idWritable = UnwritableTextProblem(row[ColSegment]).isEmpty();
        const auto refused = [&](int column, const QString &why) {
            const QString segment
                = u"第%1个管段"_s.arg(r + 1) + (idWritable ? u"“"_s + row[ColSegment].trimmed() + u"”"_s : QString());
            return u"出错：数据文件中%1的“%2”%3，数据没有载入。"_s.arg(segment, headings[column], why);
        };
        // The size text is drawn into the profile as the ids are.
        for (int c : {int(ColSegment), int(ColStartManhole), int(ColEndManhole), int(ColMaterial), int(ColDiameter)})
            if (const QString problem = UnwritableTextProblem(row[size_t(c)], c != ColMaterial); !problem.isEmpty())
                return refused(c, problem);
        const QString length = row[ColLength].trimmed();
        if (const auto v = ParseDecimal(length); v && !(RoundHalfUp(*v, 2) > 0))
            return refused(ColLength, u"是“%1”，%2"_s.arg(length, LengthRangeText()));
        const QString slope = row[ColSlope].trimmed();
        if (const auto v = ParseDecimal(slope); v && !IsSlopeInRange(*v))
            return refused(ColSlope, u"是“%1”，%2"_s.arg(slope, SlopeRangeText()));
    }
    return QString();
}
} // namespace

QString NetworkFileTitle()
{
    return TitleWord + u"，版本号1.10，"_s + BuildSettings::MakerWebAddress();
}

namespace {
const QString MinCoverKey = u"最小覆土="_s;
const QString StartInvertKey = u"起点管内底标高="_s;
// The book's title block, after the line inputs.
const QString ProjectKey = u"工程名称="_s;
const QString DesignerKey = u"设计="_s;
const QString CheckerKey = u"校对="_s;
const QString ReviewerKey = u"审核="_s;

// A name in the title line: "%", the full-width comma that ends a value and the control
// characters that would end the line are written as %XX of their UTF-8 bytes.
QString titleEscaped(const QString &value)
{
    QString out;
    for (const QChar c : value) {
        if (c == u'%' || c == u'，' || c.unicode() < 0x20) {
            for (const char b : QString(c).toUtf8())
                out += u'%' + QString::number(uchar(b), 16).toUpper().rightJustified(2, u'0');
        } else {
            out += c;
        }
    }
    return out;
}

QString titleUnescaped(const QString &value)
{
    if (!value.contains(u'%'))
        return value;
    return QString::fromUtf8(QByteArray::fromPercentEncoding(value.toUtf8()));
}

// The value after key in a title line: the part between two full-width commas that begins
// with the key (a name in the line never begins a part of its own).
QString titleValue(const QString &title, const QString &key)
{
    for (const QString &part : title.split(u'，'))
        if (part.trimmed().startsWith(key))
            return titleUnescaped(part.trimmed().mid(key.size()).trimmed());
    return QString();
}
} // namespace

QString BookTitleFieldProblem(const QString &field, const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return u"%1不能含有控制字符（如换行）"_s.arg(field);
    if (text.size() > BookTitleFieldLimit)
        return u"%1太长，最多%2个字"_s.arg(field).arg(BookTitleFieldLimit);
    return QString();
}

QString NetworkFileTitle120(const QString &minCover, const QString &startInvert,
                            const NetworkTable::BookTitle &bookTitle)
{
    QString title = TitleWord + u"，版本号1.20，"_s;
    title += MinCoverKey + (minCover.isEmpty() ? DefaultMinCoverText() : minCover) + u'，';
    if (!startInvert.isEmpty())
        title += StartInvertKey + startInvert + u'，';
    const std::pair<const QString &, const QString &> names[] = {{ProjectKey, bookTitle.project},
                                                                 {DesignerKey, bookTitle.designer},
                                                                 {CheckerKey, bookTitle.checker},
                                                                 {ReviewerKey, bookTitle.reviewer}};
    for (const auto &[key, value] : names)
        if (!value.isEmpty())
            title += key + titleEscaped(value) + u'，';
    return title + BuildSettings::MakerWebAddress();
}

QStringList SplitNetworkFileLine(const QString &line)
{
    QStringList fields;
    const qsizetype n = line.size();
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < n && isBlankOrControl(line[i]))
            ++i;
    };
    skipBlanks();
    while (i < n) {
        QString field;
        if (line[i] == u'"') {
            field = TakeQuotedField(line, i);
        } else {
            const qsizetype from = i;
            while (i < n && line[i] != u',' && !isBlankOrControl(line[i]))
                ++i;
            field = line.mid(from, i - from);
        }
        fields << field;
        skipBlanks();
        if (i < n && line[i] == u',') {
            ++i;
            if (i == n)
                fields << QString(); // a comma at the very end: a final empty field
            skipBlanks();
        }
    }
    return fields;
}

QString JoinNetworkFileLine(const QStringList &fields)
{
    QString line;
    for (qsizetype k = 0; k < fields.size(); ++k) {
        if (k > 0)
            line += u',';
        const QString &f = fields[k];
        bool quote = false;
        for (QChar c : f)
            if (c.unicode() <= 32 || c == u'"' || c == u',') {
                quote = true;
                break;
            }
        if (quote) {
            QString inner = f;
            inner.replace(u"\""_s, u"\"\""_s);
            line += u'"' + inner + u'"';
        } else {
            line += f;
        }
    }
    return line;
}

QByteArray WriteNetworkFileBytes(const NetworkTable &table)
{
    const QString crlf = u"\r\n"_s;
    // A line of today stays a file of today, byte for byte.
    const bool extended = UsesExtraColumns(table) || !table.startInvert.isEmpty()
        || (!table.minCover.isEmpty() && table.minCover != DefaultMinCoverText()) || !table.bookTitle.isEmpty();
    QString text
        = (extended ? NetworkFileTitle120(table.minCover, table.startInvert, table.bookTitle) : NetworkFileTitle())
        + crlf;
    for (int c = 0; c < NetworkColumnCount; ++c) {
        if (c >= NetworkBaseColumnCount && (!extended || !IsStoredExtraColumn(c)))
            continue;
        QStringList fields;
        fields.reserve(table.rowCount() + 1);
        for (int r = 0; r <= table.rowCount(); ++r)
            fields << table.cell(r, c);
        text += JoinNetworkFileLine(fields) + crlf;
    }
    bool ok = true;
    QByteArray bytes = toGbk(text, &ok);
    // GBK cannot hold every character a cell may have (a rare place-name character):
    // such a file is written in UTF-8 with a mark, which readers of the format take.
    if (!ok)
        bytes = encodeText(text, TextEncoding::Utf8Bom);
    return bytes;
}

NetworkFileContent ParseNetworkFileBytes(const QByteArray &bytes)
{
    NetworkFileContent content;
    const QString text = decodeText(bytes).text;
    // Lines end at CR, LF or CR LF, except inside a quoted field, which keeps a line break
    // a cell may hold.
    QStringList lines;
    {
        qsizetype from = 0;
        const qsizetype n = text.size();
        bool fieldStart = true, quoted = false;
        for (qsizetype i = 0; i < n; ++i) {
            const QChar c = text[i];
            if (quoted) {
                if (c == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"')
                        ++i;
                    else
                        quoted = false;
                }
                continue;
            }
            if (c == u'\r' || c == u'\n') {
                lines << text.mid(from, i - from);
                if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                    ++i;
                from = i + 1;
                fieldStart = true;
            } else if (c == u'"' && fieldStart) {
                quoted = true;
                fieldStart = false;
            } else {
                fieldStart = c == u',' || isBlankOrControl(c);
            }
        }
        if (from < n)
            lines << text.mid(from);
    }
    if (lines.isEmpty() || !lines[0].contains(TitleWord)) {
        content.error = u"该文件不是室外详细计算数据文件！！"_s;
        return content;
    }
    const bool version100 = lines[0].contains(Version100);

    const QStringList &headings = NetworkHeadings();
    std::vector<QStringList> columns(NetworkColumnCount);
    content.namedColumns.assign(NetworkColumnCount, false);
    qsizetype fieldCount = -1;
    QString firstHeading;
    for (qsizetype l = 1; l < lines.size(); ++l) {
        const QStringList fields = SplitNetworkFileLine(lines[l]);
        if (fields.isEmpty())
            continue; // a blank line names no column
        const int column = int(headings.indexOf(fields[0]));
        // The drop and the check are a calculation's, never read from a file.
        if (column < 0 || (column >= NetworkBaseColumnCount && !IsStoredExtraColumn(column)))
            continue;
        if (fieldCount < 0) {
            fieldCount = fields.size();
            firstHeading = fields[0];
        } else if (fields.size() != fieldCount) {
            content.error = damaged(u"“%1”一行有%2项，而“%3”一行有%4项"_s.arg(fields[0])
                                        .arg(fields.size())
                                        .arg(firstHeading)
                                        .arg(fieldCount));
            return content;
        }
        columns[size_t(column)] = fields;
        content.namedColumns[size_t(column)] = true;
    }
    if (fieldCount < 2) {
        content.error = damaged(u"文件中没有管段数据"_s);
        return content;
    }
    // Version 1.00 had no additional-flow column: it reads 0.
    if (version100 && !content.namedColumns[ColExtraFlow]) {
        QStringList fields{headings[ColExtraFlow]};
        for (qsizetype k = 1; k < fieldCount; ++k)
            fields << u"0"_s;
        columns[ColExtraFlow] = fields;
        content.namedColumns[ColExtraFlow] = true;
    }
    // A file cut between two lines lacks the columns after the cut. The columns of manholes,
    // elevations and design inputs are optional: absent, they read empty.
    for (int c = 0; c < NetworkBaseColumnCount; ++c)
        if (!content.namedColumns[size_t(c)]) {
            content.error = damaged(u"缺少“%1”一行"_s.arg(headings[c]));
            return content;
        }

    content.rows.assign(size_t(fieldCount - 1), NetworkTable::Row());
    for (int c = 0; c < NetworkColumnCount; ++c) {
        if (!content.namedColumns[size_t(c)])
            continue;
        for (qsizetype r = 1; r < fieldCount; ++r)
            content.rows[size_t(r - 1)][size_t(c)] = columns[size_t(c)][r];
    }
    for (int c = NetworkBaseColumnCount; c < NetworkColumnCount; ++c)
        content.namedColumns[size_t(c)] = true; // read empty when the file has no line for them
    if (const QString why = refusedCell(content.rows); !why.isEmpty()) {
        content.rows.clear();
        content.error = why;
        return content;
    }
    content.minCover = titleValue(lines[0], MinCoverKey);
    content.startInvert = titleValue(lines[0], StartInvertKey);
    content.bookTitle = {titleValue(lines[0], ProjectKey), titleValue(lines[0], DesignerKey),
                         titleValue(lines[0], CheckerKey), titleValue(lines[0], ReviewerKey)};
    return content;
}

void ApplyNetworkFileContent(NetworkTable &table, const NetworkFileContent &content)
{
    std::vector<NetworkTable::Row> rows = content.rows;
    for (size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < NetworkColumnCount; ++c)
            if (c >= int(content.namedColumns.size()) || !content.namedColumns[size_t(c)])
                rows[r][size_t(c)] = table.cell(int(r) + 1, c);
    table.minCover = content.minCover;
    table.startInvert = content.startInvert;
    table.bookTitle = content.bookTitle;
    table.setRows(std::move(rows));
}

QString NetworkSaveFileName(const QString &chosen)
{
    const QString name = chosen.trimmed();
    if (name.isEmpty())
        return QString();
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > slash)
        return name.left(dot) + u".txt"_s;
    return name + u".txt"_s;
}

QString WriteNetworkFile(const NetworkTable &table, const QString &path)
{
    const QString reason = WriteWholeFile(path, WriteNetworkFileBytes(table));
    if (!reason.isEmpty())
        return u"无法写入文件“%1”：%2"_s.arg(QDir::toNativeSeparators(path), reason);
    return QString();
}

NetworkFileContent ReadNetworkFile(const QString &path)
{
    // The user-file rules: regular files of at most 64 MB (a FIFO would block for ever,
    // /dev/zero never end).
    const UserFileRead read = ReadUserFile(path);
    if (read.status != UserFileRead::Ok) {
        NetworkFileContent content;
        content.error = u"出错：无法读取文件“%1”：%2"_s.arg(
            QDir::toNativeSeparators(path), read.status == UserFileRead::Missing ? u"文件不存在"_s : read.reason);
        return content;
    }
    return ParseNetworkFileBytes(read.bytes);
}

bool SaveNetworkFile(NetworkTable &table, NetworkUserInterface &ui)
{
    if (table.IsNetworkEmpty()) {
        ui.showMessage(NetworkIcon::Information, u"提示"_s, u"没有数据可以保存！"_s);
        return false;
    }
    // The name the line came from or was last saved as (a table read from a spreadsheet as
    // its .txt), else the default name.
    const QString proposed = table.fileName.isEmpty() ? u"室外详算数据.txt"_s : NetworkSaveFileName(table.fileName);
    const QString chosen = ui.askSaveFileName(proposed, u"文本文件（*.txt）|*.txt|文本文件（*.*）|*.*"_s);
    const QString path = NetworkSaveFileName(chosen);
    if (path.isEmpty())
        return false;
    // The dialog asked about the name the user chose; a different file replaced because of
    // the extension is asked about here.
    if (path != chosen.trimmed() && QFileInfo::exists(path)
        && !ui.askOkCancel(NetworkIcon::Question, u"确认"_s,
                           u"文件“%1”已存在，要替换它吗？"_s.arg(QDir::toNativeSeparators(path))))
        return false;
    const QString error = WriteNetworkFile(table, path);
    if (!error.isEmpty()) {
        ui.showMessage(NetworkIcon::Error, u"错误"_s, u"出错："_s + error);
        return false;
    }
    table.markSaved();
    table.fileName = path;
    return true;
}

QString AskNetworkFileToLoad(NetworkTable &table, NetworkUserInterface &ui, const QString &filter)
{
    // Changes not saved are offered a save first (保存 / 不保存 / 取消, as when the program
    // closes); a line as it was saved or loaded only asks whether to replace it.
    if (table.changedSinceSaved()) {
        if (!NetworkTableMayClose(table, ui))
            return QString();
    } else if (table.rowCount() >= 1 && !table.cell(1, ColSegment).trimmed().isEmpty()
               && !ui.askOkCancel(NetworkIcon::Question, u"询问"_s, u"载入数据会使现有的数据丢失，继续吗？"_s)) {
        return QString();
    }
    const QString path = ui.askOpenFileName(filter).trimmed();
    return path.isEmpty() || !QFileInfo::exists(path) ? QString() : path;
}

bool LoadNetworkFile(NetworkTable &table, NetworkUserInterface &ui)
{
    const QString path = AskNetworkFileToLoad(table, ui, u"文本文件（*.txt）|*.txt|  所有文件（*.*）|*.*"_s);
    return !path.isEmpty() && LoadNetworkFileAt(table, ui, path);
}

bool LoadNetworkFileAt(NetworkTable &table, NetworkUserInterface &ui, const QString &path)
{
    const NetworkFileContent content = ReadNetworkFile(path);
    if (!content.error.isEmpty()) {
        ui.showMessage(NetworkIcon::Error, u"错误"_s, content.error);
        return false;
    }
    ApplyNetworkFileContent(table, content);
    table.markSaved();
    table.fileName = path;
    return true;
}

QString NetworkSaveBeforeCloseQuestion()
{
    return u"室外详算的数据还没有保存，要保存吗？"_s;
}

bool NetworkTableMayClose(NetworkTable &table, NetworkUserInterface &ui)
{
    if (!table.changedSinceSaved())
        return true;
    switch (ui.askChoice(NetworkIcon::Question, u"询问"_s, NetworkSaveBeforeCloseQuestion(),
                         {u"保存"_s, u"不保存"_s, u"取消"_s}, 0)) {
    case 0:
        return SaveNetworkFile(table, ui);
    case 1:
        return true;
    default:
        return false;
    }
}

} // namespace pluvenor
