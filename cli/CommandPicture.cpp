// The command group of pictures: formula-picture.
#include "CliCommand.h"
#include "CliSession.h"

#include "common/Error.h"
#include "views/FormulaPicture.h"

#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor::cli {

namespace {

// Both arguments are positional, province then city; --formula only picks an item where the city's
// formula list has no automatic choice.
void declareFormulaPicture(CommandLine &cl)
{
    cl.addArgument(u"PROVINCE"_s, u"the province, as in the province box"_s);
    cl.addArgument(u"CITY"_s, u"the city, as in the city box"_s);
    cl.addOption({u"formula"_s},
                 u"formula item N of the list, 1-based (default 1) where the city has no automatic choice"_s, u"N"_s);
    cl.addOption({u"o"_s, u"output"_s}, u"the picture file to write (required); .bmp, .jpg or .png in any case"_s,
                 u"FILE"_s);
    cl.setNotes(u"The picture is the formula panel of the main window after its first calculation (mode 1 with\n"
                "its default inputs): the same drawing as the menu items 保存公式图片. The file is written\n"
                "whole; an old file of that name is replaced only when the new one is complete."_s);
}

// Usage and the file extension are checked before the session opens, so a bad command line exits
// with 2 without touching the formula database.
int runFormulaPicture(CommandLine &cl)
{
    const QStringList a = cl.arguments();
    const QString file = cl.value(u"o"_s);
    if (a.size() != 2 || file.isEmpty()) {
        err(u"用法：pluvenor-cli formula-picture PROVINCE CITY [--formula N] -o FILE"_s);
        return 2;
    }
    // An empty format means the extension is none of .bmp, .jpg or .png, in any letter case.
    if (PictureFormatOfFileName(file).isEmpty()) {
        err(u"出错：图片文件的扩展名应为 .bmp、.jpg 或 .png：%1"_s.arg(file));
        return 2;
    }
    Session *s = cl.session();
    if (!s)
        return 1;
    if (int rc = selectPlace(*s, a[0], a[1]))
        return rc;
    if (int rc = selectFormula(s->model(), cl))
        return rc;
    // The calculation runs as mode ModeRoofSingle with that mode's start texts and default
    // material, which are the inputs the notes describe as the window's first calculation.
    StormResult r;
    const auto texts = ModeStartTexts(ModeRoofSingle);
    if (int rc
        = calculate(*s, InputsOfPlace(*s, ModeRoofSingle, texts, DefaultMaterialOfMode(*s, ModeRoofSingle), true), r))
        return rc;
    // A non-null plain caption or no panel texts means the panel would show text instead of a
    // formula, so there is nothing to draw and the exit code is 1.
    if (!r.plainCaption.isNull() || !r.panelTexts) {
        // A tabulated value or no formula: the panel shows a plain text, not a formula.
        err(u"出错：公式栏没有公式可画（%1）"_s.arg(r.plainCaption));
        return 1;
    }
    // RenderFormulaPicture reports failure by throwing Error; its message goes to standard error
    // with exit code 1.
    try {
        RenderFormulaPicture(*r.panelTexts, file);
    } catch (const Error &e) {
        err(u"出错："_s + e.message());
        return 1;
    }
    return 0;
}

} // namespace

QList<CliCommand> pictureCommands()
{
    return {
        {u"formula-picture"_s, u"formula-picture PROVINCE CITY [--formula N] -o FILE"_s,
         u"the formula of CITY as a picture file (BMP, JPG or PNG by the extension of FILE)"_s, declareFormulaPicture,
         runFormulaPicture, true},
    };
}

} // namespace pluvenor::cli
