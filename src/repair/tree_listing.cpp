/*
 * Walks folder trees on several threads and gathers the names of their regular files into one flat
 * FileTree. The roots seed a shared queue; each worker takes a folder from it, lists it into a
 * Part of its own and queues the subfolders it met, until the queue is empty and no worker is
 * still listing. A set of device and inode pairs lets each folder through once, which also ends
 * loops made by links. After the workers are joined, the parts are put together and their indexes
 * shifted.
 */
#include "tree_listing.h"

#include "entries/location.h"
#include "playlist/processors.h"
#include "playlist/worker_threads.h"

#include "playlist/file_names.h"

#include <QDir>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <utility>

namespace korvelin::repair {

namespace {

// What one worker listed, merged into the tree at the end.
struct Part {
    // The folder and nameBegin of each file count from this part's own folders and names until
    // merged() shifts them.
    std::vector<QByteArray> folders;
    std::vector<TreeFile> files;
    QByteArray names;
    std::int64_t unreadable = 0;
};

// The root folder already ends in '/': "/" and "a" give "/a", while "/m" and "a" give "/m/a".
QByteArray joined(const QByteArray& folder, QByteArrayView name) {
    QByteArray path = folder;
    if (!path.endsWith('/'))
        path.append('/');
    path.append(name.data(), name.size());
    return path;
}

// Good for one run: seen_ is not cleared, so a second run would pass over the folders of the
// first. The options are held by reference and must outlive it.
class Lister {
  public:
    explicit Lister(const ListingOptions& options) : options_(options) {}

    std::optional<FileTree> run(const std::vector<QByteArray>& roots) {
        std::int64_t unreadableRoots = 0;
        for (const QByteArray& root : roots) {
            struct stat info {};
            // A path with a zero byte would be cut there by stat, which would then answer for
            // another, shorter path.
            if (root.contains('\0') || ::stat(root.constData(), &info) != 0 ||
                !S_ISDIR(info.st_mode)) {
                ++unreadableRoots;
                continue;
            }
            // Roots are claimed like subfolders, so one given twice is queued once, and one lying
            // inside another root is not listed again from there. No lock is needed for the queue,
            // as no worker runs yet.
            if (claim(info))
                queue_.push_back(root);
        }
        int threads = options_.threads > 0 ? options_.threads : playlist::availableProcessors();
        threads = std::max(threads, 1);
        std::vector<Part> parts(static_cast<std::size_t>(threads));
        // Each thread lists into a part of its own; parts of threads the
        // system did not start stay empty.
        std::atomic<std::size_t> nextPart{1};
        playlist::WorkerThreads workers;
        // The calling thread takes parts[0] and works too, so the listing finishes even if no
        // other thread starts.
        workers.start(threads - 1,
                      [this, &parts, &nextPart] { work(parts[nextPart.fetch_add(1)]); });
        work(parts[0]);
        workers.join();
        // Cancelled workers leave their parts incomplete, so nothing of them is returned.
        if (cancelled())
            return std::nullopt;
        return merged(parts, unreadableRoots);
    }

  private:
    bool cancelled() const {
        return options_.cancel && options_.cancel->load(std::memory_order_relaxed);
    }

    // True when the folder was not reached before.
    bool claim(const struct stat& info) {
        // Test and insertion are one locked step: of two workers meeting the same folder by
        // different paths, only one gets true.
        const std::lock_guard<std::mutex> lock(seenMutex_);
        return seen_
            .insert(
                {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)})
            .second;
    }

    void work(Part& part) {
        std::vector<QByteArray> found;
        for (;;) {
            QByteArray folder;
            {
                std::unique_lock<std::mutex> lock(queueMutex_);
                // An empty queue alone is not the end, since a busy worker may still add
                // subfolders. Setting the cancel flag wakes nobody; a waiting worker sees it when
                // a busy one finishes its folder and notifies.
                ready_.wait(lock, [this] { return !queue_.empty() || busy_ == 0 || cancelled(); });
                if (queue_.empty() || cancelled()) {
                    ready_.notify_all();
                    return;
                }
                folder = std::move(queue_.front());
                queue_.pop_front();
                // Raised under the same lock as the removal; otherwise another worker could see an
                // empty queue with nobody busy and leave too early.
                ++busy_;
            }
            found.clear();
            list(folder, part, found);
            {
                const std::lock_guard<std::mutex> lock(queueMutex_);
                // The children are queued under the same lock that lowers busy_, so no worker can
                // take the moment between the two for the end.
                for (QByteArray& child : found)
                    queue_.push_back(std::move(child));
                --busy_;
            }
            ready_.notify_all();
        }
    }

