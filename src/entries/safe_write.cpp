#include "safe_write.h"

#include "playlist/file_names.h"

#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <utility>

namespace korvelin::entries {

namespace {

// Bytes gathered before a write, and the most one write hands the system, so
// that a cancel is seen between pieces.
constexpr qsizetype kPieceBytes = qsizetype{1} << 20;
// A piece this large goes to the system as it is, not copied first.
constexpr qsizetype kWrittenAsIs = qsizetype{64} << 10;
// Written bytes after which the disk is asked to start on them, so that the
// flush at the end waits for little more than the last of them.
constexpr std::int64_t kWritebackBytes = std::int64_t{8} << 20;
// Links followed from the name given, as the kernel allows.
constexpr int kMaxLinks = 40;

// Why a write failed, from the errno that the failing call left.
QString writeReason(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return QStringLiteral("папка не найдена");
        case EACCES:
        case EPERM:
            return QStringLiteral("нет прав на запись в папку");
        case EROFS:
            return QStringLiteral("диск только для чтения");
        case ENOSPC:
            return QStringLiteral("на диске не хватает места");
        case EDQUOT:
            return QStringLiteral("превышена квота на диске");
        case EFBIG:
            return QStringLiteral("файл слишком велик для этого диска");
        case EIO:
            return QStringLiteral("ошибка ввода-вывода на диске");
        case ENAMETOOLONG:
            return QStringLiteral("слишком длинное имя файла");
        case ELOOP:
            return QStringLiteral("ссылки на файл замкнуты в круг");
        case EISDIR:
            return QStringLiteral("это папка, а не файл");
        case 0:
            return QStringLiteral("не удалось записать файл");
        default:
            return QStringLiteral("ошибка ввода-вывода (код %1)").arg(error);
    }
}

QByteArray folderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// The file a path names through links, which may not exist; error gets the
// errno when the links cannot be followed.
QByteArray finalTarget(QByteArray path, int& error) {
    error = 0;
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0) {
            if (errno != ENOENT)
                error = errno;
            return path;
        }
        if (!S_ISLNK(st.st_mode))
            return path;
        QByteArray link(PATH_MAX, Qt::Uninitialized);
        const ssize_t size = ::readlink(path.constData(), link.data(), link.size());
        if (size < 0 || size >= link.size()) {
            error = size < 0 ? errno : ENAMETOOLONG;
            return path;
        }
        link.truncate(size);
        path = link.startsWith('/') ? link : folderOf(path) + '/' + link;
    }
    error = ELOOP;
    return path;
}

// Why the file at target, through no more links, may not be replaced.
QString refusalOf(const QByteArray& target, int linkError, struct stat* existing) {
    if (linkError != 0)
        return writeReason(linkError);
    struct stat st {};
    if (::stat(target.constData(), &st) != 0)
        return errno == ENOENT ? QString() : writeReason(errno);
    if (existing)
        *existing = st;
    if (S_ISDIR(st.st_mode))
        return writeReason(EISDIR);
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("это не обычный файл, а устройство, канал или сокет");
    if (::access(target.constData(), W_OK) != 0) {
        if (errno == EACCES || errno == EPERM)
            return QStringLiteral("файл только для чтения");
        return writeReason(errno);
    }
    return {};
}

// The new file beside the target until it is renamed into place; removed when
// anything, an exception too, stops the write before.
class NewFile {
  public:
    NewFile(const QByteArray& target, const WriteCalls& calls) : calls_(calls) {
        const QByteArray folder = folderOf(target);
        const QByteArray name = target.mid(target.lastIndexOf('/') + 1);
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = folder + "/." + name + '.' +
                    QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
            // The mode a new file gets from the umask; an old file's is set after.
            fd_ = ::open(path_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0 || errno != EEXIST)
                break;
        }
        error_ = fd_ < 0 ? errno : 0;
        created_ = fd_ >= 0;
    }
    ~NewFile() {
        if (fd_ >= 0)
            calls_.close(fd_);
        if (created_ && !placed_)
            ::unlink(path_.constData());
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    int openError() const { return error_; }
    int fd() const { return fd_; }

    // Flushes to the disk, closes and renames into place: 0, or the errno.
    int place(const QByteArray& target) {
        if (calls_.fsync(fd_) != 0)
            return errno;
        const int fd = std::exchange(fd_, -1);
        // Linux closes the file even when close reports an error.
        if (calls_.close(fd) != 0)
            return errno;
        if (calls_.rename(path_.constData(), target.constData()) != 0)
            return errno;
        placed_ = true;
        return 0;
    }

  private:
    const WriteCalls& calls_;
    QByteArray path_;
    int fd_ = -1;
    int error_ = 0;
    bool created_ = false;
    bool placed_ = false;
};

