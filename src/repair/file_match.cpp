/*
 * Finds the files of a listed tree that an old path may stand for now. The index keeps sorted
 * pairs of a name's hash and a file number; a look-up searches for the hash, then compares the
 * real names, as different names can share a hash. matchPath asks for the exact name first, for
 * other letter cases only when that finds nothing, and weighs several candidates by their folders.
 * The index refers to the tree without owning it, so the tree must outlive it and stay unchanged.
 */
#include "file_match.h"

#include "playlist/processors.h"
#include "playlist/utf8_check.h"
#include "playlist/worker_threads.h"

#include <QHashFunctions>
#include <QString>

#include <algorithm>
#include <functional>
#include <mutex>

namespace korvelin::repair {

namespace {

std::uint64_t hashOf(QByteArrayView bytes) {
    // The seed is fixed, so the hash of a name looked up equals the one stored for it in the
    // index.
    return qHashBits(bytes.data(), static_cast<std::size_t>(bytes.size()), 0);
}

bool isAscii(QByteArrayView bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c;
}

bool sameAsciiCase(QByteArrayView a, QByteArrayView b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    }
    return true;
}

// The last step of a path, '\' as '/'.
QByteArrayView lastStep(QByteArrayView path, QByteArrayView& folder) {
    // For "Music\a.mp3" the scan stops at 6: the folder is "Music", the name "a.mp3". A path that
    // ends in a separator gives an empty name, which matchPath answers with NotFound.
    qsizetype i = path.size();
    while (i > 0 && path[i - 1] != '/' && path[i - 1] != '\\')
        --i;
    folder = path.first(i > 0 ? i - 1 : 0);
    return path.sliced(i);
}

// The folder names of a path from the end, one at a time.
class StepsFromEnd {
  public:
    explicit StepsFromEnd(QByteArrayView path) : path_(path), end_(path.size()) {}
    bool next(QByteArrayView& step) {
        for (;;) {
            if (end_ <= 0)
                return false;
            qsizetype begin = end_;
            while (begin > 0 && path_[begin - 1] != '/' && path_[begin - 1] != '\\')
                --begin;
            step = path_.sliced(begin, end_ - begin);
            // Steps over the separator; at the start of the path this makes -1, which ends the
            // next call. Empty steps are passed over, so "/a//b/" gives "b", then "a".
            end_ = begin - 1;
            if (!step.isEmpty())
                return true;
        }
    }

  private:
    QByteArrayView path_;
    qsizetype end_;
};

std::vector<std::uint32_t> matches(const std::vector<std::uint32_t>& candidates, int& best,
                                   QByteArrayView oldFolder, const FileTree& tree) {
    std::vector<std::uint32_t> out;
    // Starting below 0 lets a first candidate that shares no folder in. With shares of 1, 2 and 2,
    // the first file is kept, then cleared away by the second, and the last two are returned.
    best = -1;
    for (const std::uint32_t file : candidates) {
        const int shared = sharedTrailingFolders(oldFolder, tree.folders[tree.files[file].folder]);
        if (shared > best) {
            best = shared;
            out.clear();
        }
        if (shared == best)
            out.push_back(file);
    }
    return out;
}

// The hash of a name's folded form; ASCII names, the usual ones, without
// making the folded copy.
std::uint64_t foldedHash(QByteArrayView name) {
    constexpr qsizetype kShort = 256;
    // Both ways must give the same hash as hashOf(foldedName(name)), or the look-up in the folded
    // names would miss files. Longer names do not fit the buffer below and take the copying way.
    if (name.size() > kShort || !isAscii(name))
        return hashOf(foldedName(name));
    char lower[kShort];
    for (qsizetype i = 0; i < name.size(); ++i)
        lower[i] = lowerAscii(name[i]);
    return hashOf(QByteArrayView(lower, name.size()));
}

}  // namespace

void forEachBlock(std::size_t count, const std::function<void(std::size_t, std::size_t)>& work) {
    constexpr std::size_t kSmallest = 16384;
    // One thread for each full 16384 items, within 1 and the processors: 40000 items on 8
    // processors make 2 blocks of 20000.
    const std::size_t threads = std::clamp<std::size_t>(
        count / kSmallest, 1, static_cast<std::size_t>(playlist::availableProcessors()));
    const std::size_t block = (count + threads - 1) / threads;
    playlist::forEachIndex(threads, static_cast<int>(threads), [&](std::size_t t) {
        // The block size is rounded up, so the last end can pass the count: 49153 items in 3
        // blocks of 16385 would end at 49155 without the min.
        work(std::min(count, t * block), std::min(count, (t + 1) * block));
    });
}

