// SPDX-License-Identifier: MIT
// Messages for a broker that comes and goes: a real one, started and killed.
#include "station/mqtt/mqttpublisher.h"

#include "station/archive/record.h"
#include "support/fulldisk.h"
#include "support/program.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <mosquitto.h>

#include <mutex>

using namespace morsehost;

namespace {

ArchiveRecord recordOf(int number)
{
    ArchiveRecord record;
    record.station = "north";
    record.transmission.receiver = "hf";
    record.transmission.number = number;
    record.transmission.text = QString::number(number);
    record.key = keyOfRecorded(record.station, record.transmission);
    return record;
}

// Nobody listens there.
int freePort()
{
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost) ? server.serverPort() : 0;
}

// What a subscriber sees.
class Subscriber
{
public:
    explicit Subscriber(int port)
        : m_client(mosquitto_new(nullptr, true, this))
    {
        mosquitto_message_callback_set(
            m_client, [](mosquitto*, void* self, const mosquitto_message* message) {
                auto& mine = *static_cast<Subscriber*>(self);
                const std::lock_guard<std::mutex> lock(mine.m_mutex);
                const QByteArray payload(static_cast<const char*>(message->payload),
                                         message->payloadlen);
                mine.m_messages.push_back({message->topic, payload});
            });
        mosquitto_subscribe_callback_set(
            m_client, [](mosquitto*, void* self, int, int, const int*) {
                const std::lock_guard<std::mutex> lock(static_cast<Subscriber*>(self)->m_mutex);
                static_cast<Subscriber*>(self)->m_isReady = true;
            });
        mosquitto_connect(m_client, "127.0.0.1", port, 60);
        mosquitto_subscribe(m_client, nullptr, "#", 1);
        mosquitto_loop_start(m_client);
    }
    ~Subscriber()
    {
        mosquitto_loop_stop(m_client, true);
        mosquitto_destroy(m_client);
    }

    bool isReady()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_isReady;
    }

    QStringList payloads(const QByteArray& topic)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        QStringList found;
        for (const auto& [its, payload] : m_messages) {
            if (its == topic)
                found += payload;
        }
        return found;
    }

    QStringList texts(const QByteArray& topic)
    {
        QStringList found;
        for (const QString& payload : payloads(topic))
            found += QJsonDocument::fromJson(payload.toUtf8()).object().value("text").toString();
        return found;
    }

private:
    mosquitto* m_client;
    std::mutex m_mutex;
    bool m_isReady = false;
    std::vector<std::pair<QByteArray, QByteArray>> m_messages;
};

QStringList numbers(int first, int last)
{
    QStringList list;
    for (int number = first; number <= last; ++number)
        list += QString::number(number);
    return list;
}

} // namespace

class tst_Mqtt : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    int m_port = 0;
    QProcess m_broker;

    void startBroker()
    {
        const QString path = m_folder.filePath("broker.conf");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("no file");
        file.write("listener " + QByteArray::number(m_port) + " 127.0.0.1\nallow_anonymous true\n");
        file.close();
        const QString program = QStandardPaths::findExecutable(
            "mosquitto", {"/usr/sbin", "/usr/local/sbin", "/usr/bin"});
        m_broker.setProcessChannelMode(QProcess::MergedChannels);
        m_broker.start(program, {"-c", path});
        if (!m_broker.waitForStarted(testsupport::HANGS_ms))
            qFatal("no broker: the package mosquitto brings one");
        QByteArray log;
        while (!log.contains("running") && m_broker.waitForReadyRead(testsupport::HANGS_ms))
            log += m_broker.readAll();
        if (!log.contains("running"))
            qFatal("the broker does not listen: %s", log.constData());
    }

    void killBroker()
    {
        m_broker.kill();
        m_broker.waitForFinished(testsupport::HANGS_ms);
    }

    MqttSettings settings(const QString& folder) const
    {
        MqttSettings made;
        made.url = QString("mqtt://127.0.0.1:%1/radio").arg(m_port);
        made.station = "north";
        made.folder = m_folder.filePath(folder);
        made.firstPause = std::chrono::milliseconds(10);
        made.longestPause = std::chrono::milliseconds(50);
        return made;
    }

