/*
 * Turns the program's arguments into a CommandLine for the caller to carry out: text to print, a
 * window with at most one file, a shell command, or an error with its exit code. The arguments are
 * first read to the end, unless an error stops them, into flags, a list of files and a FixRequest;
 * only then is one outcome chosen. That is why options and files may come in any order.
 * Combinations of shell commands, and the name of a new file, are checked after the reading, in
 * shellCommand.
 */
#include "command_line.h"

#include "formats/formats.h"
#include "korvelin/version.h"
#include "playlist/file_names.h"

#include <QFileInfo>

namespace korvelin::app {

namespace {

// The help text promises this number for wrong parameters under all three commands, so the two
// have to change together.
constexpr int kUsageError = 2;

// Shared by the help and the error text. Both append to it directly, so it has to end with a line
// break.
QString usageLine() {
    return QStringLiteral(
        "Использование: korvelin [ПАРАМЕТР] [ФАЙЛ]\n"
        "   или: korvelin --check ФАЙЛ...\n"
        "   или: korvelin --save-as НОВЫЙ_ФАЙЛ ФАЙЛ\n"
        "   или: korvelin --fix НОВЫЙ_ФАЙЛ ФАЙЛ [--search ПАПКА]... [--replace БЫЛО=СТАЛО]...\n"
        "                [--paths asis|relative|absolute] [--drop-missing] [--drop-repeats]\n");
}

// The arg call belongs to the second literal alone, so the usage lines are not searched for
// markers. Both values go in with one call, which replaces %1 and %2 in a single pass: a percent
// sign inside the first value could not be taken for a marker.
QString helpText() {
    return usageLine() + QStringLiteral(
                             "Просмотр списков воспроизведения PLS, M3U и XSPF и статистика по ним.\n"
                             "Указанный ФАЙЛ загружается сразу после запуска. Формат ФАЙЛА —\n"
                             "по расширению (%1, в любом регистре);\n"
                             "файл с другим расширением читается как PLS.\n"
                             "\n"
                             "Параметры:\n"
                             "  -h, --help     показать эту справку и выйти\n"
                             "  -v, --version  показать версию программы и выйти\n"
                             "  --check ФАЙЛ...\n"
                             "                 проверить списки без окна: каждая находка —\n"
                             "                 строка с полями через табуляцию (файл, строка,\n"
                             "                 запись, что не так, подробно); управляющие\n"
                             "                 символы в полях показываются как \\xNN\n"
                             "  --save-as НОВЫЙ_ФАЙЛ ФАЙЛ\n"
                             "                 сохранить записи списка без окна в формате,\n"
                             "                 который называет расширение НОВОГО_ФАЙЛА:\n"
                             "                 %2\n"
                             "  --fix НОВЫЙ_ФАЙЛ ФАЙЛ\n"
                             "                 исправить пути без окна и сохранить список в\n"
                             "                 НОВЫЙ_ФАЙЛ (как --save-as; сам ФАЙЛ не меняется):\n"
                             "                 каждая изменённая или не исправленная запись —\n"
                             "                 строка через табуляцию (запись, было, станет, как)\n"
                             "  --search ПАПКА\n"
                             "                 искать пропавшие файлы в дереве ПАПКИ по имени\n"
                             "                 (можно указать несколько раз)\n"
                             "  --replace БЫЛО=СТАЛО\n"
                             "                 заменить начало пути БЫЛО (целые имена папок)\n"
                             "                 на СТАЛО, если там есть файл; делит первый «=»\n"
                             "  --paths asis|relative|absolute\n"
                             "                 пути в новом списке: как записаны (по умолчанию),\n"
                             "                 относительно папки нового списка или полные\n"
                             "  --drop-missing\n"
                             "                 убрать записи, файлов которых нет и после поиска\n"
                             "  --drop-repeats\n"
                             "                 убрать повторы (вторую из двух записей одного\n"
                             "                 файла)\n"
                             "\n"
                             "Код возврата --check: 0 — находок нет, 1 — есть находки,\n"
                             "2 — ошибка в параметрах, файл не прочитан или не проверен\n"
                             "либо вывод не удалось записать.\n"
                             "Код возврата --save-as: 0 — сохранено, 1 — не удалось записать\n"
                             "или список изменился при чтении, 2 — ошибка в параметрах, файл\n"
                             "не прочитан, НОВЫЙ_ФАЙЛ — сам список или не хватило памяти.\n"
                             "Если код не 0, ничего не записано.\n"
                             "Код возврата --fix: 0 — сохранено, пропавших и неоднозначных\n"
                             "не осталось, 1 — сохранено, но остались, 2 — ошибка в параметрах,\n"
                             "файл не прочитан или не записан (ничего не записано).\n")
                             .arg(formats::readExtensionsText(), formats::writtenExtensionsText());
}

QString versionText() {
    return QStringLiteral("korvelin %1.%2.%3\n")
        .arg(version::kMajor)
        .arg(version::kMinor)
        .arg(version::kRevision);
}

// Sets just the error text and the exit code. The rest of the result keeps its defaults, so
// callers return it as it is and add nothing.
CommandLine usageError(const QString& problem) {
    CommandLine result;
    result.err = QStringLiteral("korvelin: ") + problem + QLatin1Char('\n') + usageLine() +
                 QStringLiteral("Подробнее: korvelin --help\n");
    result.exitCode = kUsageError;
    return result;
}

// --fix and the options that go with it.
struct FixRequest {
    // Kept apart from the output name, because --save-as stores its name in the same variable and
    // a name alone would not tell which command was given.
    bool asked = false;
    QString optionWithoutFix;  // the first option of --fix seen, for the error without it
    // Filled even before --fix is seen, so "--drop-missing --fix new.pls old.pls" works as well as
    // the usual order.
    FixOptions options;
};

// One option of --fix that takes a value; false when it is not one.
bool readFixOption(const QString& arg, const QString* value, FixRequest& fix, QString& problem) {
    // True means the option was recognised, not that it was accepted: a missing or wrong value
    // also returns true, with the reason in problem. The value pointer is null when nothing
    // follows the option.
    const bool known = arg == QLatin1String("--search") || arg == QLatin1String("--replace") ||
                       arg == QLatin1String("--paths") || arg == QLatin1String("--drop-missing") ||
                       arg == QLatin1String("--drop-repeats");
    if (!known)
        return false;
    // Just the first is kept: "--search A --paths asis" without --fix is reported by naming
    // --search.
    if (fix.optionWithoutFix.isEmpty())
        fix.optionWithoutFix = arg;
    // The two options without a value are handled before the null test, so they may stand last on
    // the command line.
    if (arg == QLatin1String("--drop-missing")) {
        fix.options.dropMissing = true;
    } else if (arg == QLatin1String("--drop-repeats")) {
        fix.options.dropRepeats = true;
    } else if (!value) {
        // This branch has to stay ahead of those below, which all dereference value.
        problem = QStringLiteral("после «%1» нужно значение").arg(arg);
    } else if (arg == QLatin1String("--search")) {
        // Repeated folders add up in the order given, whereas a repeated --paths replaces the
        // earlier choice.
        fix.options.searchFolders << *value;
    } else if (arg == QLatin1String("--replace")) {
        // The test refuses both -1, no equals sign, and 0, nothing before it. "/a=/b=c" splits
        // into "/a" and "/b=c", and "/a=" is accepted with an empty replacement.
        const qsizetype equals = value->indexOf(QLatin1Char('='));
        if (equals <= 0)
            problem = QStringLiteral("«--replace» ждёт БЫЛО=СТАЛО, а не «%1»").arg(*value);
        else
            fix.options.replacements.emplace_back(value->left(equals), value->mid(equals + 1));
    } else if (*value == QLatin1String("asis")) {
        // Just --paths gets this far, since every other known option has its own branch above. A
        // new option added to the known list needs one too, or its value would be read as a path
        // style.
        fix.options.paths = repair::PathStyle::AsWritten;
    } else if (*value == QLatin1String("relative")) {
        fix.options.paths = repair::PathStyle::Relative;
    } else if (*value == QLatin1String("absolute")) {
        fix.options.paths = repair::PathStyle::Absolute;
    } else {
        problem =
            QStringLiteral("«--paths» ждёт asis, relative или absolute, а не «%1»").arg(*value);
    }
    return true;
}

// --fix OUTPUT or one of its options at arguments[i], which moves past its
// value; false when the argument is none of them.
bool readFixArgument(const QStringList& arguments, qsizetype& i, QString& output, FixRequest& fix,
                     QString& problem) {
    // A reference to the element, not to the position: it still names the option after i has moved
    // on.
    const QString& arg = arguments[i];
    const bool hasValue = i + 1 < arguments.size();
    if (arg == QLatin1String("--fix")) {
        // Refuses a second --fix as well as one with nothing after it. The next argument is taken
        // whatever it looks like, so "--fix --check" names a new file "--check".
        if (fix.asked || !hasValue)
            problem = QStringLiteral("после «--fix» нужно одно имя нового файла");
        else
            output = arguments[++i];
        fix.asked = true;
        return true;
    }
    // The next argument is offered as the value without a look at its form: "--search
    // --drop-missing" searches a folder called "--drop-missing".
    if (!readFixOption(arg, hasValue ? &arguments[i + 1] : nullptr, fix, problem))
        return false;
    // Steps over the value, so the caller's loop doesn't take it for a file. If the value was
    // missing, i ends up past the last argument, but problem is then set and the loop stops.
    if (arg != QLatin1String("--drop-missing") && arg != QLatin1String("--drop-repeats"))
        ++i;
    return true;
}

// --check FILE..., --save-as OUTPUT FILE or --fix OUTPUT FILE, once the
// options are read.
CommandLine shellCommand(bool check, bool saveAs, const QString& output, const QStringList& files,
                         const FixRequest& fix) {
    // Conflicts between options are tested first, then the files, then the new name, so the first
    // error in that order is the one reported. The result is filled only after the tests for its
    // command have passed.
    CommandLine result;
    if (check && saveAs)
        return usageError(QStringLiteral("«--check» и «--save-as» нельзя указать вместе"));
    if (fix.asked && (check || saveAs))
        return usageError(
            QStringLiteral("«--fix» нельзя указать вместе с «--check» или «--save-as»"));
    // Applies beside another command too: "--check a.pls --search D" is refused, not run with the
    // search ignored.
    if (!fix.asked && !fix.optionWithoutFix.isEmpty())
        return usageError(
            QStringLiteral("«%1» указывают только с «--fix»").arg(fix.optionWithoutFix));
    if (check) {
        if (files.isEmpty())
            return usageError(QStringLiteral("для «--check» нужен хотя бы один файл"));
        // The file names are passed on as given, with no test of their extension or existence
        // here.
        result.shell = CommandLine::Shell::Check;
        result.files = files;
        return result;
    }
    // --save-as and --fix: one playlist, and a new file of a known format.
    const QString command = fix.asked ? QStringLiteral("--fix") : QStringLiteral("--save-as");
    // Refuses no file as well as several. By now exactly one of --fix and --save-as is set,
    // because the caller comes here only with some command or option of --fix, and the cases above
    // have returned.
    if (files.size() != 1)
        return usageError(QStringLiteral("для «%1» нужен один файл списка").arg(command));
    // "DIR/" has no extension either, but its fault is another.
    if (output.endsWith(QLatin1Char('/')) || QFileInfo(output).isDir())
        return usageError(QStringLiteral("«%1» — это папка: нужно имя нового файла").arg(output));
    // The folder test before this one also catches an existing folder whose own name ends in a
    // known extension, which this test alone could let through.
    if (!formats::writtenFormatOf(output))
        return usageError(QStringLiteral("формат нового файла «%1» не известен: нужно "
                                         "расширение %2")
                              .arg(output, formats::writtenExtensionsText()));
    result.shell = fix.asked ? CommandLine::Shell::Fix : CommandLine::Shell::SaveAs;
    result.output = output;
    // For --save-as these are still the defaults, as any option of --fix without --fix was refused
    // above.
    result.fix = fix.options;
    result.files = files;
    return result;
}

}  // namespace

// Errors met while reading win over everything, then come --help, --version, the shell commands
// and the window. So "--check --save-as new.pls --help" prints the help, and the conflict between
// the two commands is not reported.
CommandLine parseCommandLine(const QStringList& arguments) {
    bool help = false;
    bool version = false;
    bool check = false;
    bool saveAs = false;
    FixRequest fix;
    // Once set, every later argument is a file, so "-- -v" opens a file named "-v".
    bool optionsEnded = false;
    QString output;
    QStringList files;
    // Every argument is looked at first, so an unknown option is reported
    // even when --help or --version comes before it.
    QString problem;  // of --fix's options: the first one ends the reading
    // Starts at 1 because the first element is the program's own name; an empty list simply gives
    // no rounds.
    for (qsizetype i = 1; i < arguments.size() && problem.isEmpty(); ++i) {
        const QString& arg = arguments[i];
        if (optionsEnded || arg.size() < 2 || !arg.startsWith(QLatin1Char('-'))) {
            // A lone "-" and an empty argument also land here, being shorter than two characters.
            files << arg;
        } else if (arg == QLatin1String("--")) {
            optionsEnded = true;
        } else if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            help = true;
        } else if (arg == QLatin1String("-v") || arg == QLatin1String("--version")) {
            version = true;
        } else if (arg == QLatin1String("--check")) {
            // Just a flag: the files to check are gathered like any others, before or after it.
            check = true;
        } else if (arg == QLatin1String("--save-as")) {
            // The new file's name is the next argument, whatever it looks like.
            if (saveAs || i + 1 >= arguments.size())
                return usageError(QStringLiteral("после «--save-as» нужно одно имя нового файла"));
            saveAs = true;
            // The increment consumes the name, or the next round would read it as a file or an
            // option. --fix writes the same variable, but shellCommand refuses the two together.
            output = arguments[++i];
        } else if (!readFixArgument(arguments, i, output, fix, problem)) {
            return usageError(QStringLiteral("неизвестный параметр «%1»").arg(arg));
        }
    }
    if (!problem.isEmpty())
        return usageError(problem);

    CommandLine result;
    if (help) {
        result.out = helpText();
    } else if (version) {
        result.out = versionText();
    } else if (check || saveAs || fix.asked || !fix.optionWithoutFix.isEmpty()) {
        // An option of --fix on its own also goes this way, so that shellCommand can say it needs
        // --fix; otherwise it would be dropped silently and the window opened.
        return shellCommand(check, saveAs, output, files, fix);
    } else if (files.size() > 1) {
        return usageError(QStringLiteral("можно указать только один файл"));
    } else {
        // The one place that asks for the window. value(0) gives a null string when no file was
        // named, where indexing an empty list would be out of range.
        result.run = true;
        result.file = files.value(0);
    }
    return result;
}

// Keeps argv[0] in the list, since parseCommandLine skips the first element; without it the first
// real argument would be lost.
QStringList argumentsOf(int argc, const char* const* argv) {
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i)
        arguments << playlist::nameFromBytes(argv[i]);
    return arguments;
}

}  // namespace korvelin::app
