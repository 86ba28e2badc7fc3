// libFuzzer entry for the .xlsx door of the table import. Mutated zip bytes would nearly
// always fail the archive's checksums (and the zip layer is libzip's), so the input is the
// XML of the workbook's parts, read as the workbook's reader reads them: the sheet, then the
// shared strings and the styles, each after a byte 0x1E (the record separator). An input
// that is a zip file ("PK\3\4") is read as a workbook. The rows go on through the import
// and the data file it writes (ImportFuzzCheck.h).
#include "ImportFuzzCheck.h"
#include "common/Error.h"
#include "import/XlsxReader.h"

#include <cstdint>

using namespace pluvenor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        SheetRows rows;
        if (input.startsWith("PK\x03\x04")) {
            rows = ReadXlsxFirstSheet(input);
        } else {
            const QList<QByteArray> parts = input.split('\x1e');
            rows = ReadWorksheetParts(parts.value(0), parts.size() > 1 ? std::optional(parts[1]) : std::nullopt,
                                      parts.size() > 2 ? std::optional(parts[2]) : std::nullopt);
        }
        fuzz::checkImportOf(rows);
    } catch (const Error &) {
        // A refusal with the program's message is a right answer.
    }
    return 0;
}
