// SPDX-License-Identifier: MIT
// morsehost band: every keyed signal of a band at once.
#include "app/commands/commands.h"

#include "app/commands/bandpictures.h"
#include "app/commands/bandreporter.h"
#include "app/console/complain.h"
#include "app/console/exitstatus.h"
#include "app/options/alphabetoptions.h"
#include "app/options/bandoptions.h"
#include "app/options/soundoptions.h"
#include "app/options/tableoptions.h"
#include "app/options/teleprinteroptions.h"
#include "app/receptionarchive.h"
#include "signal/band/bandreceiver.h"
#include "signal/limits.h"
#include "station/archive/archive.h"
#include "station/archive/recording.h"
#include "station/audio/bandsource.h"
#include "station/bandstation.h"
#include "station/io/folder.h"
#include "station/io/interrupt.h"

#include <QDateTime>
#include <QDir>

#include <complex>
#include <optional>
#include <unistd.h>
#include <vector>

namespace morsehost {

namespace {

constexpr std::size_t PIECE_SAMPLES = 16384;
constexpr int MOST_COLON_CHARACTERS = 1000;

constexpr Word<BandForm> FORMS[] = {{"lines", BandForm::Lines}, {"colon", BandForm::Colon}};

struct BandOptions
{
    BandChoice input;
    demodulator::BandSettings settings;
    StationSettings station;
    BandMap map;
    QString archive; ///< URL, empty for none
    BandForm form = BandForm::Lines;
    int colonCharacters = DEFAULT_COLON_CHARACTERS;
};

// One form; a table needs a terminal to be drawn on.
void readForm(Arguments& arguments, BandOptions& options)
{
    readWord(arguments, "form", FORMS, options.form);
    if (arguments.isSet("json"))
        options.form = BandForm::Json;
    if (arguments.isSet("table") && isatty(STDOUT_FILENO) != 0)
        options.form = BandForm::Table;
    const int forms =
        int(arguments.isSet("form")) + int(arguments.isSet("json")) + int(arguments.isSet("table"));
    if (forms > 1)
        arguments.fail(QStringLiteral("--form, --json and --table exclude each other"));
    const auto characters = arguments.wholeNumber("n", 1, MOST_COLON_CHARACTERS);
    options.colonCharacters = characters.value_or(options.colonCharacters);
    if (characters && options.form != BandForm::Colon)
        arguments.fail(QStringLiteral("-n is for --form colon"));
}

BandOptions readOptions(Arguments& arguments)
{
    BandOptions options;
    readForm(arguments, options);
    // Programs that write colon lines read floating-point numbers unless asked otherwise.
    options.input = readBandOptions(arguments, options.form == BandForm::Colon ? RawFormat::F32
                                                                               : RawFormat::S16);
    const BandRequest& request = options.input.request;
    options.settings.lowest_Hz = options.input.lowest_Hz;
    options.settings.highest_Hz = options.input.highest_Hz;
    if (const auto least_dB = arguments.number("least-snr", -30, 60))
        options.settings.leastSnr_dB = *least_dB;
    if (const auto most = arguments.wholeNumber("most", 1, demodulator::MOST_BAND_SIGNALS))
        options.settings.mostSignals = static_cast<std::size_t>(*most);
    options.settings.unshift = readUnshift(arguments);
    if (const auto jobs = arguments.wholeNumber("jobs", 1, 256))
        options.settings.threads = static_cast<unsigned>(*jobs);

    StationSettings& station = options.station;
    station.alphabet = readAlphabetOptions(arguments);
    station.source = request.name;
    if (arguments.isSet("map"))
        options.map = {arguments.text("map"), directoryOption(arguments, "maps", "maps")};
    if (arguments.isSet("save"))
        station.saveDirectory =
            QDir::cleanPath(QDir::current().absoluteFilePath(arguments.text("save")));
    else if (arguments.isSet("pictures"))
        arguments.fail(QStringLiteral("--pictures needs --save"));
    // A pipe is heard now, unless it is said otherwise.
    const auto now_us = static_cast<unsigned long long>(QDateTime::currentMSecsSinceEpoch()) * 1000;
    options.archive = arguments.text("archive");
    const bool isNow = arguments.text("start") == QLatin1String("now");
    const std::optional<unsigned long long> given_us = isNow ? now_us : arguments.time("start");
    station.start_us = given_us.value_or(request.isPipe ? now_us : 0);
    return options;
}

// What could not be done, said at the end.
int statusOf(const BandRequest& request, const BandSource& source, const BandStation& station,
             const Output& output)
{
    int status = EXIT_DONE;
    const auto fail = [&status](const QString& subject, const QString& reason) {
        complain(subject, reason);
        status = EXIT_BAD_INPUT;
    };
    if (!source.error().isEmpty())
        fail(request.name, source.error());
    if (station.lost().any() || station.lostTransmissions() > 0)
        fail(QStringLiteral("saving"), QStringLiteral("not everything could be saved"));
    if (!output.error().isEmpty())
        fail(QStringLiteral("standard output"), output.error());
    return status;
}

// Archives what a band holds, and passes all of it on.
class ArchivingBandListener : public PassingBandListener
{
public:
    ArchivingBandListener(BandListener& next, ReceptionArchive& archive)
        : PassingBandListener(next)
        , m_archive(archive)
    {
    }

