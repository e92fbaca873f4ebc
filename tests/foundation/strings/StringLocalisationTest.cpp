/*
 * Checks how a text is looked up by key: first in the table of the default locale's language, then
 * in the English one, and finally as an empty string. Tests write their own JSON tables into a
 * temporary directory, point the lookup at it and switch the default locale. Both settings outlast
 * a test body, so the fixture resets them after each test. The last test sets no root of its own
 * and reads the shipped table.
 */
#include "foundation/strings/StringLocalisation.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

// Creates <root>/<language>.lproj/Localizable.json. The file is closed, and so flushed, when the
// function returns, which lets a lookup read it at once.
void writeTable(const QString& root, const QString& language, const QByteArray& json)
{
    QDir(root).mkpath(language + QStringLiteral(".lproj"));
    QFile file(QStringLiteral("%1/%2.lproj/Localizable.json").arg(root, language));
    // A failure here returns only from this helper; the calling test continues and reports its own
    // failures.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(json);
}

class StringLocalisation : public testing::Test {
protected:
    // Runs after the test body's local QTemporaryDir has been destroyed, when the table root still
    // names the deleted directory.
    void TearDown() override
    {
        setLocalisationTableRootForTesting(QString());
        QLocale::setDefault(QLocale::c());
    }
};

} // namespace

TEST_F(StringLocalisation, ListenersLanguageThenEnglishThenEmpty)
{
    QTemporaryDir root;
    writeTable(root.path(), QStringLiteral("en"),
               R"({"Greeting": "Hello", "OnlyEnglish": "English only", "Same": "Same", "Blank": "Fallback"})");
    // "Blank" is empty here, so the English "Fallback" is used. "Same" equals its key in both
    // tables and "Untranslated" equals its key in the only table that has it, so both end up
    // empty.
    writeTable(root.path(), QStringLiteral("de"),
               R"({"Greeting": "Hallo", "Same": "Same", "Blank": "", "Untranslated": "Untranslated"})");
    setLocalisationTableRootForTesting(root.path());

    struct Case {
        QLocale locale;
        const char* key;
        QString expected;
    };
    const Case cases[] = {
        {QLocale(QLocale::German, QLocale::Austria), "Greeting", QStringLiteral("Hallo")},
        {QLocale(QLocale::German, QLocale::Austria), "OnlyEnglish", QStringLiteral("English only")},
        // A text equal to its key, or empty, counts as missing; so does a key in no table.
        {QLocale(QLocale::German, QLocale::Austria), "Same", QString()},
        {QLocale(QLocale::German, QLocale::Austria), "Blank", QStringLiteral("Fallback")},
        {QLocale(QLocale::German, QLocale::Austria), "Untranslated", QString()},
        {QLocale(QLocale::German, QLocale::Austria), "Nowhere", QString()},
        // A language without a table reads the English one.
        {QLocale(QLocale::French, QLocale::France), "Greeting", QStringLiteral("Hello")},
        {QLocale(QLocale::English, QLocale::UnitedStates), "Greeting", QStringLiteral("Hello")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.locale.name().toStdString() << " " << c.key);
        // The locale changes between cases while the root stays the same, so the lookup has to
        // follow the current default and not the language it met first. Austrian German reads the
        // "de" table.
        QLocale::setDefault(c.locale);
        const QString text = localisedStringForKey(QString::fromLatin1(c.key));
        EXPECT_EQ(text, c.expected);
        // Missing texts must be empty but not null, which the comparison above does not
        // distinguish.
        EXPECT_FALSE(text.isNull());
    }
}

TEST_F(StringLocalisation, UnreadableTableCountsAsMissing)
{
    QTemporaryDir root;
    writeTable(root.path(), QStringLiteral("en"), R"({"Greeting": "Hello"})");
    // Italian has a table file, but its content does not parse, so the lookup must go on to
    // English as if the file were absent.
    writeTable(root.path(), QStringLiteral("it"), "{ not json");
    setLocalisationTableRootForTesting(root.path());
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    EXPECT_EQ(localisedStringForKey(QStringLiteral("Greeting")), QStringLiteral("Hello"));
}

TEST_F(StringLocalisation, ShippedTableHasNoCalloutTextOfItsOwn)
{
    // The callout's text is not known: the table leaves the key out and the callout shows an
    // empty label, never the key.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    EXPECT_EQ(localisedStringForKey(QStringLiteral("CrossSellCallout")), QString());
}