    enum class Kind { Nothing, File, Folder };

    // What a folder's item is; a folder only when it was not reached before.
    Kind kindOf(int fd, const dirent& item) {
        // A regular file needs no stat. Folders do, for the device and inode that claim()
        // compares, and so do links and items whose type the file system does not tell.
        if (item.d_type == DT_REG)
            return Kind::File;
        if (item.d_type != DT_DIR && item.d_type != DT_LNK && item.d_type != DT_UNKNOWN)
            return Kind::Nothing;
        struct stat info {};
        // Follows links: a link to a file is a file, one to a folder a folder.
        if (::fstatat(fd, item.d_name, &info, 0) != 0)
            return Kind::Nothing;
        if (S_ISDIR(info.st_mode))
            return claim(info) ? Kind::Folder : Kind::Nothing;
        return S_ISREG(info.st_mode) ? Kind::File : Kind::Nothing;
    }

    void list(const QByteArray& folder, Part& part, std::vector<QByteArray>& children) {
        // O_DIRECTORY: whatever took the folder's place since it was seen is
        // never opened.
        const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
        // Once fdopendir succeeds, the descriptor belongs to dir and closedir closes it; after a
        // failure it must be closed here.
        DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
        if (!dir) {
            if (fd >= 0)
                ::close(fd);
            ++part.unreadable;
            return;
        }
        const auto index = static_cast<std::uint32_t>(part.folders.size());
        part.folders.push_back(folder);
        if (options_.progress)
            options_.progress->folders.fetch_add(1, std::memory_order_relaxed);
        std::int64_t files = 0;
        std::int64_t items = 0;
        while (const dirent* item = ::readdir(dir)) {
            // Looks at the flag on items 0, 256, 512 and so on, so a huge folder can be left
            // midway.
            if ((items++ & 255) == 0 && cancelled())
                break;
            const QByteArrayView name(item->d_name);
            if (name == "." || name == "..")
                continue;
            const Kind kind = kindOf(fd, *item);
            if (kind == Kind::Folder)
                children.push_back(joined(folder, name));
            if (kind != Kind::File)
                continue;
            // Names lie back to back without separators, so the start is taken before appending:
            // "a.mp3" and "b.mp3" begin at 0 and 5.
            part.files.push_back({index, static_cast<std::uint32_t>(part.names.size()),
                                  static_cast<std::uint32_t>(name.size())});
            part.names.append(name.data(), name.size());
            ++files;
        }
        ::closedir(dir);
        if (options_.progress)
            options_.progress->files.fetch_add(files, std::memory_order_relaxed);
    }

    static FileTree merged(std::vector<Part>& parts, std::int64_t unreadable) {
        FileTree tree;
        std::size_t folders = 0, files = 0;
        qsizetype names = 0;
        for (const Part& part : parts) {
            folders += part.folders.size();
            files += part.files.size();
            names += part.names.size();
        }
        tree.folders.reserve(folders);
        tree.files.reserve(files);
        tree.names.reserve(names);
        tree.unreadableFolders = unreadable;
        for (Part& part : parts) {
            // If the parts before hold 3 folders and 40 bytes of names, a file with folder 0 and
            // nameBegin 5 becomes 3 and 45. Both bases must be read before this part is appended.
            const auto folderBase = static_cast<std::uint32_t>(tree.folders.size());
            const auto nameBase = static_cast<std::uint32_t>(tree.names.size());
            for (QByteArray& folder : part.folders)
                tree.folders.push_back(std::move(folder));
            for (TreeFile file : part.files) {
                file.folder += folderBase;
                file.nameBegin += nameBase;
                tree.files.push_back(file);
            }
            tree.names.append(part.names);
            tree.unreadableFolders += part.unreadable;
            // Frees the part's buffers before the next one is copied.
            part = Part();
        }
        return tree;
    }

    const ListingOptions& options_;
    std::mutex queueMutex_;
    std::condition_variable ready_;
    std::deque<QByteArray> queue_;
    int busy_ = 0;
    std::mutex seenMutex_;
    std::set<std::pair<std::uint64_t, std::uint64_t>> seen_;
};

}  // namespace

QByteArray FileTree::path(std::uint32_t file) const {
    return joined(folders[files[file].folder], name(file));
}

std::optional<FileTree> listTrees(const std::vector<QByteArray>& roots,
                                  const ListingOptions& options) {
    return Lister(options).run(roots);
}

// A relative folder is resolved against the current directory of the process.
QByteArray folderBytes(const QString& folder) {
    return playlist::nameBytes(entries::cleanedPath(QDir(folder).absolutePath()));
}

}  // namespace korvelin::repair
