// SPDX-License-Identifier: MIT
// The file of a station: what it says is done, and what is wrong with it is named with its line.
#include "station/service/retention.h"
#include "station/service/stationfile.h"

#include "support/certificate.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace morsehost;

namespace {

void write(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    writeFile(path, content);
}

} // namespace

class tst_StationFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    int m_count = 0;

    QString path(const QString& name) const { return m_folder.filePath(name); }

    StationConfiguration read(const QByteArray& content, QStringList& faults)
    {
        // Files of one name, size and millisecond are one to Qt.
        const QString file = path(QString("station%1.ini").arg(++m_count));
        write(file, content);
        std::vector<ConfigurationFault> found;
        const StationConfiguration configuration = readConfiguration(file, found);
        for (const ConfigurationFault& fault : found)
            faults += QString::number(fault.line) + ": " + fault.text;
        return configuration;
    }

private Q_SLOTS:
    void everyKeyArrives()
    {
        write(path("evening.flac"), "x");
        QVERIFY(testsupport::makeCertificate(path("certificate.pem"), path("key.pem")));
        QStringList faults;
        const StationConfiguration configuration = read(R"([station]
name=north
folder=kept
archive=postgresql://host/radio
keep_days=30
keep_gigabytes=1.5
archive_days=365
[page]
listen="[::1]:8074"
password=$y$j9T$F5Jx5fExrKuPp53xLKQ..1$X3DX6M94c7o.9agCG9G317fhZg9SqC.5i5rd.RhAtQ7
certificate=certificate.pem
key=key.pem
hosts=radio.example north.example
[mqtt]
url=mqtts://me:secret@broker/radio
ca=certificate.pem
[receiver hf-1]
command="rtl_fm -f 7.025M | sox - -t raw -"
decoder=Baudot
map=Russian
baud=45.45
shift=170
reverse=yes
rate=12000
stall=5
save=no
[receiver loop]
file=evening.flac
pictures=true
repeat=60
[receiver band]
tcp="[::1]:1234"
decoder=band
rate=192000
format=f32
iq=true
center=7e6
only=7000000-7040000
)",
                                                        faults);
        QCOMPARE(faults, QStringList());
        QCOMPARE(configuration.name, QString("north"));
        QCOMPARE(configuration.folder, path("kept"));
        QCOMPARE(configuration.archive, QString("postgresql://host/radio"));
        QCOMPARE(configuration.keepDays, 30);
        QCOMPARE(configuration.keepGigabytes, 1.5);
        QCOMPARE(configuration.archiveDays, 365);
        QCOMPARE(configuration.page.address, QString("::1"));
        QCOMPARE(configuration.page.port, 8074);
        QVERIFY(configuration.page.passwordHash.startsWith("$y$"));
        QCOMPARE(configuration.page.certificate, path("certificate.pem"));
        QCOMPARE(configuration.page.key, path("key.pem"));
        QCOMPARE(configuration.page.hosts, QStringList({"radio.example", "north.example"}));
        QCOMPARE(configuration.mqtt.url, QString("mqtts://me:secret@broker/radio"));
        QCOMPARE(configuration.mqtt.ca, path("certificate.pem"));
        QCOMPARE(configuration.mqtt.station, QString("north"));
        QCOMPARE(configuration.mqtt.folder, path("kept/unpublished"));
        QCOMPARE(configuration.receivers.size(), std::size_t(3));
        const ReceiverSettings& first = configuration.receivers[0];
        QCOMPARE(first.name, QString("hf-1"));
        QCOMPARE(first.command, QString("rtl_fm -f 7.025M | sox - -t raw -"));
        QCOMPARE(first.decoder, QString("Baudot"));
        QCOMPARE(first.stall_s, 5);
        QVERIFY(!first.isSaved);
        QCOMPARE(first.options, QStringList({"--rate", "12000", "--map", "Russian", "--baud",
                                             "45.45", "--shift", "170", "--reverse"}));
        const ReceiverSettings& second = configuration.receivers[1];
        QCOMPARE(second.file, path("evening.flac"));
        QCOMPARE(second.repeat_s, 60);
        QCOMPARE(second.decoder, QString("Morse"));
        QCOMPARE(second.options, QStringList({"--pictures"}));
        const ReceiverSettings& third = configuration.receivers[2];
        QCOMPARE(third.options, QStringList({"--rate", "192000", "--format", "f32", "--iq",
                                             "--center", "7e6", "--only", "7000000-7040000"}));
        QVERIFY(third.samples.isComplex);
        QVERIFY(second.isSaved);
    }

    void whatStandsBetweenQuotesIsNotCutOff()
    {
        QStringList faults;
        const StationConfiguration configuration = read(
            "[station]\nfolder=kept\n[receiver a]\ncommand=\"true; echo \\\"a;b\\\"\"\n", faults);
        QCOMPARE(faults, QStringList());
        QCOMPARE(configuration.receivers[0].command, QString("true; echo \"a;b\""));
    }

    void aClockThatWasSetIsNotReliedOnForADay()
    {
        constexpr qint64 HOUR = 3600000;
        SteadyClock clock;
        QVERIFY(clock.isSteady(1000 * HOUR, 5 * HOUR));
        QVERIFY(clock.isSteady(1001 * HOUR, 6 * HOUR));
        QVERIFY(!clock.isSteady(3000 * HOUR, 6 * HOUR + 10));
        QVERIFY(!clock.isSteady(3023 * HOUR, 29 * HOUR));
        // Set right meanwhile: a step again.
        QVERIFY(!clock.isSteady(1024 * HOUR, 29 * HOUR + 10));
        QVERIFY(!clock.isSteady(1047 * HOUR, 52 * HOUR));
        QVERIFY(clock.isSteady(1049 * HOUR, 54 * HOUR));
    }

    void aNamedPipeIsReadLikeACommand()
    {
        QCOMPARE(mkfifo(QFile::encodeName(path("it's")).constData(), 0600), 0);
        QStringList faults;
        const StationConfiguration configuration =
            read("[station]\nfolder=kept\n[receiver a]\nfile=it's\nrate=12000\n", faults);
        QCOMPARE(faults, QStringList());
        const ReceiverSettings& receiver = configuration.receivers[0];
        QCOMPARE(receiver.command, "exec cat '" + path("it'\\''s") + "'");
        QCOMPARE(receiver.file, QString());
        QCOMPARE(receiver.options, QStringList({"--rate", "12000"}));
    }

    void anArchiveIsBesideTheFile()
    {
        QStringList faults;
        for (const char* const archive : {"heard.db", "sqlite:heard.db"})
            QCOMPARE(read(QByteArray("[station]\nfolder=kept\narchive=") + archive +
                              "\n[receiver a]\ncommand=x\n",
                          faults)
                         .archive,
                     path("heard.db"));
        QCOMPARE(faults, QStringList());
    }

    void samplesHaveTheRateThatTheirDecoderTakes_data()
    {
        QTest::addColumn<QByteArray>("keys");
        QTest::addColumn<double>("rate_Hz");
        QTest::newRow("of a signal") << QByteArray() << 8000.0;
        QTest::newRow("of a band") << QByteArray("decoder=band\n") << 48000.0;
        QTest::newRow("given") << QByteArray("decoder=band\nrate=12000\n") << 12000.0;
    }
    void samplesHaveTheRateThatTheirDecoderTakes()
    {
        QFETCH(QByteArray, keys);
        QFETCH(double, rate_Hz);
        QStringList faults;
        const StationConfiguration configuration =
            read("[station]\nfolder=kept\n[receiver a]\ncommand=x\n" + keys, faults);
        QCOMPARE(configuration.receivers[0].samples.rate_Hz, rate_Hz);
        QCOMPARE(faults, QStringList());
    }

    void theArchiveIsInTheFolderByDefault()
    {
        QStringList faults;
        QCOMPARE(read("[station]\nfolder=kept\n[receiver a]\ncommand=x\n", faults).archive,
                 path("kept/archive.db"));
        QCOMPARE(faults, QStringList());
    }

    void faultsHaveTheirLines_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("fault");
        const QByteArray head = "[station]\nfolder=kept\n";
        const QByteArray one = "[receiver a]\ncommand=x\n";
        QTest::newRow("no number")
            << head + "keep_days=ten\n" + one
            << "3: keep_days takes a whole number from 0 to 36500, not 'ten'";
        QTest::newRow("out of range")
            << head + one + "rate=1\n"
            << "5: rate takes a whole number from 4000 to 2400000, not '1'";
        QTest::newRow("a tone that is not heard")
            << head + one + "tone=3600\n"
            << "5: tone takes a number from 50 to 3500, not '3600'";
        QTest::newRow("a speed that is not heard")
            << head + one + "wpm=90\n"
            << "5: wpm takes a number from 4 to 80, not '90'";
        QTest::newRow("no such key")
            << head + "colour=red\n" + one << "3: no key 'colour' in a [station] section";
        QTest::newRow("no such section")
            << head + one + "[radio]\n"
            << "5: no section [radio]; there are [station], [page], [mqtt] "
               "and [receiver NAME]";
        QTest::newRow("no input") << head + "[receiver a]\nrate=8000\n"
                                  << "3: receiver a needs one of command, file and tcp";
        QTest::newRow("an empty input") << head + "[receiver a]\ncommand=\n"
                                        << "3: receiver a needs one of command, file and tcp";
        QTest::newRow("two inputs") << head + one + "tcp=host:1\n"
                                    << "3: receiver a needs one of command, file and tcp";
        QTest::newRow("no such file")
            << head + "[receiver a]\nfile=gone.wav\n"
            << QString("4: %1: No such file or directory").arg(path("gone.wav"));
        QTest::newRow("no port") << head + "[receiver a]\ntcp=host\n"
                                 << "4: tcp takes HOST:PORT, not 'host'";
        QTest::newRow("a name that leads out of the folder")
            << head + "[receiver ../a]\ncommand=x\n"
            << "3: a receiver's name has letters from A to Z, digits, '-' and '_' only, 64 at most";
        QTest::newRow("a name with another letter")
            << head + "[receiver f\xc3\xa4rn]\ncommand=x\n"
            << "3: a receiver's name has letters from A to Z, digits, '-' and '_' only, 64 at most";
        QTest::newRow("a comma without quotes")
            << head + "[receiver a]\ncommand=a, b\n"
            << "4: command holds a comma: put the value between quotes";
        QTest::newRow("a switch that is neither on nor off")
            << head + one + "save=maybe\n"
            << "5: save takes true or false, not 'maybe'";
        QTest::newRow("a format that nobody knows")
            << head + one + "format=s24\n"
            << "5: format takes s16, f32, u8 or s8, not 's24'";
        QTest::newRow("no such decoder")
            << head + one + "decoder=Moorse\n"
            << "5: decoder takes Morse, band, Baudot, ASCII RTTY, Sitor-B, not 'Moorse'";
        QTest::newRow("a key of another decoder") << head + one + "baud=50\n"
                                                  << "5: baud is not for the decoder Morse";
        QTest::newRow("a key of a single signal") << head + one + "decoder=band\nwpm=20\n"
                                                  << "6: wpm is not for the decoder band";
        QTest::newRow("a rate of a file") << head + "[receiver a]\nfile=.\nrate=8000\n"
                                          << "5: rate is for a command, a pipe or an address, "
                                             "not for a recording";
        QTest::newRow("a recording that cannot stall")
            << head + "[receiver a]\nfile=.\nstall=5\n"
            << "5: stall is for a command, a pipe or an address, not for a recording";
        QTest::newRow("a command that is repeated") << head + one + "repeat=5\n"
                                                    << "5: repeat is for a recording alone";
        QTest::newRow("a folder below a file")
            << QByteArray("[station]\nfolder=/dev/null/kept\n") + one
            << "2: /dev/null is not a folder";
        write(path("taken/unsent"), "a file");
        QTest::newRow("a file where a folder has to be")
            << QByteArray("[station]\nfolder=taken\n") + one
            << QString("2: %1 is not a folder").arg(path("taken/unsent"));
        QTest::newRow("an archive on no server")
            << head + "archive=mysql://h/r\n" + one
            << "3: archive takes a file or postgresql://USER:PASSWORD@HOST/DATABASE";
        QTest::newRow("an archive in no database")
            << head + "archive=postgresql://h\n" + one << "3: archive names no database";
        for (const char* const port : {"abc", "0", "65536", "-1"}) {
            QTest::addRow("an archive at the port %s", port)
                << head + "archive=postgresql://u@h:" + port + "/db\n" + one
                << "3: archive has no port from 1 to 65535";
        }
        QTest::newRow("an archive that is a folder")
            << head + "archive=.\n" + one
            << QString("3: %1 is a folder").arg(QFileInfo(path("x")).path());
        write(path("notes.txt"), "no database");
        QTest::newRow("an archive that is none")
            << head + "archive=sqlite:notes.txt\n" + one
            << QString("3: %1 is no archive").arg(path("notes.txt"));
        write(path("other/archive.db"), "no database");
        QTest::newRow("a folder whose archive is none")
            << QByteArray("[station]\nfolder=other\n") + one
            << QString("2: %1 is no archive").arg(path("other/archive.db"));
        QTest::newRow("pictures of nothing") << head + one + "pictures=yes\nsave=no\n"
                                             << "5: pictures need save=true";
        QTest::newRow("the size of a server")
            << QByteArray("[station]\nfolder=kept\narchive=postgresql://h/r\n"
                          "archive_gigabytes=1\n") +
                   one
            << "4: archive_gigabytes is for an archive in a file; archive_days is for a server too";
        QTest::newRow("a section twice")
            << head + one + one << "5: 'receiver a' stands in line 3 already";
        QTest::newRow("a key before any section")
            << "keep_days=1\n" + head + one << "1: 'keep_days' stands before any section";
        QTest::newRow("a key of a group") << head + one + "save/x=no\n"
                                          << "5: no key 'save/x'";
        QTest::newRow("a command that is cut off")
            << head + "[receiver a]\ncommand=true; rtl_fm\n"
            << "4: command holds a ';': put the value between quotes";
        QTest::newRow("a quote that is not closed")
            << head + "[receiver a]\ntone=600\ncommand=\"rtl_fm -f 7M\nrate=12000\n"
            << "5: a quote is not closed in this line";
        QTest::newRow("a quote that is not closed in a comment")
            << head + "# 3\" of rain\n" + one << "3: a quote is not closed in this line";
        QTest::newRow("a line that goes on in the next one")
            << head + "[receiver a]\ncommand=true \\\n"
            << "4: a line cannot end in a '\\'";
        QTest::newRow("rubbish") << head + one + "rubbish\n"
                                 << "5: neither a section nor KEY=VALUE";
        const auto page = [&](const char* name, const QByteArray& keys, const QString& fault) {
            QTest::newRow(name) << head + one + "[page]\n" + keys << fault;
        };
        page("a page without a place", "hosts=a\n", "5: listen is missing in [page]");
        page("a page at no address", "listen=radio:8073\n",
             "6: listen takes ADDRESS:PORT such as 127.0.0.1:8073, not 'radio:8073'");
        page("a page at no port", "listen=127.0.0.1\n",
             "6: listen takes ADDRESS:PORT such as 127.0.0.1:8073, not '127.0.0.1'");
        page("a page for everybody without a password", "listen=0.0.0.0:8073\n",
             "6: a page that other machines reach needs a password");
        page("a password in plain text", "listen=0.0.0.0:8073\npassword=secret\n",
             "7: password takes what 'morsehost password' prints");
        page("no such certificate", "listen=127.0.0.1:8073\nkey=gone.pem\n",
             QString("7: %1: No such file or directory").arg(path("gone.pem")));
        page("a key without a certificate", "listen=127.0.0.1:8073\nkey=station1.ini\n",
             "5: certificate and key belong together");
        page("a certificate that is none",
             "listen=127.0.0.1:8073\ncertificate=station1.ini\nkey=station1.ini\n",
             QString("7: %1: no start line").arg(path("station1.ini")));
        page("an address for a name", "listen=127.0.0.1:8073\nhosts=http://radio.example\n",
             "7: hosts takes names such as radio.example, not 'http://radio.example'");
        QTest::newRow("no broker") << head + one + "[mqtt]\nurl=broker\n"
                                   << "6: url: not mqtt://HOST/PREFIX or mqtts://HOST/PREFIX";
        QTest::newRow("an authority that is none")
            << head + one + "[mqtt]\nurl=mqtts://h\nca=station1.ini\n"
            << QString("7: %1: no certificate or crl found").arg(path("station1.ini"));
        QTest::newRow("no receiver") << head << "0: names no receiver";
        QTest::newRow("no folder")
            << QByteArray("[station]\nname=a\n") + one << "1: folder is missing in [station]";
    }

    void faultsHaveTheirLines()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, fault);
        QStringList faults;
        read(content, faults);
        QVERIFY2(faults.contains(fault), qPrintable(faults.join('\n')));
    }

    void theExampleThatShipsIsWithoutFault()
    {
        QFile example(PROJECT_DATA_DIR "/station/example.ini");
        QVERIFY(example.open(QIODevice::ReadOnly));
        QByteArray content = example.readAll();
        // Where the package installs it.
        content.replace("/usr/share/morsehandler", PROJECT_DATA_DIR);
        QStringList faults;
        const StationConfiguration configuration = read(content, faults);
        QCOMPARE(faults, QStringList());
        QCOMPARE(configuration.receivers.size(), std::size_t(1));
    }

    void aFileThatCannotBeReadIsAFault()
    {
        const auto faultOf = [](const QString& file) {
            std::vector<ConfigurationFault> faults;
            readConfiguration(file, faults);
            return faults.size() == 1 ? faults.front().text : QString();
        };
        QCOMPARE(faultOf(path("missing.ini")), QString("No such file or directory"));
        QCOMPARE(faultOf(path(".")), QString("is a folder"));
        QCOMPARE(faultOf("/dev/zero"), QString("is not a regular file"));
        write(path("long.ini"), QByteArray(1024 * 1024 + 1, '\n'));
        QCOMPARE(faultOf(path("long.ini")), QString("is larger than 1048576 bytes"));
    }

    void whatIsKeptBeginsWithADay()
    {
        QCOMPARE(beginOfKeptDays_us("2026-11-22", 1), 1795219200000000); // 2026-11-21
        QCOMPARE(beginOfKeptDays_us("2026-03-01", 1), 1772236800000000); // 2026-02-28
    }

    void oldDaysGoFirst()
    {
        const QString files = path("files");
        for (const char* const day : {"2026-11-01", "2026-11-20", "2026-11-21", "2026-11-22"})
            write(files + '/' + day + "/hf/a.txt", QByteArray(1000, 'x'));
        write(files + "/notes/a.txt", "mine");
        const qint64 now_ms = QDateTime::currentMSecsSinceEpoch();
        const auto kept = [&](int days, qint64 bytes) {
            FileKeeper keeper;
            return keeper.keep({files, days, bytes, "2026-11-22", now_ms}).days;
        };
        QCOMPARE(kept(0, 0), QStringList());
        QCOMPARE(kept(10, 0), QStringList({"2026-11-01"}));
        QCOMPARE(kept(0, 2500), QStringList({"2026-11-20"}));
        // Today's folder is being written.
        QCOMPARE(kept(0, 1), QStringList({"2026-11-21"}));
        QCOMPARE(QDir(files).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList({"2026-11-22", "notes"}));
    }

    void ofTodayTheOldestFilesGoThatAreNotWrittenToAnyMore()
    {
        const QString today = path("busy/2026-11-22");
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int minutes = 0; minutes < 60; minutes += 6) {
            const QString name = QString("%1/hf/%2.txt").arg(today).arg(minutes, 2, 10, QChar('0'));
            write(name, QByteArray(1000, 'x'));
            QFile file(name);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(
                file.setFileTime(now.addSecs(-60 * minutes), QFileDevice::FileModificationTime));
        }
        FileKeeper keeper;
        FileLimits limits = {path("busy"), 0, 7000, "2026-11-22", now.toMSecsSinceEpoch()};
        QCOMPARE(keeper.keep(limits).ofToday, 3);
        QVERIFY(!QFile::exists(today + "/hf/42.txt"));
        QVERIFY(QFile::exists(today + "/hf/36.txt"));
        limits.keepBytes = 1;
        QCOMPARE(keeper.keep(limits).ofToday, 5);
        QCOMPARE(QDir(today + "/hf").entryList(QDir::Files), QStringList({"00.txt", "06.txt"}));
    }
};

QTEST_GUILESS_MAIN(tst_StationFile)
#include "tst_stationfile.moc"
