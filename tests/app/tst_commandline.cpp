#include "testdatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class tst_CommandLine : public QObject
{
    Q_OBJECT

private slots:
    // Creating a file needs no display: the command must not ask for one. No umask keeps
    // the records private: the program must.
    void initTestCase()
    {
        qunsetenv("QT_QPA_PLATFORM"), qunsetenv("DISPLAY");
        ::umask(0);
    }
    void createDatabase_data()
    {
        QTest::addColumn<QString>("sample"); // empty: no --sample
        QTest::addColumn<bool>("exists");
        QTest::addColumn<int>("rows"); // -1: refused
        QTest::newRow("empty") << QString() << false << 0;
        QTest::newRow("sample") << "25" << false << 25;
        QTest::newRow("file exists") << "3" << true << -1;
        QTest::newRow("word") << "many" << false << -1;
        QTest::newRow("negative") << "-4" << false << -1;
        QTest::newRow("fraction") << "2.5" << false << -1;
    }
    void createDatabase()
    {
        QFETCH(QString, sample);
        QFETCH(bool, exists);
        QFETCH(int, rows);
        const QString path = exists
            ? vantor::test::createDatabase(m_dir.path(), {vantor::test::row({{"ID", "A123"}})},
                                           QStringLiteral("exists.mdb"))
            : m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".mdb"));
        const QByteArray before = vantor::test::fileBytes(path);
        QStringList command{QStringLiteral(VANTOR_EXECUTABLE), QStringLiteral("--create-database"), path};
        if (!sample.isEmpty())
            command << QStringLiteral("--sample") << sample;
        const auto [code, output] = vantor::test::run(command);
        QVERIFY2((code == 0) == (rows >= 0) && code >= 0, qPrintable(output));
        if (rows >= 0) {
            QVERIFY(output.contains(path) || sample.isEmpty());
            QCOMPARE(vantor::test::readRows(path).size(), rows);
            struct stat status { };
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
            QCOMPARE(status.st_mode & 0777, 0600u);
        } else {
            QVERIFY2(output.contains(exists ? path : sample), qPrintable(output));
            QCOMPARE(vantor::test::fileBytes(path), before); // never overwritten, never created
            QCOMPARE(QFile::exists(path), exists);
        }
    }

    // Options that go with another one, alone: a message and status 2, never the window
    // (which, without a display, would end in the platform's abort).
    void alone_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        QTest::newRow("sample") << QStringList{"--sample", "5"} << 2 << "--sample goes with --create-database";
        QTest::newRow("output") << QStringList{"--output", "x.xlsx"} << 2 << "--output goes with --report";
        QTest::newRow("stray word") << QStringList{"records"} << 2 << "vantor: unexpected argument";
        // The parser's own mistakes are usage errors like the others.
        QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << "vantor: unknown option 'bogus'";
        QTest::newRow("value missing") << QStringList{"--database"} << 2 << "vantor: Missing value after '--database'";
        // The report is an .xlsx workbook, never one under another kind's name.
        QTest::newRow("report as .xls") << QStringList{"--report", "1",          "--output",
                                                       "list.xls", "--database", "none.mdb"}
                                        << 2 << "name the output FILE.xlsx";
        QTest::newRow("version") << QStringList{"--version"} << 0 << "Vantor " VANTOR_VERSION;
    }
    void alone()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, said);
        const auto [code, output] = vantor::test::run(QStringList{QStringLiteral(VANTOR_EXECUTABLE)} + arguments);
        QCOMPARE(code, status);
        QVERIFY2(output.contains(said), qPrintable(output));
        QVERIFY(!QFile::exists(QStringLiteral("list.xls")));
    }

    // No command shows a password a location holds, whatever the location's form, readable or not.
    void locationsNeverShowAPassword_data()
    {
        QTest::addColumn<QStringList>("arguments"); // %F: a new file in the test's folder, %O: an old Access file
        QTest::addColumn<int>("status");
        const QString ipv6 = QStringLiteral("postgresql://alice:S3cret-word@[::1:56780/masktest");
        const QString keywords = QStringLiteral("host=127.0.0.1 password=S3cret-word dbname=masktest");
        QTest::newRow("shown, IPv6 not closed") << QStringList{"--show-location", "--database", ipv6} << 0;
        QTest::newRow("shown, key=value") << QStringList{"--show-location", "--database", keywords} << 0;
        QTest::newRow("report, upper-case scheme")
            << QStringList{"--report", "1", "--output", "%F.xlsx", "--database", ipv6.toUpper()} << 1;
        QTest::newRow("created, bad escape")
            << QStringList{"--create-database", "postgresql://alice:S3cret-word%zz@127.0.0.1/masktest"} << 1;
        QTest::newRow("converted, one slash")
            << QStringList{"--import-legacy", "%O", "--database", "postgresql:/alice:S3cret-word@127.0.0.1/x"} << 1;
    }
    void locationsNeverShowAPassword()
    {
        QFETCH(QStringList, arguments);
        const QString file = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        arguments.replaceInStrings(QStringLiteral("%F"), file);
        arguments.replaceInStrings(QStringLiteral("%O"),
                                   qEnvironmentVariable("VANTOR_FIXTURES")
                                       + QStringLiteral("/legacy/MaskTest-text.mdb"));
        const auto [code, output] = vantor::test::run(QStringList{QStringLiteral(VANTOR_EXECUTABLE)} + arguments);
        QTEST(code, "status");
        QVERIFY(!output.isEmpty());
        QVERIFY(!output.contains(u"S3cret-word", Qt::CaseInsensitive)); // the output itself would show it
    }

    // The rule as the program applies it to its real environment, copied to a folder of its
    // own so that a MaskTest.mdb beside the build's program cannot decide: the first source
    // that names a location wins.
    void showLocation_data()
    {
        QTest::addColumn<QStringList>("named"); // the sources that name a location
        QTest::addColumn<QString>("rule"); // @: in the test's folder
        QTest::newRow("option over all") << QStringList{"option", "user", "machine", "beside"}
                                         << "the --database option";
        QTest::newRow("user over machine")
            << QStringList{"user", "machine", "beside"} << "the user's setting in @config/Vantor/Vantor.conf";
        QTest::newRow("machine over beside")
            << QStringList{"machine", "beside"} << "the machine's setting in @xdg/Vantor/Vantor.conf";
        QTest::newRow("beside over data") << QStringList{"beside"} << "the records file beside the program";
        QTest::newRow("data folder last") << QStringList{} << "the user's data folder";
    }
    void showLocation()
    {
        QFETCH(QStringList, named);
        QFETCH(QString, rule);
        const QTemporaryDir home;
        const QString program = home.filePath(QStringLiteral("vantor"));
        QVERIFY(QFile::copy(QStringLiteral(VANTOR_EXECUTABLE), program));
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", home.filePath(QStringLiteral("xdg")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
        for (const auto& [source, folder] : {std::pair{"user", "config"}, std::pair{"machine", "xdg"}}) {
            if (named.contains(QLatin1String(source)))
                QSettings(home.filePath(QStringLiteral("%1/Vantor/Vantor.conf").arg(QLatin1String(folder))),
                          QSettings::IniFormat)
                    .setValue(QStringLiteral("records/location"), home.filePath(source + QStringLiteral(".mdb")));
        }
        if (named.contains(u"beside"))
            QVERIFY(QFile(home.filePath(QStringLiteral("MaskTest.mdb"))).open(QIODevice::WriteOnly));
        QStringList command{program, QStringLiteral("--show-location")};
        if (named.contains(u"option"))
            command << QStringLiteral("--database") << home.filePath(QStringLiteral("option.mdb"));
        const QString shown = named.isEmpty() ? QStringLiteral("data/Vantor/MaskTest.mdb")
            : named.first() == u"beside"      ? QStringLiteral("MaskTest.mdb")
                                              : named.first() + QStringLiteral(".mdb");
        const auto [code, output] = vantor::test::run(command);
        QCOMPARE(code, 0);
        QCOMPARE(output.section(u'\n', 0, 0), home.filePath(shown));
        QVERIFY2(
            output.section(u'\n', 1).startsWith(QStringLiteral("chosen by ") + rule.replace(u'@', home.path() + u'/')),
            qPrintable(output));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(tst_CommandLine)
#include "tst_commandline.moc"
