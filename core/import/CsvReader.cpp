#include "import/CsvReader.h"

#include "common/Error.h"
#include "common/QuotedField.h"
#include "common/TextCodec.h"

#include <QStringDecoder>
#include <climits>

namespace pluvenor {

namespace {

QString decodeCsv(const QByteArray &bytes)
{
    // A byte-order mark names the encoding; without one, text that reads as UTF-8 is UTF-8
    // (plain ASCII reads the same either way) and anything else is GBK. UTF-8 is tried
    // first, so that a large file is decoded once, not twice.
    if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return decodeText(bytes).text;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    return utf8.hasError() ? fromGbk(bytes) : text;
}

bool endsRecord(QChar c)
{
    return c == u'\n' || c == u'\r';
}

// The separator of the file: a tab when the first record holds more tabs than commas
// outside quotes, else a comma.
QChar separatorOf(const QString &text)
{
    int commas = 0, tabs = 0;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && endsRecord(c))
            break;
        else if (!quoted && c == u',')
            ++commas;
        else if (!quoted && c == u'\t')
            ++tabs;
    }
    return tabs > commas ? QChar(u'\t') : QChar(u',');
}

} // namespace

SheetRows ReadCsv(const QByteArray &bytes)
{
    const QString text = decodeCsv(bytes);
    const QChar separator = separatorOf(text);
    SheetRows rows;
    const qsizetype n = text.size();
    qsizetype i = 0;
    int number = 0;
    qint64 filled = 0;
    while (i < n) {
        ++number;
        SheetRow row{number, {}};
        qsizetype column = 0;
        for (;;) {
            QString field;
            if (text[i] == u'"')
                field = TakeQuotedField(text, i); // may run over line breaks
            // Anything after the closing quote (or an unquoted field) up to the separator.
            const qsizetype from = i;
            while (i < n && text[i] != separator && !endsRecord(text[i]))
                ++i;
            field += QStringView(text).mid(from, i - from);
            // Empty fields are not kept: a line of commas costs nothing.
            if (!field.isEmpty()) {
                if (number > MaxSheetRows)
                    throw Error(SheetLimitText(number, -1));
                if (++filled > MaxSheetCells)
                    throw Error(SheetCellsLimitText(number));
                if (column >= MaxSheetColumns)
                    throw Error(SheetLimitText(number, int(std::min<qsizetype>(column, INT_MAX - 1))));
                row.cells.push_back({int(column), std::move(field)});
            }
            ++column;
            if (i < n && text[i] == separator) {
                ++i;
                if (i < n)
                    continue;
            }
            break;
        }
        if (i < n && text[i] == u'\r')
            ++i;
        if (i < n && text[i] == u'\n')
            ++i;
        // Blank lines past the last row that may hold something are not kept.
        if (number <= MaxSheetRows)
            rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace pluvenor
