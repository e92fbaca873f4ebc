#pragma once

#include "shell/common/LimitedTextFieldFormatter.h"

#include <QPlainTextEdit>
#include <QPointer>

namespace lumora {

// The editable text of a share: Return starts a new line instead of ending the edit, and an edit
// that the formatter refuses (longer than its maximum) does not happen. An edit that makes the
// text no longer always goes through, so a prepared text above the limit can still be shortened.
class SharingTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit SharingTextView(QWidget* parent = nullptr);

    void setFormatter(LimitedTextFieldFormatter* formatter) { formatter_ = formatter; }
    LimitedTextFieldFormatter* formatter() const { return formatter_; }

    // Whether replacing the selection with this many UTF-16 units is allowed.
    bool acceptsInsertion(qsizetype units) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    QPointer<LimitedTextFieldFormatter> formatter_;
};

} // namespace lumora
