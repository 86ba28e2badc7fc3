// network profile: the longitudinal profile (纵断面图) of a calculated sewer
// line as SVG, PNG, PDF or DXF. CommandNetwork.cpp loads and calculates the
// line as network calc does.
#include "CommandNetwork.h"

#include "common/Error.h"
#include "profile/ProfileFile.h"
#include "profile/ProfileOfTable.h"

using namespace Qt::Literals::StringLiterals;

namespace pluvenor::cli {

namespace {

ProfileScale scalesOf(const CommandLine &cl)
{
    ProfileScale scale;
    if (cl.isSet(u"scale-h"_s))
        scale.horizontal = ProfileScaleOfText(cl.value(u"scale-h"_s), ProfileScaleCaptionH());
    if (cl.isSet(u"scale-v"_s))
        scale.vertical = ProfileScaleOfText(cl.value(u"scale-v"_s), ProfileScaleCaptionV());
    return scale;
}

} // namespace

int CheckNetworkProfileOptions(const CommandLine &cl, const QString &output)
{
    if (!ProfileFormatOfFileName(output)) {
        err(u"出错："_s + ProfileExtensionMessage(output));
        return 2;
    }
    try {
        scalesOf(cl);
    } catch (const Error &e) {
        err(u"出错："_s + e.message());
        return 2;
    }
    return 0;
}

int RunNetworkProfile(const CommandLine &cl, const NetworkTable &table, const QString &output,
                      const MaterialLookup &materials)
{
    try {
        WriteProfileFile(
            ProfileOfTable(table, cl.value(u"from"_s).trimmed(), cl.value(u"to"_s).trimmed(), scalesOf(cl), materials),
            output);
    } catch (const Error &e) {
        err(u"出错："_s + e.message());
        return 1;
    }
    return 0;
}

} // namespace pluvenor::cli
