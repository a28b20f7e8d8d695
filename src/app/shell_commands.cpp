#include "shell_commands.h"

#include "entries/location.h"
#include "entries/playlist_check.h"
#include "entries/playlist_entries.h"
#include "entries/playlist_export.h"
#include "entries/safe_write.h"
#include "shell_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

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

ShellResult runFix(const QString& output, const QString& file, const FixOptions& options) {
    ShellResult result;
    result.status = kUnreadable;
    const auto cleaned = [](const QString& path) {
        return entries::cleanedPath(QFileInfo(path).absoluteFilePath());
    };
    // The playlist is never changed in place: the mended one is a new file.
    if (entries::isSameFile(output, file) || cleaned(output) == cleaned(file)) {
        result.err = problem(QStringLiteral("новый файл «%1» — это сам список: исправленный список "
                                            "сохраняют в другой файл")
                                 .arg(output));
        return result;
    }
    entries::EntriesLoad load = entries::readEntriesFile(file);
    if (!load.entries) {
        result.err = problem(load.error);
        return result;
    }
    repair::RepairInput input;
    input.playlistFolder = QFileInfo(file).absolutePath();
    input.entries = std::make_shared<const entries::PlaylistEntries>(std::move(*load.entries));
    std::optional<entries::CheckResult> check =
        entries::checkPlaylist(*input.entries, input.playlistFolder);
    if (!check)
        return result;
    input.check = std::make_shared<const entries::CheckResult>(std::move(*check));
    const std::vector<repair::Target> targets = repair::repairTargets(input);

    std::optional<repair::SearchResult> search;
    if (!options.searchFolders.isEmpty()) {
        std::vector<QByteArray> folders;
        for (const QString& folder : options.searchFolders) {
            if (!QFileInfo(folder).isDir())
                result.err += problem(QStringLiteral("папка «%1» не найдена").arg(folder));
            folders.push_back(repair::folderBytes(folder));
        }
        search = repair::searchFolders(targets, folders);
        if (search && search->tree->unreadableFolders > 0)
            result.err += problem(
                QStringLiteral("папок не прочитано: %1").arg(search->tree->unreadableFolders));
    }
    repair::RepairSettings settings;
    for (const auto& [from, to] : options.replacements)
        settings.replacements.push_back({QFile::encodeName(from), QFile::encodeName(to)});
    settings.paths = options.paths;
    settings.dropMissing = options.dropMissing;
    settings.dropRepeats = options.dropRepeats;
    const QString targetFolder = QFileInfo(output).absolutePath();
    const repair::RepairPlan plan =
        repair::planRepair(input, targets, search ? &*search : nullptr, settings, targetFolder);
    const entries::ExportFormat format =
        entries::formatOfPath(output).value_or(entries::ExportFormat::Pls);
    const QString error =
        entries::writeFileSafely(output, repair::writeRepaired(input, plan, format, targetFolder));
    if (!error.isEmpty()) {
        result.err += problem(QStringLiteral("Не удалось сохранить файл «%1»: %2.")
                                  .arg(QDir::toNativeSeparators(output), error));
        return result;
    }
    for (const repair::RepairRow& row : plan.rows) {
        result.out += QString::number(input.entries->entries[row.entry].number) +
                      QLatin1Char('\t') + visibleField(row.was) + QLatin1Char('\t') +
                      visibleField(row.becomes) + QLatin1Char('\t') + repair::howText(row) +
                      QLatin1Char('\n');
    }
    result.status = plan.complete() ? 0 : kFound;
    return result;
}

}  // namespace korvelin::app
