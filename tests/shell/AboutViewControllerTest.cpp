/*
 * Opens the About window through the application delegate and checks its reuse, its links, the
 * feedback mail, the icons and the newsletter popover. Each test gets the window from open(),
 * which waits until it is exposed, because clicks and positions mean little before that. Addresses
 * that a click opens are gathered in urls.opened, where their order and number can be compared.
 * The default locale and the store entry belong to the whole process, so the fixture puts them
 * back after each test.
 */
#include "shell/AboutViewController.h"

#include "platform/ApplicationInfo.h"
#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "platform/UserDefaults.h"
#include "player/AppleStore.h"
#include "sharing/SubscribeViewController.h"
#include "shell/common/Popover.h"
#include "shell/AppDelegateFixture.h"
#include "support/Artifacts.h"
#include "support/WindowInput.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QUrlQuery>

namespace lumora {
namespace {

using test::waitUntil;

class About : public test::AppDelegateFixture {
protected:
    // The feedback test changes both of these settings; left in place, they would leak into
    // whichever test runs next.
    void TearDown() override
    {
        AppDelegateFixture::TearDown();
        QLocale::setDefault(QLocale::c());
        UserDefaults::standard().removeObjectForKey(AppleStore::StoreDefaultsKey);
    }

    // May return null. A function with a result cannot use ASSERT, so a failure is only recorded
    // here and callers must test the pointer before going on.
    AboutViewController* open()
    {
        delegate->onAbout();
        AboutViewController* about = delegate->aboutController();
        EXPECT_TRUE(about && QTest::qWaitForWindowExposed(about->window()));
        return about;
    }

    static void click(QWidget* control) { test::clickThroughWindow(control); }
};

} // namespace

TEST_F(About, MadeOnceClosingHidesIt)
{
    AboutViewController* about = open();
    ASSERT_TRUE(about);
    // Kept for the comparison after reopening. The pointer stays usable only because closing hides
    // the window and does not delete it.
    QWidget* aboutWindow = about->window();
    // Centred across the main window; its height stays its own.
    EXPECT_LE(std::abs(aboutWindow->frameGeometry().center().x() - window()->frameGeometry().center().x()), 2);
    test::saveArtifact(aboutWindow, QStringLiteral("about"));

    aboutWindow->close();
    ASSERT_TRUE(waitUntil([&] { return aboutWindow->isHidden(); }));
    EXPECT_EQ(open(), about);
    EXPECT_EQ(about->window(), aboutWindow);
    EXPECT_TRUE(aboutWindow->isVisible());
}

TEST_F(About, LinksAndStorePagesOpenInTheBrowser)
{
    AboutViewController* about = open();
    ASSERT_TRUE(about);
    // The order of the clicks is the order of the expected list: three links first, then the store
    // buttons.
    std::vector<QPushButton*> buttons{about->webButton(), about->likeButton(), about->followButton()};
    for (QPushButton* store : about->storeButtons()) {
        buttons.push_back(store);
    }
    for (QPushButton* button : buttons) {
        EXPECT_FALSE(button->accessibleName().isEmpty()) << button->objectName().toStdString();
        click(button);
    }
    // Lists are equal only with the same entries in the same order, so a click that opens nothing,
    // or two pages, fails. It also holds storeButtons() to six entries.
    const QList<QUrl> expected{
        QUrl(BuildSettings::value(settings::ProductWebUrl)),
        QUrl(BuildSettings::value(settings::ProductFacebookUrl)),
        QUrl(BuildSettings::value(settings::ProductTwitterUrl)),
        QUrl(BuildSettings::value(settings::StorePageMobileEditionUrl)),
        QUrl(BuildSettings::value(settings::StorePageDesktopEditionUrl)),
        QUrl(BuildSettings::value(settings::StorePageOtherApp1Url)),
        QUrl(BuildSettings::value(settings::StorePageOtherApp2Url)),
        QUrl(BuildSettings::value(settings::StorePageOtherApp3Url)),
        QUrl(BuildSettings::value(settings::StorePageOtherApp4Url)),
    };
    EXPECT_EQ(urls.opened, expected);
}

TEST_F(About, FeedbackDraftNamesVersionLocaleAndStore)
{
    // Swiss German shows which part of the locale is used: the draft says ch, the country, not de.
    // The store is set to fr so that the two fields cannot be mixed up unnoticed. Both are set
    // before the window opens, so it does not matter when the draft reads them.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Switzerland));
    UserDefaults::standard().setString(QStringLiteral("fr"), AppleStore::StoreDefaultsKey);
    AboutViewController* about = open();
    ASSERT_TRUE(about);
    click(about->feedbackButton());
    ASSERT_EQ(urls.opened.size(), 1);
    const QUrl mail = urls.opened.first();
    EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
    // Split while still encoded and decoded item by item afterwards. Decoding first would turn an
    // escaped & in the body into a separator.
    const QUrlQuery query(mail.query(QUrl::FullyEncoded));
    // Three parts, each encoded on its own: nothing in the body can start a fourth.
    ASSERT_EQ(query.queryItems().size(), 3);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("TO"), QUrl::FullyDecoded), BuildSettings::value(settings::SupportEmail));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("SUBJECT"), QUrl::FullyDecoded),
              ApplicationInfo::bundleName() + QStringLiteral(" For Mac Feedback"));
    const QString body = query.queryItemValue(QStringLiteral("BODY"), QUrl::FullyDecoded);
    EXPECT_TRUE(body.startsWith(QStringLiteral("Maybe you've found a bug")));
    EXPECT_TRUE(body.contains(QStringLiteral("\r\n\r\nApp: Lumora Music\r\nVersion: ") + ApplicationInfo::bundleVersion()
                              + QStringLiteral("\r\nDevice: Mac\r\nLocale: ch\r\nStore: fr\r\n\r\n Let us know what you think below:\r\n\r\n")))
        << body.toStdString();
    // contains() would also accept text behind the prompt; this makes the prompt the end, where
    // the listener starts to write.
    EXPECT_TRUE(body.endsWith(QStringLiteral("below:\r\n\r\n")));
}

