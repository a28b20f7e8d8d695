#include "command_line.h"

#include "entries/playlist_export.h"
#include "korvelin/version.h"

#include <QFile>
#include <QFileInfo>

namespace korvelin::app {

namespace {

constexpr int kUsageError = 2;

QString usageLine() {
    return QStringLiteral(
        "Использование: korvelin [ПАРАМЕТР] [ФАЙЛ.pls]\n"
        "   или: korvelin --check ФАЙЛ.pls...\n"
        "   или: korvelin --save-as НОВЫЙ_ФАЙЛ ФАЙЛ.pls\n");
}

QString helpText() {
    return usageLine() + QStringLiteral(
                             "Просмотр списков воспроизведения PLS и статистика по ним.\n"
                             "Указанный ФАЙЛ.pls загружается сразу после запуска.\n"
                             "\n"
                             "Параметры:\n"
                             "  -h, --help     показать эту справку и выйти\n"
                             "  -v, --version  показать версию программы и выйти\n"
                             "  --check ФАЙЛ.pls...\n"
                             "                 проверить списки без окна: каждая находка —\n"
                             "                 строка с полями через табуляцию (файл, строка,\n"
                             "                 запись, что не так, подробно)\n"
                             "  --save-as НОВЫЙ_ФАЙЛ ФАЙЛ.pls\n"
                             "                 сохранить записи списка без окна в формате,\n"
                             "                 который называет расширение НОВОГО_ФАЙЛА:\n"
                             "                 .pls, .m3u8, .xspf или .csv\n"
                             "\n"
                             "Код возврата --check: 0 — находок нет, 1 — есть находки,\n"
                             "2 — ошибка в параметрах или файл не прочитан.\n"
                             "Код возврата --save-as: 0 — сохранено, 1 — не удалось записать\n"
                             "или список изменился при чтении, 2 — ошибка в параметрах, файл\n"
                             "не прочитан, НОВЫЙ_ФАЙЛ — сам список или не хватило памяти.\n"
                             "Если код не 0, ничего не записано.\n");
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

// --check FILE... or --save-as OUTPUT FILE, once the options are read.
CommandLine shellCommand(bool check, bool saveAs, const QString& output, const QStringList& files) {
    CommandLine result;
    if (check && saveAs)
        return usageError(QStringLiteral("«--check» и «--save-as» нельзя указать вместе"));
    if (check) {
        if (files.isEmpty())
            return usageError(QStringLiteral("для «--check» нужен хотя бы один файл"));
        result.shell = CommandLine::Shell::Check;
    } else {
        if (files.size() != 1)
            return usageError(QStringLiteral("для «--save-as» нужен один файл списка"));
        // "DIR/" has no extension either, but its fault is another.
        if (output.endsWith(QLatin1Char('/')) || QFileInfo(output).isDir())
            return usageError(
                QStringLiteral("«%1» — это папка: нужно имя нового файла").arg(output));
        if (!entries::formatOfPath(output))
            return usageError(QStringLiteral("формат нового файла «%1» не известен: нужно "
                                             "расширение .pls, .m3u8, .xspf или .csv")
                                  .arg(output));
        result.shell = CommandLine::Shell::SaveAs;
        result.output = output;
    }
    result.files = files;
    return result;
}

}  // namespace

CommandLine parseCommandLine(const QStringList& arguments) {
    bool help = false;
    bool version = false;
    bool check = false;
    bool saveAs = false;
    bool optionsEnded = false;
    QString output;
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
        } else if (arg == QLatin1String("--check")) {
            check = true;
        } else if (arg == QLatin1String("--save-as")) {
            // The new file's name is the next argument, whatever it looks like.
            if (saveAs || i + 1 >= arguments.size())
                return usageError(QStringLiteral("после «--save-as» нужно одно имя нового файла"));
            saveAs = true;
            output = arguments[++i];
        } else {
            return usageError(QStringLiteral("неизвестный параметр «%1»").arg(arg));
        }
    }

    CommandLine result;
    if (help) {
        result.out = helpText();
    } else if (version) {
        result.out = versionText();
    } else if (check || saveAs) {
        return shellCommand(check, saveAs, output, files);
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
