// SPDX-License-Identifier: MIT
#include "station/service/stationfile.h"

#include "signal/limits.h"
#include "signal/teleprinter/line.h"
#include "station/decoders.h"
#include "station/page/httpserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace morsehost {

namespace {

const char* const STATION = "station";
const char* const RECEIVER = "receiver";
const char* const PAGE = "page";
const char* const MQTT = "mqtt";

const qint64 MAX_FILE_BYTES = qint64{1024} * 1024;

enum class Kind { Text, Number, WholeNumber, Switch, Path };

// Which decoders, or which sources of samples, a key is for.
enum Use : unsigned {
    MORSE = 1,
    BAND = 2,
    TELEPRINTER = 4,
    EVERY_DECODER = MORSE | BAND | TELEPRINTER,
    SAMPLES_ALONE = 8, ///< not for a recording
    RECORDING_ALONE = 16,
};

struct KeyRow
{
    ConfigurationKey key;
    double least;
    double most;
    const char* option; ///< of the decoder's command line, null where the station uses it itself
    Kind kind;
    unsigned use = EVERY_DECODER; ///< of a receiver's key
};

// clang-format off
const KeyRow KEYS[] = {
    {{STATION, "name", "name of this station where several share an archive"}, 0, 0, nullptr, Kind::Text},
    {{STATION, "folder", "where files and unsent transmissions are kept"}, 0, 0, nullptr, Kind::Path},
    {{STATION, "archive", "a file, or postgresql://USER:PASSWORD@HOST/DATABASE (default: archive.db in the folder)"}, 0, 0, nullptr, Kind::Text},
    {{STATION, "keep_days", "days after which files are removed (default: 0, never)"}, 0, 36500, nullptr, Kind::WholeNumber},
    {{STATION, "keep_gigabytes", "size of the files above which the oldest days are removed (default: 0, never)"}, 0, 1e6, nullptr, Kind::Number},
    {{STATION, "archive_days", "days after which this station's transmissions leave the archive (default: 0, never)"}, 0, 36500, nullptr, Kind::WholeNumber},
    {{STATION, "archive_gigabytes", "size of an archive in a file above which the oldest transmissions leave it (default: 0, never)"}, 0, 1e6, nullptr, Kind::Number},
    {{PAGE, "listen", "ADDRESS:PORT of the page (default: none)"}, 0, 0, nullptr, Kind::Text},
    {{PAGE, "password", "hash of the page's password, as morsehost password makes it; needed where other machines reach the page"}, 0, 0, nullptr, Kind::Text},
    {{PAGE, "certificate", "a PEM file with the page's certificate and its chain, for HTTPS"}, 0, 0, nullptr, Kind::Path},
    {{PAGE, "key", "a PEM file with the certificate's key"}, 0, 0, nullptr, Kind::Path},
    {{PAGE, "hosts", "names that the page is called by, separated by blanks"}, 0, 0, nullptr, Kind::Text},
    {{MQTT, "url", "mqtt://USER:PASSWORD@HOST:PORT/PREFIX, or mqtts:// for TLS (default: none)"}, 0, 0, nullptr, Kind::Text},
    {{MQTT, "ca", "a PEM file of who signed the broker's certificate (default: whom the system trusts)"}, 0, 0, nullptr, Kind::Path},
    {{RECEIVER, "command", "a command line whose standard output is read"}, 0, 0, nullptr, Kind::Text},
    {{RECEIVER, "file", "a recording, or a named pipe with samples like those of a command"}, 0, 0, nullptr, Kind::Path},
    {{RECEIVER, "tcp", "HOST:PORT that sends samples"}, 0, 0, nullptr, Kind::Text},
    {{RECEIVER, "repeat", "seconds after which a recording begins again (default: 0, never)"}, 0, 86400, nullptr, Kind::WholeNumber, EVERY_DECODER | RECORDING_ALONE},
    {{RECEIVER, "decoder", "Morse, band, or a decoder of the decoder modules file (default: Morse)"}, 0, 0, nullptr, Kind::Text},
    {{RECEIVER, "save", "whether files are kept (default: true)"}, 0, 0, nullptr, Kind::Switch},
    {{RECEIVER, "stall", "seconds without samples after which the receiver is started again (default: 30; 0: never)"}, 0, 86400, nullptr, Kind::WholeNumber, EVERY_DECODER | SAMPLES_ALONE},
    {{RECEIVER, "rate", "samples a second"}, 4000, 10000000, "rate", Kind::WholeNumber, EVERY_DECODER | SAMPLES_ALONE},
    {{RECEIVER, "format", "s16, f32, u8 or s8 (default: s16)"}, 0, 0, "format", Kind::Text, BAND | SAMPLES_ALONE},
    {{RECEIVER, "iq", "whether samples are pairs of I and Q"}, 0, 0, "iq", Kind::Switch, BAND},
    {{RECEIVER, "center", "frequency in Hz that 0 Hz of I and Q stands for"}, 0, 3e12, "center", Kind::Number, BAND},
    {{RECEIVER, "frequency", "receive frequency in Hz"}, 1, 3e12, "frequency", Kind::Number, MORSE | TELEPRINTER},
    {{RECEIVER, "pictures", "whether a picture of each transmission is kept beside its files (default: false)"}, 0, 0, "pictures", Kind::Switch, MORSE},
    {{RECEIVER, "alphabet", "Morse alphabet"}, 0, 0, "alphabet", Kind::Text, MORSE | BAND},
    {{RECEIVER, "map", "map for a teleprinter's characters"}, 0, 0, "map", Kind::Text, TELEPRINTER},
    {{RECEIVER, "baud", "speed of a teleprinter in Bd (default: any of the usual ones)"}, teleprinter::LOWEST_BAUD, teleprinter::HIGHEST_BAUD, "baud", Kind::Number, TELEPRINTER},
    {{RECEIVER, "shift", "between the tones of a teleprinter in Hz (default: any)"}, teleprinter::LEAST_SHIFT_Hz, teleprinter::MOST_SHIFT_Hz, "shift", Kind::Number, TELEPRINTER},
    {{RECEIVER, "reverse", "whether mark is the lower tone of a teleprinter (default: either)"}, 0, 0, "reverse", Kind::Switch, TELEPRINTER},
    {{RECEIVER, "only", "LOW-HIGH in Hz: signals of a band beyond these are left out"}, 0, 0, "only", Kind::Text, BAND},
    {{RECEIVER, "tone", "pitch in Hz to keep to"}, demodulator::LOWEST_SET_TONE_Hz, demodulator::HIGHEST_SET_TONE_Hz, "tone", Kind::Number, MORSE | TELEPRINTER},
    {{RECEIVER, "wpm", "speed to keep to"}, demodulator::LOWEST_SET_SPEED_wpm, demodulator::HIGHEST_SET_SPEED_wpm, "wpm", Kind::Number, MORSE},
};
// clang-format on

struct FormatWord
{
    const char* name;
    SampleFormat::Word word;
};
const FormatWord FORMAT_WORDS[] = {{"s16", SampleFormat::Word::S16},
                                   {"f32", SampleFormat::Word::F32},
                                   {"u8", SampleFormat::Word::U8},
                                   {"s8", SampleFormat::Word::S8}};

// The lines of sections and keys, which QSettings does not report.
class Lines
{
public:
    explicit Lines(const QByteArray& content)
    {
        QString section;
        int number = 0;
        const QList<QByteArray> lines = content.split('\n');
        for (const QByteArray& bytes : lines) {
            ++number;
            const QString line = QString::fromUtf8(bytes).trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
                line.startsWith(QLatin1Char('#')))
                continue;
            if (line.startsWith(QLatin1Char('['))) {
                if (!line.endsWith(QLatin1Char(']')))
                    m_faults.push_back({number, QStringLiteral("the section has no ']'")});
                section = line.mid(1).section(QLatin1Char(']'), 0, 0).trimmed();
                note(section, QString(), number);
                m_sections += section;
                continue;
            }
            if (!line.contains(QLatin1Char('='))) {
                m_faults.push_back({number, QStringLiteral("neither a section nor KEY=VALUE")});
                continue;
            }
            note(section, line.section(QLatin1Char('='), 0, 0).trimmed(), number);
        }
    }

