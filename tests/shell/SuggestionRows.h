#pragma once

#include <QString>
#include <QTableWidget>

namespace lumora::test {

// The row of the search suggestions that names the artist, or -1 when none does.
inline int rowOfSuggestion(const QTableWidget& table, const QString& name)
{
    for (int i = 0; i < table.rowCount(); ++i) {
        if (table.item(i, 0) && table.item(i, 0)->text() == name) {
            return i;
        }
    }
    return -1;
}

} // namespace lumora::test
