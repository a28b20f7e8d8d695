#pragma once

// Finding a moved file in a listed tree: the files with the same name, else
// with the same name in another letter case; of several, the one that shares
// the most folder names at the end of the old path.

#include "tree_listing.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace korvelin::repair {

// A name in one letter case: Unicode case folding for UTF-8 names, ASCII
// letters only for names that are not UTF-8.
QByteArray foldedName(QByteArrayView name);

// The tree's files by name and by folded name.
class FileIndex {
  public:
    explicit FileIndex(const FileTree& tree);

    const FileTree& tree() const { return tree_; }
    // The files of exactly this name, in the tree's order.
    std::vector<std::uint32_t> named(QByteArrayView name) const;
    // The files whose name differs from this one in letter case only.
    std::vector<std::uint32_t> namedInOtherCase(QByteArrayView name) const;

  private:
    struct Key {
        std::uint64_t hash;
        std::uint32_t file;
        friend bool operator<(const Key& a, const Key& b) {
            return a.hash < b.hash || (a.hash == b.hash && a.file < b.file);
        }
    };
    void foldNames() const;

    const FileTree& tree_;
    std::vector<Key> exact_;
    mutable std::vector<Key> folded_;
    mutable std::once_flag foldedOnce_;
};

enum class MatchKind : std::uint8_t { ByName, ByNameOtherCase, Ambiguous, NotFound };

struct Match {
    MatchKind kind = MatchKind::NotFound;
    // ByName, ByNameOtherCase: the one file; Ambiguous: the equal best ones, by
    // folder and name.
    std::vector<std::uint32_t> files;
};

// oldPath: the path the entry names, '/' between folders ('\' is taken as '/').
Match matchPath(const FileIndex& index, QByteArrayView oldPath);

// How many folder names two folders share at their ends, letter case aside
// for ASCII ("Music/Artist" and "/home/music/artist": 2).
int sharedTrailingFolders(QByteArrayView a, QByteArrayView b);

// Runs work(begin, end) over blocks of [0, count) on worker threads, each
// block on one thread; small counts on this thread alone.
void forEachBlock(std::size_t count, const std::function<void(std::size_t, std::size_t)>& work);

}  // namespace korvelin::repair
