#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace lumora {

// A modal prompt for one line of text: the prompt as its message, a field 300 x 24 holding the
// default, and the buttons "OK" and "Cancel".
class TextInputPrompt {
public:
    // The field's text after "OK"; nothing after "Cancel" (or when the prompt is closed).
    static std::optional<QString> input(const QString& prompt, const QString& defaultValue, QWidget* parent = nullptr);
};

} // namespace lumora
