// SPDX-License-Identifier: MIT

// dokk in its users' languages: the catalogues in translations/ are current
// and whole, the built module speaks the host's language (QLocale()) with each
// language's plural forms, follows the host when it changes language, and no
// text on the settings page is cut in any language.
//
// The plural rules and the words (host/readerwords.h) are a second writing,
// from each language's grammar (the CLDR rules), not from the catalogues.

#include "host/messenger.h"
#include "host/readerwords.h"
#include "platform/winsim.h"
#include "sdk/hostevent.h"
#include "sdk/plugininterface.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QWidget>
#include <QXmlStreamReader>
#include <QtTest>

#include <functional>
#include <map>

namespace {

const QString kSourceDir = QStringLiteral(DOKK_SOURCE_DIR);

using readerwords::Language;
using readerwords::languages;

QStringList shippedLanguages()
{
    return QString::fromLatin1(DOKK_LANGUAGES).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

const QList<int> kCounts{1, 2, 3, 4, 5, 11, 12, 14, 21, 22, 25, 101, 111};

// Why a catalogue is not fit to ship, or nothing: lupdate run over the sources
// into a copy must leave it as it is, and every message must be translated,
// a plural one in each of the language's forms.
QString catalogueProblem(const QByteArray& catalogue, const QString& fileName, int pluralForms)
{
    QTemporaryDir scratch;
    const QString copy = scratch.filePath(fileName);
    QFile out(copy);
    if (!out.open(QIODevice::WriteOnly) || out.write(catalogue) != catalogue.size())
        return QStringLiteral("cannot write the copy %1").arg(copy);
    out.close();
    QProcess lupdate;
    lupdate.setWorkingDirectory(kSourceDir);
    lupdate.start(QStringLiteral(DOKK_LUPDATE),
                  QString::fromLatin1(DOKK_LUPDATE_ARGUMENTS).split(QLatin1Char(' ')) +
                      QStringList{QStringLiteral("-ts"), copy});
    if (!lupdate.waitForFinished(60000) || lupdate.exitStatus() != QProcess::NormalExit || lupdate.exitCode())
        return QStringLiteral("lupdate failed: %1")
            .arg(QString::fromLocal8Bit(lupdate.readAllStandardError()));
    QFile updated(copy);
    if (!updated.open(QIODevice::ReadOnly))
        return QStringLiteral("lupdate left no %1").arg(copy);
    if (updated.readAll() != catalogue)
        return QStringLiteral("not current with the sources "
                              "(cmake --build build --target update_translations brings it up to date)");

    QXmlStreamReader xml(catalogue);
    QString context, source;
    int forms = 0;
    bool plural = false;
    while (!xml.atEnd()) {
        xml.readNext();
        const auto name = xml.name();
        if (xml.isStartElement() && name == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.isStartElement() && name == QLatin1String("message"))
            plural = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes"), forms = 0;
        else if (xml.isStartElement() && name == QLatin1String("source"))
            source = xml.readElementText();
        const QString where = context + QStringLiteral(": \"") + source + QLatin1Char('"');
        if (xml.isStartElement() && name == QLatin1String("translation")) {
            const auto type = xml.attributes().value(QLatin1String("type"));
            if (!type.isEmpty())
                return QStringLiteral("%1 is %2").arg(where, type.toString());
            if (!plural && xml.readElementText().isEmpty())
                return QStringLiteral("%1 has no translation").arg(where);
        } else if (xml.isStartElement() && name == QLatin1String("numerusform")) {
            ++forms;
            if (xml.readElementText().isEmpty())
                return QStringLiteral("%1 has an empty plural form").arg(where);
        } else if (xml.isEndElement() && name == QLatin1String("message") && plural && forms != pluralForms) {
            return QStringLiteral("%1 has %2 plural forms, the language %3")
                .arg(where)
                .arg(forms)
                .arg(pluralForms);
        }
    }
    return xml.hasError() ? xml.errorString() : QString();
}

QByteArray readCatalogue(const QString& language)
{
    QFile file(kSourceDir + QStringLiteral("/translations/dokk_%1.ts").arg(language));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The language's catalogue with the first match of the pattern replaced.
QByteArray broken(const char* language, const char* pattern, const char* replacement)
{
    QString text = QString::fromUtf8(readCatalogue(QString::fromLatin1(language)));
    const QRegularExpressionMatch match =
        QRegularExpression(QString::fromUtf8(pattern), QRegularExpression::DotMatchesEverythingOption)
            .match(text);
    return match.hasMatch()
               ? text.replace(match.capturedStart(), match.capturedLength(), QString::fromUtf8(replacement))
                     .toUtf8()
               : QByteArray();
}

int pluralFormsOf(const Language& language)
{
    return language.counted.size();
}

// A host in the given language with the module attached and the chats window open.
struct HostInLanguage
{
    Messenger host;
    QString error;

    explicit HostInLanguage(const QString& locale, const QString& profile, bool counted)
    {
        QLocale::setDefault(QLocale(locale));
        if (!host.load(QString::fromLocal8Bit(qgetenv("DOKK_PLUGIN_PATH")), &error))
            return;
        host.setProfile(profile);
        if (!host.attach()) {
            error = QStringLiteral("the plugin did not attach");
            return;
        }
        host.setShowCount(counted);
        host.openWindow(HostWindowName::Chats);
    }
    void alert(int tab)
    {
        host.tabEvent(Messenger::TabEvent::Alert, kavor_sdk_0_2::TabItem::ChatItem,
                      QStringLiteral("contact%1@example.org").arg(tab), QStringLiteral("me"),
                      QStringLiteral("jabber"));
    }
    QString description() const
    {
        const auto text = winsim::overlayDescription(host.windowHandle(HostWindowName::Chats));
        return text ? QString::fromStdWString(*text) : QStringLiteral("(none)");
    }
};

struct PageTexts
{
    QString title, contactList, count, badgesHidden;
    bool operator==(const PageTexts& other) const
    {
        return title == other.title && contactList == other.contactList && count == other.count &&
               badgesHidden == other.badgesHidden;
    }
};

PageTexts textsOf(QWidget* page)
{
    return {page->windowTitle(), page->findChild<QCheckBox*>(QStringLiteral("showCLBox"))->text(),
            page->findChild<QCheckBox*>(QStringLiteral("showCountBox"))->text(),
            page->findChild<QLabel*>(QStringLiteral("badgesHiddenLabel"))->text()};
}

const PageTexts kEnglishPage{"Taskbar", "Show contact list on the taskbar",
                             "Show the number of unread chats on the badge",
                             "Windows shows no badges while taskbar buttons are small or badges are off."};

// Everything Qt and the plugin warn of, while it lives.
struct WarningCatcher
{
    static QStringList& caught()
    {
        static QStringList messages;
        return messages;
    }
    QtMessageHandler previous;
    WarningCatcher()
    {
        caught().clear();
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type != QtDebugMsg && type != QtInfoMsg)
                caught() << text;
        });
    }
    ~WarningCatcher() { qInstallMessageHandler(previous); }
};

} // namespace

