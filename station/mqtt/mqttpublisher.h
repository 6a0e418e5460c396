// SPDX-License-Identifier: MIT
// What a station hears, as messages for an MQTT broker.
#pragma once

#include "station/publisher.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace morsehost {

struct MqttSettings
{
    QString url;     ///< mqtt://USER:PASSWORD@HOST:PORT/PREFIX, or mqtts://; empty for no broker
    QString ca;      ///< PEM file of who signed the broker's certificate; empty: as the system says
    QString station; ///< may be empty
    QString folder;  ///< of what the broker does not have yet; made when it is missing
    std::chrono::milliseconds firstPause{1000};
    std::chrono::milliseconds longestPause{60000};

    bool operator==(const MqttSettings& other) const;
};

/// Why such a URL cannot be used; empty when it can.
QString mqttUrlFault(const QString& url);

/// Topics, below PREFIX and the station's name where it has one:
///   state                         "online", or "offline" as last will; retained
///   receiver/NAME/state           an object: state ("stopped" after the end), problem, decoder,
///                                 bytes_lost; retained
///   receiver/NAME/transmission    the object of each transmission, with its key
/// Each transmission is on disk before `transmission` returns, and leaves it when the broker has
/// confirmed it: in order, and at least once. The same key shows a repetition. What a full disk
/// does not take is kept in memory, 8 MiB of it, until there is room; then the oldest are lost.
class MqttPublisher : public Publisher
{
public:
    /// Called from the publisher's thread: that it is connected, or why not.
    using Report = std::function<void(const QString& line)>;

    MqttPublisher(const MqttSettings& settings, Report report);
    /// What the broker has not confirmed waits for the next publisher.
    ~MqttPublisher() override;

    /// Why the folder cannot be used; empty when it can.
    const QString& error() const;

    void receivers(const std::vector<ReceiverFacts>& all) override;
    void heard(const QString& receiver, const QJsonObject& object) override;
    void transmission(const ArchiveRecord& record) override;
    void tick() override;
    /// Its topics are given up: at its end the broker retains nothing of them, where it can be
    /// reached then.
    void withdraw();

private:
    class Private;
    std::unique_ptr<Private> m_d;
};

} // namespace morsehost
