#pragma once
#include <QString>
#include <QStringList>

namespace pluvenor {

// A sorted list of "key=name" entries behind the province and city boxes: ordered by the
// whole entry with ASCII letters compared without case, an entry already present (by that
// comparison) is ignored. So names come in the order of their pinyin keys.
class KeyList {
public:
    void clear() { m_entries.clear(); }
    void add(const QString &name); // key = FirstLetterKey(name)
    QStringList names() const;
    QStringList keys() const;
    bool containsName(const QString &name) const;
    // Names whose key begins with the given key (exact comparison).
    QStringList namesWithKeyPrefix(const QString &keyPrefix) const;
    const QStringList &entries() const { return m_entries; }

private:
    QStringList m_entries;
};

// The comparison of the key lists: ASCII a–z folded to upper case, then UTF-16 order.
int CompareKeyEntries(const QString &a, const QString &b);

} // namespace pluvenor