class tst_translations : public QObject
{
    Q_OBJECT

private slots:
    // A host in English unless a test says otherwise, whatever the machine's language.
    void initTestCase() { cleanup(); }
    void init() { winsim::reset(); }
    void cleanup() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void everyShippedLanguageHasItsCatalogueAndRule();
    void cataloguesAreCurrentAndWhole_data();
    void cataloguesAreCurrentAndWhole();
    void countsFollowTheLanguagesPluralRule_data();
    void countsFollowTheLanguagesPluralRule();
    void pageIsTranslated_data();
    void pageIsTranslated();
    void pageTextsAreWhole_data();
    void pageTextsAreWhole();
    void shownTextsFollowTheHostsLanguage();
    void languageWithoutCatalogueStaysEnglishQuietly_data();
    void languageWithoutCatalogueStaysEnglishQuietly();
    void catalogueLeavesAtDetachAndWithTheModule();
    void pageUnattachedSpeaksTheHostsLanguage_data();
    void pageUnattachedSpeaksTheHostsLanguage();
};

void tst_translations::everyShippedLanguageHasItsCatalogueAndRule()
{
    QStringList files;
    for (const QString& language : shippedLanguages()) {
        files << QStringLiteral("dokk_%1.ts").arg(language);
        QVERIFY2(languages().count(language),
                 qPrintable(language + " has no plural rule written in this test"));
    }
    QStringList present = QDir(kSourceDir + QStringLiteral("/translations"))
                              .entryList({QStringLiteral("*.ts")}, QDir::Files, QDir::Name);
    files.sort();
    QCOMPARE(present, files); // none missing, none that the build leaves out
}

