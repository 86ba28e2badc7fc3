// libFuzzer entry for the INI reader (自定义管道.ini, options.ini): IniFile::fromData over
// any bytes. Every section and key it lists can be read; what toData writes reads back
// the same; a key written can be read back and leaves the other values alone. Anything
// else (an exception other than pluvenor::Error with a message, a crash, a sanitizer
// report) is a finding.
#include "common/Error.h"
#include "common/IniFile.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;
using pluvenor::IniFile;

namespace {

[[noreturn]] void finding(const char *what, const QString &detail = QString())
{
    std::fprintf(stderr, "%s: \"%s\"\n", what, detail.toUtf8().constData());
    std::abort();
}

// Section → key → value, as a reader of the file sees them (first occurrences).
QList<QPair<QString, QList<QPair<QString, QString>>>> contents(const IniFile &ini)
{
    QList<QPair<QString, QList<QPair<QString, QString>>>> all;
    for (const QString &section : ini.sections()) {
        if (!ini.hasSection(section))
            finding("a listed section is missing", section);
        QList<QPair<QString, QString>> values;
        for (const QString &key : ini.keys(section)) {
            if (!ini.hasKey(section, key))
                finding("a listed key is missing", key);
            const double d = ini.readDouble(section, key, 0.5);
            if (!std::isfinite(d))
                finding("readDouble gave a number that is not finite", ini.readString(section, key));
            (void)ini.readInteger(section, key, 7);
            (void)ini.readBool(section, key, true);
            values.append({key, ini.readString(section, key)});
        }
        all.append({section, values});
    }
    return all;
}

void checkRoundTrip(const IniFile &ini, const char *what)
{
    QByteArray written;
    try {
        written = ini.toData();
    } catch (const pluvenor::Error &e) {
        if (e.message().isEmpty())
            finding("pluvenor::Error without a message");
        return; // a character the file's encoding cannot hold: refused, never "?"
    }
    const IniFile again = IniFile::fromData(written, IniFile::KeyCase::Insensitive);
    if (contents(again) != contents(ini))
        finding(what);
    if (again.encoding() != ini.encoding())
        finding("the encoding changed on a round trip");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    IniFile ini = IniFile::fromData(bytes, IniFile::KeyCase::Insensitive);
    const auto before = contents(ini);
    checkRoundTrip(ini, "what toData wrote reads back differently");

    // A new key in the first section and a new section: readable, and nothing else moves.
    const QStringList sections = ini.sections();
    const QString section = sections.isEmpty() ? u"管道"_s : sections.first();
    try {
        ini.writeString(section, u"FuzzKey"_s, u"1.25"_s);
        ini.writeString(u"模糊测试"_s, u"Diamter"_s, u"100,150"_s);
    } catch (const pluvenor::Error &e) {
        if (e.message().isEmpty())
            finding("pluvenor::Error without a message");
        return 0; // a name the file cannot hold (a "]" in the section name)
    }
    if (ini.readString(section, u"FuzzKey"_s) != u"1.25"_s || ini.readDouble(section, u"FuzzKey"_s, 0) != 1.25)
        finding("a written key does not read back", section);
    if (ini.readString(u"模糊测试"_s, u"Diamter"_s) != u"100,150"_s)
        finding("a written section does not read back");
    for (const auto &[name, values] : before) {
        if (name == u"模糊测试"_s || name.compare(section, Qt::CaseSensitive) == 0)
            continue;
        for (const auto &[key, value] : values)
            if (ini.readString(name, key) != value)
                finding("a write changed another section", name + u'/' + key);
    }
    checkRoundTrip(ini, "a written file reads back differently");
    return 0;
}