    int of(const QString& section, const QString& key = {}) const
    {
        return m_lines.value(section + QLatin1Char('\n') + key);
    }
    const QStringList& sections() const { return m_sections; }
    const std::vector<ConfigurationFault>& faults() const { return m_faults; }

private:
    void note(const QString& section, const QString& key, int number)
    {
        int& line = m_lines[section + QLatin1Char('\n') + key];
        if (line != 0)
            m_faults.push_back({number, QStringLiteral("'%1' stands in line %2 already")
                                            .arg(key.isEmpty() ? section : key)
                                            .arg(line)});
        line = number;
    }

    QMap<QString, int> m_lines;
    QStringList m_sections;
    std::vector<ConfigurationFault> m_faults;
};

// Values of one section by the rows of its kind.
class SectionReader
{
public:
    SectionReader(QSettings& settings, const Lines& lines, const QString& section, const char* kind,
                  std::vector<ConfigurationFault>& faults)
        : m_settings(settings)
        , m_lines(lines)
        , m_section(section)
        , m_kind(kind)
        , m_faults(faults)
    {
    }

    void fail(const QString& text, const char* key = "") { m_faults.push_back({line(key), text}); }

    bool has(const char* key) const { return m_settings.contains(pathOf(key)); }
    bool isOf(const KeyRow& row) const { return qstrcmp(row.key.section, m_kind) == 0; }
    int line(const char* key = "") const { return m_lines.of(m_section, QLatin1String(key)); }
    /// Values that are none give nothing, or `otherwise`: check() has the faults.
    QString text(const char* key) const
    {
        const QVariant value = m_settings.value(pathOf(key));
        return isList(value) ? QString() : value.toString().trimmed();
    }
    double number(const char* key, double otherwise) const
    {
        return has(key) ? numberOf(rowOf(key), text(key)).value_or(otherwise) : otherwise;
    }
    bool isOn(const char* key, bool otherwise) const
    {
        return has(key) ? switchOf(text(key)).value_or(otherwise) : otherwise;
    }

