#pragma once

#include <QString>

namespace lumora {

// A tool tip that shows the text as it is. Qt renders any tool tip that looks like markup as
// rich text, and text from a service may look like anything (a name like
// <img src="file:..."> would have Qt load a local file); this gives the text escaped, as
// rich text that shows it letter for letter. Empty text gives no tool tip.
QString plainTextToolTip(const QString& text);

} // namespace lumora
