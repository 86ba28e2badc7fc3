// libFuzzer entry for the expression evaluator: whatever the text, Calc returns a finite
// number or throws pluvenor::Error with a message; anything else (another exception, a
// crash, a sanitizer report, inf or NaN) is a finding.
#include "common/Error.h"
#include "formula/TFormula.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Texts reach the evaluator as UTF-16; UTF-8 input lets the fuzzer write "∏" too.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    try {
        const double value = pluvenor::TFormula().Calc(text);
        if (!std::isfinite(value)) {
            std::fprintf(stderr, "Calc returned a value that is not finite: %g\n", value);
            std::abort();
        }
    } catch (const pluvenor::Error &e) {
        if (e.message().isEmpty()) {
            std::fprintf(stderr, "pluvenor::Error without a message\n");
            std::abort();
        }
    }
    return 0;
}