QByteArray foldedName(QByteArrayView name) {
    // Bytes that are not UTF-8 must not go through QString: decoding would put replacement
    // characters in their place and make different names equal.
    if (isAscii(name) || !playlist::isValidUtf8(name)) {
        QByteArray out(name.data(), name.size());
        for (char& c : out)
            c = lowerAscii(c);
        return out;
    }
    return QString::fromUtf8(name).toCaseFolded().toUtf8();
}

FileIndex::FileIndex(const FileTree& tree) : tree_(tree) {
    const std::size_t count = tree.files.size();
    exact_.resize(count);
    // The vector has its full size before the threads start and each block writes its own
    // elements, so no lock is needed.
    forEachBlock(count, [this](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const auto file = static_cast<std::uint32_t>(i);
            exact_[i] = {hashOf(tree_.name(file)), file};
        }
    });
    std::sort(exact_.begin(), exact_.end());
}

// Only a name that is not there as written needs the folded names: they are
// made on the first such look-up, once for every thread.
void FileIndex::foldNames() const {
    std::call_once(foldedOnce_, [this] {
        const std::size_t count = tree_.files.size();
        folded_.resize(count);
        forEachBlock(count, [this](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                const auto file = static_cast<std::uint32_t>(i);
                folded_[i] = {foldedHash(tree_.name(file)), file};
            }
        });
        std::sort(folded_.begin(), folded_.end());
    });
}

std::vector<std::uint32_t> FileIndex::named(QByteArrayView name) const {
    std::vector<std::uint32_t> out;
    const std::uint64_t hash = hashOf(name);
    // File 0 makes the smallest key with this hash, so the search lands on the first of its run;
    // within the run the files go up by number, which keeps the tree's order.
    auto it = std::lower_bound(exact_.begin(), exact_.end(), Key{hash, 0});
    for (; it != exact_.end() && it->hash == hash; ++it) {
        if (tree_.name(it->file) == name)
            out.push_back(it->file);
    }
    return out;
}

std::vector<std::uint32_t> FileIndex::namedInOtherCase(QByteArrayView name) const {
    std::vector<std::uint32_t> out;
    foldNames();
    const QByteArray folded = foldedName(name);
    const std::uint64_t hash = foldedHash(name);
    auto it = std::lower_bound(folded_.begin(), folded_.end(), Key{hash, 0});
    for (; it != folded_.end() && it->hash == hash; ++it) {
        const QByteArrayView candidate = tree_.name(it->file);
        // A file spelled just as asked is left out here; named() is the one that returns it.
        if (candidate != name && foldedName(candidate) == folded)
            out.push_back(it->file);
    }
    return out;
}

int sharedTrailingFolders(QByteArrayView a, QByteArrayView b) {
    StepsFromEnd first(a), second(b);
    QByteArrayView x, y;
    int shared = 0;
    while (first.next(x) && second.next(y) && sameAsciiCase(x, y))
        ++shared;
    return shared;
}

Match matchPath(const FileIndex& index, QByteArrayView oldPath) {
    QByteArrayView folder;
    const QByteArrayView name = lastStep(oldPath, folder);
    Match match;
    if (name.isEmpty())
        return match;
    MatchKind kind = MatchKind::ByName;
    std::vector<std::uint32_t> candidates = index.named(name);
    if (candidates.empty()) {
        kind = MatchKind::ByNameOtherCase;
        candidates = index.namedInOtherCase(name);
    }
    if (candidates.empty())
        return match;
    // A lone candidate is taken even when it shares no folder with the old path.
    if (candidates.size() == 1) {
        match.kind = kind;
        match.files = std::move(candidates);
        return match;
    }
    int best = 0;
    match.files = matches(candidates, best, folder, index.tree());
    // The listing's order depends on its threads; the choice is offered by path.
    const FileTree& tree = index.tree();
    std::sort(match.files.begin(), match.files.end(), [&tree](std::uint32_t a, std::uint32_t b) {
        const QByteArrayView folderA = tree.folders[tree.files[a].folder];
        const QByteArrayView folderB = tree.folders[tree.files[b].folder];
        return folderA != folderB ? folderA < folderB : tree.name(a) < tree.name(b);
    });
    // One file left after weighing the folders keeps the kind of the look-up that found it; two or
    // more with equal shares are left for a choice.
    match.kind = match.files.size() == 1 ? kind : MatchKind::Ambiguous;
    return match;
}

}  // namespace korvelin::repair
