#pragma once
// Runs the EPA SWMM 5 engine (the swmm-toolkit Python package, through
// tests/support/swmm_run.py) on an input file and reads what its report says. When the
// package cannot be imported the running test fails, saying how to install it.
#include "support/Run.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <cmath>
#include <limits>

namespace pluvenor::test {

struct SwmmResult {
    bool ran = false;
    QString error; // the engine's error and the report's ERROR lines; empty when none
    double runoffContinuity = std::numeric_limits<double>::quiet_NaN();  // %
    double routingContinuity = std::numeric_limits<double>::quiet_NaN(); // %
    double precipitationMm = std::numeric_limits<double>::quiet_NaN();
    QMap<QString, double> peakFlows; // conduit id → maximum |flow| (L/s in an LPS file)
};

inline SwmmResult RunSwmm(const QString &inputFile, const char *file = __builtin_FILE(), int line = __builtin_LINE())
{
    RunOptions options;
    options.timeoutMs = 120000;
    const CliRun run = runProgram(QStringLiteral("/usr/bin/python3"),
                                  {QStringLiteral(PLUVENOR_SOURCE_DIR "/tests/support/swmm_run.py"), inputFile},
                                  options, file, line);
    const QJsonObject json = QJsonDocument::fromJson(run.out.toUtf8()).object();
    SwmmResult result;
    if (run.code == 3) {
        fail(QStringLiteral("EPA SWMM 5 is not installed: ") + json.value(QStringLiteral("missing")).toString(), file,
             line);
        return result;
    }
    if (run.code != 0 || json.isEmpty()) {
        fail(QStringLiteral("swmm_run.py failed (exit %1): %2 %3").arg(run.code).arg(run.out, run.err), file, line);
        return result;
    }
    auto number = [&](const char *key) {
        const QJsonValue v = json.value(QLatin1String(key));
        return v.isDouble() ? v.toDouble() : std::numeric_limits<double>::quiet_NaN();
    };
    result.ran = true;
    result.error = json.value(QStringLiteral("error")).toString();
    result.runoffContinuity = number("runoff_continuity");
    result.routingContinuity = number("routing_continuity");
    result.precipitationMm = number("precipitation_mm");
    const QJsonObject peaks = json.value(QStringLiteral("peak_flows")).toObject();
    for (auto it = peaks.begin(); it != peaks.end(); ++it)
        result.peakFlows.insert(it.key(), it.value().toDouble());
    return result;
}

} // namespace pluvenor::test
