/*
 * Supplies the share texts for pages that do not override them: a mail subject and body, a tweet
 * and a Facebook post. The web addresses in the mail and the post are read from the build settings
 * at each call, and no image is filled in.
 */
#include "shell/common/BaseContentView.h"

#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"

namespace lumora {

BaseContentView::BaseContentView(QWidget* parent)
    : QWidget(parent)
{
}

BaseContentView::~BaseContentView() = default;

void BaseContentView::prepareEmail(QString* subject, QString* body, QImage* /*image*/)
{
    // Either pointer may be null when the caller wants only the other text.
    if (subject) {
        *subject = QStringLiteral("I'm using the Lumora Music app on my Mac");
    }
    if (body) {
        *body = QStringLiteral("I'm using the Lumora Music app on my Mac.\r\nCheck it out at ")
            + BuildSettings::value(settings::ProductWebUrl);
    }
}

QString BaseContentView::prepareTweet(QImage* /*image*/)
{
    return QStringLiteral("I'm using the Lumora Music app on my Mac via @lumora");
}

QString BaseContentView::prepareFacebook(QImage* /*image*/)
{
    return QStringLiteral("I'm using the Lumora Music app on my Mac check it out at ")
        + BuildSettings::value(settings::ProductFacebookUrl);
}

} // namespace lumora