TEST_F(About, IconsAreRoundedDiscs)
{
    AboutViewController* about = open();
    ASSERT_TRUE(about);
    ASSERT_EQ(about->iconViews().size(), 4);
    for (QLabel* icon : about->iconViews()) {
        const QImage picture = icon->pixmap().toImage();
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0) << "the corner is cut away";
        // In a picture of 100 by 100 the disc has radius 50 around (50, 50). The corner is about
        // 71 away and so transparent, while (50, 2) is 48 away and must be opaque.
        EXPECT_EQ(qAlpha(picture.pixel(picture.width() / 2, 2)), 255) << "the top of the disc stays";
        EXPECT_FALSE(icon->accessibleName().isEmpty());
    }
}

TEST_F(About, NewsletterButtonOpensThePopoverBelowIt)
{
    AboutViewController* about = open();
    ASSERT_TRUE(about);
    QPushButton* button = about->subscribeButton();
    EXPECT_TRUE(button->isEnabled());
    click(button);
    SubscribeViewController* first = about->subscribeController();
    ASSERT_TRUE(first);
    ASSERT_TRUE(waitUntil([&] { return first->isShown(); }));
    QWidget* panel = first->popover()->popoverWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    // The button's lower edge is mapped to the screen because the panel's frame is given in screen
    // coordinates; 2 pixels of overlap are allowed.
    EXPECT_GE(panel->frameGeometry().top(), button->mapToGlobal(QPoint(0, button->height())).y() - 2);
    EXPECT_TRUE(first->textField()->isVisible());
    test::spin(200);
    test::saveArtifact(panel, QStringLiteral("about-newsletter"));

    // Another press opens a fresh popover in its place.
    QPointer<QWidget> firstPanel = panel;
    // Calls the handler directly while the first popover is still open, so no mouse press is
    // involved in closing it.
    about->onSubscribe(button);
    SubscribeViewController* second = about->subscribeController();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    // The old panel may be deleted or only hidden. The QPointer becomes null on deletion, so both
    // cases can be tested without touching a dead widget.
    EXPECT_TRUE(waitUntil([&] { return second->isShown() && (!firstPanel || !firstPanel->isVisible()); }));
}

} // namespace lumora
