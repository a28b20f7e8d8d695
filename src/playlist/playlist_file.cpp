#include "playlist_file.h"

#include "file_names.h"
#include "playlist_reader.h"

#include <QDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <memory>
#include <new>
#include <utility>

namespace korvelin::playlist {

// The rows address their texts with 32-bit offsets, and Windows-1251 text takes
// at most three bytes a character in UTF-8.
static_assert(3 * kMaxPlaylistFileBytes < (std::int64_t{1} << 32));

QString readErrorReason(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return QStringLiteral("файл не найден");
        case EACCES:
        case EPERM:
            return QStringLiteral("нет прав на чтение файла");
        case EISDIR:
            return QStringLiteral("это папка, а не файл");
        case ELOOP:
            return QStringLiteral("слишком много символических ссылок");
        case ENAMETOOLONG:
            return QStringLiteral("слишком длинное имя файла");
        case EMFILE:
        case ENFILE:
        case ENOMEM:
            return QStringLiteral("не хватает системных ресурсов");
        case EFBIG:
            return QStringLiteral("файл больше %1 МБ, это не похоже на список проигрывания")
                .arg(kMaxPlaylistFileBytes >> 20);
        default:
            return QStringLiteral("ошибка ввода-вывода (код %1)").arg(error);
    }
}

namespace {

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// Why a path is not a playlist file that can be read, from what stat tells of
// it; empty when it is one.
QString refusal(const struct stat& info) {
    if (S_ISDIR(info.st_mode))
        return readErrorReason(EISDIR);
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("это не обычный файл (устройство или канал)");
    if (info.st_size > kMaxPlaylistFileBytes)
        return readErrorReason(EFBIG);
    return {};
}

// An open regular file, read with pread so that pieces can be read in any
// order and more than once.
class FileSource : public PlaylistSource {
  public:
    FileSource(FileDescriptor fd, std::int64_t size) : fd_(std::move(fd)), size_(size) {}
    std::int64_t expectedSize() const override { return size_; }
    QByteArrayView read(std::int64_t offset, qsizetype n, ReadBuffer& buffer, int& error) override {
        if (buffer.size() < static_cast<std::size_t>(n))
            buffer.resize(static_cast<std::size_t>(n));
        qsizetype got = 0;
        while (got < n) {
            const ssize_t r = ::pread(fd_.get(), buffer.data() + got,
                                      static_cast<std::size_t>(n - got), offset + got);
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0) {
                error = errno;
                return {};
            }
            if (r == 0)
                break;
            got += r;
        }
        if (offset + got > kMaxPlaylistFileBytes) {
            error = EFBIG;  // the file grew while it was read
            return {};
        }
        return QByteArrayView(buffer.data(), got);
    }

  private:
    FileDescriptor fd_;
    std::int64_t size_;
};

}  // namespace

OpenedPlaylist openPlaylistSource(const QString& path) {
    const QByteArray name = nameBytes(path);
    // A device or a pipe is refused before it is opened: opening one can have
    // effects of its own.
    struct stat info {};
    if (::stat(name.constData(), &info) != 0)
        return {nullptr, readErrorReason(errno)};
    if (QString reason = refusal(info); !reason.isEmpty())
        return {nullptr, reason};
    // Non-blocking, so that a path replaced meanwhile by a FIFO cannot wait for
    // a writer; what is read is checked again on the descriptor itself.
    FileDescriptor fd(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0)
        return {nullptr, readErrorReason(errno)};
    if (QString reason = refusal(info); !reason.isEmpty())
        return {nullptr, reason};
    return {std::make_unique<FileSource>(std::move(fd), info.st_size), {}};
}

QString loadFailureText(const QString& path, const QString& reason) {
    return QStringLiteral("Не удалось загрузить файл «%1»: %2.")
        .arg(QDir::toNativeSeparators(path), reason);
}

QString outOfMemoryText(const QString& path) {
    return QStringLiteral("Не хватает памяти, чтобы прочитать файл «%1».")
        .arg(QDir::toNativeSeparators(path));
}

FileLoad readPlaylistFile(const QString& path, const ReadOptions& options,
                          LineConsumer* alongside) {
    FileLoad result;
    OpenedPlaylist file = openPlaylistSource(path);
    if (!file.source) {
        result.error = loadFailureText(path, file.reason);
        return result;
    }
    // A file of short lines needs many times its size in rows; a machine that
    // runs out refuses the file rather than ending the program.
    try {
        LoadedPlaylist playlist;
        if (const int error = readPlaylist(*file.source, playlist, options, alongside);
            error != 0)
            result.error = loadFailureText(path, readErrorReason(error));
        else
            result.playlist = std::move(playlist);
    } catch (const std::bad_alloc&) {
        result.playlist.reset();
        result.error = outOfMemoryText(path);
    }
    return result;
}

}  // namespace korvelin::playlist
