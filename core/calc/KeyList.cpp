/*
 * Keeps "key=name" strings, where the key comes from FirstLetterKey. add only appends and marks
 * the list unsorted. Every reader calls sort first, which parses the entries, orders them, drops
 * duplicates and rebuilds m_entries and the m_names set; the members are mutable so that const
 * readers can do this. Readers then split each entry at its first '='.
 */
#include "calc/KeyList.h"

#include "database/PinyinKeys.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace pluvenor {

// Only ASCII a–z are folded; every other character compares by UTF-16 code unit, and a proper
// prefix sorts first. So "hn" equals "HN", and "H" comes before "HN".
int CompareKeyEntries(const QString &a, const QString &b)
{
    const int n = int(std::min(a.size(), b.size()));
    for (int i = 0; i < n; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x >= u'a' && x <= u'z')
            x = char16_t(x - 32);
        if (y >= u'a' && y <= u'z')
            y = char16_t(y - 32);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

namespace {

const QCollator &chineseCollator()
{
    // Built once, on the first call.
    static const QCollator collator = [] {
        QCollator c(QLocale(QLocale::Chinese, QLocale::China));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

struct Entry {
    QString key, name, entry;
};

} // namespace

bool PinyinCollationAvailable()
{
    // 河 (hé) before 湖 (hú) before 海 (hǎi) in UTF-16; by pinyin 海 comes first.
    return chineseCollator().compare(u"海南", u"河南") < 0 && chineseCollator().compare(u"河南", u"湖南") < 0;
}

void KeyList::clear()
{
    m_entries.clear();
    m_names.clear();
    m_sorted = true;
}

void KeyList::add(const QString &name)
{
    m_entries << FirstLetterKey(name) + u'=' + name;
    m_sorted = false;
}

void KeyList::sort() const
{
    if (m_sorted)
        return;
    // Marked sorted before the work begins.
    m_sorted = true;
    QList<Entry> list;
    list.reserve(m_entries.size());
    for (const QString &e : std::as_const(m_entries)) {
        const qsizetype eq = e.indexOf(u'=');
        list.append({e.left(eq), e.mid(eq + 1), e});
    }
    const QCollator &collator = chineseCollator();
    // Names that begin with an ASCII character keep their UTF-16 place before the others.
    const auto ascii = [](const QString &name) { return !name.isEmpty() && name[0].unicode() < 0x80; };
    std::stable_sort(list.begin(), list.end(), [&](const Entry &a, const Entry &b) {
        if (const int k = CompareKeyEntries(a.key, b.key))
            return k < 0;
        // The collator decides only when both names begin with non-ASCII characters, as with 海南
        // and 河南 under the key HN. When it finds them equal, the case-folded UTF-16 comparison
        // breaks the tie.
        if (!ascii(a.name) && !ascii(b.name))
            if (const int c = collator.compare(a.name, b.name))
                return c < 0;
        return CompareKeyEntries(a.name, b.name) < 0;
    });
    m_entries.clear();
    m_names.clear();
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Equal entries are next to each other now: the first added stays.
        bool duplicate = false;
        // Looks back through earlier entries with the same key for a name equal but for ASCII
        // case. It stops early at a neighbour that begins with ASCII or that the collator tells
        // apart.
        for (qsizetype j = i - 1; j >= 0 && CompareKeyEntries(list[j].key, list[i].key) == 0; --j) {
            if (CompareKeyEntries(list[j].name, list[i].name) == 0) {
                duplicate = true;
                break;
            }
            if (ascii(list[j].name) || ascii(list[i].name) || collator.compare(list[j].name, list[i].name) != 0)
                break;
        }
        if (!duplicate) {
            m_entries << list[i].entry;
            m_names.insert(list[i].name);
        }
    }
}

const QStringList &KeyList::entries() const
{
    sort();
    return m_entries;
}

QStringList KeyList::names() const
{
    sort();
    QStringList result;
    for (const QString &e : m_entries)
        result << e.mid(e.indexOf(u'=') + 1);
    return result;
}

QStringList KeyList::keys() const
{
    sort();
    QStringList result;
    for (const QString &e : m_entries)
        result << e.left(e.indexOf(u'='));
    return result;
}

bool KeyList::containsName(const QString &name) const
{
    sort();
    return m_names.contains(name);
}

QStringList KeyList::namesWithKeyPrefix(const QString &keyPrefix) const
{
    sort();
    QStringList result;
    for (const QString &e : m_entries) {
        // The prefix test is case-sensitive, so keyPrefix must be in the case FirstLetterKey
        // produces.
        const int eq = int(e.indexOf(u'='));
        if (e.left(eq).startsWith(keyPrefix))
            result << e.mid(eq + 1);
    }
    return result;
}

QStringList KeyList::namesMatchingTyped(const QString &typed) const
{
    if (typed.trimmed().isEmpty())
        return names();
    // ASCII letters are upper-cased before FirstLetterKey, so typing "hn" or "HN" finds the same
    // names.
    QString upper = typed.trimmed();
    for (QChar &c : upper)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return namesWithKeyPrefix(FirstLetterKey(upper));
}

} // namespace pluvenor
