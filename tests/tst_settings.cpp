// SPDX-License-Identifier: MIT

// The per-profile option and the settings page that shows and saves it.

#include "settings/dokksettings.h"
#include "settings/settingsstore.h"

#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QSettings>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

namespace {

QSettings* openStore(const QString& profile)
{
    return new QSettings(QSettings::defaultFormat(), QSettings::UserScope, "kavor/kavor." + profile,
                         "dokksettings");
}

// Marks every text it is asked for in the page's context.
class MarkingTranslator final : public QTranslator
{
public:
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        if (qstrcmp(context, "dokksettingsClass") != 0)
            return QString();
        return QStringLiteral("[") + QString::fromUtf8(sourceText) + QStringLiteral("]");
    }
    bool isEmpty() const override { return false; }
};

} // namespace

// The page's boxes, as a host would find them: by their object names.
QCheckBox* contactListBox(const QWidget& page)
{
    return page.findChild<QCheckBox*>(QStringLiteral("showCLBox"));
}

class tst_settings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void missingKeyMeansShown();
    void savedValueIsReadBack_data();
    void savedValueIsReadBack();
    void profilesKeepTheirOwnValues();
    void emptyProfileIsAProfileToo();
    void foreignValueGoesThroughToBool_data();
    void foreignValueGoesThroughToBool();
    void saveKeepsOtherKeys();
    void unsavedPageWritesNothing();
    void storeThatFailsIsWarned();
    void pageNamesAndTexts();
    void saysWhyNoBadgeShows_data();
    void saysWhyNoBadgeShows();
    void textsAreTranslatedInTheFormContext();
    void castAnswers_data();
    void castAnswers();

private:
    QTemporaryDir configDir;
};

void tst_settings::initTestCase()
{
    QVERIFY(configDir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, configDir.path());
}

void tst_settings::missingKeyMeansShown()
{
    // The contact list is shown unless stored off; the count only when stored on.
    dokksettings page(QStringLiteral("fresh"));
    QVERIFY(contactListBox(page)->isChecked());
    QVERIFY(settingsstore::readShowContactList(QStringLiteral("fresh")));
    QVERIFY(!page.findChild<QCheckBox*>(QStringLiteral("showCountBox"))->isChecked());
    QVERIFY(!settingsstore::readShowCount(QStringLiteral("fresh")));
}

void tst_settings::savedValueIsReadBack_data()
{
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("countChecked");
    QTest::newRow("unchecked") << false << false;
    QTest::newRow("checked") << true << false;
    QTest::newRow("count only") << false << true;
    QTest::newRow("both") << true << true;
}

void tst_settings::savedValueIsReadBack()
{
    QFETCH(bool, checked);
    QFETCH(bool, countChecked);
    const QString profile = QStringLiteral("saver");
    {
        dokksettings page(profile);
        contactListBox(page)->setChecked(checked);
        page.findChild<QCheckBox*>(QStringLiteral("showCountBox"))->setChecked(countChecked);
        page.save();
    }
    QCOMPARE(settingsstore::readShowContactList(profile), checked);
    QCOMPARE(settingsstore::readShowCount(profile), countChecked);
    QScopedPointer<QSettings> store(openStore(profile));
    QCOMPARE(store->value("main/showcl"), QVariant(checked));
    QCOMPARE(store->value("main/showcount"), QVariant(countChecked));
    dokksettings next(profile);
    QCOMPARE(contactListBox(next)->isChecked(), checked);
    QCOMPARE(next.findChild<QCheckBox*>(QStringLiteral("showCountBox"))->isChecked(), countChecked);
}

void tst_settings::profilesKeepTheirOwnValues()
{
    settingsstore::writeShowContactList(QStringLiteral("alice"), false);
    settingsstore::writeShowContactList(QStringLiteral("bob"), true);
    QCOMPARE(settingsstore::readShowContactList(QStringLiteral("alice")), false);
    QCOMPARE(settingsstore::readShowContactList(QStringLiteral("bob")), true);
    QVERIFY(QFile::exists(configDir.filePath("kavor/kavor.alice/dokksettings.conf")));
}

void tst_settings::emptyProfileIsAProfileToo()
{
    dokksettings page{QString()};
    contactListBox(page)->setChecked(false);
    page.save();
    QScopedPointer<QSettings> store(openStore(QString()));
    QCOMPARE(store->organizationName(), QStringLiteral("kavor/kavor."));
    QCOMPARE(store->value("main/showcl"), QVariant(false));
    QCOMPARE(settingsstore::readShowContactList(QString()), false);
}

void tst_settings::foreignValueGoesThroughToBool_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("shown");
    for (const char* key : {"main/showcl", "main/showcount"}) {
        QTest::addRow("%s, text false", key) << key << QVariant("false") << false;
        QTest::addRow("%s, text zero", key) << key << QVariant("0") << false;
        QTest::addRow("%s, text no", key) << key << QVariant("no") << true;
        QTest::addRow("%s, empty text", key) << key << QVariant("") << false;
        QTest::addRow("%s, number 0", key) << key << QVariant(0) << false;
        QTest::addRow("%s, number 2", key) << key << QVariant(2) << true;
    }
}

