#include "shell_commands.h"

#include "entries/location.h"
#include "entries/playlist_check.h"
#include "entries/playlist_entries.h"
#include "entries/playlist_export.h"

namespace korvelin::app {

namespace {

constexpr int kFound = 1;
constexpr int kUnreadable = 2;

// A field of a tab-separated line keeps to its one field and its one line.
QString field(QString text) {
    for (QChar& c : text) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    }
    return text;
}

QString problem(const QString& text) {
    return QStringLiteral("korvelin: ") + text + QLatin1Char('\n');
}

}  // namespace

ShellResult runCheck(const QStringList& files) {
    ShellResult result;
    bool found = false;
    bool unreadable = false;
    for (const QString& file : files) {
        const entries::EntriesLoad load = entries::readEntriesFile(file);
        std::optional<entries::CheckResult> check;
        if (load.entries)
            check = entries::checkPlaylist(*load.entries, entries::folderOf(file));
        if (!check) {
            result.err += problem(load.error);
            unreadable = true;
            continue;
        }
        for (const entries::Finding& finding : check->findings) {
            result.out += field(file) + QLatin1Char('\t') + QString::number(finding.line) +
                          QLatin1Char('\t') +
                          (finding.entry > 0 ? QString::number(finding.entry) : QString()) +
                          QLatin1Char('\t') + entries::findingText(finding.kind) +
                          QLatin1Char('\t') + field(check->detail(finding)) + QLatin1Char('\n');
            found = true;
        }
    }
    result.status = unreadable ? kUnreadable : found ? kFound : 0;
    return result;
}

ShellResult runSaveAs(const QString& output, const QString& file) {
    ShellResult result;
    const entries::ExportFormat format =
        entries::formatOfPath(output).value_or(entries::ExportFormat::Pls);
    // Rewriting the playlist from its own entries would drop the lines they do
    // not hold; the window asks first, the shell has nobody to ask.
    if (entries::isSameFile(output, file)) {
        result.err = problem(QStringLiteral("новый файл «%1» — это сам список «%2»: он не "
                                            "перезаписывается, ничего не записано")
                                 .arg(output, file));
        result.status = kUnreadable;
        return result;
    }
    const entries::SaveResult saved = entries::saveEntriesAs(file, output, format);
    if (saved.outcome == entries::SaveOutcome::Saved)
        return result;
    result.err = problem(saved.error);
    const bool usage = saved.outcome == entries::SaveOutcome::Unreadable ||
                       saved.outcome == entries::SaveOutcome::OutOfMemory;
    result.status = usage ? kUnreadable : kFound;
    return result;
}

}  // namespace korvelin::app
