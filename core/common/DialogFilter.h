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

namespace pluvenor {

// The name a save dialog returned, with the extension of the file type left selected in it
// ("PDF文件 (*.pdf)") when the typed name has none: the type the user picked decides. A
// name with an extension, or a type of several or of any extension ("*.*"), stays as typed.
QString NameWithChosenType(const QString &fileName, const QString &selectedFilter);

} // namespace pluvenor
