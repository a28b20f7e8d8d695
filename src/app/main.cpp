#include "app/command_line.h"
#include "app/shell_commands.h"
#include "qt_toolkit/qt_toolkit.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QStyleFactory>

#include <unistd.h>

namespace {

// What --help and --version give when their text could not be written.
constexpr int kOutputFailed = 2;

// Messages on standard error, where a file name could hold anything.
void say(const QString& messages) {
    korvelin::app::ShellOutput err(STDERR_FILENO);
    err.text(korvelin::app::visibleLines(messages));
    err.flush();
}

}  // namespace

int main(int argc, char* argv[]) {
    // Read before the toolkit starts, so that --help and --version work without a
    // display. Qt's own options (-platform, -style) are therefore not taken; its
    // environment variables are.
    const korvelin::app::CommandLine command =
        korvelin::app::parseCommandLine(korvelin::app::argumentsOf(argc, argv));
    if (command.shell != korvelin::app::CommandLine::Shell::None) {
        // No window and no display: Qt Core only.
        QCoreApplication app(argc, argv);
        korvelin::app::ShellOutput out(STDOUT_FILENO);
        using Shell = korvelin::app::CommandLine::Shell;
        const korvelin::app::ShellResult result =
            command.shell == Shell::Check ? korvelin::app::runCheck(command.files, out)
            : command.shell == Shell::Fix
                ? korvelin::app::runFix(command.output, command.files.constFirst(), command.fix,
                                        out)
                : korvelin::app::runSaveAs(command.output, command.files.constFirst());
        say(result.err);
        return result.status;
    }
    if (!command.run) {
        korvelin::app::ShellOutput out(STDOUT_FILENO);
        out.text(command.out.toUtf8());
        say(command.err);
        if (!out.flush()) {
            say(QStringLiteral("korvelin: ") + korvelin::app::outputFailureText(out.error()) +
                QLatin1Char('\n'));
            return kOutputFailed;
        }
        return command.exitCode;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("korvelin"));
    // Ties the windows to the installed desktop entry (its icon and name on Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral(KORVELIN_APP_ID));
    // The designed colours of buttons and frames need a style that paints them.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Every text of the program is Russian, so Qt's own are too, whatever the
    // locale; without the translation they stay English.
    korvelin::qt_toolkit::installQtTranslation(QLibraryInfo::path(QLibraryInfo::TranslationsPath));

    korvelin::ui::MainWindow window;
    window.show();
    if (!command.file.isEmpty())
        window.loadFileWhenShown(command.file);
    return QApplication::exec();
}
