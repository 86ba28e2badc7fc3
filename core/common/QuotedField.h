#pragma once
#include <QString>

namespace pluvenor {

// A field in double quotes, as the program's text files (the network data file, the user
// formula file) write one: `i` stands on the opening quote. Returns the text up to the
// closing quote, a doubled quote standing for one, and leaves `i` after the closing quote
// (at the end of the line when no quote closes it).
inline QString TakeQuotedField(const QString &line, qsizetype &i)
{
    QString field;
    const qsizetype n = line.size();
    ++i;
    while (i < n) {
        if (line[i] == u'"') {
            if (i + 1 < n && line[i + 1] == u'"') {
                field += u'"';
                i += 2;
                continue;
            }
            ++i;
            break;
        }
        field += line[i++];
    }
    return field;
}

} // namespace pluvenor