class FileSink : public ByteSink {
  public:
    FileSink(int fd, const WriteCalls& calls, const std::atomic<bool>* cancel)
        : fd_(fd), calls_(calls), cancel_(cancel) {
        buffer_.reserve(kPieceBytes);
    }

    bool append(QByteArrayView bytes) override {
        if (stopped())
            return false;
        if (bytes.size() < kWrittenAsIs && buffer_.size() + bytes.size() <= kPieceBytes) {
            buffer_.append(bytes);
            return true;
        }
        return flush() && writeAll(bytes.data(), bytes.size());
    }

    bool flush() {
        const bool written = writeAll(buffer_.constData(), buffer_.size());
        buffer_.clear();
        return written;
    }

    int error() const { return error_; }
    bool cancelled() const { return cancelled_; }

  private:
    bool stopped() const { return error_ != 0 || cancelled_; }

    // Every byte, or the reason: a short write is followed by the rest, and
    // the write after it tells why it fell short.
    bool writeAll(const char* data, qsizetype size) {
        while (size > 0 && !stopped()) {
            if (cancel_ && cancel_->load(std::memory_order_relaxed)) {
                cancelled_ = true;
                break;
            }
            errno = 0;
            const ssize_t written =
                calls_.write(fd_, data, static_cast<size_t>(std::min(size, kPieceBytes)));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                error_ = written < 0 && errno != 0 ? errno : EIO;
                break;
            }
            data += written;
            size -= written;
            startWriteback(written);
        }
        return !stopped();
    }

    // Only a hint: the fsync at the end decides whether the bytes are on the disk.
    void startWriteback(ssize_t written) {
        offset_ += written;
#ifdef __linux__
        if (offset_ - writebackFrom_ >= kWritebackBytes) {
            ::sync_file_range(fd_, writebackFrom_, offset_ - writebackFrom_, SYNC_FILE_RANGE_WRITE);
            writebackFrom_ = offset_;
        }
#endif
    }

    int fd_;
    const WriteCalls& calls_;
    const std::atomic<bool>* cancel_;
    QByteArray buffer_;
    std::int64_t offset_ = 0;         // bytes written
    std::int64_t writebackFrom_ = 0;  // the first byte not yet handed to writeback
    int error_ = 0;
    bool cancelled_ = false;
};

}  // namespace

WriteCalls WriteCalls::system() {
    return {::write, ::fsync, ::close, ::rename};
}

QString targetRefusal(const QString& path) {
    int linkError = 0;
    const QByteArray target = finalTarget(playlist::nameBytes(path), linkError);
    return refusalOf(target, linkError, nullptr);
}

WriteResult writeFileSafely(const QString& path, const ProduceBytes& produce,
                            const std::atomic<bool>* cancel, const WriteCalls& calls) {
    WriteResult result;
    int linkError = 0;
    const QByteArray target = finalTarget(playlist::nameBytes(path), linkError);
    struct stat existing {};
    existing.st_mode = 0;
    result.error = refusalOf(target, linkError, &existing);
    if (!result.error.isEmpty())
        return result;
    NewFile file(target, calls);
    if (file.openError() != 0) {
        result.error = writeReason(file.openError());
        return result;
    }
    // The new file takes the old one's place with its permissions and, where
    // allowed, its owner.
    if (existing.st_mode != 0) {
        ::fchmod(file.fd(), existing.st_mode & 07777);
        if (::geteuid() == 0)
            static_cast<void>(::fchown(file.fd(), existing.st_uid, existing.st_gid));
    }
    FileSink sink(file.fd(), calls, cancel);
    produce(sink);
    sink.flush();
    if (sink.cancelled() || (cancel && cancel->load())) {
        result.cancelled = true;
        return result;
    }
    const int error = sink.error() != 0 ? sink.error() : file.place(target);
    if (error != 0) {
        result.error = writeReason(error);
        return result;
    }
    // The rename itself reaches the disk with its folder; the file is in place already.
    const int folder = ::open(folderOf(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return result;
}

QString writeFileSafely(const QString& path, QByteArrayView bytes) {
    return writeFileSafely(path, [bytes](ByteSink& sink) { sink.append(bytes); }).error;
}

}  // namespace korvelin::entries