    void transmission(const Transmission& transmission) override
    {
        m_archive.add(transmission);
        PassingBandListener::transmission(transmission);
    }

private:
    ReceptionArchive& m_archive;
};

// Of a recording: decoded otherwise, it is another one to the archive.
RecordingKeys keysOf(const BandOptions& options, const QString& start)
{
    const BandChoice& input = options.input;
    if (options.archive.isEmpty() || input.request.isPipe)
        return {};
    const auto number = [](double value) { return QString::number(value, 'g', 15); };
    QStringList parameters = {QStringLiteral("band"),
                              options.station.alphabet.name,
                              QString::number(int(input.request.isComplex)),
                              number(input.center_Hz),
                              number(options.settings.lowest_Hz),
                              number(options.settings.highest_Hz),
                              number(options.settings.leastSnr_dB),
                              QString::number(options.settings.mostSignals),
                              start};
    if (!options.station.alphabet.cutNumbers)
        parameters += QStringLiteral("no cut numbers");
    // A map that changes nothing is no part of the key: what is archived already keeps its own.
    if (options.map.name != BandMap().name)
        parameters += options.map.name;
    if (options.settings.unshift != demodulator::BandSettings().unshift)
        parameters += QStringLiteral("unshift %1").arg(int(options.settings.unshift));
    return recordingKeys(input.request.name, parameters);
}

// Nothing, and said on standard error, when the archive cannot be asked.
std::optional<bool> isArchived(const BandOptions& options, const QString& key)
{
    if (key.isEmpty())
        return false;
    QString error;
    const std::unique_ptr<Archive> archive = Archive::open(options.archive, error);
    const auto isThere = archive ? archive->hasRecording(key) : std::nullopt;
    if (!isThere)
        complain(QStringLiteral("archive"), archive ? archive->error() : error);
    else if (*isThere)
        complain(options.input.request.name, QStringLiteral("is in the archive"));
    return isThere;
}

int run(Arguments& arguments)
{
    BandOptions options = readOptions(arguments);
    if (!arguments.error().isEmpty())
        return EXIT_BAD_USAGE;
    if (arguments.isSet("map") && !configureDecoderModules(arguments))
        return EXIT_BAD_INPUT;
    const OpenedBand opened = openBand(options.input.request);
    if (!opened.source) {
        complain(options.input.request.name, opened.error);
        return EXIT_BAD_INPUT;
    }
    options.settings.format = opened.source->format();
    if (const QString fault = limitsFault(options.input, options.settings.format);
        !fault.isEmpty()) {
        complain(options.input.request.name, fault);
        return EXIT_BAD_INPUT;
    }
    const QString& folder = options.station.saveDirectory;
    const QString refusal = folder.isEmpty() ? QString() : makeWritableForDays(folder);
    if (!refusal.isEmpty()) {
        complain(folder, refusal);
        return EXIT_BAD_INPUT;
    }

    const RecordingKeys keys = keysOf(options, arguments.text("start"));
    const std::optional<bool> isThere = isArchived(options, keys.content);
    ReceptionArchive archive(options.archive);
    if (!isThere || !archive.canBegin())
        return EXIT_BAD_INPUT;
    if (*isThere)
        return EXIT_DONE;
    archive.begin(keys, options.input.request.name);

    Output output(STDOUT_FILENO);
    const auto reporter = makeBandReporter(
        {options.form, options.input.center_Hz, options.station.start_us, options.colonCharacters},
        output);
    ArchivingBandListener listener(*reporter, archive);
    std::optional<BandPictures> pictures;
    if (arguments.isSet("pictures"))
        pictures.emplace(listener, options.input, options.settings.format, folder,
                         options.station.start_us);
    BandStation station(options.station, options.input.center_Hz,
                        pictures ? static_cast<BandListener&>(*pictures) : listener, options.map);
    if (!station.canBegin()) {
        complainOfAlphabet(options.station.alphabet);
        return EXIT_BAD_INPUT;
    }
    if (arguments.isSet("map") && !station.hasMap()) {
        complain(QStringLiteral("no map '%1' is offered for a teleprinter (see 'morsehost maps')")
                     .arg(options.map.name));
        return EXIT_BAD_INPUT;
    }
    demodulator::BandReceiver receiver(options.settings, station);
    std::vector<std::complex<float>> samples(PIECE_SAMPLES);
    double heard_s = 0.0;
    const bool isKept = !folder.isEmpty() || !options.archive.isEmpty();
    while (!isInterrupted() && (!output.hasFailed() || isKept)) {
        const std::size_t count = opened.source->read(samples.data(), samples.size());
        if (count == 0)
            break;
        if (pictures)
            pictures->push(samples.data(), count);
        receiver.push(samples.data(), count);
        heard_s += static_cast<double>(count) / options.settings.format.rate_Hz;
        reporter->heard(heard_s, receiver.signals());
    }
    const std::size_t dropped = receiver.dropped();
    receiver.finish();
    if (dropped > 0)
        complain(QStringLiteral("%1 signals were dropped: more than --most at once").arg(dropped));
    archive.end(isInterrupted()                    ? SourceEnd::Interrupted
                : opened.source->error().isEmpty() ? SourceEnd::Whole
                                                   : SourceEnd::Damaged);
    const int status = statusOf(options.input.request, *opened.source, station, output);
    return archive.finish() ? status : EXIT_BAD_INPUT;
}

} // namespace

Command bandCommand()
{
    std::vector<OptionRow> rows = bandOptionRows();
    const std::vector<OptionRow> own = {
        {"least-snr", "DB",
         "leave out signals with less than DB over the noise in 500 Hz (default: -30)"},
        {"most", "N",
         "follow at most N signals, the strongest, " + range(1, demodulator::MOST_BAND_SIGNALS) +
             " (default: 2000)"},
        {"jobs", "N", "use N processors (default: all); the output does not depend on it"},
        {"form", "FORM",
         "lines: a line for each transmission; colon: FREQUENCY:TEXT, word by word, of raw samples "
         "in f32 unless --format says otherwise (default: lines)"},
        {"n", "N", "with --form colon: a line at the first blank after N characters (default: 8)"},
        {"json", nullptr, "print one JSON object per line and event"},
        {"table", nullptr,
         "show the signals of the moment as a table; lines where standard output is not a "
         "terminal"},
        {"save", "DIR",
         "write the files of each signal into DIR (created when missing; {day} is the day)"},
        {"pictures", nullptr,
         "with --save: a picture of each transmission, as inspect --band draws it"},
        {"archive", "URL",
         "archive each transmission: a file, or postgresql://USER:PASSWORD@HOST/DATABASE"},
        {"map", "NAME",
         "apply this map to teleprinters whose decoder it fits (default: \"Default\", none)"},
        mapsOption(),
        decoderModulesOption(),
        unshiftOption(),
        {"start", "TIME",
         "time of the first sample: ISO 8601, or 'now', by the clock (default: 'now' for standard "
         "input, 1970-01-01 00:00 UTC for a file)"},
    };
    rows.insert(rows.end(), own.begin(), own.end());
    for (const OptionRow& row : alphabetOptionRows())
        rows.push_back(row);
    return {
        {"band", "FILE|-", 1, 1,
         "Decodes every keyed signal of a band at once: from a recording (WAV, FLAC, Ogg, MP3) or\n"
         "raw samples on standard input, 4 kHz to 2.4 MHz wide. A line for each transmission has\n"
         "frequency, speed, signal-to-noise ratio in 500 Hz, time and text.",
         rows,
         "  morsehost band contest.flac\n"
         "  morsehost band --iq --center 14025000 --table recording.wav\n"
         "  rtl_sdr -f 7025000 -s 240000 - | \\\n"
         "      morsehost band --iq --format u8 --rate 240000 --center 7025000 -\n"},
        run};
}

} // namespace morsehost
