#pragma once

#include <QLabel>

namespace lumora {

// A label that clicks pass through to the views behind it.
class NSTextFieldDisabled : public QLabel {
    Q_OBJECT
public:
    explicit NSTextFieldDisabled(QWidget* parent = nullptr);
};

} // namespace lumora
