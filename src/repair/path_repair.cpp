/*
 * Makes a plan of new file paths from a checked playlist and writes the repaired copy.
 * repairTargets picks the entries to repair, matchTargets looks for them in a file tree and
 * proposes a replacement for the beginning of their paths, planRepair settles each entry's new
 * value or removal, and writeRepaired applies that to a copy. The steps are tied by position:
 * matches run parallel to the targets, and the targets and the plan hold indices into the input's
 * entries. The same input and the same target list must therefore be used from one step to the
 * next.
 */
#include "path_repair.h"

#include "entries/location.h"
#include "playlist/file_names.h"
#include "playlist/utf8_check.h"
#include "playlist/windows1251.h"

#include <QFile>
#include <QHash>
#include <QHashFunctions>

#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace korvelin::repair {

using entries::Entry;
using entries::FindingKind;
using entries::LocationKind;

namespace {

QByteArray withSlashes(QByteArrayView path) {
    QByteArray out(path.data(), path.size());
    out.replace('\\', '/');
    return out;
}

// Without trailing '/', but "/" itself.
QByteArray beginning(QByteArrayView text) {
    // Brings the two ways of writing a folder to one form: "C:\Music\" and "C:/Music" both give
    // "C:/Music".
    QByteArray out = withSlashes(text);
    while (out.size() > 1 && out.endsWith('/'))
        out.chop(1);
    return out;
}

// Whether there is a file (not a folder) at the path: stat only.
bool fileExists(const QByteArray& path) {
    // A zero byte would end the C string early, and stat would answer for a shorter path than the
    // one asked about.
    if (path.isEmpty() || path.contains('\0'))
        return false;
    struct stat info {};
    // stat follows links, so a link to a file counts as a file; a failed call counts as no file.
    return ::stat(path.constData(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::size_t entryIndex(const entries::PlaylistEntries& list, std::int64_t number) {
    // The binary search needs the entries in rising order of number. A number above the last gives
    // the size of the list, which the caller has to test before using it as an index.
    const auto it =
        std::lower_bound(list.entries.begin(), list.entries.end(), number,
                         [](const Entry& entry, std::int64_t n) { return entry.number < n; });
    return static_cast<std::size_t>(it - list.entries.begin());
}

// Where the repaired entry's file is, before the style of paths is applied.
struct Resolved {
    LocationKind kind = LocationKind::Local;
    QString path;  // Local: absolute; otherwise as written
    bool relative = false;
};

// UTF-8 text in Windows-1251 bytes; empty when some character has none.
QByteArray toWindows1251(QByteArrayView utf8) {
    // The table is the decoder turned round: each byte from 0x80 up is decoded, and the character
    // is stored with its byte. Bytes that decode to the replacement character are left out. It is
    // built once, on the first call, and only read after that.
    static const QHash<char16_t, char> bytes = [] {
        QHash<char16_t, char> table;
        for (int b = 0x80; b <= 0xFF; ++b) {
            const char byte = static_cast<char>(b);
            QByteArray one;
            playlist::appendWindows1251AsUtf8(one, QByteArrayView(&byte, 1));
            const QString c = QString::fromUtf8(one);
            if (c.size() == 1 && c != QChar(QChar::ReplacementCharacter))
                table.insert(c.front().unicode(), byte);
        }
        return table;
    }();
    QByteArray out;
    // The loop goes by UTF-16 units, so a character outside the basic plane comes as two
    // surrogates; neither is in the table, and the result is empty.
    for (const QChar c : QString::fromUtf8(utf8)) {
        if (c.unicode() < 0x80) {
            out.append(static_cast<char>(c.unicode()));
            continue;
        }
        const auto it = bytes.constFind(c.unicode());
        if (it == bytes.constEnd())
            return {};
        out.append(it.value());
    }
    return out;
}

}  // namespace

QString shownPath(QByteArrayView bytes) {
    // UTF-8 is tried first, since text in it is unlikely to be valid by chance; other bytes are
    // read as Windows-1251.
    if (playlist::isValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    QByteArray utf8;
    playlist::appendWindows1251AsUtf8(utf8, bytes);
    return QString::fromUtf8(utf8);
}

std::vector<Target> repairTargets(const RepairInput& input) {
    std::vector<Target> targets;
    const entries::PlaylistEntries& list = *input.entries;
    for (const entries::Finding& finding : input.check->findings) {
        // Both kinds mean that no usable file is at the path on this system; a path of another
        // system is also a target, but is marked apart.
        const bool missing =
            finding.kind == FindingKind::FileNotFound || finding.kind == FindingKind::FolderNotFile;
        if (!missing && finding.kind != FindingKind::OtherSystemPath)
            continue;
        const std::size_t index = entryIndex(list, finding.entry);
        if (index >= list.entries.size())
            continue;
        Target target;
        target.entry = index;
        target.otherSystem = !missing;
        // The bytes the check looked for, or wrote: a name that is no UTF-8 stays itself.
        const QByteArrayView resolved = input.check->texts.utf8(finding.detail);
        // A missing file is sought under the path the check gives in its detail, when there is
        // one; other targets take the entry's own text, with '/' between folders.
        target.oldPath = missing && !resolved.isEmpty()
                             ? resolved.toByteArray()
                             : withSlashes(list.utf8(list.entries[index].file));
        // The entries were turned into UTF-8 on reading; the files they name
        // may have kept the bytes the playlist was written in.
        if (list.encoding == playlist::TextEncoding::Windows1251 &&
            playlist::isValidUtf8(target.oldPath)) {
            // An ASCII path comes back the same and gets no second name. A path with a character
            // that Windows-1251 lacks comes back empty, which the search and the rewriting take as
            // no second name.
            QByteArray original = toWindows1251(target.oldPath);
            if (original != target.oldPath)
                target.windows1251Path = std::move(original);
        }
        targets.push_back(std::move(target));
    }
    // planRepair walks the entries and the targets side by side, so the targets must go up by
    // entry; the sort also brings equal entries together for unique.
    std::sort(targets.begin(), targets.end(),
              [](const Target& a, const Target& b) { return a.entry < b.entry; });
    // One target an entry, whatever the check said of it.
    targets.erase(std::unique(targets.begin(), targets.end(),
                              [](const Target& a, const Target& b) { return a.entry == b.entry; }),
                  targets.end());
    return targets;
}

std::optional<QByteArray> rewriteBeginning(QByteArrayView path, QByteArrayView from,
                                           QByteArrayView to) {
    const QByteArray old = beginning(from);
    if (old.isEmpty())
        return std::nullopt;
    const QByteArray slashed = withSlashes(path);
    // The beginning must end where a folder name ends: "/mnt/a" fits "/mnt/a/x.mp3" and "/mnt/a"
    // itself, but not "/mnt/ab/x.mp3".
    const bool whole = slashed.size() == old.size() || old == "/" ||
                       (slashed.size() > old.size() && slashed[old.size()] == '/');
    if (!slashed.startsWith(old) || !whole)
        return std::nullopt;
    QByteArray out = beginning(to);
    QByteArrayView rest = QByteArrayView(slashed).sliced(old.size());
    // For the root, the slash belongs to the beginning that is cut off and is put back below:
    // "/Music/a.mp3" from "/" to "/mnt" leaves "Music/a.mp3" and gives "/mnt/Music/a.mp3".
    if (old == "/")
        rest = QByteArrayView(slashed).sliced(1);
    if (!rest.isEmpty() && !rest.startsWith('/') && !out.endsWith('/'))
        out.append('/');
    // The root is the one new beginning that still ends in a slash: "/mnt/a.mp3" from "/mnt" to
    // "/" would otherwise become "//a.mp3".
    if (rest.startsWith('/') && out.endsWith('/'))
        rest = rest.sliced(1);
    out.append(rest.data(), rest.size());
    return out;
}

void BeginningCounter::add(QByteArrayView from, QByteArrayView to, std::size_t order) {
    // Every pair of beginnings that turns this old path into the new one: the
    // two cut alike at each of the last names they share.
    qsizetype a = from.size(), b = to.size();
    // For "/old/Rock/a.mp3" and "/new/Rock/a.mp3" the first round counts "/old/Rock" to
    // "/new/Rock", the second "/old" to "/new"; then the names differ and the loop stops. The
    // names are compared byte for byte, so another letter case stops it too.
    while (a > 0 && b > 0) {
        const qsizetype slashA = from.lastIndexOf('/', a - 1);
        const qsizetype slashB = to.lastIndexOf('/', b - 1);
        if (slashA < 0 || slashB < 0 ||
            from.sliced(slashA, a - slashA) != to.sliced(slashB, b - slashB))
            break;
        a = slashA;
        b = slashB;
        const QByteArrayView oldBegin = from.first(a);
        // Nothing is left of the new path when the file went to the root: "/old/a.mp3" and
        // "/a.mp3" give "/old" to "/".
        const QByteArrayView newBegin = b > 0 ? to.first(b) : QByteArrayView("/");
        // Never the whole root, never a pair that changes nothing.
        if (a == 0 || oldBegin == newBegin)
            continue;
        // The hash of the new beginning seeds the hash of the old one, so one old beginning with
        // two different new ones is counted under separate keys.
        const std::uint64_t key =
            qHashBits(oldBegin.data(), static_cast<std::size_t>(oldBegin.size()),
                      qHashBits(newBegin.data(), static_cast<std::size_t>(newBegin.size()), 0));
        Count& count = counts_[key];
        // The texts are copied only for a new pair or an earlier order. Keeping the smallest order
        // makes the tie-break in best() independent of the sequence of calls.
        if (count.count++ == 0 || order < count.order) {
            count.from = oldBegin.toByteArray();
            count.to = newBegin.toByteArray();
            count.order = order;
        }
    }
}

void BeginningCounter::merge(const BeginningCounter& other) {
    for (const auto& [key, theirs] : other.counts_) {
        Count& mine = counts_[key];
        // A count of 0 means that counts_[key] has just made the element. Sums and smallest orders
        // come out the same whichever thread merges first.
        if (mine.count == 0 || theirs.order < mine.order) {
            // Copies of their own: the other counter goes with its thread.
            mine.from = QByteArray(theirs.from.constData(), theirs.from.size());
            mine.to = QByteArray(theirs.to.constData(), theirs.to.size());
            mine.order = theirs.order;
        }
        mine.count += theirs.count;
    }
}

// If two files moved from "/old/Rock" to "/new/Rock", that pair and "/old" to "/new" both count 2,
// and the longer "/old/Rock" wins. A third file moved from "/old/Pop" to "/new/Pop" raises "/old"
// to 3, and it wins instead.
std::optional<std::pair<QByteArray, QByteArray>> BeginningCounter::best() const {
    // The most files explained; of equal ones, the longest old beginning,
    // which rewrites the least beside them; then the first seen.
    const Count* best = nullptr;
    // The map gives its elements in no fixed order, so the comparison must settle ties by itself.
    // Pairs from one move differ in the length of the old beginning, so with a separate order for
    // each move no full tie is left.
    for (const auto& entry : counts_) {
        const Count& c = entry.second;
        if (!best || c.count > best->count ||
            (c.count == best->count &&
             (c.from.size() > best->from.size() ||
              (c.from.size() == best->from.size() && c.order < best->order))))
            best = &c;
    }
    if (!best)
        return std::nullopt;
    return std::pair(best->from, best->to);
}

std::optional<std::pair<QByteArray, QByteArray>> proposeBeginning(
    const std::vector<std::pair<QByteArray, QByteArray>>& moves) {
    BeginningCounter counter;
    for (std::size_t i = 0; i < moves.size(); ++i)
        counter.add(moves[i].first, moves[i].second, i);
    return counter.best();
}

SearchResult matchTargets(const std::vector<Target>& targets,
                          std::shared_ptr<const FileTree> tree) {
    SearchResult result;
    result.tree = std::move(tree);
    // The index refers to the tree that the result holds, so the tree stays alive as long as the
    // index is in use.
    const FileIndex index(*result.tree);
    // Sized before the threads start: each block then writes its own matches and the vector never
    // moves under them.
    result.matches.resize(targets.size());
    std::mutex countersMutex;
    BeginningCounter counter;
    forEachBlock(targets.size(), [&](std::size_t begin, std::size_t end) {
        // Each block counts by itself and takes the lock once, at its end, not once for each file.
        BeginningCounter mine;
        for (std::size_t i = begin; i < end; ++i) {
            Match& match = result.matches[i];
            const QByteArray* old = &targets[i].oldPath;
            match = matchPath(index, *old);
            // The playlist's own bytes only when the UTF-8 name finds nothing.
            if (match.kind == MatchKind::NotFound && !targets[i].windows1251Path.isEmpty()) {
                // From here on the old path is the one in the playlist's own bytes, so the
                // proposal learns a beginning in the bytes that really matched; resolveTarget
                // tries replacements on both forms for this reason.
                old = &targets[i].windows1251Path;
                match = matchPath(index, *old);
            }
            // Only an exact name teaches a beginning: an ambiguous match has no single new path,
            // and a name in another letter case would stop the counter at its first comparison.
            if (match.kind == MatchKind::ByName)
                mine.add(*old, result.tree->path(match.files.front()), i);
        }
        const std::lock_guard<std::mutex> lock(countersMutex);
        counter.merge(mine);
    });
    result.proposal = counter.best();
    return result;
}

std::optional<SearchResult> searchFolders(const std::vector<Target>& targets,
                                          const std::vector<QByteArray>& folders,
                                          const ListingOptions& options) {
    std::optional<FileTree> tree = listTrees(folders, options);
    if (!tree)
        return std::nullopt;
    SearchResult result = matchTargets(targets, std::make_shared<const FileTree>(std::move(*tree)));
    // The matching does not look at the flag itself, so a cancel during it is noticed here and the
    // finished result is thrown away.
    if (options.cancel && options.cancel->load())
        return std::nullopt;
    return result;
}

namespace {

// The file a target names now, if any, and how it was found, in the order a
// person's choice, the rewritten beginning, the search.
std::optional<QByteArray> resolveTarget(const Target& target, const SearchResult* search,
                                        const RepairSettings& settings, RepairRow& row) {
    // A person's choice is taken as given, without a look at the disk, and goes before the
    // replacements and the search.
    if (const auto chosen = settings.chosen.find(target.entry); chosen != settings.chosen.end()) {
        row.how = How::Chosen;
        return chosen->second;
    }
    // The replacements are tried in their order, and the first that leads to an existing file
    // wins. One that fits the path but names no file does not end the loop.
    for (const Replacement& r : settings.replacements) {
        std::optional<QByteArray> path = rewriteBeginning(target.oldPath, r.from, r.to);
        // A beginning proposed from the playlist's own bytes.
        if (!path && !target.windows1251Path.isEmpty())
            path = rewriteBeginning(target.windows1251Path, r.from, r.to);
        if (!path)
            continue;
        const QByteArray cleaned =
            playlist::nameBytes(entries::cleanedPath(playlist::nameFromBytes(*path)));
        // A relative path would be looked up from the program's working folder, not the
        // playlist's, so only absolute ones count.
        if (cleaned.startsWith('/') && fileExists(cleaned)) {
            row.how = How::Rewritten;
            return cleaned;
        }
    }
    // Without a search the target is simply not found. The caller must have set row.target, as it
    // is the position of the match.
    const Match* match = search ? &search->matches[row.target] : nullptr;
    if (!match || match->files.empty()) {
        row.how = How::NotFound;
        return std::nullopt;
    }
    // No file is picked among equals: the row only tells how many there are, and the entry gets no
    // new file until one is chosen.
    if (match->kind == MatchKind::Ambiguous) {
        row.how = How::Ambiguous;
        row.candidates = match->files.size();
        return std::nullopt;
    }
    row.how = match->kind == MatchKind::ByName ? How::ByName : How::ByNameOtherCase;
    return search->tree->path(match->files.front());
}

// A path relative to a folder by the writers' rule, which the kernel follows
// through links as they are.
QString relativeTo(const entries::RelativePaths& folder, const QString& path) {
    QByteArray out;
    folder.appendRelative(out, playlist::nameBytes(path));
    return playlist::nameFromBytes(out);
}

// The file line's value for the copy handed to the writers, relative to the
// playlist's folder or absolute (the writers rebase it), when the style of
// paths or a new file changes it.
std::optional<QString> styledValue(const Resolved& resolved, const entries::Location& where,
                                   const QString& written, bool found, PathStyle style,
                                   const entries::RelativePaths& source, bool& relative) {
    // Addresses and other values that are no local file keep their text, whatever the style of
    // paths; the caller's "relative" is left as it was.
    if (resolved.kind != LocationKind::Local)
        return std::nullopt;
    relative = style == PathStyle::Relative || (style == PathStyle::AsWritten && resolved.relative);
    const bool sameKind = relative == where.relative && where.kind == LocationKind::Local;
    // An entry without a new file changes only when the style asks for something else than what is
    // written; one that is already relative stays as it is when relative paths are wanted.
    if (!found && (style == PathStyle::AsWritten || (sameKind && relative)))
        return std::nullopt;
    QString wanted = relative ? relativeTo(source, resolved.path) : resolved.path;
    // An absolute path that is already written just so needs no change and no row in the plan.
    if (!found && sameKind && wanted == written)
        return std::nullopt;
    return wanted;
}

// Where a file is first named, for the repeats.
class Repeats {
  public:
    // The number of the entry that named the file before, or 0.
    std::int64_t earlier(const Resolved& resolved, const QString& written, std::int64_t number) {
        // Local files are compared by their resolved path, so a relative and an absolute spelling
        // of one file meet. Other values go by their text, with the kind in front to keep equal
        // texts of different kinds apart.
        const QString key = resolved.kind == LocationKind::Local
                                ? resolved.path
                                : QString::number(static_cast<int>(resolved.kind)) + written;
        const auto it = seen_.constFind(key);
        // The stored number is not replaced, so a third entry of one file also points to the
        // first, not to the second.
        if (it != seen_.constEnd())
            return it.value();
        seen_.insert(key, number);
        return 0;
    }

    // Drops the row when its file was named before; a target keeps its "how".
    void mark(RepairRow& row, const Resolved& resolved, const QString& written, std::int64_t number,
              bool isTarget) {
        // An entry already dropped as missing must not be remembered, or a later entry of the same
        // path would be called a repeat of one that is gone.
        if (row.dropped)
            return;
        row.repeatOf = earlier(resolved, written, number);
        // 0 stands for no earlier entry, so this relies on entry numbers above 0.
        row.dropped = row.repeatOf > 0;
        if (row.dropped && !isTarget)
            row.how = How::Repeat;
    }

  private:
    QHash<QString, std::int64_t> seen_;
};

// A target's row in the plan's counts; one still not found is dropped when asked.
void countTarget(RepairPlan& plan, RepairRow& row, bool dropMissing) {
    switch (row.how) {
        case How::Ambiguous:
            ++plan.ambiguous;
            break;
        case How::NotFound:
            ++plan.notFound;
            row.dropped = dropMissing;
            plan.notFoundDropped += dropMissing ? 1 : 0;
            break;
        // What is left for a target is a file that was chosen, rewritten or matched by name, in
        // the same or another letter case.
        default:
            ++plan.found;
    }
}

// Puts a row's change into the plan, and the row into its table when it shows
// something: a target, a change or a removal.
void placeRow(RepairPlan& plan, RepairRow row, const std::optional<QString>& value, bool isTarget) {
    // Removal goes before a new value, so a dropped entry adds no text to plan.files. A row with
    // neither shows its old text as the new one.
    if (row.dropped)
        plan.dropped[row.entry] = true;
    else if (value)
        plan.files.emplace_back(row.entry, *value);
    else
        row.becomes = row.was;
    if (isTarget || value || row.dropped)
        plan.rows.push_back(std::move(row));
}

}  // namespace

RepairPlan planRepair(const RepairInput& input, const std::vector<Target>& targets,
                      const SearchResult* search, const RepairSettings& settings,
                      const QString& targetFolder) {
    const entries::PlaylistEntries& list = *input.entries;
    // Two bases are needed: values for the writers are relative to the folder the playlist was
    // read from, the texts shown to the folder it will be written to.
    const entries::RelativePaths source(input.playlistFolder);
    const entries::RelativePaths target(targetFolder);
    RepairPlan plan;
    plan.targets = static_cast<std::int64_t>(targets.size());
    plan.dropped.assign(list.entries.size(), false);
    Repeats repeats;
    // It moves on only at the entry of the target it points to, so the targets must be sorted,
    // without doubles, and name entries that have a file text.
    std::size_t next = 0;  // the next target, in entry order
    for (std::size_t i = 0; i < list.entries.size(); ++i) {
        const Entry& entry = list.entries[i];
        if (!entry.file.present() || list.utf8(entry.file).isEmpty())
            continue;
        const bool isTarget = next < targets.size() && targets[next].entry == i;
        // Written as it was and no repeats to find: nothing else changes.
        if (!isTarget && settings.paths == PathStyle::AsWritten && !settings.dropRepeats)
            continue;
        const QString written = list.text(entry.file);
        const entries::Location where = entries::locate(written, input.playlistFolder);
        RepairRow row;
        row.entry = i;
        row.was = written;
        row.how = How::PathStyle;
        Resolved resolved{where.kind, where.path, where.relative};
        std::optional<QByteArray> found;
        if (isTarget) {
            row.target = next;
            found = resolveTarget(targets[next++], search, settings, row);
            // A found file is local even if the old text was a path of another system; the old
            // text still decides whether it was relative, for the style that keeps paths as
            // written.
            if (found)
                resolved = {LocationKind::Local, playlist::nameFromBytes(*found), where.relative};
            // Counted before the repeats are marked: a target found and then dropped as a repeat
            // still counts as found.
            countTarget(plan, row, settings.dropMissing);
        }
        bool relative = false;
        const std::optional<QString> value = styledValue(
            resolved, where, written, found.has_value(), settings.paths, source, relative);
        // Entries come here in playlist order, so the first one that names a file stays and the
        // later ones go.
        if (settings.dropRepeats)
            repeats.mark(row, resolved, written, entry.number, isTarget);
        // A relative value was made for the old folder and would read wrongly in the new one, so
        // the shown text is worked out again; an absolute one is the same in both.
        if (!row.dropped && value)
            row.becomes = relative ? relativeTo(target, resolved.path) : *value;
        placeRow(plan, std::move(row), value, isTarget);
    }
    return plan;
}

QString howText(const RepairRow& row) {
    QString text;
    switch (row.how) {
        case How::ByName:
            text = QStringLiteral("по имени");
            break;
        case How::ByNameOtherCase:
            text = QStringLiteral("по имени, другой регистр");
            break;
        case How::Rewritten:
            text = QStringLiteral("заменой начала");
            break;
        case How::Chosen:
            text = QStringLiteral("выбран вручную");
            break;
        case How::Ambiguous:
            text = QStringLiteral("неоднозначно: %1 вариантов").arg(row.candidates);
            break;
        case How::NotFound:
            text = QStringLiteral("не найден");
            break;
        case How::PathStyle:
            text = QStringLiteral("путь записан иначе");
            break;
        case How::Repeat:
            text = QStringLiteral("повтор записи %1").arg(row.repeatOf);
            break;
    }
    // The ending is added to whichever reason stands: a repeat of entry 12 reads "повтор записи
    // 12, убрана", a missing file "не найден, убрана".
    if (row.dropped)
        text += QStringLiteral(", убрана");
    return text;
}

QStringList repairSummary(const RepairInput& input, const RepairPlan& plan,
                          const SearchResult* search) {
    // These three counts come from the check and tell of the playlist before the repair; the plan
    // does not change them.
    const entries::CheckResult& check = *input.check;
    QStringList lines{QStringLiteral("Записей с файлом: %1").arg(check.filesPresent),
                      QStringLiteral("Файлов нет: %1").arg(check.filesMissing),
                      QStringLiteral("Путей другой системы: %1").arg(check.otherSystem)};
    // The plan's own counts are shown only after a search, though they also take in files that
    // were chosen or found by a replacement.
    if (search) {
        lines << QStringLiteral("Найдено: %1 из %2").arg(plan.found).arg(plan.targets)
              << QStringLiteral("Неоднозначно: %1").arg(plan.ambiguous)
              << QStringLiteral("Не найдено: %1").arg(plan.notFound);
        if (search->tree->unreadableFolders > 0)
            lines << QStringLiteral("Папок не прочитано: %1").arg(search->tree->unreadableFolders);
    }
    return lines;
}

QByteArray writeRepaired(const RepairInput& input, const RepairPlan& plan,
                         const formats::Format& format, const QString& targetFolder) {
    entries::PlaylistEntries copy = *input.entries;
    // The plan's indices are positions in the full list, so the new texts must go in before the
    // removals below shift the entries.
    for (const auto& [index, text] : plan.files) {
        entries::EntryValue& file = copy.entries[index].file;
        // The text is added to the copy's store and the entry is pointed at it; the entry's line
        // stays as it was.
        file = {copy.texts.addValue(QByteArrayView(playlist::nameBytes(text))), file.line};
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < copy.entries.size(); ++i) {
        // The kept entries close up in place, in their order. The write position never passes the
        // read position, so nothing unread is lost: with the second of three dropped, the third
        // moves to index 1 and 2 remain.
        if (!plan.dropped[i])
            copy.entries[kept++] = copy.entries[i];
    }
    copy.entries.resize(kept);
    // The writers need both folders, as the relative values in the copy still start from the
    // playlist's old one.
    return entries::exportEntries(copy, format, input.playlistFolder, targetFolder);
}

}  // namespace korvelin::repair
