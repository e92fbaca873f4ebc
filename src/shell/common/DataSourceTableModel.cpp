/*
 * Adapts a row-and-column data source to Qt's model interface. The row count is cached at
 * construction and by reloadData(), while cell values are fetched from the source whenever the
 * view asks. After the source gains or loses rows, reloadData() must run before the view reads
 * again, since data() checks rows against the cached count.
 */
#include "shell/common/DataSourceTableModel.h"

#include "shell/common/TableViewDataSource.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <algorithm>

namespace lumora {

namespace {

bool isPicture(const QVariant& value)
{
    const int type = value.typeId();
    return type == QMetaType::QPixmap || type == QMetaType::QImage || type == QMetaType::QIcon;
}

} // namespace

DataSourceTableModel::DataSourceTableModel(TableViewDataSource* source, QStringList headerTitles, QObject* parent)
    : QAbstractTableModel(parent)
    , source_(source)
    , headerTitles_(std::move(headerTitles))
{
    rows_ = source_ ? std::max(0, source_->numberOfRowsInTableView()) : 0;
}

void DataSourceTableModel::reloadData()
{
    const int rows = source_ ? std::max(0, source_->numberOfRowsInTableView()) : 0;
    // A reset makes views drop their selection and current cell, so it is kept for a changed
    // count.
    if (rows != rows_) {
        beginResetModel();
        rows_ = rows;
        endResetModel();
        return;
    }
    if (rows_ > 0 && !headerTitles_.isEmpty()) {
        // With 3 rows and 2 titles this covers cells (0, 0) to (2, 1); without rows or titles
        // there is no valid corner to name.
        emit dataChanged(index(0, 0), index(rows_ - 1, int(headerTitles_.size()) - 1));
    }
}

int DataSourceTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int DataSourceTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(headerTitles_.size());
}

QVariant DataSourceTableModel::data(const QModelIndex& index, int role) const
{
    if (!source_ || !index.isValid() || index.row() >= rows_) {
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::DecorationRole) {
        const QVariant value = source_->objectValue(index.column(), index.row());
        // One source value serves both roles: a picture answers only as decoration, anything else
        // only as text, so a cell never shows both.
        if (isPicture(value)) {
            return role == Qt::DecorationRole ? value : QVariant();
        }
        return role == Qt::DisplayRole ? value : QVariant();
    }
    return source_->cellData(index.column(), index.row(), role);
}

QVariant DataSourceTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headerTitles_.size()) {
        return headerTitles_.at(section);
    }
    return {};
}

Qt::ItemFlags DataSourceTableModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace lumora
