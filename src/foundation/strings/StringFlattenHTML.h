#pragma once

#include <QString>

namespace lumora {

// The text of an HTML fragment: every run of character data in document order, joined with
// nothing between them (text on either side of a tag meets directly), entities decoded.
// Malformed markup is read as far as libxml2's HTML parser recovers, silently.
QString flattenHTML(const QString& html);

} // namespace lumora
