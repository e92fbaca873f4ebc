#pragma once

#include <QAbstractTableModel>
#include <QStringList>

namespace lumora {

class TableViewDataSource;

// The item model of a table whose rows a data source holds: the table shows what the source
// answers at the last reloadData(), as a table of the old kind asked its data source.
class DataSourceTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The source is not owned and must outlive the model; one column per header title.
    DataSourceTableModel(TableViewDataSource* source, QStringList headerTitles, QObject* parent = nullptr);

    // Reads the source again: the same number of rows refreshes every cell in place (the
    // selection, the current cell and the scroll position stay); another number starts over.
    void reloadData();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    TableViewDataSource* source_;
    QStringList headerTitles_;
    int rows_ = 0;
};

} // namespace lumora
