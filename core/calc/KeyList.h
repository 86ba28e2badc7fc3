#pragma once
#include <QSet>
#include <QString>
#include <QStringList>

namespace pluvenor {

// A sorted list of "key=name" entries behind the province and city boxes: ordered by the
// key with ASCII letters compared without case, names of equal keys by their full pinyin
// (a Chinese collation: 海南, 河南, 湖南 all have the key HN); an entry already present (same
// key, same name but for the letter case of ASCII letters) is ignored. Adding is constant
// time; the list is sorted once when it is next read.
class KeyList {
public:
    void clear();
    void add(const QString &name); // key = FirstLetterKey(name)
    QStringList names() const;
    QStringList keys() const;
    bool containsName(const QString &name) const;
    // Names whose key begins with the given key (exact comparison).
    QStringList namesWithKeyPrefix(const QString &keyPrefix) const;
    // The names a text typed into a name box finds: all of them for a blank text, else
    // those whose key starts with the text's key (Latin letters in either case).
    QStringList namesMatchingTyped(const QString &typed) const;
    const QStringList &entries() const;

private:
    void sort() const;

    mutable QStringList m_entries;
    mutable bool m_sorted = true;
    mutable QSet<QString> m_names;
};

// The comparison of the key lists: ASCII a–z folded to upper case, then UTF-16 order.
int CompareKeyEntries(const QString &a, const QString &b);

// Whether the Chinese collation orders by pinyin here (it needs Qt built with ICU); without
// it names of equal keys fall back to UTF-16 order.
bool PinyinCollationAvailable();

} // namespace pluvenor