    /// Every key: whether there is one of that name, and what it holds.
    void check()
    {
        m_settings.beginGroup(m_section);
        const QStringList keys = m_settings.childKeys();
        m_settings.endGroup();
        for (const QString& key : keys) {
            const QByteArray name = key.toUtf8();
            const KeyRow* const row = findRow(name.constData());
            if (!row)
                fail(
                    QStringLiteral("no key '%1' in a [%2] section").arg(key, QLatin1String(m_kind)),
                    name.constData());
            else
                checkValue(*row, key);
        }
    }

private:
    QString pathOf(const char* key) const
    {
        return m_section + QLatin1Char('/') + QLatin1String(key);
    }

    // A comma separates the parts of a list.
    static bool isList(const QVariant& value) { return value.type() == QVariant::StringList; }

    static std::optional<double> numberOf(const KeyRow& row, const QString& text)
    {
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (!ok || value < row.least || value > row.most ||
            (row.kind == Kind::WholeNumber && value != double(qint64(value))))
            return std::nullopt;
        return value;
    }

    static std::optional<bool> switchOf(const QString& text)
    {
        const QString value = text.toLower();
        if (value == QLatin1String("true") || value == QLatin1String("yes"))
            return true;
        if (value == QLatin1String("false") || value == QLatin1String("no"))
            return false;
        return std::nullopt;
    }

    void checkValue(const KeyRow& row, const QString& key)
    {
        const QString value = text(row.key.name);
        if (isList(m_settings.value(pathOf(row.key.name))))
            fail(QStringLiteral("%1 holds a comma: put the value between quotes").arg(key),
                 row.key.name);
        else if (row.kind == Kind::Switch && !switchOf(value))
            fail(QStringLiteral("%1 takes true or false, not '%2'").arg(key, value.toLower()),
                 row.key.name);
        else if ((row.kind == Kind::Number || row.kind == Kind::WholeNumber) &&
                 !numberOf(row, value))
            fail(QStringLiteral("%1 takes a %2number from %3 to %4, not '%5'")
                     .arg(key, QLatin1String(row.kind == Kind::WholeNumber ? "whole " : ""))
                     .arg(row.least, 0, 'g', 12)
                     .arg(row.most, 0, 'g', 12)
                     .arg(value),
                 row.key.name);
    }

    const KeyRow* findRow(const char* key) const
    {
        for (const KeyRow& row : KEYS) {
            if (isOf(row) && qstrcmp(row.key.name, key) == 0)
                return &row;
        }
        return nullptr;
    }

    const KeyRow& rowOf(const char* key) const
    {
        const KeyRow* const row = findRow(key);
        Q_ASSERT(row);
        return *row;
    }

    QSettings& m_settings;
    const Lines& m_lines;
    QString m_section;
    const char* m_kind;
    std::vector<ConfigurationFault>& m_faults;
};

bool isOnServer(const QString& archive)
{
    return QUrl(archive).scheme() == QLatin1String("postgresql");
}

