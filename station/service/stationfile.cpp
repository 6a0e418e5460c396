// SPDX-License-Identifier: MIT
#include "station/service/stationfile.h"

#include "station/archive/archive.h"
#include "station/decoders.h"
#include "station/io/systemtext.h"
#include "station/page/httpserver.h"
#include "station/service/stationsections.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSettings>

#include <algorithm>
#include <cerrno>

namespace morsehost {

namespace stationfile {

namespace {

const qint64 MAX_FILE_BYTES = qint64{1024} * 1024;

struct FormatWord
{
    const char* name;
    SampleFormat::Word word;
};
const FormatWord FORMAT_WORDS[] = {{"s16", SampleFormat::Word::S16},
                                   {"f32", SampleFormat::Word::F32},
                                   {"u8", SampleFormat::Word::U8},
                                   {"s8", SampleFormat::Word::S8}};

QString readPath(SectionReader& section, const char* key, const QDir& beside)
{
    const QString given = section.text(key);
    if (given.isEmpty())
        return {};
    QString path = QDir::cleanPath(beside.absoluteFilePath(given));
    if (!QFileInfo::exists(path))
        section.fail(QStringLiteral("%1: %2").arg(path, systemError(ENOENT)), key);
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
    for (const char* const name : {UNSENT, UNPUBLISHED, "files"}) {
        const QFileInfo below(QDir(path).filePath(QLatin1String(name)));
        if (below.exists() && !below.isDir())
            section.fail(QStringLiteral("%1 is not a folder").arg(below.filePath()), "folder");
    }
    return path;
}

QString readArchive(SectionReader& section, const QString& folder, const QDir& beside)
{
    QString given = section.text("archive");
    if (isArchiveOnServer(given)) {
        const QString fault = archiveUrlFault(given);
        if (!fault.isEmpty())
            section.fail(QStringLiteral("archive ") + fault, "archive");
        return given;
    }
    if (given.contains(QLatin1String("://")))
        section.fail(
            QStringLiteral("archive takes a file or postgresql://USER:PASSWORD@HOST/DATABASE"),
            "archive");
    QString path = given.isEmpty() ? QDir(folder).filePath(QStringLiteral("archive.db"))
                                   : QDir::cleanPath(beside.absoluteFilePath(archivePath(given)));
    if (const QString fault = archiveFileFault(path); !fault.isEmpty())
        section.fail(path + QLatin1Char(' ') + fault, given.isEmpty() ? "folder" : "archive");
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
    if (QFileInfo::exists(mqtt.ca)) {
        const QString fault = authorityFault(mqtt.ca);
        if (!fault.isEmpty())
            section.fail(fault, "ca");
    }
    section.check();
    return mqtt;
}

// Names become names of folders and of topics.
constexpr int MOST_NAME_CHARACTERS = 64;

bool isUsableName(const QString& name)
{
    for (const QChar c : name) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_'))
            return false;
    }
    return !name.isEmpty() && name.size() <= MOST_NAME_CHARACTERS;
}

// QSettings reads the names of sections as Latin-1.
bool isUsableSectionName(const QString& name)
{
    return isUsableName(name) &&
           std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x80; });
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

// Where the samples come from.
void readSource(SectionReader& section, const QDir& beside, ReceiverSettings& receiver)
{
    receiver.command = section.text("command");
    receiver.file = section.text("file");
    if (!receiver.file.isEmpty())
        receiver.file = QDir::cleanPath(beside.absoluteFilePath(receiver.file));
    receiver.tcp = section.text("tcp");
    int inputs = 0;
    for (const char* const key : {"command", "file", "tcp"})
        inputs += section.text(key).isEmpty() ? 0 : 1;
    if (inputs != 1)
        section.fail(
            QStringLiteral("receiver %1 needs one of command, file and tcp").arg(receiver.name));
    if (!receiver.tcp.isEmpty()) {
        bool ok = false;
        const int port = receiver.tcp.section(QLatin1Char(':'), -1).toInt(&ok);
        if (!ok || port < 1 || port > 65535 ||
            receiver.tcp.section(QLatin1Char(':'), 0, -2).isEmpty())
            section.fail(QStringLiteral("tcp takes HOST:PORT, not '%1'").arg(receiver.tcp), "tcp");
    }
    if (!receiver.file.isEmpty() && !QFileInfo::exists(receiver.file))
        section.fail(QStringLiteral("%1: %2").arg(receiver.file, systemError(ENOENT)), "file");
    if (isPipe(receiver.file)) {
        receiver.command = QStringLiteral("exec cat ") + quoted(receiver.file);
        receiver.file.clear();
    }
    receiver.repeat_s = int(section.number("repeat", 0));
    receiver.stall_s = int(section.number("stall", receiver.stall_s));
}

SampleFormat readSamples(SectionReader& section, unsigned use)
{
    SampleFormat samples;
    samples.rate_Hz = section.number("rate", use == BAND ? 48000 : 8000);
    samples.isComplex = section.isOn("iq", false);
    samples.center_Hz = section.number("center", 0);
    const QString format = section.text("format");
    bool isFormat = !section.has("format");
    for (const FormatWord& row : FORMAT_WORDS) {
        if (format != QLatin1String(row.name))
            continue;
        samples.word = row.word;
        isFormat = true;
    }
    if (!isFormat)
        section.fail(QStringLiteral("format takes s16, f32, u8 or s8, not '%1'").arg(format),
                     "format");
    return samples;
}

// Whether each key is for that decoder and source; what becomes a word for the decoder.
void readKeys(SectionReader& section, unsigned use, ReceiverSettings& receiver)
{
    const bool isRecording = !receiver.file.isEmpty();
    receiver.lines[QString()] = section.line();
    for (const KeyRow& row : keyRows()) {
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
}

ReceiverSettings readReceiver(SectionReader& section, const QString& name, const QDir& beside)
{
    ReceiverSettings receiver;
    receiver.name = name;
    if (!isUsableSectionName(name)) {
        section.fail(QStringLiteral("a receiver's name has letters from A to Z, digits, '-' and "
                                    "'_' only, %1 at most")
                         .arg(MOST_NAME_CHARACTERS));
        return receiver;
    }
    readSource(section, beside, receiver);
    if (section.has("decoder"))
        receiver.decoder = decoderSpelled(section.text("decoder"));
    receiver.isSaved = section.isOn("save", true);
    const unsigned use = useOf(receiver.decoder);
    receiver.samples = readSamples(section, use);
    const QStringList teleprinters = teleprinterDecoders();
    if (use == TELEPRINTER && !teleprinters.contains(receiver.decoder))
        section.fail(QStringLiteral("decoder takes Morse, band, %1, not '%2'")
                         .arg(teleprinters.join(QLatin1String(", ")), receiver.decoder),
                     "decoder");
    readKeys(section, use, receiver);
    if (section.has("frequency"))
        receiver.frequency_Hz = section.number("frequency", 0);
    if (section.isOn("pictures", false) && !receiver.isSaved)
        section.fail(QStringLiteral("pictures need save=true"), "pictures");
    section.check();
    return receiver;
}

} // namespace

} // namespace stationfile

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
        for (const stationfile::KeyRow& row : stationfile::keyRows())
            all.push_back(row.key);
        return all;
    }();
    return keys;
}

StationConfiguration readConfiguration(const QString& path, std::vector<ConfigurationFault>& faults)
{
    using namespace stationfile;
    StationConfiguration configuration;
    QFile file(path);
    QString why = whyNoRegularFile(path);
    if (why.isEmpty() && file.size() > MAX_FILE_BYTES)
        why = QStringLiteral("is larger than %1 bytes").arg(MAX_FILE_BYTES);
    if (why.isEmpty() && !file.open(QIODevice::ReadOnly))
        why = file.errorString();
    if (!why.isEmpty()) {
        faults.push_back({0, why});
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
    if (configuration.archiveGigabytes > 0 && isArchiveOnServer(configuration.archive))
        station.fail(QStringLiteral("archive_gigabytes is for an archive in a file; "
                                    "archive_days is for a server too"),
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
                QDir(configuration.folder).filePath(QLatin1String(UNPUBLISHED));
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
