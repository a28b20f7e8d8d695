/*
 * Carries out the three commands that need no window: checking playlists, saving one in another
 * format, and writing a mended copy. Each returns a ShellResult whose err holds finished message
 * lines for main to print, while findings and path changes go into the caller's ShellOutput as
 * tab-separated lines. runCheck and runSaveAs start from status 0 and change it on trouble; runFix
 * starts from 2 and changes it only at its very end. An output name without a writable format
 * falls back to PLS.
 */
#include "shell_commands.h"

#include "entries/location.h"
#include "entries/playlist_check.h"
#include "entries/playlist_entries.h"
#include "entries/playlist_export.h"
#include "entries/safe_write.h"
#include "formats/formats.h"
#include "formats/pls.h"
#include "playlist/file_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <new>
#include <optional>

namespace korvelin::app {

namespace {

// The command did its work but has something to report, or the output was refused.
constexpr int kFound = 1;
// Wider than its name: it also stands for a failed write of the results, for an output that is the
// playlist itself and for lack of memory.
constexpr int kUnreadable = 2;

// Every message brings its own line end, so callers can join several with += and need no
// separator.
QString problem(const QString& text) {
    return QStringLiteral("korvelin: ") + text + QLatin1Char('\n');
}

// One finding of a file, a line.
void printFinding(const QByteArray& name, const entries::Finding& finding, QByteArrayView detail,
                  ShellOutput& out) {
    out.text(name);
    out.text("\t");
    out.text(QByteArray::number(finding.line));
    out.text("\t");
    // An entry of zero or less means that the finding belongs to no entry. The column is then left
    // empty but its tab is still written, so the text and the detail keep their places.
    if (finding.entry > 0)
        out.text(QByteArray::number(finding.entry));
    out.text("\t");
    out.field(QByteArrayView(entries::findingText(finding.kind).toUtf8()));
    out.text("\t");
    out.field(detail);
    out.text("\n");
}

}  // namespace

ShellResult runCheck(const QStringList& files, ShellOutput& out) {
    ShellResult result;
    bool found = false;
    bool unreadable = false;
    for (const QString& file : files) {
        // Each finding is printed as the check makes it, none kept: a playlist
        // of short entries has more findings than bytes.
        QByteArray name;
        // The name is escaped once for each file, not once for each finding, which is why
        // printFinding passes it on with text() and not with field().
        appendVisible(name, playlist::nameBytes(file));
        std::optional<entries::CheckResult> check;
        try {
            const entries::EntriesLoad load =
                formats::readFormatOf(file).reader(file, nullptr, nullptr);
            if (!load.entries) {
                result.err += problem(load.error);
                unreadable = true;
                continue;
            }
            // The callback runs while the check is still going, so a file with many findings may
            // already be partly written out before findingCount is known. It holds name and out by
            // reference, and both outlive the call.
            check = entries::checkPlaylist(
                *load.entries, entries::folderOf(file),
                [&name, &out](const entries::Finding& finding, QByteArrayView detail) {
                    printFinding(name, finding, detail, out);
                });
        } catch (const std::bad_alloc&) {
            result.err += problem(
                QStringLiteral("Не хватает памяти, чтобы проверить список «%1».").arg(file));
            unreadable = true;
            continue;
        }
        found = found || check->findingCount > 0;
        // A write that failed earlier, in the middle of this file, shows up here too, because
        // ShellOutput remembers its first error.
        if (!out.flush()) {
            // Nothing more can be said there; the files left are not checked.
            result.err += problem(outputFailureText(out.error()));
            result.status = kUnreadable;
            return result;
        }
    }
    // A file that could not be read outweighs findings: with one file that has findings and
    // another that is unreadable, the status is 2, not 1.
    result.status = unreadable ? kUnreadable : found ? kFound : 0;
    return result;
}

ShellResult runSaveAs(const QString& output, const QString& file) {
    ShellResult result;
    // May be null; the call below then writes PLS.
    const formats::Format* format = formats::writtenFormatOf(output);
    // Rewriting the playlist from its own entries would drop the lines they do
    // not hold; the window asks first, the shell has nobody to ask.
    if (entries::isSameFile(output, file)) {
        result.err = problem(QStringLiteral("новый файл «%1» — это сам список «%2»: он не "
                                            "перезаписывается, ничего не записано")
                                 .arg(output, file));
        result.status = kUnreadable;
        return result;
    }
    const entries::SaveResult saved =
        entries::saveEntriesAs(file, output, format ? *format : formats::pls());
    if (saved.outcome == entries::SaveOutcome::Saved)
        return result;
    result.err = problem(saved.error);
    // These two outcomes give 2; all other failures, such as a refused output, give 1.
    const bool usage = saved.outcome == entries::SaveOutcome::Unreadable ||
                       saved.outcome == entries::SaveOutcome::OutOfMemory;
    result.status = usage ? kUnreadable : kFound;
    return result;
}

ShellResult runFix(const QString& output, const QString& file, const FixOptions& options,
                   ShellOutput& out) {
    ShellResult result;
    // Set before anything can fail, so each early return below reports 2 without setting it again.
    result.status = kUnreadable;
    // A comparison of the names as text, beside isSameFile. Both are made absolute first, so in
    // the folder /music the names list.pls and /music/list.pls count as one file.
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
    entries::EntriesLoad load = formats::readFormatOf(file).reader(file, nullptr, nullptr);
    if (!load.entries) {
        result.err = problem(load.error);
        return result;
    }
    repair::RepairInput input;
    input.playlistFolder = QFileInfo(file).absolutePath();
    // The entries are moved out of load, so from here on they must be read through input.entries.
    input.entries = std::make_shared<const entries::PlaylistEntries>(std::move(*load.entries));
    std::optional<entries::CheckResult> check =
        entries::checkPlaylist(*input.entries, input.playlistFolder);
    if (!check)
        return result;
    input.check = std::make_shared<const entries::CheckResult>(std::move(*check));
    // Needs the folder, the entries and the check result, so input has to be filled in completely
    // before this call.
    const std::vector<repair::Target> targets = repair::repairTargets(input);

    // Stays empty when no search folder was given; planRepair then gets a null pointer in place of
    // a search result.
    std::optional<repair::SearchResult> search;
    if (!options.searchFolders.isEmpty()) {
        std::vector<QByteArray> folders;
        for (const QString& folder : options.searchFolders) {
            // A missing folder is only a warning: it is still handed to the search, and the
            // command goes on. So err can hold text even when the status ends up 0.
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
        settings.replacements.push_back({playlist::nameBytes(from), playlist::nameBytes(to)});
    settings.paths = options.paths;
    settings.dropMissing = options.dropMissing;
    settings.dropRepeats = options.dropRepeats;
    // The folder of the new file, not of the old one, which is in input.playlistFolder. The plan
    // and the writer must get the same value, or the paths would be planned for one place and
    // written for another.
    const QString targetFolder = QFileInfo(output).absolutePath();
    const repair::RepairPlan plan =
        repair::planRepair(input, targets, search ? &*search : nullptr, settings, targetFolder);
    const formats::Format* format = formats::writtenFormatOf(output);
    // The file is written before any row is printed, so a failed save leaves no list of changes
    // that never took place. An empty error means success.
    const QString error = entries::writeFileSafely(
        output,
        repair::writeRepaired(input, plan, format ? *format : formats::pls(), targetFolder));
    if (!error.isEmpty()) {
        result.err += problem(QStringLiteral("Не удалось сохранить файл «%1»: %2.")
                                  .arg(QDir::toNativeSeparators(output), error));
        return result;
    }
    for (const repair::RepairRow& row : plan.rows) {
        // row.entry is an index into the entries; what is printed is the number that the entry
        // itself carries.
        out.text(QByteArray::number(input.entries->entries[row.entry].number));
        out.text("\t");
        out.field(QByteArrayView(playlist::nameBytes(row.was)));
        out.text("\t");
        out.field(QByteArrayView(playlist::nameBytes(row.becomes)));
        out.text("\t");
        out.field(QByteArrayView(repair::howText(row).toUtf8()));
        out.text("\n");
    }
    // OUTPUT is already written at this point. A failure to print the rows leaves it in place but
    // still gives status 2.
    if (!out.flush()) {
        result.err += problem(outputFailureText(out.error()));
        return result;
    }
    // The file is saved in both cases; 1 says that the plan is not complete.
    result.status = plan.complete() ? 0 : kFound;
    return result;
}

}  // namespace korvelin::app
