#include "app/command_line.h"

#include <QTest>

using korvelin::app::argumentsOf;
using korvelin::app::CommandLine;
using korvelin::app::parseCommandLine;

namespace {

const QString kUsage = QStringLiteral("Использование: korvelin [ПАРАМЕТР] [ФАЙЛ.pls]\n");

}  // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void parse_data();
    void parse();
    void helpText();
    void argumentsDecoded();
};

// Decided: an unknown option wins over everything, then --help, then --version;
// more than one file is a usage error, as a file manager passes one file per run.
void TestCommandLine::parse_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("run");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("out");  // exact, or a prefix for the help
    QTest::addColumn<QString>("err");  // its first line
    QTest::addColumn<int>("exitCode");

    const QString none;
    const QString version = QStringLiteral("korvelin 1.0.3\n");
    const QString unknown = QStringLiteral("korvelin: неизвестный параметр «%1»");
    const QString tooMany = QStringLiteral("korvelin: можно указать только один файл");

    QTest::newRow("nothing") << QStringList{} << true << none << none << none << 0;
    QTest::newRow("file") << QStringList{QStringLiteral("a.pls")} << true << QStringLiteral("a.pls")
                          << none << none << 0;
    QTest::newRow("cyrillic path") << QStringList{QStringLiteral("/музыка/Мой список.PLS")} << true
                                   << QStringLiteral("/музыка/Мой список.PLS") << none << none << 0;
    QTest::newRow("lone dash is a file")
        << QStringList{QStringLiteral("-")} << true << QStringLiteral("-") << none << none << 0;
    QTest::newRow("after --") << QStringList{QStringLiteral("--"), QStringLiteral("--version")}
                              << true << QStringLiteral("--version") << none << none << 0;
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << false << none << kUsage
                            << none << 0;
    QTest::newRow("-h with a file") << QStringList{QStringLiteral("a.pls"), QStringLiteral("-h")}
                                    << false << none << kUsage << none << 0;
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << false << none
                               << version << none << 0;
    QTest::newRow("-v") << QStringList{QStringLiteral("-v")} << false << none << version << none
                        << 0;
    QTest::newRow("help wins over version")
        << QStringList{QStringLiteral("--version"), QStringLiteral("--help")} << false << none
        << kUsage << none << 0;
    QTest::newRow("unknown long") << QStringList{QStringLiteral("--bogus")} << false << none << none
                                  << unknown.arg(QStringLiteral("--bogus")) << 2;
    QTest::newRow("unknown short")
        << QStringList{QStringLiteral("-x"), QStringLiteral("a.pls")} << false << none << none
        << unknown.arg(QStringLiteral("-x")) << 2;
    QTest::newRow("option with a value") << QStringList{QStringLiteral("--help=1")} << false << none
                                         << none << unknown.arg(QStringLiteral("--help=1")) << 2;
    QTest::newRow("unknown after --help")
        << QStringList{QStringLiteral("--help"), QStringLiteral("--bogus")} << false << none << none
        << unknown.arg(QStringLiteral("--bogus")) << 2;
    QTest::newRow("Qt's own option") << QStringList{QStringLiteral("-platform")} << false << none
                                     << none << unknown.arg(QStringLiteral("-platform")) << 2;
    QTest::newRow("two files") << QStringList{QStringLiteral("a.pls"), QStringLiteral("b.pls")}
                               << false << none << none << tooMany << 2;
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

    const CommandLine command =
        parseCommandLine(QStringList{QStringLiteral("korvelin")} + arguments);
    QCOMPARE(command.run, run);
    QCOMPARE(command.file, file);
    QCOMPARE(command.exitCode, exitCode);
    if (out == kUsage)
        QVERIFY2(command.out.startsWith(kUsage), qPrintable(command.out));
    else
        QCOMPARE(command.out, out);
    if (err.isEmpty()) {
        QCOMPARE(command.err, QString());
    } else {
        // The problem, then the short usage and where to find more.
        QCOMPARE(command.err,
                 err + QLatin1Char('\n') + kUsage + QStringLiteral("Подробнее: korvelin --help\n"));
    }
}

void TestCommandLine::helpText() {
    const QString help = parseCommandLine({QStringLiteral("korvelin"), QStringLiteral("-h")}).out;
    for (const char* option : {"-h, --help", "-v, --version"})
        QVERIFY2(help.contains(QLatin1String(option)), option);
    QVERIFY(help.endsWith(QLatin1Char('\n')));
}

void TestCommandLine::argumentsDecoded() {
    const char* argv[] = {"korvelin", "\xd0\x9c\xd0\xbe\xd0\xb9.pls", "--"};
    QCOMPARE(argumentsOf(3, argv), (QStringList{QStringLiteral("korvelin"),
                                                QStringLiteral("Мой.pls"), QStringLiteral("--")}));
}

QTEST_APPLESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