QString readPath(SectionReader& section, const char* key, const QDir& beside)
{
    const QString given = section.text(key);
    if (given.isEmpty())
        return {};
    QString path = QDir::cleanPath(beside.absoluteFilePath(given));
    if (!QFileInfo::exists(path))
        section.fail(QStringLiteral("no such file: %1").arg(path), key);
    return path;
}

QString readFolder(SectionReader& section, const QDir& beside)
{
    const QString given = section.text("folder");
    if (given.isEmpty())
        section.fail(QStringLiteral("folder is missing in [station]"));
    QString path = QDir::cleanPath(beside.absoluteFilePath(given));
    QFileInfo there(path);
    while (!there.exists() && !there.isRoot())
        there.setFile(there.path());
    if (!there.isDir())
        section.fail(QStringLiteral("%1 is not a folder").arg(there.filePath()), "folder");
    return path;
}

QString readArchive(SectionReader& section, const QString& folder, const QDir& beside)
{
    QString given = section.text("archive");
    if (given.isEmpty())
        return QDir(folder).filePath(QStringLiteral("archive.db"));
    if (isOnServer(given)) {
        if (QUrl(given).path().indexOf(QLatin1Char('/')) != 0 || QUrl(given).path().size() < 2)
            section.fail(QStringLiteral("archive names no database"), "archive");
        return given;
    }
    if (given.contains(QLatin1String("://")))
        section.fail(
            QStringLiteral("archive takes a file or postgresql://USER:PASSWORD@HOST/DATABASE"),
            "archive");
    const QString file = QString(given).remove(QRegularExpression(QStringLiteral("^sqlite:")));
    QString path = QDir::cleanPath(beside.absoluteFilePath(file));
    if (QFileInfo(path).isDir())
        section.fail(QStringLiteral("%1 is a folder").arg(path), "archive");
    return path;
}

// "127.0.0.1:8073", "[::1]:8073", "localhost:8073"
bool readListen(const QString& text, PageSettings& page)
{
    QString name = text.section(QLatin1Char(':'), 0, -2);
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = name.mid(1, name.size() - 2);
    if (name == QLatin1String("localhost"))
        name = QStringLiteral("127.0.0.1");
    bool ok = false;
    page.port = text.section(QLatin1Char(':'), -1).toInt(&ok);
    QHostAddress address;
    if (!ok || page.port < 0 || page.port > 65535 || !address.setAddress(name))
        return false;
    page.address = address.toString();
    return true;
}

PageSettings readPage(SectionReader& section, const QDir& beside)
{
    PageSettings page;
    const QString listen = section.text("listen");
    if (listen.isEmpty())
        section.fail(QStringLiteral("listen is missing in [page]"));
    else if (!readListen(listen, page))
        section.fail(QStringLiteral("listen takes ADDRESS:PORT such as 127.0.0.1:8073, not '%1'")
                         .arg(listen),
                     "listen");
    page.passwordHash = section.text("password").toUtf8();
    if (!page.passwordHash.isEmpty() && !isPasswordHash(page.passwordHash))
        section.fail(QStringLiteral("password takes what 'morsehost password' prints"), "password");
    const bool isLocal = page.address.isEmpty() || QHostAddress(page.address).isLoopback();
    if (!isLocal && page.passwordHash.isEmpty())
        section.fail(QStringLiteral("a page that other machines reach needs a password"), "listen");
    page.certificate = readPath(section, "certificate", beside);
    page.key = readPath(section, "key", beside);
    if (page.certificate.isEmpty() != page.key.isEmpty())
        section.fail(QStringLiteral("certificate and key belong together"));
    else if (QFileInfo::exists(page.certificate) && QFileInfo::exists(page.key)) {
        const QString fault = certificateFault(page.certificate, page.key);
        if (!fault.isEmpty())
            section.fail(fault, "certificate");
    }
    page.hosts = section.text("hosts").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& host : qAsConst(page.hosts)) {
        if (host.contains(QLatin1Char('/')) || host.contains(QLatin1Char(':')))
            section.fail(
                QStringLiteral("hosts takes names such as radio.example, not '%1'").arg(host),
                "hosts");
    }
    section.check();
    return page;
}

MqttSettings readMqtt(SectionReader& section, const QDir& beside)
{
    MqttSettings mqtt;
    mqtt.url = section.text("url");
    if (const QString fault = mqttUrlFault(mqtt.url); !fault.isEmpty())
        section.fail(QStringLiteral("url: %1").arg(fault), "url");
    mqtt.ca = readPath(section, "ca", beside);
    section.check();
    return mqtt;
}

