/*
 * Checks what parseCommandLine makes of argument lists, and that argumentsOf turns raw argv bytes
 * into strings that lead back to the same bytes. Two tests run from tables, one for opening the
 * window and one for the shell commands; the others look at the options of --fix, the help text
 * and the decoding. The lists start with the program's name, as argv does. Usage errors are
 * compared as whole text, so wording, usage block and closing hint are fixed together.
 */
#include "app/command_line.h"
#include "playlist/file_names.h"

#include <QTest>

using korvelin::app::argumentsOf;
using korvelin::app::CommandLine;
using korvelin::app::parseCommandLine;

namespace {

// Compared character by character, padding and line breaks included, so a change to the program's
// usage text has to be made here too. The help starts with this block, and a usage error carries
// it after the problem.
const QString kUsage = QStringLiteral(
    "Использование: korvelin [ПАРАМЕТР] [ФАЙЛ]\n"
    "   или: korvelin --check ФАЙЛ...\n"
    "   или: korvelin --save-as НОВЫЙ_ФАЙЛ ФАЙЛ\n"
    "   или: korvelin --fix НОВЫЙ_ФАЙЛ ФАЙЛ [--search ПАПКА]... [--replace БЫЛО=СТАЛО]...\n"
    "                [--paths asis|relative|absolute] [--drop-missing] [--drop-repeats]\n");

}  // namespace

// Qt Test pairs a slot with its table by name: parse_data fills the rows, then parse runs once for
// each. Renaming one without the other leaves the test without its rows.
class TestCommandLine : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void parse_data();
    void parse();
    void shellCommands_data();
    void shellCommands();
    void fixOptions();
    void helpText();
    void argumentsDecoded();
};

// Decided: an unknown option wins over everything, then --help, then --version;
// more than one file is a usage error, as a file manager passes one file per run.
void TestCommandLine::parse_data() {
    // The names and types here must match the QFETCH lines in parse, and the values in a row must
    // follow this order.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("run");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("out");  // exact, or a prefix for the help
    QTest::addColumn<QString>("err");  // its first line
    QTest::addColumn<int>("exitCode");

    const QString none;
    // The number is spelled out, so the rows for --version and -v fail after a version change
    // until this text follows.
    const QString version = QStringLiteral("korvelin 1.1.0\n");
    const QString unknown = QStringLiteral("korvelin: неизвестный параметр «%1»");
    const QString tooMany = QStringLiteral("korvelin: можно указать только один файл");

    QTest::newRow("nothing") << QStringList{} << true << none << none << none << 0;
    QTest::newRow("file") << QStringList{QStringLiteral("a.pls")} << true << QStringLiteral("a.pls")
                          << none << none << 0;
    QTest::newRow("cyrillic path") << QStringList{QStringLiteral("/музыка/Мой список.PLS")} << true
                                   << QStringLiteral("/музыка/Мой список.PLS") << none << none << 0;
    // Many command line tools read "-" as standard input; here it is an ordinary file name.
    QTest::newRow("lone dash is a file")
        << QStringList{QStringLiteral("-")} << true << QStringLiteral("-") << none << none << 0;
    // What follows "--" is a name even when it is spelled like an option, and "--" itself is not
    // taken as the file.
    QTest::newRow("after --") << QStringList{QStringLiteral("--"), QStringLiteral("--version")}
                              << true << QStringLiteral("--version") << none << none << 0;
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << false << none << kUsage
                            << none << 0;
    // An option counts after a file too. The file is then dropped: run is false and file is empty.
    QTest::newRow("-h with a file") << QStringList{QStringLiteral("a.pls"), QStringLiteral("-h")}
                                    << false << none << kUsage << none << 0;
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << false << none
                               << version << none << 0;
    QTest::newRow("-v") << QStringList{QStringLiteral("-v")} << false << none << version << none
                        << 0;
    // The order on the line does not decide: --version stands first and the help is still what is
    // printed.
    QTest::newRow("help wins over version")
        << QStringList{QStringLiteral("--version"), QStringLiteral("--help")} << false << none
        << kUsage << none << 0;
    // A usage error leaves out empty, puts its text in err and exits with 2.
    QTest::newRow("unknown long") << QStringList{QStringLiteral("--bogus")} << false << none << none
                                  << unknown.arg(QStringLiteral("--bogus")) << 2;
    QTest::newRow("unknown short")
        << QStringList{QStringLiteral("-x"), QStringLiteral("a.pls")} << false << none << none
        << unknown.arg(QStringLiteral("-x")) << 2;
    // The argument is matched whole, so "--help=1" is reported as unknown with its value and does
    // not print the help.
    QTest::newRow("option with a value") << QStringList{QStringLiteral("--help=1")} << false << none
                                         << none << unknown.arg(QStringLiteral("--help=1")) << 2;
    // The parser may not stop at --help: the unknown option after it turns status 0 into 2.
    QTest::newRow("unknown after --help")
        << QStringList{QStringLiteral("--help"), QStringLiteral("--bogus")} << false << none << none
        << unknown.arg(QStringLiteral("--bogus")) << 2;
    // Qt's GUI applications take this option themselves, but the parser does not know it and
    // refuses it like any other.
    QTest::newRow("Qt's own option") << QStringList{QStringLiteral("-platform")} << false << none
                                     << none << unknown.arg(QStringLiteral("-platform")) << 2;
    QTest::newRow("two files") << QStringList{QStringLiteral("a.pls"), QStringLiteral("b.pls")}
                               << false << none << none << tooMany << 2;
    // "-b.pls" counts as the second file here. Were "--" ignored, the error would be an unknown
    // option instead.
    QTest::newRow("two files after --")
        << QStringList{QStringLiteral("--"), QStringLiteral("a.pls"), QStringLiteral("-b.pls")}
        << false << none << none << tooMany << 2;
}

