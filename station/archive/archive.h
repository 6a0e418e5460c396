// SPDX-License-Identifier: MIT
// The archive of transmissions: a database that keeps them and finds them again.
#pragma once

#include "station/archive/record.h"
#include "station/archive/wantedwords.h"

#include <QString>
#include <QStringList>

#include <limits>
#include <memory>
#include <optional>
#include <vector>

class QSqlQuery;

namespace morsehost {

/// What is looked for; what is not given does not narrow the search.
struct ArchiveQuery
{
    /// Each occurs in the text, whole, in any letter case; where one ends in "*", it begins a word
    /// of the text. Signs that are neither letter nor digit separate words.
    QStringList words;
    std::optional<qint64> since_us; ///< of the begin of a transmission
    std::optional<qint64> until_us; ///< not included
    std::optional<double> lowest_Hz;
    std::optional<double> highest_Hz;
    QString decoder;
    QString receiver;
    QString station;
    int limit = 1000;             ///< so many at most
    qint64 after = 0;             ///< only those that were archived later than the one of this id
    std::optional<qint64> before; ///< only those that were archived earlier than the one of this id
    std::optional<qint64> id;     ///< only this one
    QString key;                  ///< only the one of this key
    bool isOldestFirst = false;
};

struct ArchivedTransmission
{
    qint64 id = 0; ///< grows in the order in which they were archived
    ArchiveRecord record;
};

struct ArchiveDialect;

/// Whether the URL of an archive means a server, not a file.
bool isArchiveOnServer(const QString& url);
/// What is wrong with the URL of an archive on a server ("has no port ..."); empty when nothing is
/// known to be, and of a file.
QString archiveUrlFault(const QString& url);
/// The path of an archive that is a file.
QString archivePath(const QString& url);
/// Why a file that is there is none ("is no archive"); empty when nothing is known to be wrong, as
/// of one that may not be read.
QString archiveFileFault(const QString& path);

/// One connection, used by the thread that opened it. An operation that fails returns nothing and
/// leaves the reason in `error()`; the connection is then to be opened again.
class Archive
{
public:
    /// `url` is a path or "sqlite:PATH" for a file of this machine, made when it is missing, or
    /// "postgresql://USER:PASSWORD@HOST:PORT/DATABASE". Null, with the reason, when it cannot be
    /// opened, holds an archive of another version, or, a file, what is no archive. A reason begins
    /// with the path of a file.
    static std::unique_ptr<Archive> open(const QString& url, QString& error);
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    /// All of them or none. Those whose key is there already are left as they are.
    bool add(const std::vector<ArchiveRecord>& records);
    /// The same for all of a recording, whose key is that of its content (see RecordingKeys). Where
    /// that is there already, nothing is added.
    bool addRecording(const QString& key, const QString& source,
                      const std::vector<ArchiveRecord>& records);
    std::optional<bool> hasRecording(const QString& key);
    /// The latest archived first, unless the query says otherwise.
    std::optional<std::vector<ArchivedTransmission>> search(const ArchiveQuery& query);
    std::optional<qint64> count();
    /// The id of the latest one; 0 when there is none.
    std::optional<qint64> latest();
    /// Removes what stopped before that time, the oldest first, `most` at most, and of one station
    /// where it is given; returns how many.
    std::optional<qint64> removeBefore(qint64 stop_us, const std::optional<QString>& station = {},
                                       int most = std::numeric_limits<int>::max());
    /// Bytes of a file that hold something; 0 of a server, which keeps more than transmissions. An
    /// index of words keeps those of removed transmissions until it was tidied.
    std::optional<qint64> size();
    /// A short step of tidying; whether there is more to be done. `isFirst` begins again.
    std::optional<bool> tidy(bool isFirst);

    const QString& error() const { return m_error; }

private:
    /// `place` stands before its errors.
    Archive(const QString& connection, const ArchiveDialect& dialect, const QString& place);

    void fail(const QString& reason) { m_error = m_place + reason; }
    bool prepareSchema();
    bool run(const QString& sql);
    bool run(QSqlQuery& query);
    template <typename Work>
    bool transact(Work work);
    bool insert(const std::vector<ArchiveRecord>& records, qint64 after);
    std::optional<qint64> number(const QString& sql, const QVariantList& values = {});
    bool noteTimes(qint64 after);
    std::optional<bool> givesMore(const QString& rows, const QVariantList& values, int most);

    static constexpr std::size_t NO_GROUP = ~std::size_t{0};
    /// How a search goes about it.
    struct Plan
    {
        std::size_t group = NO_GROUP; ///< of conditions, whose index is used
        bool isNarrow = false; ///< so few rows fulfil these that the others are not looked at
        std::vector<WantedWord> asked;    ///< words that the index is asked for
        std::vector<WantedWord> compared; ///< words that are looked for in each text
    };
    std::optional<Plan> planOf(const ArchiveQuery& query);
    struct Ids
    {
        qint64 first;
        qint64 behind; ///< the last one
    };
    std::optional<Ids> idsOf(const ArchiveQuery& query);

    QString m_connection; ///< its name
    const ArchiveDialect& m_dialect;
    QString m_place;
    QString m_error;
};

} // namespace morsehost
