#pragma once

#include <QTableView>

namespace lumora {

// A table that draws no background of its own: the view behind it shows through.
class NSTableViewTransparent : public QTableView {
    Q_OBJECT
public:
    explicit NSTableViewTransparent(QWidget* parent = nullptr);

    void awakeFromNib();
    bool isOpaque() const { return false; }
};

} // namespace lumora
