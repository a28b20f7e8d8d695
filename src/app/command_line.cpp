#include "command_line.h"

#include "korvelin/version.h"

#include <QFile>

namespace korvelin::app {

namespace {

constexpr int kUsageError = 2;

QString usageLine() {
    return QStringLiteral("Использование: korvelin [ПАРАМЕТР] [ФАЙЛ.pls]\n");
}

QString helpText() {
    return usageLine() + QStringLiteral(
                             "Просмотр списков воспроизведения PLS и статистика по ним.\n"
                             "Указанный ФАЙЛ.pls загружается сразу после запуска.\n"
                             "\n"
                             "Параметры:\n"
                             "  -h, --help     показать эту справку и выйти\n"
                             "  -v, --version  показать версию программы и выйти\n");
}

QString versionText() {
    return QStringLiteral("korvelin %1.%2.%3\n")
        .arg(version::kMajor)
        .arg(version::kMinor)
        .arg(version::kRevision);
}

CommandLine usageError(const QString& problem) {
    CommandLine result;
    result.err = QStringLiteral("korvelin: ") + problem + QLatin1Char('\n') + usageLine() +
                 QStringLiteral("Подробнее: korvelin --help\n");
    result.exitCode = kUsageError;
    return result;
}

}  // namespace

CommandLine parseCommandLine(const QStringList& arguments) {
    bool help = false;
    bool version = false;
    bool optionsEnded = false;
    QStringList files;
    // Every argument is looked at first, so an unknown option is reported
    // even when --help or --version comes before it.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (optionsEnded || arg.size() < 2 || !arg.startsWith(QLatin1Char('-'))) {
            files << arg;
        } else if (arg == QLatin1String("--")) {
            optionsEnded = true;
        } else if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            help = true;
        } else if (arg == QLatin1String("-v") || arg == QLatin1String("--version")) {
            version = true;
        } else {
            return usageError(QStringLiteral("неизвестный параметр «%1»").arg(arg));
        }
    }

    CommandLine result;
    if (help) {
        result.out = helpText();
    } else if (version) {
        result.out = versionText();
    } else if (files.size() > 1) {
        return usageError(QStringLiteral("можно указать только один файл"));
    } else {
        result.run = true;
        result.file = files.value(0);
    }
    return result;
}

QStringList argumentsOf(int argc, const char* const* argv) {
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
    return arguments;
}

}  // namespace korvelin::app