void tst_translations::cataloguesAreCurrentAndWhole_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QByteArray>("catalogue");
    QTest::addColumn<QString>("problem"); // a pattern; empty: none
    for (const QString& language : shippedLanguages())
        QTest::newRow(qPrintable(language)) << language << readCatalogue(language) << QString();

    // The check itself, on catalogues broken on purpose.
    QTest::newRow("a message removed")
        << "de" << broken("de", "\\n\\s*<message>.*?</message>", "") << "not current";
    QTest::newRow("a message unfinished")
        << "ru" << broken("ru", "<translation>", "<translation type=\"unfinished\">") << "is unfinished";
    QTest::newRow("a message translated as nothing")
        << "es" << broken("es", "<translation>[^<]+</translation>", "<translation></translation>")
        << "has no translation";
    QTest::newRow("a plural form left empty")
        << "pl" << broken("pl", "<numerusform>[^<]+</numerusform>", "<numerusform></numerusform>")
        << "has an empty plural form";
    QTest::newRow("a plural form missing")
        << "uk" << broken("uk", "\\n\\s*<numerusform>[^<]+</numerusform>", "") << "not current";
}

void tst_translations::cataloguesAreCurrentAndWhole()
{
    QFETCH(QString, language);
    QFETCH(QByteArray, catalogue);
    QFETCH(QString, problem);
    QVERIFY(!catalogue.isEmpty());
    const QString found = catalogueProblem(catalogue, QStringLiteral("dokk_%1.ts").arg(language),
                                           pluralFormsOf(languages().at(language)));
    if (problem.isEmpty())
        QVERIFY2(found.isEmpty(),
                 qPrintable(QStringLiteral("translations/dokk_%1.ts: %2").arg(language, found)));
    else
        QVERIFY2(found.contains(problem),
                 qPrintable(QStringLiteral("expected \"%1\", found \"%2\"").arg(problem, found)));
}

void tst_translations::countsFollowTheLanguagesPluralRule_data()
{
    QTest::addColumn<QString>("language");
    for (const QString& language : shippedLanguages())
        QTest::newRow(qPrintable(language)) << language;
}

// What a screen reader says of the counted badge, for each count, from the
// real module in a host of that language.
void tst_translations::countsFollowTheLanguagesPluralRule()
{
    QFETCH(QString, language);
    const Language& expected = languages().at(language);
    HostInLanguage host(language, QStringLiteral("plural-") + language, true);
    QVERIFY2(host.error.isEmpty(), qPrintable(host.error));
    QMap<int, QString> said;
    for (int n = 1; n <= kCounts.last(); ++n) {
        host.alert(n);
        if (kCounts.contains(n))
            said.insert(n, host.description());
    }
    for (int n : kCounts)
        QCOMPARE(said.value(n), expected.counted.at(expected.rule(n)).arg(n));
    // Whatever the words: the same class says the same, another class says otherwise.
    auto words = [&](int n) {
        return QString(said.value(n)).replace(QString::number(n), QStringLiteral("#"));
    };
    for (int a : kCounts)
        for (int b : kCounts) {
            const bool sameClass = expected.rule(a) == expected.rule(b);
            QVERIFY2(
                (words(a) == words(b)) == sameClass,
                qPrintable(QStringLiteral("%1 and %2: \"%3\", \"%4\"").arg(a).arg(b).arg(said[a], said[b])));
        }
}

