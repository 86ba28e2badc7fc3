/*
 * Reads and writes INI files line by line. Each line keeps its raw text next to its parsed kind,
 * name and value, so saving writes comments, blank lines and unrecognised lines back unchanged,
 * and only lines that were written are rebuilt. Reading goes through ReadUserFile and decodeText,
 * which records the encoding; toData encodes in that same encoding with CRLF line ends. A lookup
 * scans the lines: the first header of a name starts its section, the section ends at the next
 * header, and keys are compared by the chosen KeyCase. edit holds a UserFileLock around the read,
 * the change and the save.
 */
#include "common/IniFile.h"

#include "common/Error.h"
#include "common/FileWrite.h"
#include "common/NumberText.h"
#include "common/UserFileRead.h"

#include <QDir>
#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

// Windows drops only spaces and tabs around names and values (a full-width space typed
// into a box is part of the value).
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QString trimBlanks(const QString &s)
{
    qsizetype from = 0, to = s.size();
    while (from < to && isBlank(s[from]))
        ++from;
    while (to > from && isBlank(s[to - 1]))
        --to;
    return s.mid(from, to - from);
}

bool hasLineBreak(const QString &s)
{
    return s.contains(u'\r') || s.contains(u'\n');
}

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

IniFile::IniFile(QString path, KeyCase keyCase) : m_path(std::move(path)), m_keyCase(keyCase) { }

IniFile IniFile::read(const QString &path, KeyCase keyCase)
{
    // Regular files only, of a sane size: a FIFO or a device of that name is refused.
    const UserFileRead read = ReadUserFile(path);
    // A missing file gives an empty IniFile with this path, so edit can create the file by saving.
    if (read.status == UserFileRead::Missing)
        return IniFile(path, keyCase);
    if (read.status == UserFileRead::Failed)
        throw Error(u"无法读取文件“%1”：%2"_s.arg(nativePath(path), read.reason));
    IniFile ini = fromData(read.bytes, keyCase);
    // fromData leaves the path empty; setting it here makes save() write back to the file that was
    // read.
    ini.m_path = path;
    return ini;
}

IniFile IniFile::fromData(const QByteArray &bytes, KeyCase keyCase)
{
    IniFile ini(QString(), keyCase);
    const DecodedText decoded = decodeText(bytes);
    ini.m_encoding = decoded.encoding;
    const QString &text = decoded.text;
    qsizetype begin = 0;
    const qsizetype size = text.size();
    // Lines break at CR, LF or CRLF, and a CRLF pair counts as one break. A final break adds no
    // empty line, while "a\n\nb" keeps its middle empty line as an Other line.
    while (begin < size) {
        qsizetype end = begin;
        while (end < size && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        ini.m_lines.append(parseLine(text.mid(begin, end - begin)));
        if (end < size && text[end] == u'\r' && end + 1 < size && text[end + 1] == u'\n')
            ++end;
        begin = end + 1;
    }
    return ini;
}

// The first non-blank character decides the kind: ';' makes a comment, '[' a section, and an '='
// after at least one character makes an entry. Anything else, blank lines included, is Other.
IniFile::Line IniFile::parseLine(const QString &text)
{
    Line line;
    line.text = text;
    const QString t = trimBlanks(text);
    if (t.startsWith(u';')) {
        line.kind = Line::Comment;
    } else if (t.startsWith(u'[')) {
        const qsizetype close = t.indexOf(u']');
        line.kind = Line::Section;
        // A header without ']' takes the rest of the line as its name, and text after ']' is
        // ignored: "[a] x" names "a".
        line.name = trimBlanks(close < 0 ? t.mid(1) : t.mid(1, close - 1));
    } else if (const qsizetype eq = t.indexOf(u'='); eq > 0) {
        line.kind = Line::Entry;
        line.name = trimBlanks(t.left(eq));
        line.value = trimBlanks(t.mid(eq + 1));
        if (line.name.isEmpty())
            line.kind = Line::Other;
    }
    return line;
}

// Only the first header of a name is found, so entries under a later header of the same name are
// invisible to lookups. sections() and allSections() still list that later header.
int IniFile::sectionStart(const QString &section) const
{
    for (int i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == Line::Section && m_lines[i].name == section)
            return i;
    return -1;
}

// Returns the index of the next header, or the line count when the section runs to the end of the
// file.
int IniFile::sectionEnd(int start) const
{
    int i = start + 1;
    while (i < m_lines.size() && m_lines[i].kind != Line::Section)
        ++i;
    return i;
}

int IniFile::entryIndex(const QString &section, const QString &key) const
{
    const int start = sectionStart(section);
    if (start < 0)
        return -1;
    // Section names always compare case-sensitively; only keys follow keyCase.
    const Qt::CaseSensitivity cs = m_keyCase == KeyCase::Insensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const int end = sectionEnd(start);
    // When a section repeats a key, the first one wins.
    for (int i = start + 1; i < end; ++i)
        if (m_lines[i].kind == Line::Entry && m_lines[i].name.compare(key, cs) == 0)
            return i;
    return -1;
}

const QString *IniFile::rawValue(const QString &section, const QString &key) const
{
    const int i = entryIndex(section, key);
    return i < 0 ? nullptr : &m_lines[i].value;
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const Line &line : m_lines)
        if (line.kind == Line::Section)
            names << line.name;
    return names;
}