void TestCommandLine::parse() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, run);
    QFETCH(QString, file);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(int, exitCode);

    // The first element stands for argv[0] and must be skipped: {"korvelin", "a.pls"} has to give
    // the file "a.pls", not two files.
    const CommandLine command =
        parseCommandLine(QStringList{QStringLiteral("korvelin")} + arguments);
    QCOMPARE(command.run, run);
    QCOMPARE(command.file, file);
    QCOMPARE(command.exitCode, exitCode);
    // The help goes on after the usage block, so only its beginning is compared. helpText looks
    // for the options in the rest.
    if (out == kUsage)
        QVERIFY2(command.out.startsWith(kUsage), qPrintable(command.out));
    else
        QCOMPARE(command.out, out);
    // With no problem expected, err must be empty too: help and version text belongs in out.
    if (err.isEmpty()) {
        QCOMPARE(command.err, QString());
    } else {
        // The problem, then the short usage and where to find more.
        QCOMPARE(command.err,
                 err + QLatin1Char('\n') + kUsage + QStringLiteral("Подробнее: korvelin --help\n"));
    }
}

// --check takes files; --save-as the new file's name, then one playlist. The
// rules of --help hold: an unknown option first, then --help and --version.
void TestCommandLine::shellCommands_data() {
    QTest::addColumn<QStringList>("arguments");
    // The enum travels as an int, cast in the rows and again before the comparison, so a failure
    // shows the two numbers.
    QTest::addColumn<int>("shell");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("err");  // the problem, for a usage error
    using Shell = CommandLine::Shell;
    // Decodes the literals as UTF-8, which the Cyrillic names need, and keeps the rows short.
    const auto args = [](std::initializer_list<const char*> list) {
        QStringList out;
        for (const char* a : list)
            out << QString::fromUtf8(a);
        return out;
    };
    QTest::newRow("check one") << args({"--check", "a.pls"}) << int(Shell::Check) << args({"a.pls"})
                               << QString() << QString();
    // Files are collected from both sides of the option in the order given, and "--" lets "-c.pls"
    // in as the third.
    QTest::newRow("check many, option after files")
        << args({"a.pls", "--check", "b.pls", "--", "-c.pls"}) << int(Shell::Check)
        << args({"a.pls", "b.pls", "-c.pls"}) << QString() << QString();
    // The extension is recognised in upper case, and the name is kept as typed, not lowered.
    QTest::newRow("save as") << args({"--save-as", "новый.M3U8", "Мой.pls"}) << int(Shell::SaveAs)
                             << args({"Мой.pls"}) << QStringLiteral("новый.M3U8") << QString();
    // The argument after --save-as is its value whatever it looks like, so "-x.csv" is no unknown
    // option.
    QTest::newRow("save as, file first, name like an option")
        << args({"a.pls", "--save-as", "-x.csv"}) << int(Shell::SaveAs) << args({"a.pls"})
        << QStringLiteral("-x.csv") << QString();
    // On a usage error shell falls back to None and files and output stay empty, so a caller finds
    // no half-read command to run.
    QTest::newRow("check without files")
        << args({"--check"}) << int(Shell::None) << QStringList() << QString()
        << QStringLiteral("для «--check» нужен хотя бы один файл");
    QTest::newRow("save as without a name")
        << args({"--save-as"}) << int(Shell::None) << QStringList() << QString()
        << QStringLiteral("после «--save-as» нужно одно имя нового файла");
    // A second name does not replace the first: repeating the option is the same error as leaving
    // its name out.
    QTest::newRow("save as twice")
        << args({"--save-as", "a.csv", "--save-as", "b.csv", "c.pls"}) << int(Shell::None)
        << QStringList() << QString()
        << QStringLiteral("после «--save-as» нужно одно имя нового файла");
    QTest::newRow("save as two files")
        << args({"--save-as", "a.csv", "b.pls", "c.pls"}) << int(Shell::None) << QStringList()
        << QString() << QStringLiteral("для «--save-as» нужен один файл списка");
    // The extension ".m3u" is refused for a new file, although a playlist with that extension can
    // be read.
    QTest::newRow("save as, unknown format")
        << args({"--save-as", "a.m3u", "b.pls"}) << int(Shell::None) << QStringList() << QString()
        << QStringLiteral(
               "формат нового файла «a.m3u» не известен: нужно расширение .pls, "
               ".m3u8, .xspf или .csv");
    // A folder is no file of an unknown format.
    QTest::newRow("save as, a folder")
        << args({"--save-as", "music.pls/", "b.pls"}) << int(Shell::None) << QStringList()
        << QString() << QStringLiteral("«music.pls/» — это папка: нужно имя нового файла");
    // The root folder is there on any Unix system, so this row needs no folder of its own.
    QTest::newRow("save as, an existing folder")
        << args({"--save-as", "/", "b.pls"}) << int(Shell::None) << QStringList() << QString()
        << QStringLiteral("«/» — это папка: нужно имя нового файла");
    QTest::newRow("both") << args({"--check", "--save-as", "a.csv", "b.pls"}) << int(Shell::None)
                          << QStringList() << QString()
                          << QStringLiteral("«--check» и «--save-as» нельзя указать вместе");
    // Without "--bogus" this would be a valid check of a.pls; the unknown option cancels it.
    QTest::newRow("unknown option wins")
        << args({"--check", "a.pls", "--bogus"}) << int(Shell::None) << QStringList() << QString()
        << QStringLiteral("неизвестный параметр «--bogus»");
    // An empty err makes shellCommands expect status 0. The help text itself is not compared in
    // this table.
    QTest::newRow("help wins") << args({"--check", "a.pls", "--help"}) << int(Shell::None)
                               << QStringList() << QString() << QString();
    // Options of --fix may stand before it and after the playlist. This row settles only which
    // words are files; the parsed options are compared in fixOptions.
    QTest::newRow("fix") << args({"--search", "/m", "--fix", "new.xspf", "old.pls", "--paths",
                                  "relative", "--drop-missing"})
                         << int(Shell::Fix) << args({"old.pls"}) << QStringLiteral("new.xspf")
                         << QString();
    // The one name given is taken as the new file, so what is missing is the playlist to read.
    QTest::newRow("fix without its file")
        << args({"--fix", "a.pls"}) << int(Shell::None) << QStringList() << QString()
        << QStringLiteral("для «--fix» нужен один файл списка");
    QTest::newRow("fix without a name")
        << args({"--fix"}) << int(Shell::None) << QStringList() << QString()
        << QStringLiteral("после «--fix» нужно одно имя нового файла");
    QTest::newRow("fix, unknown format")
        << args({"--fix", "a.txt", "b.pls"}) << int(Shell::None) << QStringList() << QString()
        << QStringLiteral(
               "формат нового файла «a.txt» не известен: нужно расширение .pls, "
               ".m3u8, .xspf или .csv");
    // The option has no meaning without --fix, and is refused where it could have been ignored.
    QTest::newRow("its options without fix")
        << args({"--drop-repeats", "a.pls"}) << int(Shell::None) << QStringList() << QString()
        << QStringLiteral("«--drop-repeats» указывают только с «--fix»");
    QTest::newRow("fix and check")
        << args({"--check", "--fix", "a.csv", "b.pls"}) << int(Shell::None) << QStringList()
        << QString() << QStringLiteral("«--fix» нельзя указать вместе с «--check» или «--save-as»");
    // The option is the last argument, so there is nothing after it to take as its value.
    QTest::newRow("search without a folder")
        << args({"--fix", "a.csv", "b.pls", "--search"}) << int(Shell::None) << QStringList()
        << QString() << QStringLiteral("после «--search» нужно значение");
    QTest::newRow("replace without =")
        << args({"--fix", "a.csv", "b.pls", "--replace", "/old"}) << int(Shell::None)
        << QStringList() << QString() << QStringLiteral("«--replace» ждёт БЫЛО=СТАЛО, а не «/old»");
    // There is a "=" here, but an empty beginning would match the start of any path, so it is
    // refused as well.
    QTest::newRow("replace with an empty old beginning")
        << args({"--fix", "a.csv", "b.pls", "--replace", "=/new"}) << int(Shell::None)
        << QStringList() << QString()
        << QStringLiteral("«--replace» ждёт БЫЛО=СТАЛО, а не «=/new»");
    QTest::newRow("unknown style of paths")
        << args({"--fix", "a.csv", "b.pls", "--paths", "short"}) << int(Shell::None)
        << QStringList() << QString()
        << QStringLiteral("«--paths» ждёт asis, relative или absolute, а не «short»");
}

