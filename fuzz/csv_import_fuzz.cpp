// libFuzzer entry for the CSV door of the table import: ReadCsv over any bytes, then the
// import and the data file it writes (ImportFuzzCheck.h).
#include "ImportFuzzCheck.h"
#include "common/Error.h"
#include "import/CsvReader.h"

#include <cstdint>

using namespace pluvenor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        const SheetRows rows = ReadCsv(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
        fuzz::checkImportOf(rows);
    } catch (const Error &) {
        // A refusal with the program's message is a right answer.
    }
    return 0;
}