private Q_SLOTS:
    void initTestCase()
    {
        mosquitto_lib_init();
        m_port = freePort();
    }

    void init() { startBroker(); }
    void cleanup() { killBroker(); }

    void transmissionsAndStatesReachSubscribers()
    {
        Subscriber subscriber(m_port);
        QTRY_VERIFY_WITH_TIMEOUT(subscriber.isReady(), testsupport::HANGS_ms);
        {
            MqttPublisher publisher(settings("simple"), [](const QString&) {});
            QCOMPARE(publisher.error(), QString());
            publisher.receivers({{"hf", "Morse", "running", "", 0}});
            publisher.transmission(recordOf(1));
            QTRY_COMPARE_WITH_TIMEOUT(
                subscriber.texts("radio/north/receiver/hf/transmission").size(), 1,
                testsupport::HANGS_ms);
            QTRY_COMPARE_WITH_TIMEOUT(subscriber.payloads("radio/north/receiver/hf/state").size(),
                                      1, testsupport::HANGS_ms);
            publisher.receivers({{"hf", "Morse", "down", "no tuner", 0}});
            QTRY_COMPARE_WITH_TIMEOUT(subscriber.payloads("radio/north/receiver/hf/state").size(),
                                      2, testsupport::HANGS_ms);
            QVERIFY(
                subscriber.payloads("radio/north/receiver/hf/state").last().contains("no tuner"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(subscriber.payloads("radio/north/state"),
                                  (QStringList{"online", "offline"}), testsupport::HANGS_ms);
        const QString last = subscriber.payloads("radio/north/receiver/hf/state").last();
        QVERIFY2(last.contains("\"state\":\"stopped\""), qPrintable(last));
        const QJsonObject object =
            QJsonDocument::fromJson(
                subscriber.payloads("radio/north/receiver/hf/transmission").first().toUtf8())
                .object();
        QCOMPARE(object.value("event").toString(), QString("transmission"));
        QCOMPARE(object.value("station").toString(), QString("north"));
        QCOMPARE(object.value("key").toString(), recordOf(1).key);
    }

    void statesAreRetainedForThoseWhoComeLater()
    {
        MqttPublisher publisher(settings("retained"), [](const QString&) {});
        publisher.receivers(
            {{"hf", "Morse", "running", "", 0}, {"old", "Morse", "running", "", 0}});
        {
            Subscriber first(m_port);
            QTRY_VERIFY_WITH_TIMEOUT(!first.payloads("radio/north/receiver/old/state").isEmpty(),
                                     testsupport::HANGS_ms);
            publisher.receivers({{"hf", "Morse", "running", "", 0}});
            QTRY_VERIFY_WITH_TIMEOUT(
                first.payloads("radio/north/receiver/old/state").contains(QString()),
                testsupport::HANGS_ms);
        }
        Subscriber later(m_port);
        QTRY_VERIFY_WITH_TIMEOUT(!later.payloads("radio/north/receiver/hf/state").isEmpty(),
                                 testsupport::HANGS_ms);
        QTRY_COMPARE_WITH_TIMEOUT(later.payloads("radio/north/state"), QStringList{"online"},
                                  testsupport::HANGS_ms);
        QCOMPARE(later.payloads("radio/north/receiver/old/state"), QStringList());
    }

    void topicsThatAreGivenUpAreTakenAway()
    {
        {
            MqttPublisher publisher(settings("given-up"), [](const QString&) {});
            publisher.receivers({{"hf", "Morse", "running", "", 0}});
            Subscriber first(m_port);
            QTRY_VERIFY_WITH_TIMEOUT(!first.payloads("radio/north/receiver/hf/state").isEmpty(),
                                     testsupport::HANGS_ms);
            publisher.withdraw();
        }
        // Of two, the broker gives the first before the second.
        MqttSettings elsewhere = settings("given-up");
        elsewhere.station = "zenith";
        const MqttPublisher publisher(elsewhere, [](const QString&) {});
        Subscriber later(m_port);
        QTRY_VERIFY_WITH_TIMEOUT(!later.payloads("radio/zenith/state").isEmpty(),
                                 testsupport::HANGS_ms);
        QCOMPARE(later.payloads("radio/north/receiver/hf/state"), QStringList());
        QCOMPARE(later.payloads("radio/north/state"), QStringList());
    }

    void whatAFullDiskDoesNotTakeIsSentLaterInOrder()
    {
        QStringList reports;
        std::mutex mutex;
        MqttPublisher publisher(settings("full"), [&](const QString& line) {
            const std::lock_guard<std::mutex> lock(mutex);
            reports += line;
        });
        Subscriber subscriber(m_port);
        QTRY_VERIFY_WITH_TIMEOUT(subscriber.isReady(), testsupport::HANGS_ms);
        {
            const FullDisk disk(10);
            for (int number = 1; number <= 5; ++number)
                publisher.transmission(recordOf(number));
        }
        publisher.tick();
        publisher.transmission(recordOf(6));
        const QByteArray topic = "radio/north/receiver/hf/transmission";
        QTRY_VERIFY_WITH_TIMEOUT(subscriber.texts(topic).contains("6"), testsupport::HANGS_ms);
        QCOMPARE(subscriber.texts(topic), numbers(1, 6));
        const std::lock_guard<std::mutex> lock(mutex);
        QCOMPARE(reports.filter("kept in memory").size(), 1);
        QCOMPARE(reports.filter("takes transmissions again").size(), 1);
        QCOMPARE(reports.filter("lost").size(), 0);
    }

    void moreThanTheMemoryMayTakeIsLostFromTheOldestOn()
    {
        QStringList reports;
        std::mutex mutex;
        MqttPublisher publisher(settings("flood"), [&](const QString& line) {
            const std::lock_guard<std::mutex> lock(mutex);
            reports += line;
        });
        Subscriber subscriber(m_port);
        QTRY_VERIFY_WITH_TIMEOUT(subscriber.isReady(), testsupport::HANGS_ms);
        {
            const FullDisk disk(10);
            for (int number = 1; number <= 12; ++number) {
                ArchiveRecord record = recordOf(number);
                record.transmission.text += ' ' + QString(1 << 20, 'E');
                publisher.transmission(record);
            }
        }
        publisher.tick();
        const QByteArray topic = "radio/north/receiver/hf/transmission";
        const auto numbersSent = [&] {
            QStringList sent;
            for (const QString& text : subscriber.texts(topic))
                sent += text.section(' ', 0, 0);
            return sent;
        };
        QTRY_VERIFY_WITH_TIMEOUT(numbersSent().contains("12"), testsupport::HANGS_ms);
        QCOMPARE(numbersSent(), numbers(6, 12));
        const std::lock_guard<std::mutex> lock(mutex);
        QCOMPARE(reports.filter("oldest transmissions are lost").size(), 1);
    }

    void whatWasHeardWhileTheBrokerWasAwayComesLaterInOrder()
    {
        std::mutex mutex;
        QStringList reports;
        const auto note = [&](const QString& line) {
            const std::lock_guard<std::mutex> lock(mutex);
            reports += line;
        };
        {
            MqttSettings elsewhere = settings("away");
            elsewhere.url = QString("mqtt://127.0.0.1:%1/radio").arg(freePort());
            MqttPublisher publisher(elsewhere, note);
            for (int number = 1; number <= 30; ++number)
                publisher.transmission(recordOf(number));
            const auto isSaid = [&] {
                const std::lock_guard<std::mutex> lock(mutex);
                return !reports.filter("kept and sent later").isEmpty();
            };
            QTRY_VERIFY_WITH_TIMEOUT(isSaid(), testsupport::HANGS_ms);
        }
        // Another process goes on where that one ended.
        Subscriber subscriber(m_port);
        QTRY_VERIFY_WITH_TIMEOUT(subscriber.isReady(), testsupport::HANGS_ms);
        MqttPublisher publisher(settings("away"), note);
        publisher.transmission(recordOf(31));
        const QByteArray topic = "radio/north/receiver/hf/transmission";
        QTRY_VERIFY_WITH_TIMEOUT(subscriber.texts(topic).contains("31"), testsupport::HANGS_ms);
        QCOMPARE(subscriber.texts(topic), numbers(1, 31));
    }

    void aBrokerThatIsKilledLosesNothing()
    {
        MqttPublisher publisher(settings("killed"), [](const QString&) {});
        const QByteArray topic = "radio/north/receiver/hf/transmission";
        QStringList all;
        int number = 0;
        for (int round = 0; round < 3; ++round) {
            Subscriber subscriber(m_port);
            QTRY_VERIFY_WITH_TIMEOUT(subscriber.isReady(), testsupport::HANGS_ms);
            for (int i = 0; i < 50; ++i)
                publisher.transmission(recordOf(++number));
            QTRY_VERIFY_WITH_TIMEOUT(subscriber.texts(topic).contains(QString::number(number)),
                                     testsupport::HANGS_ms);
            all += subscriber.texts(topic);
            killBroker();
            startBroker();
        }
        // What the broker had not confirmed when it was killed comes again, nothing is left out.
        QVERIFY(all.size() <= number + 3 * 20);
        all.removeDuplicates();
        QCOMPARE(all, numbers(1, number));
    }

    void urlsAreChecked_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("isGood");
        QTest::newRow("plain") << "mqtt://broker/radio" << true;
        QTest::newRow("all") << "mqtts://me:secret@broker:8884/radio/north" << true;
        QTest::newRow("no prefix") << "mqtt://broker" << true;
        QTest::newRow("another scheme") << "http://broker/" << false;
        QTest::newRow("no host") << "mqtt:///radio" << false;
        QTest::newRow("nothing") << "" << false;
        QTest::newRow("no prefix behind a slash") << "mqtt://broker/" << true;
        QTest::newRow("a wildcard") << "mqtt://broker/radio/+" << false;
        QTest::newRow("a wildcard, encoded") << "mqtt://broker/radio/%2B" << false;
        QTest::newRow("a wildcard for all levels") << "mqtt://broker/radio/#" << false;
        QTest::newRow("all levels, encoded") << "mqtt://broker/radio/%23/north" << false;
        QTest::newRow("levels behind a wildcard") << "mqtt://broker/a/#/b+c" << false;
        QTest::newRow("what would be dropped") << "mqtt://broker/a?b" << false;
        QTest::newRow("an empty level") << "mqtt://broker/a//b" << false;
        QTest::newRow("an empty first level") << "mqtt://broker//a" << false;
        QTest::newRow("an empty last level") << "mqtt://broker/a/" << false;
        QTest::newRow("no port") << "mqtt://broker:abc/a" << false;
    }

    void urlsAreChecked()
    {
        QFETCH(QString, url);
        QFETCH(bool, isGood);
        QCOMPARE(mqttUrlFault(url).isEmpty(), isGood);
    }
};

QTEST_GUILESS_MAIN(tst_Mqtt)
#include "tst_mqtt.moc"