bool IniFile::hasSection(const QString &section) const
{
    return sectionStart(section) >= 0;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList names;
    const int start = sectionStart(section);
    if (start < 0)
        return names;
    const int end = sectionEnd(start);
    for (int i = start + 1; i < end; ++i)
        if (m_lines[i].kind == Line::Entry)
            names << m_lines[i].name;
    return names;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    return entryIndex(section, key) >= 0;
}

namespace {
QString unquoted(const QString &v)
{
    // Strips one pair of matching quotes: "'x'" gives x, while a lone quote or a mismatched pair
    // stays as it is.
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        return v.mid(1, v.size() - 2);
    return v;
}
} // namespace

QList<IniFile::SectionEntries> IniFile::allSections() const
{
    QList<SectionEntries> result;
    for (const Line &line : m_lines) {
        // Entries before the first header belong to no section and are skipped.
        if (line.kind == Line::Section)
            result.append({line.name, {}});
        else if (line.kind == Line::Entry && !result.isEmpty())
            result.last().entries.append({line.name, unquoted(line.value)});
    }
    return result;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const QString *raw = rawValue(section, key);
    if (!raw)
        return defaultValue;
    return unquoted(*raw);
}

double IniFile::readDouble(const QString &section, const QString &key, double defaultValue) const
{
    if (!rawValue(section, key))
        return defaultValue;
    // The unquoted text is parsed, and a value ParseDecimal rejects gives the default.
    return ParseDecimal(readString(section, key)).value_or(defaultValue);
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    if (!rawValue(section, key))
        return defaultValue;
    bool ok = false;
    // toInt needs the whole text to be a base-10 integer, so "12abc" or "1.5" give the default.
    const int value = trimBlanks(readString(section, key)).toInt(&ok, 10);
    return ok ? value : defaultValue;
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    // Any nonzero integer reads as true; text that is not an integer falls back to defaultValue.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    // Names are trimmed the way parseLine trims them, so the written entry is found by the same
    // name when read back.
    const QString sectionName = trimBlanks(section);
    const QString keyName = trimBlanks(key);
    // Characters that would make parseLine read the written line differently, or split it into two
    // lines, are refused.
    if (sectionName.contains(u']') || hasLineBreak(sectionName))
        throw Error(u"INI文件的节名“%1”无效"_s.arg(section));
    if (keyName.isEmpty() || keyName.contains(u'=') || keyName.startsWith(u';') || keyName.startsWith(u'[')
        || hasLineBreak(keyName))
        throw Error(u"INI文件的键名“%1”无效"_s.arg(key));
    if (hasLineBreak(value))
        throw Error(u"INI文件中键“%1”的值不能含有换行符"_s.arg(keyName));

    const int existing = entryIndex(sectionName, keyName);
    if (existing >= 0) {
        // Keep the key as the file spells it (it may differ in case).
        m_lines[existing] = parseLine(m_lines[existing].name + u'=' + value);
        return;
    }
    const Line entry = parseLine(keyName + u'=' + value);
    const int start = sectionStart(sectionName);
    if (start < 0) {
        // A section that does not exist yet is added at the end of the file, with the entry right
        // after its header.
        m_lines.append(parseLine(u'[' + sectionName + u']'));
        m_lines.append(entry);
        return;
    }
    // After the section's last line that is not blank, so that a blank line before the
    // next section stays where it is.
    int at = sectionEnd(start);
    // For the lines "[a]", "x=1", a blank line and "[b]", the new entry goes in at index 2, before
    // the blank line.
    while (at - 1 > start && m_lines[at - 1].kind == Line::Other && trimBlanks(m_lines[at - 1].text).isEmpty())
        --at;
    m_lines.insert(at, entry);
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? u"1"_s : u"0"_s);
}

void IniFile::eraseSection(const QString &section)
{
    // This repeats until no header of that name is left, so every duplicate section is removed
    // together with its lines up to the next header.
    for (int start = sectionStart(section); start >= 0; start = sectionStart(section))
        m_lines.remove(start, sectionEnd(start) - start);
}

QByteArray IniFile::toData() const
{
    QString text;
    for (const Line &line : m_lines)
        text += line.text + u"\r\n"_s;
    bool ok = true;
    QByteArray bytes = encodeText(text, m_encoding, &ok);
    // ok turns false when a character cannot be represented in the encoding the file was read in.
    if (!ok)
        throw Error(u"无法保存文件“%1”：其中有GBK编码不能表示的字符"_s.arg(nativePath(m_path)));
    return bytes;
}

void IniFile::save() const
{
    save(m_path);
}

void IniFile::save(const QString &path) const
{
    QByteArray bytes;
    try {
        bytes = toData();
    } catch (const Error &) {
        // toData's message names m_path; it is thrown again with the path actually being saved to.
        throw Error(u"无法保存文件“%1”：其中有GBK编码不能表示的字符"_s.arg(nativePath(path)));
    }
    const QString reason = WriteWholeFile(path, bytes);
    if (!reason.isEmpty())
        throw Error(u"无法保存文件“%1”：%2"_s.arg(nativePath(path), reason));
}

void IniFile::edit(const QString &path, KeyCase keyCase, const std::function<void(IniFile &)> &edit)
{
    // The lock is taken before the read and released when the function returns or throws. If the
    // callback throws, nothing is saved and the file stays as it was.
    const UserFileLock lock(path);
    IniFile ini = read(path, keyCase);
    ReachWriteStep(WriteStep::Read);
    edit(ini);
    ini.save();
}

} // namespace pluvenor
