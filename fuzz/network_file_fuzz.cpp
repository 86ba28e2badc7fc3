// libFuzzer entry for the network data file reader: ParseNetworkFileBytes over any bytes.
// Content it accepts is applied to a table; what the writer makes of that table parses
// again to the same rows. Anything else (an exception, a crash, a sanitizer report) is a
// finding.
#include "network/NetworkFile.h"
#include "network/NetworkTable.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace pluvenor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const NetworkFileContent content = ParseNetworkFileBytes(bytes);
    if (!content.error.isEmpty())
        return 0;
    NetworkTable table;
    ApplyNetworkFileContent(table, content);
    const NetworkFileContent again = ParseNetworkFileBytes(WriteNetworkFileBytes(table));
    if (!again.error.isEmpty()) {
        std::fprintf(stderr, "written file does not read back: %s\n", again.error.toUtf8().constData());
        std::abort();
    }
    NetworkTable reread;
    ApplyNetworkFileContent(reread, again);
    if (reread.rowCount() != table.rowCount())
        std::abort();
    for (int r = 1; r <= table.rowCount(); ++r)
        for (int c = 1; c < NetworkColumnCount; ++c)
            if (reread.cell(r, c) != table.cell(r, c)) {
                std::fprintf(stderr, "cell %d,%d changed on the round trip\n", r, c);
                std::abort();
            }
    return 0;
}