void tst_translations::pageIsTranslated_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("script"); // the letters its texts are written in
    const QHash<QString, QString> scripts{{"ru", "\\p{Cyrillic}"}, {"uk", "\\p{Cyrillic}"}};
    for (const QString& language : shippedLanguages())
        QTest::newRow(qPrintable(language))
            << language << scripts.value(language, QStringLiteral("\\p{Latin}"));
}

void tst_translations::pageIsTranslated()
{
    QFETCH(QString, language);
    QFETCH(QString, script);
    // Small taskbar buttons: the page shows its line on hidden badges too.
    winsim::setRegistryDword(winsim::kTaskbarSettingsKey, L"TaskbarSmallIcons", 1);
    winsim::applyTaskbarSettings();
    HostInLanguage host(language, QStringLiteral("page-") + language, false);
    QVERIFY2(host.error.isEmpty(), qPrintable(host.error));
    QWidget* page = host.host.pluginInterface()->createSettingsPage();
    QVERIFY(page);
    const PageTexts texts = textsOf(page);
    const QRegularExpression written(QStringLiteral("^[%1\\s\\p{P}]+$").arg(script));
    for (const auto& [text, english] : {std::pair{texts.title, kEnglishPage.title},
                                        {texts.contactList, kEnglishPage.contactList},
                                        {texts.count, kEnglishPage.count},
                                        {texts.badgesHidden, kEnglishPage.badgesHidden}}) {
        QVERIFY2(text != english, qPrintable(text));
        // "Windows" is a name, the same in every language.
        QVERIFY2(written.match(QString(text).remove(QStringLiteral("Windows"))).hasMatch(), qPrintable(text));
    }
    host.host.pluginInterface()->destroySettingsPage();
}

void tst_translations::pageTextsAreWhole_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("tightest"); // as high as its contents need, not its own height
    for (const QString& language : QStringList{QStringLiteral("en")} + shippedLanguages()) {
        QTest::newRow(qPrintable(language + QStringLiteral(", own size"))) << language << false;
        QTest::newRow(qPrintable(language + QStringLiteral(", tightest"))) << language << true;
    }
}

