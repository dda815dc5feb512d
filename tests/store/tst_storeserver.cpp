// The record store on a server: what only a server can do or suffer.
#include "storetest.h"

#include <serverlocation.h>

#include <QFile>
#include <QScopeGuard>
#include <QUrl>

using namespace vantor;
using namespace vantor::storetest;
using vantor::test::row;
using vantor::test::Row;

namespace {

class tst_StoreServer : public StoreTest
{
    Q_OBJECT

    const test::TestServer& server = test::testServer();
    // Roles of this run alone: other tests share the server.
    const QString clerk = QStringLiteral("clerk_%1").arg(QCoreApplication::applicationPid());
    const QString outsider = QStringLiteral("outsider_%1").arg(QCoreApplication::applicationPid());
    const QString clerkPassword = QStringLiteral("Cl3rk-%1").arg(QCoreApplication::applicationPid());
    const QString outsiderPassword = QStringLiteral("0uts1der-%1").arg(QCoreApplication::applicationPid());

    // The records as a clerk reaches them: a database with MT, and the four rights on it that
    // README gives the clerks' role.
    QString clerkDatabase(const QList<Row>& rows)
    {
        const QString admin = database(rows);
        const QString name = admin.section(u'/', 3).section(u'?', 0, 0);
        if (!server.execute(QStringLiteral(R"(GRANT SELECT, INSERT, UPDATE, DELETE ON "MT" TO %1)").arg(clerk), name))
            return {};
        return name;
    }
    // The first failure met on the way the records window opens the records.
    static StoreError openAsTheWindowDoes(const QString& location, RecordSet& rs)
    {
        Connection connection;
        StoreError error = connection.open(test::connectionString(location));
        if (!error)
            error = masktest::verifySchema(connection);
        if (!error)
            error = open(rs, location);
        return error;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(server.createRole(clerk, clerkPassword));
        QVERIFY(server.createRole(outsider, outsiderPassword));
        // The password file libpq reads: the locations below name no password.
        const QString path = m_dir.filePath(QStringLiteral("pgpass"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        file.write(QStringLiteral("127.0.0.1:%1:*:%2:%3\n127.0.0.1:%1:*:%4:%5\n")
                       .arg(server.port, clerk, clerkPassword, outsider, outsiderPassword)
                       .toUtf8());
        file.close();
        qputenv("PGPASSFILE", path.toUtf8());
    }
    // The window's own start-up tests meet a server that is not there, a database or table that
    // is missing and a wrong or missing password; these failures only the store sees. Each names
    // the records and its own cause, never a statement.
    void failuresSayWhatIsWrong_data()
    {
        QTest::addColumn<bool>("withoutRights"); // the outsider's role, rather than the clerk's
        QTest::addColumn<QString>("parameters"); // libpq's own, after the location
        QTest::addColumn<bool>("passwordFileOpen"); // others may read the password file
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("named"); // what the message names
        QTest::newRow("role without rights") << true << "" << false << int(AccessDenied) << "DELETE";
        // libpq's own parameters are honoured: the test server has no SSL.
        QTest::newRow("SSL required") << false << "?sslmode=require" << false << int(SecureConnectionFailed)
                                      << "sslmode=require";
        // libpq ignores the file then, and says so on the standard error alone.
        QTest::newRow("password file others may read")
            << false << "" << true << int(PasswordFileIgnored) << "chmod 600";
    }
    void failuresSayWhatIsWrong()
    {
        QFETCH(bool, withoutRights);
        QFETCH(QString, parameters);
        QFETCH(bool, passwordFileOpen);
        const QString location
            = server.uri(clerkDatabase({row({{"ID", "A100"}})}), withoutRights ? outsider : clerk) + parameters;
        QFile passwords(qEnvironmentVariable("PGPASSFILE"));
        const QFile::Permissions own = QFile::ReadOwner | QFile::WriteOwner;
        QVERIFY(passwords.setPermissions(passwordFileOpen ? own | QFile::ReadGroup | QFile::ReadOther : own));
        const auto restore = qScopeGuard([&passwords, own] { passwords.setPermissions(own); });
        RecordSet rs;
        const StoreError error = openAsTheWindowDoes(location, rs);
        QTEST(int(error.number), "number");
        QFETCH(QString, named);
        for (const QString& part : {named, RecordsLocation::fromText(location).displayName()})
            QVERIFY2(error.description.contains(part), qPrintable(error.description));
        for (const QString& never :
             {QStringLiteral("cannot be reached"), QStringLiteral("FROM"), clerkPassword, outsiderPassword})
            QVERIFY2(!error.description.contains(never), qPrintable(error.description));
    }
    // A location that names a service of the user's service file reaches the service's server,
    // and every message names that server; a service that is not there is said to be missing.
    void serviceLocationNamesTheServicesServer()
    {
        const QString name = clerkDatabase({row({{"ID", "A100"}})});
        QFile services(m_dir.filePath(QStringLiteral("pg_service.conf")));
        QVERIFY(services.open(QIODevice::WriteOnly));
        services.write(QStringLiteral("[records]\nhost=127.0.0.1\nport=%1\ndbname=%2\nuser=%3\n")
                           .arg(server.port, name, clerk)
                           .toUtf8());
        services.close();
        qputenv("PGSERVICEFILE", services.fileName().toUtf8());
        const auto restore = qScopeGuard([] { qunsetenv("PGSERVICEFILE"); });

        const QString shown = RecordsLocation::fromText(QStringLiteral("postgresql:///?service=records")).displayName();
        for (const QString& part : {QStringLiteral("127.0.0.1"), QStringLiteral("port ") + server.port, name, clerk})
            QVERIFY2(shown.contains(part), qPrintable(shown));
        RecordSet rs;
        const StoreError opened = openAsTheWindowDoes(QStringLiteral("postgresql:///?service=records"), rs);
        QVERIFY2(!opened, qPrintable(opened.description));
        QCOMPARE(text(rs, "ID"), QStringLiteral("A100"));

        const StoreError missing = openAsTheWindowDoes(QStringLiteral("postgresql:///?service=nosuch"), rs);
        QCOMPARE(missing.number, qint32(InvalidArgument));
        QVERIFY2(missing.description.contains(u"\"nosuch\"") && !missing.description.contains(u"cannot be reached"),
                 qPrintable(missing.description));
    }
    // Every part of a location reaches libpq exactly as written: the records go into the
    // database the location names, as the user it names, whatever characters the names hold.
    void locationPartsReachTheServerExactly_data()
    {
        QTest::addColumn<QString>("name"); // of the database, and of its owner with a suffix
        for (const char* name : {"semi;colon", "it's", "two words", "back\\slash", "a=b", "Z\u00fcrich L\u00f6schzug"})
            QTest::newRow(name) << QString::fromUtf8(name);
    }
    void locationPartsReachTheServerExactly()
    {
        QFETCH(QString, name);
        const QString owner = name + QStringLiteral(" owner");
        const auto quoted = [](QString identifier) {
            return u'"' + identifier.replace(u'"', QStringLiteral("\"\"")) + u'"';
        };
        QVERIFY(server.execute(QStringLiteral("CREATE ROLE %1 LOGIN").arg(quoted(owner))));
        QVERIFY(server.execute(QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(quoted(name), quoted(owner))));
        const auto dropped = qScopeGuard([&] {
            server.execute(QStringLiteral("DROP DATABASE %1").arg(quoted(name)));
            server.execute(QStringLiteral("DROP ROLE %1").arg(quoted(owner)));
        });
        const auto encoded = [](const QString& part) {
            return QString::fromUtf8(QUrl::toPercentEncoding(part));
        };
        // The server keeps printable ASCII alone of a program's name.
        const QString program = QStringLiteral("list; it's a=b \\ c");
        const QString location
            = QStringLiteral("postgresql://%1@/%2?host=%3&port=%4&application_name=%5")
                  .arg(encoded(owner), encoded(name), encoded(server.socket), server.port, encoded(program));
        const StoreError created = masktest::createDatabase(RecordsLocation::fromText(location), 3);
        QVERIFY2(!created, qPrintable(created.description));

        Connection connection;
        QVERIFY(!connection.open(test::connectionString(location)));
        QList<QVariantList> rows;
        QVERIFY(!connection.query(QStringLiteral("SELECT current_database(), current_user, "
                                                 "current_setting('application_name'), count(*) FROM \"MT\""),
                                  {}, rows));
        QCOMPARE(rows, (QList<QVariantList>{{name, owner, program, QStringLiteral("3")}}));
        QCOMPARE(test::readRows(location).size(), 3);
    }
    // Each location goes to the engine that claims it, and what it opens with reaches that engine
    // again: a file is what no engine claims, a URI no engine knows is still no file.
    void locationGoesToTheEngineThatClaimsIt_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("engine");
        QTest::newRow("file") << "MaskTest.mdb"
                              << "SQLite";
        QTest::newRow("file named like key=value") << "./host=dbhost.mdb"
                                                   << "SQLite";
        QTest::newRow("colon without slashes") << "records:host=dbhost"
                                               << "SQLite";
        QTest::newRow("URI") << " postgresql://dbhost/masktest"
                             << "PostgreSQL";
        QTest::newRow("short scheme, any case") << "Postgres://dbhost/masktest"
                                                << "PostgreSQL";
        QTest::newRow("one slash") << "postgresql:/dbhost/masktest"
                                   << "PostgreSQL";
        QTest::newRow("key=value") << "host=dbhost dbname=masktest"
                                   << "PostgreSQL";
        QTest::newRow("unknown scheme") << "mysql://dbhost/masktest"
                                        << "PostgreSQL";
    }
    void locationGoesToTheEngineThatClaimsIt()
    {
        QFETCH(QString, location);
        QFETCH(QString, engine);
        const RecordsLocation records = RecordsLocation::fromText(location);
        QVERIFY(records.engine());
        QCOMPARE(records.engine()->name(), engine);
        QCOMPARE(records.isServer(), records.engine()->isServer());
        ConnectionString parsed;
        StoreError error;
        QCOMPARE(Engine::forConnectionString(records.connectionString(), parsed, error), records.engine());
        QCOMPARE(parsed.dataSource(), records.isFile() ? records.filePath() : records.text());
    }
    // A password in a location is refused, whatever the form, and never shown: neither where
    // libpq understands the location nor where it cannot read it and says why.
    void passwordInTheLocationIsRefusedAndNeverShown_data()
    {
        QTest::addColumn<QString>("location"); // PW: the password
        QTest::addColumn<bool>("understood");
        QTest::newRow("URI") << "postgresql://clerk:PW@127.0.0.1:5432/masktest" << true;
        QTest::newRow("upper-case scheme") << "POSTGRESQL://clerk:PW@127.0.0.1:5432/masktest" << true;
        QTest::newRow("key=value") << "host=127.0.0.1 dbname=masktest user=clerk password=PW" << true;
        QTest::newRow("IPv6 address not closed") << "postgresql://clerk:PW@[::1:5432/masktest" << false;
        QTest::newRow("upper case, not closed") << "POSTGRESQL://clerk:PW@[::1:5432/masktest" << false;
        QTest::newRow("bad escape") << "postgresql://clerk:PW%zz@127.0.0.1/masktest" << false;
        QTest::newRow("parameter with a second =") << "postgresql://127.0.0.1/masktest?password=PW=x" << false;
        QTest::newRow("bad escape in a parameter") << "postgresql://127.0.0.1/masktest?password=%zzPW" << false;
        QTest::newRow("key=value, quote not closed") << "host=127.0.0.1 password='PW dbname=masktest" << false;
        QTest::newRow("one slash") << "postgresql:/clerk:PW@127.0.0.1/masktest" << false;
        QTest::newRow("another scheme") << "mysql://clerk:PW@127.0.0.1/masktest" << false;
    }
    void passwordInTheLocationIsRefusedAndNeverShown()
    {
        QFETCH(QString, location);
        QFETCH(bool, understood);
        location.replace(QStringLiteral("PW"), clerkPassword);
        const RecordsLocation records = RecordsLocation::fromText(location);
        QVERIFY(records.isServer());
        QVERIFY(!records.displayName().contains(clerkPassword));
        QCOMPARE(records.displayName().contains(u"\"masktest\""), understood);
        RecordSet rs;
        const StoreError error = open(rs, location);
        QCOMPARE(error.number, qint32(InvalidArgument));
        QVERIFY(!error.description.contains(clerkPassword));
        QCOMPARE(error.description.contains(u".pgpass"), understood);
        const StoreError refused = masktest::createDatabase(records);
        QCOMPARE(refused.number, qint32(InvalidArgument));
        QVERIFY(!refused.description.contains(clerkPassword));
    }
    void clerkWorksWithTheFourRightsAlone()
    {
        const QString location = server.uri(clerkDatabase({row({{"ID", "A100"}})}), clerk);
        RecordSet rs;
        const StoreError error = openAsTheWindowDoes(location, rs);
        QVERIFY2(!error, qPrintable(error.description));
        QVERIFY(!rs.addNew() && !rs.setValue(QStringLiteral("ID"), QStringLiteral("B200")) && !rs.update());
        QVERIFY(!rs.setValue(QStringLiteral("Last"), QStringLiteral("BAKER")) && !rs.update());
        QVERIFY(!rs.moveFirst() && !rs.deleteCurrent());
        QCOMPARE(test::readRows(location), QList<Row>{row({{"ID", "B200"}, {"Last", "BAKER"}})});
    }
    // The window's restart test sees a write fail while the server is down and go through once it
    // is back; an open set must also read its next page over a new connection.
    void lostConnectionIsFoundAgain()
    {
        QTemporaryDir own;
        const std::unique_ptr<test::TestServer> mine = test::TestServer::startPrivate(own.path());
        QVERIFY(mine);
        const QString location = mine->uri(mine->newDatabase());
        QVERIFY(!masktest::createDatabase(RecordsLocation::fromText(location), 100));
        RecordSet rs;
        QVERIFY(!open(rs, location));
        const QString first = text(rs, "ID");
        // Killed and back before the next statement: nothing was sent on the lost connection,
        // so the statement simply goes to a new one.
        QVERIFY(mine->control(QStringLiteral("halt")) && mine->control(QStringLiteral("resume")));
        QVERIFY(!rs.moveLast());
        StoreError pageError;
        QVERIFY2(!rs.value(0, &pageError).toString().isEmpty(), qPrintable(pageError.description)); // a new page
        QVERIFY(mine->control(QStringLiteral("halt")) && mine->control(QStringLiteral("resume")));
        QVERIFY(!rs.moveFirst() && !rs.setValue(QStringLiteral("Last"), QStringLiteral("AFTER")) && !rs.update());
        RecordSet again;
        QVERIFY(!open(again, location));
        QCOMPARE(text(again, "ID"), first);
        QCOMPARE(text(again, "Last"), QStringLiteral("AFTER"));
    }
};

} // namespace

int vantor::storetest::runServerTests(int argc, char* argv[])
{
    tst_StoreServer server;
    return QTest::qExec(&server, argc, argv);
}

#include "tst_storeserver.moc"
