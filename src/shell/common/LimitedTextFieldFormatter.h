#pragma once

#include <QString>
#include <QValidator>

#include <limits>

namespace lumora {

// Refuses any edit that would make a field's text longer than maximumLength UTF-16 units; the
// field keeps its text and nothing is said. As a QValidator it serves QLineEdit and friends.
class LimitedTextFieldFormatter : public QValidator {
    Q_OBJECT
public:
    explicit LimitedTextFieldFormatter(QObject* parent = nullptr);

    int maximumLength() const { return maximumLength_; }
    void setMaximumLength(int length) { maximumLength_ = length; }

    QString stringForObjectValue(const QString& object) const { return object; }
    bool getObjectValue(QString* object, const QString& string, QString* errorDescription) const;
    bool isPartialStringValid(const QString& partialString, QString* newString, QString* errorDescription) const;
    // No attributed form.
    QString attributedStringForObjectValue(const QString&) const { return {}; }

    State validate(QString& input, int& position) const override;

private:
    int maximumLength_ = std::numeric_limits<int>::max();
};

} // namespace lumora
