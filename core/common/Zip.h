#pragma once
#include "common/Error.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Zip containers (calculation book, workbook import, share package, update package) over
// libzip: the program's one place that talks to it.

namespace pluvenor {

// What libzip says went wrong; the callers put their own words before it.
class ZipError : public Error {
public:
    using Error::Error;
};

struct ZipEntry {
    QString name; // stored as UTF-8 with the UTF-8 flag
    QByteArray data;
};

// The bytes of one zip file holding the entries in the order given, deflated at `level`
// (1 fastest … 9 smallest, 0 libzip's default). Throws ZipError.
QByteArray PackZip(const std::vector<ZipEntry> &entries, int level);

// A zip archive opened for reading, from bytes in memory or from a file. Throws ZipError.
class ZipReader {
public:
    explicit ZipReader(const QByteArray &bytes);
    // `checkConsistency`: refuse an archive whose central directory and entries disagree.
    static ZipReader fromFile(const QString &path, bool checkConsistency);
    ZipReader(ZipReader &&) noexcept;
    ~ZipReader();

    struct Item {
        quint64 index = 0;
        QString name;                // UTF-8 (or ASCII) names as stored; CP437 ones converted
        std::optional<quint64> size; // as the archive declares it
        quint32 unixMode = 0;        // type and permission bits; 0 when made elsewhere
    };
    std::vector<Item> items() const;
    // The entry of this name, else of this name in another case.
    std::optional<quint64> locate(const QString &name) const;
    // The entry's bytes in pieces of up to 64 KiB, in order; `piece` may throw to stop.
    void read(quint64 index, const std::function<void(const char *data, qint64 size)> &piece) const;

private:
    struct Archive;
    explicit ZipReader(std::unique_ptr<Archive> archive);
    std::unique_ptr<Archive> m_archive;
};

} // namespace pluvenor
