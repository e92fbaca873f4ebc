/*
 * Builds and shows the About window in code: version, web links, feedback, newsletter and store
 * buttons, and a row of drawn icons. The constructor runs the whole sequence: buildWindow()
 * creates and connects the widgets, awakeFromNib() rounds the icons and centres the window, and
 * then it is shown. Presses on links, feedback and store buttons end in UrlOpener with an address
 * from the build settings or a composed mailto, while the newsletter button opens a popover owned
 * by this controller. Store buttons are tied to their pages by list position alone.
 */
#include "shell/AboutViewController.h"

#include "foundation/strings/LMObjectAdditions.h"
#include "platform/ApplicationInfo.h"
#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "platform/UrlOpener.h"
#include "player/AppleStore.h"
#include "sharing/SubscribeViewController.h"
#include "shell/LMLumoraMusicOSXAppDelegate.h"
#include "shell/LumoraWindow.h"
#include "shell/PanelStyle.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

namespace lumora {

namespace {

constexpr int kIconSide = 50;
// Half of kIconSide, so roundImage() turns the square icons into full circles. Change the two
// together.
constexpr int kIconRadius = 25;

// The makers' other applications are shown by plain drawn marks: their own artwork is not ours
// to ship.
QPixmap drawnIcon(int index, qreal ratio)
{
    static const QColor colours[4] = {QColor(0x3b, 0x7b, 0xd4), QColor(0xe7, 0x5f, 0x25), QColor(0x4f, 0xa0, 0x5a), QColor(0x8a, 0x4f, 0xb0)};
    // The pixmap is sized in device pixels, while the ratio set on it lets the painter work in
    // logical units. At a ratio of 2 it holds 100 by 100 pixels and is still drawn as 50 by 50.
    QPixmap pixmap(QSize(kIconSide, kIconSide) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, kIconSide, kIconSide);
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    // A lighter shade at the top runs down to the plain colour. The remainder keeps the index
    // inside the four colours, so index 5 would take the second one.
    fill.setColorAt(0, colours[index % 4].lighter(125));
    fill.setColorAt(1, colours[index % 4]);
    painter.fillRect(box, fill);
    painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // Fifteen units off each side leave a 20 by 20 mark from (15, 15) to (35, 35), well inside the
    // circle that the icon is cut to later.
    const QRectF mark = box.adjusted(15, 15, -15, -15);
    switch (index % 4) {
    case 0:
        painter.drawEllipse(mark);
        break;
    case 1: {
        QPolygonF triangle;
        // The left edge is moved in by 3, giving the points (18, 15), (35, 25) and (18, 35). This
        // offsets the empty space that a triangle leaves on its pointed side.
        triangle << QPointF(mark.left() + 3, mark.top()) << QPointF(mark.right(), mark.center().y()) << QPointF(mark.left() + 3, mark.bottom());
        painter.drawPolygon(triangle);
        break;
    }
    case 2:
        painter.drawRect(mark);
        break;
    default: {
        QPolygonF diamond;
        // The middles of the four sides, clockwise from the top: (25, 15), (35, 25), (25, 35) and
        // (15, 25).
        diamond << QPointF(mark.center().x(), mark.top()) << QPointF(mark.right(), mark.center().y())
                << QPointF(mark.center().x(), mark.bottom()) << QPointF(mark.left(), mark.center().y());
        painter.drawPolygon(diamond);
        break;
    }
    }
    return pixmap;
}

QPushButton* makeButton(const QString& text, const QString& name, const QString& accessible, const char* role, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAccessibleName(accessible);
    button->setToolTip(accessible);
    button->setCursor(Qt::PointingHandCursor);
    // A null role leaves the property unset, for an ordinary push button. It is set before the
    // button is first shown, because a style sheet does not notice a later change of a property
    // without being applied again.
    if (role) {
        button->setProperty("role", QLatin1String(role));
    }
    return button;
}

QLabel* makeLabel(const QString& text, const char* role, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Plain text keeps Qt from guessing at markup, so angle brackets in a translated string are
    // shown as they are.
    label->setTextFormat(Qt::PlainText);
    if (role) {
        label->setProperty("role", QLatin1String(role));
    }
    return label;
}

} // namespace

// Rounding and centring come before show(), so the window does not appear with square icons or
// jump sideways.
AboutViewController::AboutViewController()
{
    buildWindow();
    awakeFromNib();
    window_->show();
    window_->raise();
    window_->activateWindow();
}

AboutViewController::~AboutViewController()
{
    // The popover first: it hands its view back before the window it points from goes.
    subscribeController_.reset();
    // Without a main window this widget has no parent to delete it, so it is deleted here. With
    // one, deleting it also takes it off the parent's list of children.
    delete window_.data();
}

void AboutViewController::buildWindow()
{
    const LMLumoraMusicOSXAppDelegate* delegate = LMLumoraMusicOSXAppDelegate::shared();
    QWidget* main = delegate ? delegate->window() : nullptr;
    // The Dialog flag makes it a window of its own even with a parent, and keeps it above the main
    // window. When the delegate is missing, the parent is null and it stands alone.
    window_ = new QWidget(main, Qt::Dialog);
    window_->setObjectName(QStringLiteral("aboutWindow"));
    window_->setWindowTitle(tr("About Lumora Music"));
    window_->setAttribute(Qt::WA_StyledBackground);
    window_->setStyleSheet(PanelStyle::lightPanelStyleSheet());
    // A fixed size also gives centerInMainWindow() a final width to work with before the window
    // has been shown or laid out.
    window_->setFixedSize(460, 370);

    auto* column = new QVBoxLayout(window_);
    column->setContentsMargins(24, 40, 24, 20);
    column->setSpacing(6);

    column->addWidget(makeLabel(tr("Lumora Music"), "title", window_), 0, Qt::AlignHCenter);
    column->addWidget(makeLabel(tr("Version %1").arg(ApplicationInfo::bundleVersion()), "note", window_), 0, Qt::AlignHCenter);
    column->addSpacing(10);

    auto* links = new QHBoxLayout;
    links->setSpacing(4);
    webButton_ = makeButton(tr("Web Site"), QStringLiteral("aboutWebButton"), tr("Open the Lumora Music web site"), "link", window_);
    likeButton_ = makeButton(tr("Facebook"), QStringLiteral("aboutLikeButton"), tr("Open Lumora Music on Facebook"), "link", window_);
    followButton_ = makeButton(tr("Twitter"), QStringLiteral("aboutFollowButton"), tr("Follow Lumora Music on Twitter"), "link", window_);
    links->addStretch(1);
    for (QPushButton* button : {webButton_, likeButton_, followButton_}) {
        links->addWidget(button);
    }
    links->addStretch(1);
    column->addLayout(links);

    auto* actions = new QHBoxLayout;
    feedbackButton_ = makeButton(tr("Send Feedback\u2026"), QStringLiteral("aboutFeedbackButton"), tr("Write to the makers"), nullptr, window_);
    subscribeButton_ = makeButton(tr("Newsletter\u2026"), QStringLiteral("aboutSubscribeButton"), tr("Subscribe to the newsletter"), nullptr, window_);
    actions->addStretch(1);
    actions->addWidget(feedbackButton_);
    actions->addWidget(subscribeButton_);
    actions->addStretch(1);
    column->addLayout(actions);
    column->addSpacing(12);

    column->addWidget(makeLabel(tr("Lumora Music elsewhere"), "heading", window_));
    auto* editions = new QHBoxLayout;
    // The position in storeButtons_ is later cast to StorePage, so the order of appending is part
    // of the logic. These two must be appended first, as the at() calls below expect.
    storeButtons_.append(makeButton(tr("Mobile Edition"), QStringLiteral("aboutMobileEditionButton"),
                                    tr("Lumora Music for mobile devices in the store"), nullptr, window_));
    storeButtons_.append(makeButton(tr("Desktop Edition"), QStringLiteral("aboutDesktopEditionButton"),
                                    tr("Lumora Music for the desktop in the store"), nullptr, window_));
    editions->addWidget(storeButtons_.at(MobileEdition));
    editions->addWidget(storeButtons_.at(DesktopEdition));
    editions->addStretch(1);
    column->addLayout(editions);
    column->addSpacing(8);

    column->addWidget(makeLabel(tr("More from the makers"), "heading", window_));
    auto* apps = new QGridLayout;
    apps->setHorizontalSpacing(16);
    // Read once for all four icons, so they are drawn at the pixel density the window has while it
    // is being built.
    const qreal ratio = window_->devicePixelRatioF();
    // Each application takes one grid column, with its icon in row 0 and its button in row 1.
    // Object names count from 1, so i = 0 gives "aboutIcon1" and "aboutOtherApp1Button". The
    // buttons land at positions 2 to 5 of storeButtons_, after the two editions.
    for (int i = 0; i < 4; ++i) {
        auto* icon = new QLabel(window_);
        icon->setObjectName(QStringLiteral("aboutIcon%1").arg(i + 1));
        icon->setFixedSize(kIconSide, kIconSide);
        icon->setPixmap(drawnIcon(i, ratio));
        icon->setAccessibleName(tr("Icon of the makers' application %1").arg(i + 1));
        iconViews_.append(icon);
        auto* button = makeButton(tr("In the Store"), QStringLiteral("aboutOtherApp%1Button").arg(i + 1),
                                  tr("The makers' application %1 in the store").arg(i + 1), "link", window_);
        storeButtons_.append(button);
        apps->addWidget(icon, 0, i, Qt::AlignHCenter);
        apps->addWidget(button, 1, i, Qt::AlignHCenter);
    }
    column->addLayout(apps);
    column->addStretch(1);

    connect(webButton_, &QPushButton::clicked, this, &AboutViewController::onWeb);
    connect(likeButton_, &QPushButton::clicked, this, &AboutViewController::onLike);
    connect(followButton_, &QPushButton::clicked, this, &AboutViewController::onFollow);
    connect(feedbackButton_, &QPushButton::clicked, this, &AboutViewController::onFeedback);
    // The button is passed on as the widget the popover belongs to, which the clicked signal does
    // not supply by itself.
    connect(subscribeButton_, &QPushButton::clicked, this, [this] { onSubscribe(subscribeButton_); });
    for (int i = 0; i < storeButtons_.size(); ++i) {
        // The index is captured by value and becomes the page. This holds as long as StorePage
        // numbers the editions 0 and 1 and the other applications 2 to 5. A button inserted in the
        // middle would shift the pages of those after it.
        connect(storeButtons_.at(i), &QPushButton::clicked, this, [this, i] { onStorePage(StorePage(i)); });
    }
}

// Needs the finished window: it works on the labels collected in iconViews_ and on the fixed
// window width.
void AboutViewController::awakeFromNib()
{
    for (QLabel* icon : std::as_const(iconViews_)) {
        roundImage(icon);
    }
    centerInMainWindow();
}

void AboutViewController::roundImage(QLabel* imageView)
{
    const QPixmap source = imageView->pixmap();
    // A label without a pixmap is left as it is, since there is nothing to clip.
    if (source.isNull()) {
        return;
    }
    QPixmap rounded(source.size());
    rounded.setDevicePixelRatio(source.devicePixelRatio());
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    // The logical size is used because the painter works in logical units here. A 100 pixel source
    // at a ratio of 2 gives a 50 by 50 rectangle, which the radius of 25 turns into a circle.
    const QSizeF size = source.deviceIndependentSize();
    clip.addRoundedRect(QRectF(QPointF(0, 0), size), kIconRadius, kIconRadius);
    painter.setClipPath(clip);
    painter.drawPixmap(0, 0, source);
    // Painting must be finished before the pixmap is handed to the label, as a pixmap should not
    // be shared while a painter is active on it.
    painter.end();
    imageView->setPixmap(rounded);
}

void AboutViewController::centerInMainWindow()
{
    const LMLumoraMusicOSXAppDelegate* delegate = LMLumoraMusicOSXAppDelegate::shared();
    const QWidget* main = delegate ? delegate->window() : nullptr;
    if (!main || !window_) {
        return;
    }
    const QRect frame = main->frameGeometry();
    // Moves the window sideways only and keeps its own y. With a main window at x 100 that is 1000
    // wide and this one 460 wide, the new x is 100 + 500 - 230 = 370.
    window_->move(frame.x() + frame.width() / 2 - window_->width() / 2, window_->y());
}

void AboutViewController::onWeb()
{
    UrlOpener::shared().openUrl(QUrl(BuildSettings::value(settings::ProductWebUrl)));
}

void AboutViewController::onLike()
{
    UrlOpener::shared().openUrl(QUrl(BuildSettings::value(settings::ProductFacebookUrl)));
}

void AboutViewController::onFollow()
{
    UrlOpener::shared().openUrl(QUrl(BuildSettings::value(settings::ProductTwitterUrl)));
}

QString AboutViewController::feedbackBody()
{
    // Mail bodies in a mailto address use CR LF as the line break, so a bare newline is not
    // enough.
    const QString lineEnd = QStringLiteral("\r\n");
    const AppleStorePtr store = AppleStore::currentStore();
    // Just the territory of the default locale, in lower case: a locale for the United States
    // gives "us", without the language.
    const QString country = QLocale::territoryToCode(QLocale().territory()).toLower();
    const QStringList lines{
        QStringLiteral("Maybe you've found a bug or some content that isn't quite right? Or maybe you just want to say hi? "
                       "We love hearing your feedback so we can make Lumora better."),
        QString(),
        QStringLiteral("App: Lumora Music"),
        QStringLiteral("Version: %1").arg(ApplicationInfo::bundleVersion()),
        QStringLiteral("Device: Mac"),
        QStringLiteral("Locale: %1").arg(country),
        QStringLiteral("Store: %1").arg(store ? store->code() : QString()),
        QString(),
        QStringLiteral(" Let us know what you think below:"),
        QString(),
    };
    QString body;
    for (const QString& line : lines) {
        // Each line gets the ending, the last one included, so the empty strings become blank
        // lines and the user's own text starts below the prompt. With no current store, the store
        // line stays and its value is empty.
        body += line + lineEnd;
    }
    return body;
}

QUrl AboutViewController::feedbackUrl()
{
    // The parts are encoded one by one before they are joined, so an ampersand or line break
    // inside a value cannot end it early or start another field.
    const QString to = urlencodedString(BuildSettings::value(settings::SupportEmail));
    const QString subject = urlencodedString(QStringLiteral("%1 For Mac Feedback").arg(ApplicationInfo::bundleName()));
    const QString body = urlencodedString(feedbackBody());
    // All three values go into one arg() call. Chained calls would search the text already
    // inserted, where an escape such as "%2F" looks like the placeholder %2. fromEncoded() then
    // takes the escapes as they are instead of encoding the percent signs again.
    return QUrl::fromEncoded(QStringLiteral("mailto:?TO=%1&SUBJECT=%2&BODY=%3").arg(to, subject, body).toUtf8());
}

void AboutViewController::onFeedback()
{
    UrlOpener::shared().openUrl(feedbackUrl());
}

QUrl AboutViewController::storePageUrl(StorePage page)
{
    // There is no default case, so a compiler can warn when a new page has no address. A number
    // outside the enumeration, possible because the caller casts an index, gives an empty URL.
    switch (page) {
    case MobileEdition:
        return QUrl(BuildSettings::value(settings::StorePageMobileEditionUrl));
    case DesktopEdition:
        return QUrl(BuildSettings::value(settings::StorePageDesktopEditionUrl));
    case OtherApp1:
        return QUrl(BuildSettings::value(settings::StorePageOtherApp1Url));
    case OtherApp2:
        return QUrl(BuildSettings::value(settings::StorePageOtherApp2Url));
    case OtherApp3:
        return QUrl(BuildSettings::value(settings::StorePageOtherApp3Url));
    case OtherApp4:
        return QUrl(BuildSettings::value(settings::StorePageOtherApp4Url));
    }
    return {};
}

void AboutViewController::onStorePage(StorePage page)
{
    UrlOpener::shared().openUrl(storePageUrl(page));
}

// The assignment builds the new controller before it destroys the old one, so both exist for a
// moment. Holding it in the member keeps the popover's controller alive after this handler
// returns.
void AboutViewController::onSubscribe(QWidget* sender)
{
    // A new popover for every press; the one shown before closes as its controller goes.
    subscribeController_ = std::make_unique<SubscribeViewController>(sender);
}

void AboutViewController::addAttribution(const QString& text)
{
    if (!window_) {
        return;
    }
    auto* label = new QLabel(text, window_);
    label->setTextFormat(Qt::PlainText);
    // Placed by hand, outside the column layout. At a window width of 460 it is 370 wide with 45
    // free on each side, and its height of 35 fits into the 40 that the layout leaves free at the
    // top.
    label->setGeometry(45, 0, window_->width() - 90, 35);
    label->setAlignment(Qt::AlignJustify | Qt::AlignVCenter);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #555555; background: transparent; font-size: 11pt;"));
    // A child added to a window that is already visible stays hidden until it is shown explicitly.
    label->show();
}

} // namespace lumora
