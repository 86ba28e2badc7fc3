#pragma once
// Zip archives made by the tests themselves, with libzip.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <zip.h>

struct ZipFixtureEntry {
    QString name;
    QByteArray data;
    quint32 unixMode = 0100644; // file type and permissions; 0120777 makes a symbolic link
};

inline QByteArray MakeZip(const QList<ZipFixtureEntry> &entries)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("p.zip")));
    int error = 0;
    zip_t *z = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QList<QByteArray> keep; // libzip reads the buffers at close
    keep.reserve(entries.size());
    for (const ZipFixtureEntry &e : entries) {
        keep << e.data;
        zip_source_t *src = zip_source_buffer(z, keep.last().constData(), zip_uint64_t(keep.last().size()), 0);
        const zip_int64_t i = zip_file_add(z, e.name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        if (i < 0) {
            // A name libzip will not store (control characters): the package goes without
            // that entry, and its list line alone names it. The source stays the caller's.
            zip_source_free(src);
            continue;
        }
        zip_file_set_external_attributes(z, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, e.unixMode << 16);
    }
    zip_close(z);
    QFile f(QFile::decodeName(path));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
