// SPDX-License-Identifier: MIT
#include "station/archive/dialect.h"

#include "station/archive/archive.h"

#include <QSqlDatabase>
#include <QUrl>
#include <QUrlQuery>

namespace morsehost {

namespace {

void setUpSqlite(QSqlDatabase& database, const QString& url)
{
    database.setDatabaseName(archivePath(url));
    database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
}

void setUpPostgresql(QSqlDatabase& database, const QString& url)
{
    const QUrl parsed(url);
    database.setHostName(parsed.host());
    database.setPort(parsed.port(5432));
    database.setDatabaseName(parsed.path().mid(1));
    database.setUserName(parsed.userName(QUrl::FullyDecoded));
    database.setPassword(parsed.password(QUrl::FullyDecoded));
    // What the client library does not know, it refuses when the connection is opened.
    QString options = QStringLiteral("connect_timeout=10");
    const auto items = QUrlQuery(parsed).queryItems(QUrl::FullyDecoded);
    for (const auto& [key, value] : items) {
        QString text = value;
        text.replace(QLatin1String("\\"), QLatin1String("\\\\"));
        text.replace(QLatin1String("'"), QLatin1String("\\'"));
        options += QStringLiteral(";%1='%2'").arg(key, text);
    }
    database.setConnectOptions(options);
}

QString postgresqlUrlFault(const QString& url)
{
    // QUrl has no port where what stands there is none, like where nothing does.
    const QString server = url.section(QLatin1Char('/'), 2, 2).section(QLatin1Char('@'), -1);
    const QString behindAddress = server.section(QLatin1Char(']'), -1);
    const int colon = behindAddress.indexOf(QLatin1Char(':'));
    bool isNumber = false;
    const int port = behindAddress.mid(colon + 1).toInt(&isNumber);
    if (colon >= 0 && (!isNumber || port < 1 || port > 65535))
        return QStringLiteral("has no port from 1 to 65535");
    const QUrl parsed(url);
    if (!parsed.isValid())
        return QStringLiteral("is not postgresql://USER:PASSWORD@HOST:PORT/DATABASE");
    if (parsed.path().size() < 2)
        return QStringLiteral("names no database");
    return {};
}

QString sqliteMatch(const std::vector<WantedWord>& wanted)
{
    QStringList terms;
    for (const WantedWord& one : wanted) {
        terms += QLatin1Char('"') + one.word + QLatin1Char('"') +
                 (one.isPrefix ? QStringLiteral(" *") : QString());
    }
    return terms.join(QLatin1String(" AND "));
}

// The index has words in lower case, and its columns the order of Unicode.
QVariantList sqliteBeginning(const WantedWord& word)
{
    const QString begin = word.word.toLower();
    const uint highest = QChar::LastValidCodePoint;
    return {begin, begin + QString::fromUcs4(&highest, 1)};
}

QString postgresqlMatch(const std::vector<WantedWord>& wanted)
{
    QStringList terms;
    for (const WantedWord& one : wanted) {
        terms += QLatin1Char('\'') + one.word + QLatin1Char('\'') +
                 (one.isPrefix ? QStringLiteral(":*") : QString());
    }
    return terms.join(QLatin1String(" & "));
}

QVariantList postgresqlBeginning(const WantedWord& word)
{
    return {postgresqlMatch({word})};
}

QString postgresqlArray(const QStringList& words)
{
    // Letters and digits alone need no escape.
    return QLatin1Char('{') + words.join(QLatin1Char(',')) + QLatin1Char('}');
}

const ArchiveDialect SQLITE = {
    "QSQLITE",
    nullptr,
    setUpSqlite,
    "SELECT EXISTS (SELECT 1 FROM sqlite_master) AND NOT EXISTS "
    "(SELECT 1 FROM pragma_table_info('transmissions') WHERE name = 'raw_text')",
    {"PRAGMA journal_mode = WAL", "PRAGMA synchronous = FULL"},
    "BEGIN IMMEDIATE",
    "PRAGMA user_version",
    {{"CREATE TABLE transmissions (id INTEGER PRIMARY KEY AUTOINCREMENT, key TEXT NOT NULL UNIQUE, "
      "station TEXT, receiver TEXT, source TEXT, decoder TEXT, number INTEGER, tone_hz REAL, "
      "frequency_hz REAL, speed_wpm REAL, baud_rate REAL, shift_hz REAL, reversed INTEGER, "
      "snr_db REAL, start_us INTEGER NOT NULL, stop_us INTEGER NOT NULL, text TEXT, raw_text TEXT, "
      "map TEXT, unknown_codes TEXT, files TEXT)",
      "CREATE INDEX by_start ON transmissions (start_us)",
      "CREATE INDEX by_frequency ON transmissions (frequency_hz)",
      "CREATE INDEX by_stop ON transmissions (stop_us)",
      // Words alone are looked for, so places within a text need not be kept.
      "CREATE VIRTUAL TABLE words USING fts5 (text, raw_text, content = 'transmissions', "
      "content_rowid = 'id', detail = none, columnsize = 0, "
      "tokenize = \"unicode61 remove_diacritics 0 categories 'L* N* M*'\")",
      "CREATE TRIGGER words_added AFTER INSERT ON transmissions BEGIN "
      "INSERT INTO words (rowid, text, raw_text) VALUES (new.id, new.text, new.raw_text); END",
      "CREATE TRIGGER words_removed AFTER DELETE ON transmissions BEGIN "
      "INSERT INTO words (words, rowid, text, raw_text) "
      "VALUES ('delete', old.id, old.text, old.raw_text); END",
      "PRAGMA user_version = 1"},
     {"CREATE TABLE recordings (key TEXT PRIMARY KEY, source TEXT, transmissions INTEGER)",
      "PRAGMA user_version = 2"},
     {"UPDATE transmissions SET station = '' WHERE station IS NULL", "DROP INDEX by_stop",
      "CREATE INDEX by_station ON transmissions (station, stop_us)", "PRAGMA user_version = 3"},
     {"CREATE INDEX by_receiver ON transmissions (receiver)",
      "CREATE INDEX by_decoder ON transmissions (decoder)", "PRAGMA user_version = 4"},
     {"CREATE TABLE blocks (block INTEGER PRIMARY KEY, first_us INTEGER, last_us INTEGER)",
      "CREATE VIRTUAL TABLE words_of_rows USING fts5vocab (words, instance)",
      "PRAGMA user_version = 5"}},
    nullptr,
    "INSERT OR IGNORE INTO ",
    "",
    nullptr,
    nullptr,
    nullptr,
    " JOIN words ON words.rowid = transmissions.id",
    "words MATCH ?",
    sqliteMatch,
    "words.rowid",
    false,
    "SELECT 1 FROM words_of_rows WHERE term >= ? AND term < ?",
    sqliteBeginning,
    100000,
    nullptr,
    "SELECT (page_count - freelist_count) * page_size "
    "FROM pragma_page_count, pragma_freelist_count, pragma_page_size",
    // A megabyte of the index at once.
    "INSERT INTO words (words, rank) VALUES ('merge', -256)",
    "INSERT INTO words (words, rank) VALUES ('merge', 256)",
    "SELECT total_changes()",
};

const ArchiveDialect POSTGRESQL = {
    "QPSQL",
    postgresqlUrlFault,
    setUpPostgresql,
    nullptr,
    {},
    "BEGIN",
    "SELECT coalesce((SELECT obj_description(to_regclass('transmissions')))::int, 0)",
    {{"CREATE TABLE transmissions (id BIGSERIAL PRIMARY KEY, key TEXT NOT NULL UNIQUE, "
      "station TEXT, receiver TEXT, source TEXT, decoder TEXT, number INTEGER, "
      "tone_hz DOUBLE PRECISION, frequency_hz DOUBLE PRECISION, speed_wpm DOUBLE PRECISION, "
      "baud_rate DOUBLE PRECISION, shift_hz DOUBLE PRECISION, reversed INTEGER, "
      "snr_db DOUBLE PRECISION, start_us BIGINT NOT NULL, stop_us BIGINT NOT NULL, text TEXT, "
      "raw_text TEXT, map TEXT, unknown_codes TEXT, files TEXT, words TSVECTOR)",
      "CREATE INDEX by_start ON transmissions (start_us)",
      "CREATE INDEX by_frequency ON transmissions (frequency_hz)",
      "CREATE INDEX by_stop ON transmissions (stop_us)",
      "CREATE INDEX by_words ON transmissions USING gin (words)",
      "COMMENT ON TABLE transmissions IS '1'"},
     {"CREATE TABLE recordings (key TEXT PRIMARY KEY, source TEXT, transmissions INTEGER)",
      "COMMENT ON TABLE transmissions IS '2'"},
     {"UPDATE transmissions SET station = '' WHERE station IS NULL", "DROP INDEX by_stop",
      "CREATE INDEX by_station ON transmissions (station, stop_us)",
      "COMMENT ON TABLE transmissions IS '3'"},
     {"CREATE INDEX by_receiver ON transmissions (receiver, id)",
      "CREATE INDEX by_decoder ON transmissions (decoder, id)",
      "COMMENT ON TABLE transmissions IS '4'"},
     {"CREATE TABLE blocks (block BIGINT PRIMARY KEY, first_us BIGINT, last_us BIGINT)",
      "COMMENT ON TABLE transmissions IS '5'"}},
    // Ids become visible in ascending order, whichever station writes.
    "SELECT pg_advisory_xact_lock(7025000)",
    "INSERT INTO ",
    " ON CONFLICT (key) DO NOTHING",
    "words",
    "array_to_tsvector(?::text[])",
    postgresqlArray,
    "",
    "words @@ CAST(? AS tsquery)",
    postgresqlMatch,
    "id",
    true,
    "SELECT 1 FROM transmissions WHERE words @@ CAST(? AS tsquery)",
    postgresqlBeginning,
    20000,
    "coalesce(words) @@ CAST(? AS tsquery)",
    "SELECT 0",
    nullptr,
    nullptr,
    nullptr,
};

} // namespace

const ArchiveDialect& archiveDialect(const QString& url)
{
    return isArchiveOnServer(url) ? POSTGRESQL : SQLITE;
}

} // namespace morsehost
