#include "app/command_line.h"
#include "app/shell_commands.h"
#include "qt_toolkit/qt_toolkit.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QStyleFactory>

#include <fcntl.h>
#include <unistd.h>

namespace {

// What --help and --version give when their text could not be written.
constexpr int kOutputFailed = 2;

// A standard stream the program was started without: kept open on /dev/null,
// so that no file opened later takes its number and receives the output meant
// for it. Whether standard output was closed.
bool holdClosedStreams() {
    bool outputClosed = false;
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0)
            continue;
        outputClosed = outputClosed || fd == STDOUT_FILENO;
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
    return outputClosed;
}

// Messages on standard error, where a file name could hold anything.
void say(const QString& messages) {
    korvelin::app::ShellOutput err(STDERR_FILENO);
    err.text(korvelin::app::visibleLines(messages));
    err.flush();
}

}  // namespace

int main(int argc, char* argv[]) {
    // Output to a closed standard output fails as writes to no file do (EBADF).
    const int output = holdClosedStreams() ? -1 : STDOUT_FILENO;
    // Read before the toolkit starts, so that --help and --version work without a
    // display. Qt's own options (-platform, -style) are therefore not taken; its
    // environment variables are.
    const korvelin::app::CommandLine command =
        korvelin::app::parseCommandLine(korvelin::app::argumentsOf(argc, argv));
    if (command.shell != korvelin::app::CommandLine::Shell::None) {
        // No window and no display: Qt Core only.
        QCoreApplication app(argc, argv);
        korvelin::app::ShellOutput out(output);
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
        korvelin::app::ShellOutput out(output);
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