// Names become names of folders and of topics.
bool isUsableName(const QString& name)
{
    for (const QChar c : name) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_'))
            return false;
    }
    return !name.isEmpty() && name.size() <= 64;
}

unsigned useOf(const QString& decoder)
{
    if (decoder == QLatin1String(MORSE_DECODER))
        return MORSE;
    return decoder == QLatin1String("band") ? BAND : TELEPRINTER;
}

bool isPipe(const QString& path)
{
    const QFileInfo file(path);
    return file.exists() && !file.isFile() && !file.isDir();
}

// As one word for the shell.
QString quoted(QString text)
{
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QLatin1String("'\\''")) +
           QLatin1Char('\'');
}

ReceiverSettings readReceiver(SectionReader& section, const QString& name, const QDir& beside)
{
    ReceiverSettings receiver;
    receiver.name = name;
    if (!isUsableName(name))
        section.fail(QStringLiteral("a receiver's name has letters, digits, '-' and '_' only"));
    receiver.command = section.text("command");
    receiver.file = section.text("file");
    if (!receiver.file.isEmpty())
        receiver.file = QDir::cleanPath(beside.absoluteFilePath(receiver.file));
    receiver.tcp = section.text("tcp");
    int inputs = 0;
    for (const char* const key : {"command", "file", "tcp"})
        inputs += section.has(key) ? 1 : 0;
    if (inputs != 1)
        section.fail(QStringLiteral("receiver %1 needs one of command, file and tcp").arg(name));
    if (!receiver.tcp.isEmpty()) {
        bool ok = false;
        const int port = receiver.tcp.section(QLatin1Char(':'), -1).toInt(&ok);
        if (!ok || port < 1 || port > 65535 ||
            receiver.tcp.section(QLatin1Char(':'), 0, -2).isEmpty())
            section.fail(QStringLiteral("tcp takes HOST:PORT, not '%1'").arg(receiver.tcp), "tcp");
    }
    if (!receiver.file.isEmpty() && !QFileInfo::exists(receiver.file))
        section.fail(QStringLiteral("no such file: %1").arg(receiver.file), "file");
    if (isPipe(receiver.file)) {
        receiver.command = QStringLiteral("exec cat ") + quoted(receiver.file);
        receiver.file.clear();
    }
    receiver.repeat_s = int(section.number("repeat", 0));
    if (section.has("decoder"))
        receiver.decoder = section.text("decoder");
    receiver.isSaved = section.isOn("save", true);
    receiver.stall_s = int(section.number("stall", receiver.stall_s));
    const unsigned use = useOf(receiver.decoder);
    receiver.samples.rate_Hz = section.number("rate", use == BAND ? 48000 : 8000);
    receiver.samples.isComplex = section.isOn("iq", false);
    receiver.samples.center_Hz = section.number("center", 0);
    const QString format = section.text("format");
    bool isFormat = !section.has("format");
    for (const FormatWord& row : FORMAT_WORDS) {
        if (format != QLatin1String(row.name))
            continue;
        receiver.samples.word = row.word;
        isFormat = true;
    }
    if (!isFormat)
        section.fail(QStringLiteral("format takes s16, f32, u8 or s8, not '%1'").arg(format),
                     "format");
    const QStringList teleprinters = teleprinterDecoders();
    if (use == TELEPRINTER && !teleprinters.contains(receiver.decoder))
        section.fail(QStringLiteral("decoder takes Morse, band, %1, not '%2'")
                         .arg(teleprinters.join(QLatin1String(", ")), receiver.decoder),
                     "decoder");
    const bool isRecording = !receiver.file.isEmpty();
    receiver.lines[QString()] = section.line();
    for (const KeyRow& row : KEYS) {
        if (!section.isOf(row) || !section.has(row.key.name))
            continue;
        receiver.lines[QLatin1String(row.key.name)] = section.line(row.key.name);
        if ((row.use & use) == 0)
            section.fail(QStringLiteral("%1 is not for the decoder %2")
                             .arg(QLatin1String(row.key.name), receiver.decoder),
                         row.key.name);
        if ((row.use & SAMPLES_ALONE) != 0 && isRecording)
            section.fail(QStringLiteral("%1 is for a command, a pipe or an address, not for a "
                                        "recording")
                             .arg(QLatin1String(row.key.name)),
                         row.key.name);
        if ((row.use & RECORDING_ALONE) != 0 && !isRecording)
            section.fail(
                QStringLiteral("%1 is for a recording alone").arg(QLatin1String(row.key.name)),
                row.key.name);
        if (!row.option)
            continue;
        const QString option = QStringLiteral("--") + QLatin1String(row.option);
        if (row.kind == Kind::Switch) {
            if (section.isOn(row.key.name, false))
                receiver.options += option;
            continue;
        }
        receiver.options += {option, section.text(row.key.name)};
    }
    if (section.isOn("pictures", false) && !receiver.isSaved)
        section.fail(QStringLiteral("pictures need save=true"), "pictures");
    section.check();
    return receiver;
}

} // namespace

