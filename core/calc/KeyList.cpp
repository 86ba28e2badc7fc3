#include "calc/KeyList.h"

#include "database/PinyinKeys.h"

#include <algorithm>

namespace pluvenor {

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

void KeyList::add(const QString &name)
{
    const QString entry = FirstLetterKey(name) + u'=' + name;
    const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), entry,
                                     [](const QString &x, const QString &y) { return CompareKeyEntries(x, y) < 0; });
    if (it != m_entries.end() && CompareKeyEntries(*it, entry) == 0)
        return;
    m_entries.insert(it, entry);
}

QStringList KeyList::names() const
{
    QStringList result;
    for (const QString &e : m_entries)
        result << e.mid(e.indexOf(u'=') + 1);
    return result;
}

QStringList KeyList::keys() const
{
    QStringList result;
    for (const QString &e : m_entries)
        result << e.left(e.indexOf(u'='));
    return result;
}

bool KeyList::containsName(const QString &name) const
{
    return names().contains(name);
}

QStringList KeyList::namesWithKeyPrefix(const QString &keyPrefix) const
{
    QStringList result;
    for (const QString &e : m_entries) {
        const int eq = int(e.indexOf(u'='));
        if (e.left(eq).startsWith(keyPrefix))
            result << e.mid(eq + 1);
    }
    return result;
}

} // namespace pluvenor
