// SPDX-License-Identifier: MIT
#include "station/service/stationsections.h"

#include "signal/band/bandreceiver.h"
#include "signal/limits.h"
#include "signal/teleprinter/line.h"

namespace morsehost {
namespace stationfile {

namespace {

// A comma separates the parts of a list.
bool isList(const QVariant& value)
{
    return value.type() == QVariant::StringList;
}

// Where QSettings sees the end of a line.
enum class LineEnd {
    Usual,
    AtSemicolon, ///< outside of quotes: the rest is lost
    InQuotes,    ///< it reads on in the next line
    AtBackslash, ///< likewise
};

LineEnd endOf(const QString& line)
{
    bool isQuoted = false;
    for (int i = 0; i < line.size(); ++i) {
        if (line[i] == QLatin1Char('\\')) {
            ++i;
            if (i == line.size())
                return LineEnd::AtBackslash;
        } else if (line[i] == QLatin1Char('"')) {
            isQuoted = !isQuoted;
        } else if (line[i] == QLatin1Char(';') && !isQuoted) {
            return LineEnd::AtSemicolon;
        }
    }
    return isQuoted ? LineEnd::InQuotes : LineEnd::Usual;
}

std::optional<double> numberOf(const KeyRow& row, const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || value < row.least || value > row.most ||
        (row.kind == Kind::WholeNumber && value != double(qint64(value))))
        return std::nullopt;
    return value;
}

std::optional<bool> switchOf(const QString& text)
{
    const QString value = text.toLower();
    if (value == QLatin1String("true") || value == QLatin1String("yes"))
        return true;
    if (value == QLatin1String("false") || value == QLatin1String("no"))
        return false;
    return std::nullopt;
}

} // namespace

const std::vector<KeyRow>& keyRows()
{
    // clang-format off
    static const std::vector<KeyRow> rows = {
        {{STATION, "name", "name of this station where several share an archive"}, 0, 0, nullptr, Kind::Text},
        {{STATION, "folder", "where files and unsent transmissions are kept"}, 0, 0, nullptr, Kind::Path},
        {{STATION, "archive", "a file, or postgresql://USER:PASSWORD@HOST/DATABASE (default: archive.db in the folder)"}, 0, 0, nullptr, Kind::Text},
        {{STATION, "keep_days", "days after which files are removed (default: 0, never)"}, 0, 36500, nullptr, Kind::WholeNumber},
        {{STATION, "keep_gigabytes", "size of the files above which the oldest days are removed, then the oldest files of today (default: 0, never)"}, 0, 1e6, nullptr, Kind::Number},
        {{STATION, "archive_days", "days after which this station's transmissions leave the archive (default: 0, never)"}, 0, 36500, nullptr, Kind::WholeNumber},
        {{STATION, "archive_gigabytes", "size of an archive in a file above which the oldest transmissions leave it (default: 0, never)"}, 0, 1e6, nullptr, Kind::Number},
        {{PAGE, "listen", "ADDRESS:PORT of the page (default: none)"}, 0, 0, nullptr, Kind::Text},
        {{PAGE, "password", "hash of the page's password, as morsehost password makes it; needed where other machines reach the page"}, 0, 0, nullptr, Kind::Text},
        {{PAGE, "certificate", "a PEM file with the page's certificate and its chain, for HTTPS"}, 0, 0, nullptr, Kind::Path},
        {{PAGE, "key", "a PEM file with the certificate's key"}, 0, 0, nullptr, Kind::Path},
        {{PAGE, "hosts", "names that the page is called by, separated by blanks"}, 0, 0, nullptr, Kind::Text},
        {{MQTT, "url", "mqtt://USER:PASSWORD@HOST:PORT/PREFIX, or mqtts:// for TLS (default: none)"}, 0, 0, nullptr, Kind::Text},
        {{MQTT, "ca", "a PEM file of the authority that signed the broker's certificate (default: those of the system)"}, 0, 0, nullptr, Kind::Path},
        {{RECEIVER, "command", "a command line whose standard output is read"}, 0, 0, nullptr, Kind::Text},
        {{RECEIVER, "file", "a recording, or a named pipe with samples like those of a command"}, 0, 0, nullptr, Kind::Path},
        {{RECEIVER, "tcp", "HOST:PORT that sends samples"}, 0, 0, nullptr, Kind::Text},
        {{RECEIVER, "repeat", "seconds after which a recording begins again (default: 0, never)"}, 0, 86400, nullptr, Kind::WholeNumber, EVERY_DECODER | RECORDING_ALONE},
        {{RECEIVER, "decoder", "Morse, band, or a decoder of the decoder modules file (default: Morse)"}, 0, 0, nullptr, Kind::Text},
        {{RECEIVER, "save", "whether files are kept (default: true)"}, 0, 0, nullptr, Kind::Switch},
        {{RECEIVER, "stall", "seconds without samples after which the receiver is started again (default: 30; 0: never)"}, 0, 86400, nullptr, Kind::WholeNumber, EVERY_DECODER | SAMPLES_ALONE},
        {{RECEIVER, "rate", "samples a second"}, demodulator::LOWEST_BAND_RATE_Hz, demodulator::HIGHEST_BAND_RATE_Hz, "rate", Kind::WholeNumber, EVERY_DECODER | SAMPLES_ALONE},
        {{RECEIVER, "format", "s16, f32, u8 or s8 (default: s16)"}, 0, 0, "format", Kind::Text, BAND | SAMPLES_ALONE},
        {{RECEIVER, "iq", "whether samples are pairs of I and Q"}, 0, 0, "iq", Kind::Switch, BAND},
        {{RECEIVER, "center", "frequency in Hz that 0 Hz of I and Q stands for"}, 0, 3e12, "center", Kind::Number, BAND},
        {{RECEIVER, "frequency", "receive frequency in Hz"}, 1, 3e12, "frequency", Kind::Number, MORSE | TELEPRINTER},
        {{RECEIVER, "pictures", "whether a picture of each transmission is kept beside its files (default: false)"}, 0, 0, "pictures", Kind::Switch},
        {{RECEIVER, "alphabet", "Morse alphabet"}, 0, 0, "alphabet", Kind::Text, MORSE | BAND},
        {{RECEIVER, "cut_numbers", "on or off: whether a dash alone after a figure is a zero (default: on)"}, 0, 0, "cut-numbers", Kind::Text, MORSE | BAND},
        {{RECEIVER, "map", "map for a teleprinter's characters; of a band, for those of its teleprinters that it is for"}, 0, 0, "map", Kind::Text, TELEPRINTER | BAND},
        {{RECEIVER, "baud", "speed of a teleprinter in Bd (default: any of the usual ones)"}, teleprinter::LOWEST_BAUD, teleprinter::HIGHEST_BAUD, "baud", Kind::Number, TELEPRINTER},
        {{RECEIVER, "shift", "between the tones of a teleprinter in Hz (default: any)"}, teleprinter::LEAST_SHIFT_Hz, teleprinter::MOST_SHIFT_Hz, "shift", Kind::Number, TELEPRINTER},
        {{RECEIVER, "reverse", "whether mark is the lower tone of a teleprinter (default: either)"}, 0, 0, "reverse", Kind::Switch, TELEPRINTER},
        {{RECEIVER, "parity", "none, even or odd: the element beside the seven or eight bits of ASCII (default: as it is sent)"}, 0, 0, "parity", Kind::Text, TELEPRINTER},
        {{RECEIVER, "unshift_on_space", "yes or no: whether a blank brings back a teleprinter's letters (default: as the text shows)"}, 0, 0, "unshift-on-space", Kind::Text, TELEPRINTER | BAND},
        {{RECEIVER, "only", "LOW-HIGH in Hz: signals of a band beyond these are left out"}, 0, 0, "only", Kind::Text, BAND},
        {{RECEIVER, "least_snr", "signals of a band with less than so many dB over the noise in 500 Hz are left out (default: -30)"}, -30, 60, "least-snr", Kind::Number, BAND},
        {{RECEIVER, "most", "so many signals of a band are followed at most, the strongest (default: 2000)"}, 1, demodulator::MOST_BAND_SIGNALS, "most", Kind::WholeNumber, BAND},
        {{RECEIVER, "tone", "pitch in Hz to keep to"}, demodulator::LOWEST_SET_TONE_Hz, demodulator::HIGHEST_SET_TONE_Hz, "tone", Kind::Number, MORSE | TELEPRINTER},
        {{RECEIVER, "wpm", "speed to keep to"}, demodulator::LOWEST_SET_SPEED_wpm, demodulator::HIGHEST_SET_SPEED_wpm, "wpm", Kind::Number, MORSE},
    };
    // clang-format on
    return rows;
}

Lines::Lines(const QByteArray& content)
{
    QString section;
    int number = 0;
    const QList<QByteArray> lines = content.split('\n');
    for (const QByteArray& bytes : lines) {
        ++number;
        const QString line = QString::fromUtf8(bytes).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        // Of a comment behind '#' too: to QSettings it is a line like any other.
        const LineEnd end = endOf(line);
        if (end == LineEnd::InQuotes)
            m_faults.push_back({number, QStringLiteral("a quote is not closed in this line")});
        if (end == LineEnd::AtBackslash)
            m_faults.push_back({number, QStringLiteral("a line cannot end in a '\\'")});
        if (line.startsWith(QLatin1Char('#')))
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
        const QString key = line.section(QLatin1Char('='), 0, 0).trimmed();
        if (m_sections.isEmpty())
            m_faults.push_back({number, QStringLiteral("'%1' stands before any section").arg(key)});
        // QSettings takes it for a group.
        if (key.contains(QLatin1Char('/')) || key.contains(QLatin1Char('\\')))
            m_faults.push_back({number, QStringLiteral("no key '%1'").arg(key)});
        if (end == LineEnd::AtSemicolon)
            m_faults.push_back(
                {number, QStringLiteral("%1 holds a ';': put the value between quotes").arg(key)});
        note(section, key, number);
    }
}

void Lines::note(const QString& section, const QString& key, int number)
{
    int& line = m_lines[section + QLatin1Char('\n') + key];
    if (line != 0)
        m_faults.push_back({number, QStringLiteral("'%1' stands in line %2 already")
                                        .arg(key.isEmpty() ? section : key)
                                        .arg(line)});
    line = number;
}

SectionReader::SectionReader(QSettings& settings, const Lines& lines, const QString& section,
                             const char* kind, std::vector<ConfigurationFault>& faults)
    : m_settings(settings)
    , m_lines(lines)
    , m_section(section)
    , m_kind(kind)
    , m_faults(faults)
{
}

QString SectionReader::pathOf(const char* key) const
{
    return m_section + QLatin1Char('/') + QLatin1String(key);
}

QString SectionReader::text(const char* key) const
{
    const QVariant value = m_settings.value(pathOf(key));
    return isList(value) ? QString() : value.toString().trimmed();
}

double SectionReader::number(const char* key, double otherwise) const
{
    return has(key) ? numberOf(rowOf(key), text(key)).value_or(otherwise) : otherwise;
}

bool SectionReader::isOn(const char* key, bool otherwise) const
{
    return has(key) ? switchOf(text(key)).value_or(otherwise) : otherwise;
}

void SectionReader::check()
{
    m_settings.beginGroup(m_section);
    const QStringList keys = m_settings.childKeys();
    m_settings.endGroup();
    for (const QString& key : keys) {
        const QByteArray name = key.toUtf8();
        const KeyRow* const row = findRow(name.constData());
        if (!row)
            fail(QStringLiteral("no key '%1' in a [%2] section").arg(key, QLatin1String(m_kind)),
                 name.constData());
        else
            checkValue(*row, key);
    }
}

void SectionReader::checkValue(const KeyRow& row, const QString& key)
{
    const QString value = text(row.key.name);
    if (isList(m_settings.value(pathOf(row.key.name))))
        fail(QStringLiteral("%1 holds a comma: put the value between quotes").arg(key),
             row.key.name);
    else if (row.kind == Kind::Switch && !switchOf(value))
        fail(QStringLiteral("%1 takes true or false, not '%2'").arg(key, value.toLower()),
             row.key.name);
    else if ((row.kind == Kind::Number || row.kind == Kind::WholeNumber) && !numberOf(row, value))
        fail(QStringLiteral("%1 takes a %2number from %3 to %4, not '%5'")
                 .arg(key, QLatin1String(row.kind == Kind::WholeNumber ? "whole " : ""))
                 .arg(row.least, 0, 'g', 12)
                 .arg(row.most, 0, 'g', 12)
                 .arg(value),
             row.key.name);
}

const KeyRow* SectionReader::findRow(const char* key) const
{
    for (const KeyRow& row : keyRows()) {
        if (isOf(row) && qstrcmp(row.key.name, key) == 0)
            return &row;
    }
    return nullptr;
}

const KeyRow& SectionReader::rowOf(const char* key) const
{
    const KeyRow* const row = findRow(key);
    Q_ASSERT(row);
    return *row;
}

} // namespace stationfile
} // namespace morsehost