void TestCommandLine::shellCommands() {
    QFETCH(QStringList, arguments);
    QFETCH(int, shell);
    QFETCH(QStringList, files);
    QFETCH(QString, output);
    QFETCH(QString, err);
    const CommandLine command =
        parseCommandLine(QStringList{QStringLiteral("korvelin")} + arguments);
    QCOMPARE(int(command.shell), shell);
    QCOMPARE(command.files, files);
    QCOMPARE(command.output, output);
    // Holds for good and bad rows alike: a shell command, a usage error and the help all leave the
    // window closed.
    QVERIFY(!command.run);
    if (err.isEmpty()) {
        QCOMPARE(command.exitCode, 0);
    } else {
        QCOMPARE(command.exitCode, 2);
        // The rows hold the bare problem; the program's name before it and the usage and hint
        // after it are added here.
        QCOMPARE(command.err, QStringLiteral("korvelin: ") + err + QLatin1Char('\n') + kUsage +
                                  QStringLiteral("Подробнее: korvelin --help\n"));
    }
}

// The options of --fix, repeated ones kept in order, the value after "=" whole.
void TestCommandLine::fixOptions() {
    // "--b" follows --search and must become a folder, not an unknown option, and the second
    // --search must add to the first.
    const CommandLine command = parseCommandLine(
        {QStringLiteral("korvelin"), QStringLiteral("--fix"), QStringLiteral("n.pls"),
         QStringLiteral("o.pls"), QStringLiteral("--search"), QStringLiteral("/a"),
         QStringLiteral("--search"), QStringLiteral("--b"), QStringLiteral("--replace"),
         QStringLiteral("/old=/new=x"), QStringLiteral("--paths"), QStringLiteral("absolute"),
         QStringLiteral("--drop-repeats")});
    QCOMPARE(int(command.shell), int(CommandLine::Shell::Fix));
    QCOMPARE(command.fix.searchFolders, (QStringList{QStringLiteral("/a"), QStringLiteral("--b")}));
    QCOMPARE(command.fix.replacements.size(), std::size_t{1});
    // The first "=" splits the value: "/old=/new=x" gives "/old" and "/new=x", so a new beginning
    // may contain "=" but an old one cannot.
    QCOMPARE(command.fix.replacements[0].first, QStringLiteral("/old"));
    QCOMPARE(command.fix.replacements[0].second, QStringLiteral("/new=x"));
    QCOMPARE(int(command.fix.paths), int(korvelin::repair::PathStyle::Absolute));
    QVERIFY(command.fix.dropRepeats);
    // This option was not given. Checking it beside dropRepeats shows that the two switches are
    // not mixed up.
    QVERIFY(!command.fix.dropMissing);
}

