// network import: a sewer line kept in a spreadsheet (.xlsx or .csv) saved as a data file
// that 载入数据 and network calc read.
#include "CommandNetwork.h"

#include "import/TableImport.h"
#include "network/NetworkFile.h"

#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor::cli {

// Exit 0 when the data file is written, 1 when writing it failed (the old file stays),
// 2 when the table cannot be read or imported (nothing is written).
int RunNetworkImport(const QString &file, const QString &output)
{
    if (!QFileInfo(file).isFile()) {
        err(u"出错：文件不存在：%1"_s.arg(file));
        return 2;
    }
    NetworkImport imported = ReadNetworkImportFile(file);
    if (!imported.error.isEmpty()) {
        err(u"出错："_s + imported.error);
        return 2;
    }
    NetworkTable table;
    table.setRows(std::move(imported.rows));
    const QString error = WriteNetworkFile(table, output);
    if (!error.isEmpty()) {
        err(u"出错："_s + error);
        return 1;
    }
    return 0;
}

} // namespace pluvenor::cli
