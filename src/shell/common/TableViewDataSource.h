#pragma once

#include <QVariant>

namespace lumora {

// What a table asks of the page or controller that holds its rows. Columns are known by their
// position from the left.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;

    virtual int numberOfRowsInTableView() const = 0;
    // The value of one cell: a text, or a picture (QPixmap) for a symbol cell; none for an
    // empty cell.
    virtual QVariant objectValue(int column, int row) const = 0;
    // What else a cell gives for an item role (its text colour, the text read out for a
    // symbol); none unless the source says.
    virtual QVariant cellData(int column, int row, int role) const;
};

} // namespace lumora
