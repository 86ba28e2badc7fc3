/*
 * Wraps libzip for writing and reading zip archives. PackZip builds an archive into a growable
 * memory buffer, then reads the finished bytes back out. ZipReader owns an Archive holding the
 * zip_t handle, and for archives opened from memory, the bytes it reads. items and locate give the
 * entry indexes that read expects.
 */
#include "common/Zip.h"

#include <QFile>
#include <zip.h>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

// libzip's message, decoded in the local 8-bit encoding.
QString text(zip_error_t *error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

// zip_open reports only an integer code, so a temporary zip_error_t is built around it.
QString textOfCode(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString message = text(&error);
    zip_error_fini(&error);
    return message;
}

struct SourceFree {
    void operator()(zip_source_t *s) const { zip_source_free(s); }
};

} // namespace

QByteArray PackZip(const std::vector<ZipEntry> &entries, int level)
{
    zip_error_t error;
    zip_error_init(&error);
    // An empty, growable buffer for the archive to write into. The unique_ptr drops this
    // function's reference on every exit.
    std::unique_ptr<zip_source_t, SourceFree> buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer)
        throw ZipError(text(&error));
    zip_t *archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error);
    if (!archive) {
        const QString message = text(&error);
        zip_error_fini(&error);
        throw ZipError(message);
    }
    // Adds a reference so the buffer survives zip_close, which drops the archive's own reference.
    // Without it, the written bytes could not be read back.
    zip_source_keep(buffer.get()); // the archive releases its reference on close
    // Takes the text before zip_discard frees the archive and its error.
    const auto fail = [archive] {
        const QString message = text(zip_get_error(archive));
        zip_discard(archive);
        return ZipError(message);
    };
    for (const ZipEntry &entry : entries) {
        // The entries outlive the archive: no copy is needed.
        zip_source_t *source = zip_source_buffer(archive, entry.data.constData(), zip_uint64_t(entry.data.size()), 0);
        if (!source)
            throw fail();
        // If the add fails, the source still belongs to this function and is freed here. If it
        // succeeds, the archive owns it.
        const zip_int64_t index = zip_file_add(archive, entry.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            throw fail();
        }
        if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, zip_uint32_t(level)) < 0)
            throw fail();
    }
    // The archive is actually written into the buffer here. After a failure the archive is still
    // open, so fail discards it.
    if (zip_close(archive) < 0)
        throw fail();

    zip_source_t *src = buffer.get();
    zip_stat_t st;
    zip_stat_init(&st);
    // The buffer now holds the whole archive, so its size is taken from stat and read back in one
    // read.
    if (zip_source_stat(src, &st) < 0 || !(st.valid & ZIP_STAT_SIZE) || zip_source_open(src) < 0)
        throw ZipError(text(zip_source_error(src)));
    QByteArray packed(qsizetype(st.size), Qt::Uninitialized);
    const zip_int64_t read = zip_source_read(src, packed.data(), st.size);
    zip_source_close(src);
    // A short read counts as an error.
    if (read != zip_int64_t(st.size))
        throw ZipError(text(zip_source_error(src)));
    return packed;
}

struct ZipReader::Archive {
    // The buffer source points into this member, so it must stay unchanged while the zip handle is
    // open.
    QByteArray bytes; // an archive read from memory reads these while it is open
    zip_t *zip = nullptr;
    ~Archive()
    {
        if (zip)
            zip_discard(zip);
    }
};

ZipReader::ZipReader(std::unique_ptr<Archive> archive) : m_archive(std::move(archive)) { }
ZipReader::ZipReader(ZipReader &&) noexcept = default;
ZipReader::~ZipReader() = default;

ZipReader::ZipReader(const QByteArray &bytes) : m_archive(std::make_unique<Archive>())
{
    m_archive->bytes = bytes;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source
        = zip_source_buffer_create(m_archive->bytes.constData(), zip_uint64_t(m_archive->bytes.size()), 0, &error);
    zip_t *zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (!zip) {
        const QString message = text(&error);
        zip_error_fini(&error);
        // A failed open leaves the source with this constructor, so it is freed here.
        if (source)
            zip_source_free(source);
        throw ZipError(message);
    }
    zip_error_fini(&error);
    m_archive->zip = zip; // the archive owns the source now
}

ZipReader ZipReader::fromFile(const QString &path, bool checkConsistency)
{
    int code = 0;
    auto archive = std::make_unique<Archive>();
    archive->zip
        = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | (checkConsistency ? ZIP_CHECKCONS : 0), &code);
    if (!archive->zip)
        throw ZipError(textOfCode(code));
    return ZipReader(std::move(archive));
}

std::vector<ZipReader::Item> ZipReader::items() const
{
    std::vector<Item> items;
    const zip_int64_t count = zip_get_num_entries(m_archive->zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // Every entry must report its name; the first that does not aborts the whole listing.
        if (zip_stat_index(m_archive->zip, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            throw ZipError(text(zip_get_error(m_archive->zip)));
        Item item;
        item.index = quint64(i);
        item.name = QString::fromUtf8(st.name);
        if (st.valid & ZIP_STAT_SIZE)
            item.size = st.size;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(m_archive->zip, zip_uint64_t(i), 0, &system, &attributes) == 0
            && system == ZIP_OPSYS_UNIX)
            item.unixMode = attributes >> 16;
        items.push_back(item);
    }
    return items;
}

std::optional<quint64> ZipReader::locate(const QString &name) const
{
    const QByteArray utf8 = name.toUtf8();
    // An exact match is tried first, so it wins over an entry that differs only in case.
    zip_int64_t index = zip_name_locate(m_archive->zip, utf8.constData(), ZIP_FL_ENC_GUESS);
    if (index < 0)
        index = zip_name_locate(m_archive->zip, utf8.constData(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
    return index < 0 ? std::nullopt : std::optional<quint64>(quint64(index));
}

void ZipReader::read(quint64 index, const std::function<void(const char *, qint64)> &piece) const
{
    struct FileClose {
        void operator()(zip_file_t *f) const { zip_fclose(f); }
    };
    // The unique_ptr closes the entry even when piece throws.
    std::unique_ptr<zip_file_t, FileClose> file(zip_fopen_index(m_archive->zip, index, 0));
    if (!file)
        throw ZipError(text(zip_get_error(m_archive->zip)));
    char buffer[65536];
    for (;;) {
        // A result of zero marks the end of the entry, and a negative result is an error.
        const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
        if (n < 0)
            throw ZipError(text(zip_file_get_error(file.get())));
        if (n == 0)
            break;
        piece(buffer, qint64(n));
    }
}

} // namespace pluvenor
