// SPDX-License-Identifier: MIT
// morsehost search: finds transmissions in the archive.
#include "app/commands/commands.h"

#include "app/console/complain.h"
#include "app/console/exitstatus.h"
#include "app/console/printable.h"
#include "station/archive/archive.h"
#include "station/archive/querytext.h"
#include "station/archive/receptions.h"
#include "station/archive/wantedwords.h"
#include "station/decoders.h"
#include "station/io/interrupt.h"
#include "station/io/output.h"
#include "station/io/systemtext.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <unistd.h>

namespace morsehost {

namespace {

// Where the service keeps it.
const char* const DEFAULT_ARCHIVE = "/var/lib/morsehost/archive.db";

constexpr int DEFAULT_LIMIT = 1000;
constexpr int FOLLOWED_AT_ONCE = 1000;
constexpr unsigned long FOLLOW_PAUSE_ms = 500;
constexpr unsigned long LONGEST_PAUSE_ms = 30000;

QDateTime utc(qint64 time_us)
{
    return QDateTime::fromMSecsSinceEpoch(time_us / 1000, Qt::UTC);
}

// A further reception is set off, and says who has heard it.
QString also(const ArchiveRecord& record)
{
    QStringList names{record.station, record.transmission.receiver};
    names.removeAll(QString());
    return QStringLiteral("  also %1").arg(onOneLine(names.join(QLatin1Char('/'))));
}

QByteArray textLine(const ArchivedReception& reception)
{
    const ArchiveRecord& record = reception.transmission.record;
    const Transmission& transmission = record.transmission;
    QStringList fields;
    if (reception.copyOf)
        fields += also(record);
    fields += utc(transmission.start_us).toString(Qt::ISODate);
    const auto add = [&fields](const std::optional<double>& number, double scale, int decimals,
                               const char* unit) {
        if (number)
            fields += QString::number(*number / scale, 'f', decimals) + QLatin1Char(' ') +
                      QLatin1String(unit);
    };
    add(transmission.frequency_Hz, 1000, 2, "kHz");
    add(transmission.speed_wpm, 1, 0, "wpm");
    add(transmission.baudRate, 1, 2, "Bd");
    add(transmission.snr_dB, 1, 0, "dB");
    fields += onOneLine(transmission.text);
    return fields.join(QLatin1String("  ")).toUtf8() + '\n';
}

QJsonObject objectOf(const ArchivedReception& reception)
{
    const ArchivedTransmission& found = reception.transmission;
    QJsonObject object = toJson(found.record.transmission);
    object.insert(QStringLiteral("id"), found.id);
    object.insert(QStringLiteral("key"), found.record.key);
    if (reception.copyOf)
        object.insert(QStringLiteral("copy_of"), *reception.copyOf);
    if (!found.record.station.isEmpty())
        object.insert(QStringLiteral("station"), found.record.station);
    return object;
}

QByteArray jsonLine(const ArchivedReception& reception)
{
    return QJsonDocument(objectOf(reception)).toJson(QJsonDocument::Compact) + '\n';
}

// The columns of the CSV form in their order: the members of the JSON object, but for "event".
constexpr const char* CSV_COLUMNS[] = {
    "id",           "key",       "copy_of",       "station",  "receiver", "source",
    "number",       "decoder",   "map",           "start",    "stop",     "tone_Hz",
    "frequency_Hz", "speed_wpm", "baud_rate",     "shift_Hz", "reversed", "snr_dB",
    "text",         "raw_text",  "unknown_codes", "files",
};

// What is not known is empty; the values of a list stand on a line each.
QString csvField(const QJsonValue& value)
{
    if (value.isArray())
        return value.toVariant().toStringList().join(QLatin1Char('\n'));
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15);
    return value.toVariant().toString();
}

// RFC 4180: a field is quoted where it holds what separates fields or lines.
QByteArray csvRow(const QStringList& fields)
{
    QStringList quoted;
    for (QString field : fields) {
        const bool needsQuotes =
            field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"')) ||
            field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r'));
        if (needsQuotes)
            field = QLatin1Char('"') + field.replace(QLatin1Char('"'), QLatin1String("\"\"")) +
                    QLatin1Char('"');
        quoted += field;
    }
    return quoted.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

QByteArray csvHeader()
{
    QStringList names;
    for (const char* column : CSV_COLUMNS)
        names += QLatin1String(column);
    return csvRow(names);
}

QByteArray csvLine(const ArchivedReception& reception)
{
    const QJsonObject object = objectOf(reception);
    QStringList fields;
    for (const char* column : CSV_COLUMNS)
        fields += csvField(object.value(QLatin1String(column)));
    return csvRow(fields);
}

// ADIF: <NAME:LENGTH>value. Its texts are ASCII; lengths count bytes.
QByteArray adifField(const char* name, const QString& value)
{
    QByteArray ascii;
    for (const QChar c : onOneLine(value))
        ascii += c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : '?';
    return '<' + QByteArray(name) + ':' + QByteArray::number(ascii.size()) + '>' + ascii + ' ';
}

QByteArray adifHeader()
{
    return "Transmissions found by morsehost\n" + adifField("ADIF_VER", QStringLiteral("3.1.4")) +
           adifField("PROGRAMID", QStringLiteral("morsehost")) + "<EOH>\n";
}

// The call sign of who sends: the first one behind "DE", else the first one. Empty where there is
// none.
QString callSign(const QString& text)
{
    // A prefix, digits, letters; before and behind it, where and how it is used.
    static const QRegularExpression pattern(QStringLiteral(
        "^(?:[A-Z0-9]{1,4}/)?(?:[A-Z]{1,2}|[0-9][A-Z]|[A-Z][0-9])[0-9]{1,4}[A-Z]{1,4}"
        "(?:/[A-Z0-9]{1,4})?$"));
    QString first;
    bool isBehindDe = false;
    for (const QString& word : text.toUpper().simplified().split(QLatin1Char(' '))) {
        const bool isCall = pattern.match(word).hasMatch();
        if (isCall && isBehindDe)
            return word;
        if (isCall && first.isEmpty())
            first = word;
        isBehindDe = word == QLatin1String("DE");
    }
    return first;
}

// A log has each transmission once, and a call sign in each record.
QByteArray adifLine(const ArchivedReception& reception)
{
    const Transmission& transmission = reception.transmission.record.transmission;
    const QString call = callSign(transmission.text);
    if (reception.copyOf || call.isEmpty())
        return {};
    const QDateTime start = utc(transmission.start_us);
    QByteArray line =
        adifField("CALL", call) +
        adifField("QSO_DATE", start.toString(QStringLiteral("yyyyMMdd"))) +
        adifField("TIME_ON", start.toString(QStringLiteral("hhmmss"))) +
        adifField("TIME_OFF", utc(transmission.stop_us).toString(QStringLiteral("hhmmss")));
    if (transmission.frequency_Hz)
        line += adifField("FREQ", QString::number(*transmission.frequency_Hz / 1e6, 'f', 6));
    line +=
        adifField("MODE", transmission.baudRate ? QStringLiteral("RTTY") : QStringLiteral("CW"));
    line += adifField("COMMENT", transmission.text);
    return line + "<EOR>\n";
}

// One row a form of output.
struct Form
{
    const char* option; ///< null for the default
    QByteArray (*header)();
    QByteArray (*line)(const ArchivedReception&);
};

QByteArray noHeader()
{
    return {};
}

const Form FORMS[] = {
    {nullptr, noHeader, textLine},
    {"json", noHeader, jsonLine},
    {"csv", csvHeader, csvLine},
    {"adif", adifHeader, adifLine},
};

std::optional<qint64> timeOption(Arguments& arguments, const char* option)
{
    if (!arguments.isSet(option))
        return std::nullopt;
    const std::optional<qint64> time_us = archiveTimeOf(arguments.text(option));
    if (!time_us)
        arguments.fail(QStringLiteral("--%1 takes a day or a time from 1970 to 2106 such as "
                                      "2026-05-12T10:15:00.250Z, not '%2'")
                           .arg(QLatin1String(option), arguments.text(option)));
    return time_us;
}

void readFrequency(Arguments& arguments, ArchiveQuery& query)
{
    const QString text = arguments.text("frequency");
    if (arguments.isSet("frequency") && !readArchiveFrequency(text, query))
        arguments.fail(
            QStringLiteral("--frequency takes KHZ or LOW-HIGH in kHz, not '%1'").arg(text));
}

bool write(Output& output, const std::vector<ArchivedTransmission>& found, const Form& form)
{
    for (const ArchivedReception& one : joinReceptions(found))
        output.write(form.line(one));
    return !output.hasFailed();
}

// The one who interrupts does not wait long.
void pauseFor(unsigned long pause_ms)
{
    for (unsigned long waited_ms = 0; waited_ms < pause_ms && !isInterrupted();
         waited_ms += FOLLOW_PAUSE_ms)
        QThread::msleep(FOLLOW_PAUSE_ms);
}

// What is archived from now on, until somebody interrupts or nobody reads. A database that was
// started again is asked again.
void follow(const QString& url, ArchiveQuery query, std::unique_ptr<Archive>& archive,
            Output& output, const Form& form)
{
    query.isOldestFirst = true;
    query.limit = FOLLOWED_AT_ONCE;
    unsigned long pause_ms = FOLLOW_PAUSE_ms;
    while (!isInterrupted() && !output.hasFailed()) {
        QString error;
        if (!archive)
            archive = Archive::open(url, error);
        const auto next = archive ? archive->search(query) : std::nullopt;
        if (!next) {
            complain(QStringLiteral("archive"),
                     (archive ? archive->error() : error) + QStringLiteral("; tried again"));
            archive.reset(); // a connection that failed once may be dead
            pauseFor(pause_ms);
            pause_ms = std::min(2 * pause_ms, LONGEST_PAUSE_ms);
            continue;
        }
        pause_ms = FOLLOW_PAUSE_ms;
        if (!next->empty())
            query.after = next->back().id;
        write(output, *next, form);
        if (next->empty())
            pauseFor(FOLLOW_PAUSE_ms);
    }
}

int run(Arguments& arguments)
{
    ArchiveQuery query;
    query.words = arguments.operands();
    for (const QString& word : qAsConst(query.words)) {
        if (wantedWords({word}).empty())
            arguments.fail(QStringLiteral("'%1' has neither a letter nor a digit").arg(word));
    }
    query.since_us = timeOption(arguments, "since");
    query.until_us = timeOption(arguments, "until");
    readFrequency(arguments, query);
    query.decoder = decoderSpelled(arguments.text("decoder"));
    query.receiver = arguments.text("receiver");
    query.station = arguments.text("station");
    query.limit =
        arguments.wholeNumber("limit", 1, std::numeric_limits<int>::max()).value_or(DEFAULT_LIMIT);
    const Form* form = &FORMS[0];
    for (const Form& one : FORMS) {
        if (!one.option || !arguments.isSet(one.option))
            continue;
        if (form->option)
            arguments.fail(QStringLiteral("--%1 and --%2 exclude each other")
                               .arg(QLatin1String(form->option), QLatin1String(one.option)));
        form = &one;
    }
    if (!arguments.error().isEmpty())
        return EXIT_BAD_USAGE;

    const QString url = arguments.isSet("archive") ? arguments.text("archive")
                                                   : QString::fromLatin1(DEFAULT_ARCHIVE);
    // A file that is not there is not made by looking into it.
    if (!isArchiveOnServer(url) && !QFileInfo::exists(archivePath(url))) {
        complain(archivePath(url), systemError(ENOENT));
        return EXIT_BAD_INPUT;
    }
    QString error;
    std::unique_ptr<Archive> archive = Archive::open(url, error);
    if (!archive) {
        complain(QStringLiteral("archive"), error);
        return EXIT_BAD_INPUT;
    }
    Output output(STDOUT_FILENO);
    output.write(form->header());
    // What is archived while the first search runs is followed.
    const std::optional<qint64> latest = archive->latest();
    const auto found = archive->search(query);
    if (!latest || !found) {
        complain(QStringLiteral("archive"), archive->error());
        return EXIT_BAD_INPUT;
    }
    if (!arguments.isSet("follow")) {
        write(output, *found, *form);
    } else {
        query.after = *latest;
        follow(url, query, archive, output, *form);
    }
    if (!output.error().isEmpty()) {
        complain(QStringLiteral("standard output"), output.error());
        return EXIT_BAD_INPUT;
    }
    return EXIT_DONE;
}

} // namespace

Command searchCommand()
{
    return {
        {"search",
         "[WORD…]",
         0,
         std::numeric_limits<int>::max(),
         "Finds transmissions in the archive. Each WORD occurs in the text, whole and in any\n"
         "letter case; 'DL0*' finds all that begin so. The latest archived come first.",
         {{"archive", "URL",
           "a file, or postgresql://USER:PASSWORD@HOST/DATABASE (default: "
           "/var/lib/morsehost/archive.db)"},
          {"since", "TIME", "only what began at TIME or later: a day or an ISO 8601 time, in UTC"},
          {"until", "TIME", "only what began before TIME"},
          {"frequency", "KHZ", "within 500 Hz of a frequency, or between two: 7000-7040"},
          {"decoder", "NAME", "of this decoder only: Morse, Baudot, ..."},
          {"receiver", "NAME", "of this receiver only"},
          {"station", "NAME", "of this station only"},
          {"limit", "N", "at most N receptions (default: 1000)"},
          {"follow", nullptr, "show what is archived from now on, as it comes"},
          {"json", nullptr, "print one JSON object per line and transmission"},
          {"csv", nullptr, "print comma-separated values with a header"},
          {"adif", nullptr, "print an ADIF record for each that holds a call sign"}},
         "  morsehost search DL0XYZ --since 2026-11-01 --frequency 7000-7040\n"
         "  morsehost search --follow --json\n"},
        run};
}

} // namespace morsehost
