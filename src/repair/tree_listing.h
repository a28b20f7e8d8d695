#pragma once

// The files of folder trees, listed on worker threads. Only folders are opened,
// to read their names, and stat is asked about what they hold; no listed file
// is ever opened, read or run.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

namespace korvelin::repair {

struct TreeFile {
    std::uint32_t folder = 0;     // in FileTree::folders
    std::uint32_t nameBegin = 0;  // in FileTree::names
    std::uint32_t nameSize = 0;
};

// Names are bytes as the file system gives them, UTF-8 or not.
struct FileTree {
    std::vector<QByteArray> folders;  // absolute, without a trailing '/' but for "/"
    std::vector<TreeFile> files;
    QByteArray names;
    std::int64_t unreadableFolders = 0;  // skipped: no permission, gone meanwhile...

    QByteArrayView name(std::uint32_t file) const {
        const TreeFile& f = files[file];
        return QByteArrayView(names.constData() + f.nameBegin, f.nameSize);
    }
    QByteArray path(std::uint32_t file) const;
};

struct ListingProgress {
    std::atomic<std::int64_t> folders{0};
    std::atomic<std::int64_t> files{0};
};

struct ListingOptions {
    int threads = 0;  // 0 picks from the machine
    const std::atomic<bool>* cancel = nullptr;
    ListingProgress* progress = nullptr;
};

// Lists the trees under the given folders (absolute paths as bytes). A folder
// reached twice, through a link or a bind mount, is listed once (its device and
// inode); symbolic links to files count as files; anything that is neither a
// folder nor a regular file (pipes, sockets, devices, dangling links) is left
// out. A root that is no readable folder counts as unreadable. None when
// cancelled.
std::optional<FileTree> listTrees(const std::vector<QByteArray>& roots,
                                  const ListingOptions& options = {});

// A folder the user typed or chose, as the bytes listTrees takes: absolute and
// cleaned.
QByteArray folderBytes(const QString& folder);

}  // namespace korvelin::repair
