#pragma once

#include <QString>
#include <QUrl>

namespace lumora {

// Rich text showing `text` as a link to `url` over its whole length: blue, single underline.
QString hyperlinkFromString(const QString& text, const QUrl& url);

} // namespace lumora
