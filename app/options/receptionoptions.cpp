// SPDX-License-Identifier: MIT
#include "app/options/receptionoptions.h"

#include "app/options/alphabetoptions.h"
#include "station/audio/recordedtime.h"

#include <QDir>
#include <QFileInfo>

namespace morsehost {

namespace {

// Zero is where a frequency is not known; above are the highest bands in use.
constexpr double MIN_FREQUENCY_HZ = 1;
constexpr double MAX_FREQUENCY_HZ = 3e12;

const QLatin1String NOW("now");
const QLatin1String AUTO("auto");

OptionRow startRow(StartWords words)
{
    if (words == StartWords::Time)
        return {"start", "TIME",
                "time of the first code, ISO 8601 (default: 1970-01-01 00:00 UTC)"};
    return {"start", "TIME",
            "time of the first sample: ISO 8601; 'now', by the clock; or 'auto', from the file's "
            "name or its bext chunk (default: 'now' for '-', 1970-01-01 00:00 UTC for a file)"};
}

void readStart(Arguments& arguments, StartWords words, ReceptionOptions& options)
{
    const QString start = arguments.text("start");
    if (start.isEmpty())
        return;
    if (words == StartWords::TimeNowAuto && start == NOW) {
        options.startRule = StartRule::Clock;
    } else if (words == StartWords::TimeNowAuto && start == AUTO) {
        options.startRule = StartRule::Recording;
    } else {
        options.startRule = StartRule::Given;
        options.start_us = arguments.time("start").value_or(0);
    }
}

} // namespace

std::vector<OptionRow> receptionOptionRows(std::vector<OptionRow> more, StartWords words)
{
    const std::vector<OptionRow> alphabet = alphabetOptionRows();
    std::vector<OptionRow> rows = {
        startRow(words),
        {"save", "DIR",
         "write code file, text file and result documents into DIR (created when missing; {day} is "
         "the day)"},
        {"archive", "URL",
         "archive each transmission: a file, or postgresql://USER:PASSWORD@HOST/DATABASE"},
        {"frequency", "HZ", "receive frequency, for file names and reports"},
        {"codes", nullptr, "print the symbol codes instead of text"},
        {"json", nullptr, "print one JSON object per line and event"},
        {"trace", nullptr, "print the library's traces on standard error"},
    };
    rows.insert(rows.begin(), alphabet.begin(), alphabet.end());
    rows.insert(rows.begin(), more.begin(), more.end());
    return rows;
}

ReceptionOptions readReceptionOptions(Arguments& arguments, StartWords words)
{
    ReceptionOptions options;
    options.alphabet = readAlphabetOptions(arguments);
    if (arguments.isSet("save"))
        options.saveDirectory =
            QDir::cleanPath(QDir::current().absoluteFilePath(arguments.text("save")));
    options.archive = arguments.text("archive");
    options.frequency_Hz = arguments.number("frequency", MIN_FREQUENCY_HZ, MAX_FREQUENCY_HZ);
    if (arguments.isSet("codes") && arguments.isSet("json"))
        arguments.fail(QStringLiteral("--codes and --json exclude each other"));
    options.form = arguments.isSet("codes")  ? ReportForm::Codes
                   : arguments.isSet("json") ? ReportForm::Json
                                             : ReportForm::Text;
    readStart(arguments, words, options);
    options.trace = arguments.isSet("trace");
    return options;
}

std::optional<unsigned long long> startTime(const ReceptionOptions& options,
                                            const SoundRequest& sound,
                                            std::optional<unsigned long long> recorded_us,
                                            unsigned long long arrived_us)
{
    switch (options.startRule) {
    case StartRule::Given:
        return options.start_us;
    case StartRule::Clock:
        return arrived_us;
    case StartRule::Recording:
        if (const auto named_us = timeInName(QFileInfo(sound.name).fileName()))
            return named_us;
        return recorded_us;
    case StartRule::Unsaid:
        break;
    }
    return sound.isPipe ? arrived_us : 0;
}

QString noStartTime()
{
    return QStringLiteral(
        "neither its name (20260512_101500) nor a bext chunk has the time at which "
        "it begins; give it with --start");
}

} // namespace morsehost