int sampleBytes(const SampleFormat& format)
{
    const int channels = format.isComplex ? 2 : 1;
    switch (format.word) {
    case SampleFormat::Word::F32:
        return 4 * channels;
    case SampleFormat::Word::S16:
        return 2 * channels;
    case SampleFormat::Word::U8:
    case SampleFormat::Word::S8:
        break;
    }
    return channels;
}

bool ReceiverSettings::operator==(const ReceiverSettings& other) const
{
    return name == other.name && command == other.command && file == other.file &&
           tcp == other.tcp && repeat_s == other.repeat_s && decoder == other.decoder &&
           options == other.options && isSaved == other.isSaved && stall_s == other.stall_s;
}

const std::vector<ConfigurationKey>& configurationKeys()
{
    static const std::vector<ConfigurationKey> keys = [] {
        std::vector<ConfigurationKey> all;
        for (const KeyRow& row : KEYS)
            all.push_back(row.key);
        return all;
    }();
    return keys;
}

StationConfiguration readConfiguration(const QString& path, std::vector<ConfigurationFault>& faults)
{
    StationConfiguration configuration;
    QFile file(path);
    if (!QFileInfo(path).isFile() || file.size() > MAX_FILE_BYTES ||
        !file.open(QIODevice::ReadOnly)) {
        faults.push_back({0, QStringLiteral("cannot be read")});
        return configuration;
    }
    const Lines lines(file.readAll());
    faults = lines.faults();
    QSettings settings(path, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    const QDir beside = QFileInfo(path).absoluteDir();

    const QString stationSection = QLatin1String(STATION);
    SectionReader station(settings, lines, stationSection, STATION, faults);
    configuration.name = station.text("name");
    if (!configuration.name.isEmpty() && !isUsableName(configuration.name))
        station.fail(QStringLiteral("a station's name has letters, digits, '-' and '_' only"),
                     "name");
    configuration.folder = readFolder(station, beside);
    configuration.archive = readArchive(station, configuration.folder, beside);
    configuration.keepDays = int(station.number("keep_days", 0));
    configuration.keepGigabytes = station.number("keep_gigabytes", 0);
    configuration.archiveDays = int(station.number("archive_days", 0));
    configuration.archiveGigabytes = station.number("archive_gigabytes", 0);
    if (configuration.archiveGigabytes > 0 && isOnServer(configuration.archive))
        station.fail(QStringLiteral("archive_gigabytes is for an archive in a file"),
                     "archive_gigabytes");
    station.check();

    for (const QString& section : lines.sections()) {
        if (section == stationSection)
            continue;
        if (section == QLatin1String(PAGE)) {
            SectionReader reader(settings, lines, section, PAGE, faults);
            configuration.page = readPage(reader, beside);
            continue;
        }
        if (section == QLatin1String(MQTT)) {
            SectionReader reader(settings, lines, section, MQTT, faults);
            configuration.mqtt = readMqtt(reader, beside);
            configuration.mqtt.station = configuration.name;
            configuration.mqtt.folder =
                QDir(configuration.folder).filePath(QStringLiteral("unpublished"));
            continue;
        }
        const QString prefix = QLatin1String(RECEIVER) + QLatin1Char(' ');
        if (!section.startsWith(prefix)) {
            faults.push_back(
                {lines.of(section), QStringLiteral("no section [%1]; there are [station], [page], "
                                                   "[mqtt] and [receiver NAME]")
                                        .arg(section)});
            continue;
        }
        SectionReader reader(settings, lines, section, RECEIVER, faults);
        configuration.receivers.push_back(
            readReceiver(reader, section.mid(prefix.size()).trimmed(), beside));
    }
    if (configuration.receivers.empty())
        faults.push_back({0, QStringLiteral("names no receiver")});
    std::stable_sort(
        faults.begin(), faults.end(),
        [](const ConfigurationFault& a, const ConfigurationFault& b) { return a.line < b.line; });
    return configuration;
}

} // namespace morsehost
