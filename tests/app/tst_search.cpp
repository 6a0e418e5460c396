// SPDX-License-Identifier: MIT
// From a recording through the archive to what a search prints.
#include "support/files.h"
#include "support/program.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTime>
#include <QtTest>

using testsupport::Ended;
using testsupport::run;

namespace {

constexpr int LONG_ms = 120000;
const QString SAMPLE = PROJECT_DATA_DIR "/samples/three-overs.flac";

} // namespace

class tst_Search : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;

    QString archive() const { return m_folder.filePath("heard.db"); }

    Ended search(QStringList words) const
    {
        words.prepend(archive());
        words.prepend("--archive");
        words.prepend("search");
        return run(words);
    }

    Ended decode(const QString& start) const
    {
        return run(
            {"decode", "--archive", archive(), "--start", start, "--frequency", "7025000", SAMPLE});
    }

private Q_SLOTS:
    void initTestCase()
    {
        const Ended ended = decode("2026-05-12T10:15:00Z");
        QCOMPARE(ended.err, QByteArray());
        QCOMPARE(ended.status, 0);
    }

    void aLineHasWhatIsKnown()
    {
        const Ended ended = search({"g3abc"});
        QCOMPARE(ended.err, QByteArray());
        const QRegularExpression line(
            "^2026-05-12T10:15:23Z  7025\\.00 kHz  \\d+ wpm  \\d+ dB  OK2XYZ DE G3ABC = UR 579 IN "
            "LEEDS\n$");
        QVERIFY2(line.match(ended.out).hasMatch(), ended.out.constData());
    }

    void timeAndFrequencyNarrow_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<int>("lines");
        QTest::newRow("all") << QStringList{} << 3;
        QTest::newRow("since a time") << QStringList{"--since", "2026-05-12T10:15:20Z"} << 2;
        QTest::newRow("until a time") << QStringList{"--until", "2026-05-12T10:15:20Z"} << 1;
        QTest::newRow("since a day") << QStringList{"--since", "2026-05-13"} << 0;
        QTest::newRow("a range") << QStringList{"--frequency", "7000-7040"} << 3;
        QTest::newRow("another range") << QStringList{"--frequency", "14000-14350"} << 0;
        QTest::newRow("near one frequency") << QStringList{"--frequency", "7025.4"} << 3;
        QTest::newRow("too far from it") << QStringList{"--frequency", "7026"} << 0;
        QTest::newRow("the latest") << QStringList{"--limit", "1"} << 1;
        QTest::newRow("another decoder") << QStringList{"--decoder", "Baudot"} << 0;
        QTest::newRow("a decoder, however typed") << QStringList{"--decoder", "morse"} << 3;
        QTest::newRow("a beginning") << QStringList{"OK2*"} << 3;
    }

    void timeAndFrequencyNarrow()
    {
        QFETCH(QStringList, words);
        QFETCH(int, lines);
        const Ended ended = search(words);
        QCOMPARE(ended.err, QByteArray());
        QCOMPARE(ended.out.count('\n'), lines);
    }

    void theFormsHoldTheSame()
    {
        const QJsonObject object =
            QJsonDocument::fromJson(search({"--json", "G3ABC"}).out).object();
        QCOMPARE(object.value("text").toString(), QString("OK2XYZ DE G3ABC = UR 579 IN LEEDS"));
        QCOMPARE(object.value("event").toString(), QString("transmission"));
        QCOMPARE(object.value("frequency_Hz").toDouble(), 7025000.0);
        const QList<QByteArray> csv = search({"--csv", "G3ABC"}).out.split('\n');
        QList<QByteArray> columns = csv[0].trimmed().split(',');
        const QList<QByteArray> values = csv[1].trimmed().split(',');
        QCOMPARE(values.size(), columns.size());
        for (auto member = object.begin(); member != object.end(); ++member) {
            if (member.key() == QLatin1String("event"))
                continue;
            const int column = columns.indexOf(member.key().toUtf8());
            QVERIFY2(column >= 0, qPrintable(member.key()));
            if (member->isDouble())
                QCOMPARE(values[column].toDouble(), member->toDouble());
            else
                QCOMPARE(QString(values[column]), member->toString());
            columns[column].clear();
        }
        for (int i = 0; i < columns.size(); ++i)
            QVERIFY2(columns[i].isEmpty() || values[i].isEmpty(), columns[i].constData());
        const QByteArray adif = search({"--adif", "G3ABC"}).out;
        QVERIFY(adif.contains("<EOH>"));
        QVERIFY(adif.contains("<CALL:5>G3ABC "));
        QVERIFY(adif.contains("<QSO_DATE:8>20260512 <TIME_ON:6>101523"));
        QVERIFY(adif.contains("<COMMENT:33>OK2XYZ DE G3ABC = UR 579 IN LEEDS"));
    }

    void whatIsFollowedGoesOnWhenTheArchiveIsBack()
    {
        const QString url = m_folder.filePath("away.db");
        const auto decodeInto = [&url](int minute) {
            const QTime time = QTime(10, 0).addSecs(60 * minute);
            return run({"decode", "--archive", url, "--start",
                        time.toString("'2026-05-13T'hh:mm:ss'Z'"), SAMPLE})
                .status;
        };
        QCOMPARE(decodeInto(0), 0);
        QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "away");
        database.setDatabaseName(url);
        QVERIFY(database.open());
        QProcess follower;
        follower.start(MORSEHOST_PATH, {"search", "--archive", url, "--follow", "OK2XYZ"});
        QVERIFY(follower.waitForStarted(LONG_ms));
        // It has begun when it has seen something.
        int minute = 1;
        for (; minute < 600 && follower.bytesAvailable() == 0; ++minute) {
            QCOMPARE(decodeInto(minute), 0);
            follower.waitForReadyRead(1000);
        }
        QVERIFY(
            !database.exec("ALTER TABLE transmissions RENAME TO elsewhere").lastError().isValid());
        QByteArray errors;
        QTRY_VERIFY_WITH_TIMEOUT(
            (errors += follower.readAllStandardError()).contains("tried again"), LONG_ms);
        QVERIFY(
            !database.exec("ALTER TABLE elsewhere RENAME TO transmissions").lastError().isValid());
        follower.readAllStandardOutput();
        QCOMPARE(decodeInto(minute), 0);
        QTRY_VERIFY_WITH_TIMEOUT(follower.bytesAvailable() > 0, LONG_ms);
        follower.terminate();
        QVERIFY(follower.waitForFinished(LONG_ms));
        QCOMPARE(follower.exitCode(), 0);
        database.close();
    }

    void aLogHasWhatHoldsACallSign()
    {
        const QByteArray adif = search({"--adif"}).out;
        QCOMPARE(adif.count("<EOR>"), 3);
        QCOMPARE(adif.count("<CALL:6>OK2XYZ "), 2); // of the three, one is from G3ABC
        const QString url = m_folder.filePath("plain.db");
        QCOMPARE(run({"symbols", "--archive", url, "-"}, "0 3 1 3 5").status, 0);
        QCOMPARE(run({"search", "--archive", url}).out.count('\n'), 1);
        QVERIFY(!run({"search", "--archive", url, "--adif"}).out.contains("<EOR>"));
    }

    void whatIsDecodedAgainIsThereOnce()
    {
        QCOMPARE(decode("2026-05-12T10:15:00Z").status, 0);
        QCOMPARE(search({}).out.count('\n'), 3);
    }

    void aBandIsArchivedOnceAndWhole()
    {
        const QString url = m_folder.filePath("band.db");
        const auto band = [&url](const QStringList& more) {
            return run(QStringList{"band", "--archive", url, "--start", "2026-05-12T10:15:00Z",
                                   "--only", "600-800"} +
                       more + QStringList{SAMPLE});
        };
        const auto texts = [&url] { return run({"search", "--archive", url}).out.count('\n'); };
        const Ended first = band({});
        QCOMPARE(first.err, QByteArray());
        QCOMPARE(first.status, 0);
        QCOMPARE(first.out.count('\n'), 3);
        QCOMPARE(texts(), 3);
        const Ended again = band({});
        QVERIFY(again.err.endsWith("is in the archive\n"));
        QCOMPARE(again.status, 0);
        QCOMPARE(again.out, QByteArray());
        // Heard otherwise, it is another one.
        QCOMPARE(band({"--most", "1"}).err, QByteArray());
        QCOMPARE(texts(), 3); // of which the archive has all already
    }

    void whatComesLaterIsFollowed()
    {
        QProcess follower;
        follower.start(MORSEHOST_PATH, {"search", "--archive", archive(), "--follow", "OK2XYZ"});
        QVERIFY(follower.waitForStarted(LONG_ms));
        // When it looks is not known; so news are added until it has seen some.
        for (int minute = 0; minute < 600 && follower.bytesAvailable() == 0; ++minute) {
            const QTime time = QTime(10, 0).addSecs(60 * minute);
            QCOMPARE(decode(time.toString("'2026-05-13T'hh:mm:ss'Z'")).status, 0);
            follower.waitForReadyRead(1000);
        }
        QVERIFY(follower.readAllStandardOutput().startsWith("2026-05-13T1"));
        follower.terminate();
        QVERIFY(follower.waitForFinished(LONG_ms));
        QCOMPARE(follower.exitCode(), 0);
    }

    void wrongWordsAreRefused_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QByteArray>("complaint");
        QTest::newRow("a range upside down")
            << QStringList{"--frequency", "7040-7000"}
            << QByteArray("--frequency takes KHZ or LOW-HIGH in kHz, not '7040-7000'");
        QTest::newRow("no frequency")
            << QStringList{"--frequency", "x"} << QByteArray("--frequency takes KHZ or LOW-HIGH");
        QTest::newRow("no time") << QStringList{"--since", "yesterday"} << QByteArray("--since");
        QTest::newRow("no word") << QStringList{"?"}
                                 << QByteArray("'?' has neither a letter nor a digit");
        QTest::newRow("two forms")
            << QStringList{"--csv", "--json"} << QByteArray("--json and --csv exclude each other");
    }

    void wrongWordsAreRefused()
    {
        QFETCH(QStringList, words);
        QFETCH(QByteArray, complaint);
        const Ended ended = search(words);
        QCOMPARE(ended.status, 2);
        QVERIFY2(ended.err.contains(complaint), ended.err.constData());
    }

    void aFileThatIsNoArchiveIsNamed()
    {
        const QString file = writeFile(m_folder.filePath("notes.txt"), QByteArray(5000, 'x'));
        const Ended ended = run({"search", "--archive", file});
        QCOMPARE(ended.status, 1);
        QCOMPARE(ended.err, "morsehost: archive: " + file.toUtf8() + ": is no archive\n");
        QCOMPARE(contentOf(file), QByteArray(5000, 'x'));
    }

    void aPortThatIsNoneIsRefused()
    {
        const Ended ended = run({"search", "--archive", "postgresql://u:secret@localhost:abc/db"});
        QCOMPARE(ended.status, 1);
        QCOMPARE(ended.err,
                 QByteArray("morsehost: archive: the URL has no port from 1 to 65535\n"));
    }

    void anArchiveThatIsNotThereIsNotMade()
    {
        const QString missing = m_folder.filePath("missing.db");
        const Ended ended = run({"search", "--archive", missing});
        QCOMPARE(ended.status, 1);
        QCOMPARE(ended.err, "morsehost: " + missing.toUtf8() + ": No such file or directory\n");
        QVERIFY(!QFile::exists(missing));
    }

    void anArchiveThatCannotBeUsedIsReportedFirst()
    {
        const Ended ended = run({"decode", "--archive", "/dev/null/heard.db", SAMPLE});
        QCOMPARE(ended.status, 1);
        QCOMPARE(ended.out, QByteArray());
        QVERIFY2(ended.err.startsWith("morsehost: archive: "), ended.err.constData());
    }
};

QTEST_GUILESS_MAIN(tst_Search)
#include "tst_search.moc"
