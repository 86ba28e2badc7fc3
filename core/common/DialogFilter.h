#pragma once
#include <QString>

namespace pluvenor {

// The file types of a file dialog, from the form the program's dialogs are written in
// ("描述|*.ext|描述|*.*") to the one QFileDialog takes ("描述 (*.ext);;描述 (*.*)"). The
// dialog adds the patterns to each description itself, so a description that already
// ends in its patterns in brackets ("文本文件（*.txt）") loses them there: the dialog shows
// "文本文件 (*.txt)", the patterns once.
QString DialogNameFilters(const QString &filter);

} // namespace pluvenor