// No text on the page is cut: each box's and each line's text, measured in
// the host's font, fits in the room its widget gives it, and each widget
// lies within the page. tst_translations_200 runs this at 200 % (Qt's
// scaling), where the font is drawn at other sizes and may measure otherwise.
void tst_translations::pageTextsAreWhole()
{
    QFETCH(QString, language);
    QFETCH(bool, tightest);
    // The host's interface font as on Windows, 9 pt; DejaVu Sans, wider than
    // Windows' Segoe UI, stands in for it.
    const QFont hostFont(QStringLiteral("DejaVu Sans"), 9);
    if (QFontInfo(hostFont).family() != QLatin1String("DejaVu Sans"))
        QSKIP("DejaVu Sans is not installed (Debian: fonts-dejavu-core)");
    QApplication::setFont(hostFont);
    winsim::setRegistryDword(winsim::kTaskbarSettingsKey, L"TaskbarSmallIcons", 1);
    winsim::applyTaskbarSettings(); // small buttons: the line on hidden badges shows
    HostInLanguage host(language, QStringLiteral("whole-") + language, false);
    QVERIFY2(host.error.isEmpty(), qPrintable(host.error));
    QWidget* page = host.host.pluginInterface()->createSettingsPage();
    QVERIFY(page);
    const QSize ownSize(400, 300); // the host shows it at this size, or as high as it needs
    QCOMPARE(page->size(), ownSize);
    if (tightest)
        page->resize(page->width(), page->heightForWidth(page->width()));
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page));
    // The run at 200 % must be one: Qt's scaling is the test's input.
    QCOMPARE(page->devicePixelRatioF(),
             qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble());
    // It needs no more than its own width: a page that grew would widen the host's dialog.
    QVERIFY2(page->minimumSizeHint().width() <= ownSize.width() && page->width() == ownSize.width(),
             qPrintable(QStringLiteral("the page wants %1 px").arg(page->minimumSizeHint().width())));

    auto withinPage = [page](QWidget* widget) {
        return QRect(widget->mapTo(page, QPoint(0, 0)), widget->size()).intersected(page->rect()) ==
               QRect(widget->mapTo(page, QPoint(0, 0)), widget->size());
    };
    int boxes = 0, lines = 0;
    for (QCheckBox* box : page->findChildren<QCheckBox*>()) {
        if (!box->isVisible())
            continue;
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        const QRect room = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
        const QFontMetrics metrics(box->font());
        const QSize wanted(metrics.horizontalAdvance(box->text()), metrics.height());
        QVERIFY2(wanted.width() <= room.width() && wanted.height() <= room.height() && withinPage(box),
                 qPrintable(QStringLiteral("\"%1\": %2x%3 px wanted, %4x%5 px given at %6,%7")
                                .arg(box->text())
                                .arg(wanted.width())
                                .arg(wanted.height())
                                .arg(room.width())
                                .arg(room.height())
                                .arg(box->mapTo(page, QPoint(0, 0)).x())
                                .arg(box->mapTo(page, QPoint(0, 0)).y())));
        ++boxes;
    }
    for (QLabel* label : page->findChildren<QLabel*>()) {
        if (!label->isVisible())
            continue;
        const QRect room = label->contentsRect();
        const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        const QRect wanted = QFontMetrics(label->font()).boundingRect(room, flags, label->text());
        QVERIFY2(room.contains(wanted) && withinPage(label),
                 qPrintable(QStringLiteral("\"%1\": %2x%3 px wanted, %4x%5 px given")
                                .arg(label->text())
                                .arg(wanted.width())
                                .arg(wanted.height())
                                .arg(room.width())
                                .arg(room.height())));
        ++lines;
    }
    QVERIFY(boxes > 0 && lines > 0); // the options and the line on hidden badges were measured
    host.host.pluginInterface()->destroySettingsPage();
}

// The host changes its language while dokk is attached: the page it shows
// says it anew, and the next badge is in the new language.
void tst_translations::shownTextsFollowTheHostsLanguage()
{
    HostInLanguage host(QStringLiteral("de"), QStringLiteral("follow"), false);
    QVERIFY2(host.error.isEmpty(), qPrintable(host.error));
    auto* plugin = host.host.pluginInterface();
    auto pageIn = [&](const QString& language) {
        QLocale::setDefault(QLocale(language));
        QEvent change(QEvent::LanguageChange); // as a host's own translator announces itself
        QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
        QCoreApplication::sendPostedEvents(); // what the application passes on to its widgets
    };
    QWidget* page = plugin->createSettingsPage();
    page->show();
    const PageTexts german = textsOf(page);
    host.alert(1);
    QCOMPARE(host.description(), languages().at("de").unreadMessages);

    pageIn(QStringLiteral("uk"));
    const PageTexts ukrainianShown = textsOf(page);
    QVERIFY(!(ukrainianShown == german));
    host.alert(2);
    QCOMPARE(host.description(), languages().at("uk").unreadMessages);
    QWidget* made = plugin->createSettingsPage(); // replaces the one shown
    QCOMPARE(textsOf(made), ukrainianShown);
    made->show();

    pageIn(QStringLiteral("pt_BR")); // no catalogue: English again
    QCOMPARE(textsOf(made), kEnglishPage);
    host.alert(3);
    QCOMPARE(host.description(), QStringLiteral("Unread messages"));
    plugin->destroySettingsPage();
}