void tst_settings::foreignValueGoesThroughToBool()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(bool, shown);
    const QString profile = QStringLiteral("foreign");
    QScopedPointer<QSettings>(openStore(profile))->clear();
    QScopedPointer<QSettings>(openStore(profile))->setValue(key, stored);
    const bool count = key == QLatin1String("main/showcount");
    QCOMPARE(count ? settingsstore::readShowCount(profile) : settingsstore::readShowContactList(profile),
             shown);
    dokksettings page(profile);
    auto* box =
        page.findChild<QCheckBox*>(count ? QStringLiteral("showCountBox") : QStringLiteral("showCLBox"));
    QCOMPARE(box->isChecked(), shown);
}

void tst_settings::saveKeepsOtherKeys()
{
    const QString profile = QStringLiteral("crowded");
    {
        QScopedPointer<QSettings> store(openStore(profile));
        store->setValue("main/other", 42);
        store->setValue("elsewhere/key", "kept");
    }
    dokksettings page(profile);
    contactListBox(page)->setChecked(false);
    page.save();
    QScopedPointer<QSettings> store(openStore(profile));
    QCOMPARE(store->allKeys().size(), 4); // both options written, nothing else touched
    QCOMPARE(store->value("main/other").toInt(), 42);
    QCOMPARE(store->value("elsewhere/key").toString(), QStringLiteral("kept"));
    QCOMPARE(store->value("main/showcl").toBool(), false);
    QCOMPARE(store->value("main/showcount").toBool(), false);
}

void tst_settings::unsavedPageWritesNothing()
{
    const QString profile = QStringLiteral("undecided");
    {
        dokksettings page(profile);
        contactListBox(page)->setChecked(false);
    }
    QVERIFY(!QScopedPointer<QSettings>(openStore(profile))->contains("main/showcl"));
    QVERIFY(!QScopedPointer<QSettings>(openStore(profile))->contains("main/showcount"));
}

void tst_settings::storeThatFailsIsWarned()
{
    // A file where the profile's folder would be: nothing can be stored.
    QTemporaryDir blocked;
    QFile file(blocked.filePath(QStringLiteral("kavor")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, blocked.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, blocked.path());
    const QString store = blocked.filePath(QStringLiteral("kavor/kavor.evening/dokksettings.conf"));
    QTest::ignoreMessage(QtWarningMsg, qPrintable("the setting main/showcl could not be stored in " + store));
    settingsstore::writeShowContactList(QStringLiteral("evening"), false);
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable("the setting main/showcount could not be stored in " + store));
    settingsstore::writeShowCount(QStringLiteral("evening"), true);
    initTestCase(); // the test's own folder again
}

void tst_settings::saysWhyNoBadgeShows_data()
{
    QTest::addColumn<bool>("badgesHidden");
    QTest::newRow("Windows shows badges") << false;
    QTest::newRow("Windows hides badges") << true;
}

void tst_settings::saysWhyNoBadgeShows()
{
    QFETCH(bool, badgesHidden);
    dokksettings page(QStringLiteral("hint"), badgesHidden);
    auto* line = page.findChild<QLabel*>(QStringLiteral("badgesHiddenLabel"));
    QVERIFY(line);
    QCOMPARE(line->text(),
             QStringLiteral("Windows shows no badges while taskbar buttons are small or badges are off."));
    QCOMPARE(line->isVisibleTo(&page), badgesHidden);
}

void tst_settings::pageNamesAndTexts()
{
    // What the host, its users and its translators see of the page: its
    // object names, its texts, and the count's box under the contact list's.
    dokksettings page(QStringLiteral("form"));
    QCOMPARE(page.objectName(), QStringLiteral("dokksettingsClass"));
    QCOMPARE(page.parent(), nullptr);
    auto* box = page.findChild<QCheckBox*>(QStringLiteral("showCLBox"));
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("Show contact list on the taskbar"));
    auto* countBox = page.findChild<QCheckBox*>(QStringLiteral("showCountBox"));
    QVERIFY(countBox);
    QCOMPARE(countBox->text(), QStringLiteral("Show the number of unread chats on the badge"));
    QVERIFY(page.layout());
    page.layout()->activate();
    QVERIFY(countBox->geometry().top() >= box->geometry().bottom());
    QCOMPARE(page.findChildren<QCheckBox*>().size(), 2);
}

void tst_settings::textsAreTranslatedInTheFormContext()
{
    MarkingTranslator translator;
    QCoreApplication::installTranslator(&translator);
    dokksettings page(QStringLiteral("translated"));
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(contactListBox(page)->text(), QStringLiteral("[Show contact list on the taskbar]"));
    QCOMPARE(page.findChild<QCheckBox*>(QStringLiteral("showCountBox"))->text(),
             QStringLiteral("[Show the number of unread chats on the badge]"));
    QVERIFY(page.windowTitle().startsWith(QLatin1Char('[')));
}

void tst_settings::castAnswers_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("isPage");
    QTest::newRow("own class") << QByteArray("dokksettings") << true;
    QTest::newRow("QWidget, as the host embeds it") << QByteArray("QWidget") << true;
    QTest::newRow("prefix only") << QByteArray("dokksetting") << false;
    QTest::newRow("unknown") << QByteArray("dokklayer") << false;
}

void tst_settings::castAnswers()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, isPage);
    dokksettings page(QStringLiteral("cast"));
    QCOMPARE(page.qt_metacast(name.constData()), isPage ? static_cast<void*>(&page) : nullptr);
    QCOMPARE(page.qt_metacast(nullptr), nullptr);
    QCOMPARE(QString(page.metaObject()->className()), QStringLiteral("dokksettings"));
}

QTEST_MAIN(tst_settings)
#include "tst_settings.moc"
