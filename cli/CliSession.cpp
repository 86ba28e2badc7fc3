/*
 * Provides the console output and the windowless program core that pluvenor-cli commands share.
 * out and err both go through one writer, which uses the Windows console API for a real console
 * and raw UTF-8 bytes otherwise. Session builds the calculation model with a CliInterface that
 * stores messages instead of showing them, so open can print the errors collected while loading.
 * The helpers that follow turn command arguments into model selections and engine inputs. They
 * also map lookup failures and engine outcomes to exit codes 0, 1 and 2.
 */
#include "CliSession.h"

#include "CliCommand.h"
#include "calc/Startup.h"
#include "common/ProgramPaths.h"
#include "hydraulics/PipeCatalogue.h"

#include <cstdio>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace pluvenor::cli {

namespace {
// Text to standard output or error: UTF-8 with LF line ends, on every system the same bytes
// (a redirected output on Windows too, in binary mode). A Windows console gets the text as
// UTF-16 whatever its code page (936 included), which a byte stream cannot do.
void write(std::FILE *stream, const QString &text)
{
#ifdef Q_OS_WIN
    const HANDLE handle = ::GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    // GetConsoleMode succeeds only for a console handle, so a redirected stream falls through to
    // the byte path.
    if (handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode)) {
        // Flushing first keeps text already buffered in the C stream ahead of this console text.
        std::fflush(stream);
        DWORD written = 0;
        ::WriteConsoleW(handle, text.utf16(), DWORD(text.size()), &written, nullptr);
        return;
    }
    ::_setmode(::_fileno(stream), _O_BINARY);
#endif
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}
} // namespace

void out(const QString &text)
{
    QString s = text;
    // Only out rewrites line ends, turning the reports' "\r\n" into "\n"; err passes its text
    // unchanged and adds one newline.
    s.replace(u"\r\n"_s, u"\n"_s);
    write(stdout, s);
}

void err(const QString &text)
{
    write(stderr, text + u'\n');
}

void CliInterface::showMessage(MessageKind kind, const QString &, const QString &text)
{
    // The title is ignored. Errors are kept apart from all other kinds so that open can print just
    // the errors.
    if (kind == MessageKind::Error)
        errors << text;
    else
        notes << text;
}

// m_ui is declared before m_model, so it is constructed first and the model receives a reference
// to an existing object.
Session::Session(const QString &programDir) : m_model(MakeProgramPaths(programDir), m_ui)
{
    // The temporary database copy is written here and its path stored in the model before open
    // reads the data.
    m_model.paths.DatabaseTempFile = WriteDatabaseTempFile();
}

Session::~Session()
{
    // The database is closed before its temporary file is removed, because a file still held open
    // may not be deletable.
    m_model.db.close();
    RemoveDatabaseTempFile(m_model.paths.DatabaseTempFile);
}

bool Session::open()
{
    // Calculation is switched off before loading, so the selections commands make through the
    // model do not start the model's own calculation.
    m_model.SuppressCalc = true;
    if (OpenProgramData(m_model) != StormCalcModel::OpenResult::Ok) {
        for (const QString &e : m_ui.errors)
            err(e);
        // If loading failed without recording an error, a fixed message is printed, so a failure
        // always leaves a message.
        if (m_ui.errors.isEmpty())
            err(u"出错：数据库版本不符"_s);
        return false;
    }
    return true;
}

namespace {

int placeNotFound(const QString &what, const QString &name)
{
    err(u"出错：没有找到%1“%2”"_s.arg(what, name));
    return 2;
}

} // namespace

int selectPlace(Session &s, const QString &province, const QString &city)
{
    StormCalcModel &m = s.model();
    if (!m.selectProvince(province))
        return placeNotFound(u"省份"_s, province);
    // A null city selects only the province; an empty but non-null city is still passed to
    // selectCity.
    if (!city.isNull() && !m.selectCity(city))
        return placeNotFound(u"城市"_s, city);
    return 0;
}

int selectFormula(StormCalcModel &m, const CommandLine &cl)
{
    if (!cl.isSet(u"formula"_s))
        return 0;
    bool ok = false;
    const int n = cl.value(u"formula"_s).toInt(&ok);
    // The value must parse as an integer from 1 to the list size. With four items, "0", "5" and
    // "2.5" are refused, while "3" stores index 2.
    if (!ok || n < 1 || n > m.formulaItems.size()) {
        err(u"出错：公式序号应为1到%1之间的整数"_s.arg(m.formulaItems.size()));
        return 2;
    }
    m.formulaIndex = n - 1;
    return 0;
}

std::array<QString, BoxCount> ModeStartTexts(int mode)
{
    std::array<QString, BoxCount> texts;
    // Mode texts are applied after the initial ones, so a box set by both keeps the mode's text; a
    // box set by neither stays empty.
    for (const auto &[box, text] : InitialBoxTexts())
        texts[size_t(box)] = text;
    for (const auto &[box, text] : ModeBoxTexts(mode))
        texts[size_t(box)] = text;
    return texts;
}

QStringList MaterialsOfMode(Session &s, int mode)
{
    QStringList materials = s.model().catalogue().ListPipeMaterials();
    // Roof modes get only catalogue pipes; every other mode also gets the two ditch shapes at the
    // end.
    if (mode != ModeRoofSingle && mode != ModeRoofMulti)
        materials << RectDitch << TrapezoidDitch;
    return materials;
}

// value() returns an empty string instead of failing when the list has fewer than 4 (roof) or 8
// entries.
QString DefaultMaterialOfMode(Session &s, int mode)
{
    // The fourth (roof drainage) or eighth (outdoor sewer) material of the catalogue.
    return MaterialsOfMode(s, mode).value(mode == ModeRoofSingle || mode == ModeRoofMulti ? 3 : 7);
}

StormInputs InputsOfPlace(Session &s, int mode, const std::array<QString, BoxCount> &texts, const QString &material,
                          bool byInner)
{
    const StormCalcModel &m = s.model();
    StormInputs in;
    in.mode = mode;
    in.province = m.SelectedProvince;
    in.city = m.SelectedCity;
    in.formulas.cityFormulas = &m.CityFormulas;
    // An out-of-range formulaIndex, a negative one included, leaves picked null.
    in.formulas.picked = m.formulaIndex >= 0 && m.formulaIndex < m.formulaItems.size()
        ? m.formulaItems[m.formulaIndex].formula
        : nullptr;
    in.formulas.mainFormulaOnly = m.showMainFormulaOnly;
    for (int b = 0; b < BoxCount; ++b)
        in.boxes[size_t(b)] = BoxNumber(texts[size_t(b)]);
    in.material = material;
    in.byInner = byInner;
    in.textWidth = m.textWidth;
    return in;
}

int calculate(Session &s, const StormInputs &inputs, StormResult &result)
{
    StormCalcModel &m = s.model();
    result = CalculateStorm(inputs, m.db, m.catalogue());
    // A calculation error prints the partial report to standard output before the message on
    // standard error. Ok and NotCalculated return 0 and leave the report to the caller.
    switch (result.outcome) {
    case StormOutcome::InputError:
        err(result.message);
        return 2;
    case StormOutcome::CalcError:
        out(result.report);
        err(u"出错："_s + result.message);
        return 1;
    case StormOutcome::NoFormula:
        // The window shows this in its formula panel with an empty report.
        err(u"出错：没有对应的公式"_s);
        return 1;
    case StormOutcome::Ok:
    case StormOutcome::NotCalculated:
        break;
    }
    return 0;
}

} // namespace pluvenor::cli