void tst_translations::languageWithoutCatalogueStaysEnglishQuietly_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("Brazilian Portuguese") << "pt_BR";
    QTest::newRow("English") << "en_GB";
    QTest::newRow("C") << "C";
    QTest::newRow("Russian in Ukraine") << "ru_UA"; // its language's catalogue
}

void tst_translations::languageWithoutCatalogueStaysEnglishQuietly()
{
    QFETCH(QString, locale);
    const WarningCatcher warnings;
    {
        HostInLanguage host(locale, QStringLiteral("quiet"), true);
        QVERIFY2(host.error.isEmpty(), qPrintable(host.error));
        host.alert(1);
        host.alert(2);
        const QString expected = locale == QLatin1String("ru_UA") ? QStringLiteral("2 непрочитанных чата")
                                                                  : QStringLiteral("2 unread chats");
        QCOMPARE(host.description(), expected);
        QCOMPARE(textsOf(host.host.pluginInterface()->createSettingsPage()) == kEnglishPage,
                 locale != QLatin1String("ru_UA"));
        host.host.pluginInterface()->destroySettingsPage();
        host.host.detach();
    }
    QCOMPARE(WarningCatcher::caught(), QStringList());
}

// Outside attach the application's translators hold nothing of dokk's, and
// after the module has gone nothing of its memory.
void tst_translations::catalogueLeavesAtDetachAndWithTheModule()
{
    const char* text = "Unread messages";
    {
        HostInLanguage host(QStringLiteral("fr"), QStringLiteral("leave"), false);
        QVERIFY2(host.error.isEmpty(), qPrintable(host.error));
        host.alert(1); // the first badge brings the catalogue
        QCOMPARE(QCoreApplication::translate("dokk", text), languages().at("fr").unreadMessages);
        host.host.detach();
        QCOMPARE(QCoreApplication::translate("dokk", text), QString::fromLatin1(text));
        host.host.attach(); // and back
        host.host.openWindow(HostWindowName::Chats);
        host.alert(2);
        QCOMPARE(QCoreApplication::translate("dokk", text), languages().at("fr").unreadMessages);
    } // the host unloads the module without a detach of its own
    QCOMPARE(QCoreApplication::translate("dokk", text), QString::fromLatin1(text));
}

void tst_translations::pageUnattachedSpeaksTheHostsLanguage_data()
{
    QTest::addColumn<bool>("attachFails"); // the shell's taskbar is not there yet
    QTest::newRow("made before attach") << false;
    QTest::newRow("attach failed") << true;
}

// A page made while dokk is not attached is still in the host's language,
// and the catalogue leaves with the page.
void tst_translations::pageUnattachedSpeaksTheHostsLanguage()
{
    QFETCH(bool, attachFails);
    QLocale::setDefault(QLocale(QStringLiteral("de")));
    Messenger host;
    QString error;
    QVERIFY2(host.load(QString::fromLocal8Bit(qgetenv("DOKK_PLUGIN_PATH")), &error), qPrintable(error));
    host.setProfile(QStringLiteral("unattached"));
    if (attachFails) {
        winsim::failNext(winsim::Failure::Taskbar);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be made")));
        QVERIFY(!host.attach());
    }
    QWidget* page = host.pluginInterface()->createSettingsPage();
    QVERIFY(page);
    QVERIFY2(textsOf(page).contactList != kEnglishPage.contactList, qPrintable(textsOf(page).contactList));
    host.pluginInterface()->destroySettingsPage();
    QCOMPARE(QCoreApplication::translate("dokk", "Unread messages"), QStringLiteral("Unread messages"));
}

QTEST_MAIN(tst_translations)
#include "tst_translations.moc"