void TestCommandLine::helpText() {
    const QString help = parseCommandLine({QStringLiteral("korvelin"), QStringLiteral("-h")}).out;
    // A new option needs its spelling added here, or the help could leave it out unnoticed.
    for (const char* option :
         {"-h, --help", "-v, --version", "--check", "--save-as", "--fix", "--search", "--replace",
          "--paths", "--drop-missing", "--drop-repeats"})
        QVERIFY2(help.contains(QLatin1String(option)), option);
    QVERIFY(help.endsWith(QLatin1Char('\n')));
}

void TestCommandLine::argumentsDecoded() {
    // The escaped bytes are the UTF-8 form of the Cyrillic name expected below. The "--" must come
    // through as it is, since decoding does not interpret options.
    const char* argv[] = {"korvelin", "\xd0\x9c\xd0\xbe\xd0\xb9.pls", "--"};
    QCOMPARE(argumentsOf(3, argv), (QStringList{QStringLiteral("korvelin"),
                                                QStringLiteral("Мой.pls"), QStringLiteral("--")}));
    // A name that is no UTF-8 comes back as the same bytes; a UTF-8 one too.
    for (const char* name : {"\xff\xfe.pls", "a\xd0.pls", "\xd0\x9c\xed\xa0\x80\xc0\xaf",
                             "\xd0\x9c\xd0\xbe.pls"}) {
        // The names cover bytes that never occur in UTF-8, a sequence cut short, an encoded
        // surrogate with an overlong form, and a valid name. value(1) gives an empty string if the
        // argument is lost, so the comparison fails instead of reading past the list.
        const char* args[] = {"korvelin", name};
        QCOMPARE(korvelin::playlist::nameBytes(argumentsOf(2, args).value(1)), QByteArray(name));
    }
    // Escaped bytes never meet a character that takes their place.
    QVERIFY(korvelin::playlist::nameFromBytes("\xff") != QStringLiteral("\uFFFD"));
}

// Runs the tests without an application object, so the parser must not depend on one. The moc
// output is included below because the test class is declared in this source file.
QTEST_APPLESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
