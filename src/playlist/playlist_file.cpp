#include "playlist_file.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <new>

namespace korvelin {

// The rows address their texts with 32-bit offsets, and Windows-1251 text takes
// at most three bytes a character in UTF-8.
static_assert(3 * kMaxPlaylistFileBytes < (std::int64_t{1} << 32));

namespace {

QString reasonText(int error) {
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
        default:
            return QStringLiteral("ошибка ввода-вывода (код %1)").arg(error);
    }
}

QString failure(const QString& path, const QString& reason) {
    return QStringLiteral("Не удалось загрузить файл «%1»: %2.")
        .arg(QDir::toNativeSeparators(path), reason);
}

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// Feeds the whole file to a reader; 0 on success, else the errno of the failure.
int readAll(int fd, PlaylistReader& reader, bool& textOk) {
    static constexpr qsizetype kPiece = 4 << 20;
    QByteArray buffer(kPiece, Qt::Uninitialized);
    std::int64_t total = 0;
    textOk = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), kPiece);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            break;
        total += n;
        if (total > kMaxPlaylistFileBytes)
            return EFBIG;  // the file grew while it was read
        if (!reader.feed(QByteArrayView(buffer.constData(), n))) {
            textOk = false;
            return 0;
        }
    }
    textOk = reader.finish();
    return 0;
}

QString tooLarge() {
    return QStringLiteral("файл больше %1 МБ, это не похоже на список проигрывания")
        .arg(kMaxPlaylistFileBytes >> 20);
}

}  // namespace

FileLoad readPlaylistFile(const QString& path) {
    FileLoad result;
    const QByteArray native = QFile::encodeName(path);
    // Non-blocking, so that opening a FIFO cannot wait for a writer.
    FileDescriptor fd(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        result.error = failure(path, reasonText(errno));
        return result;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        result.error = failure(path, reasonText(errno));
        return result;
    }
    if (S_ISDIR(info.st_mode)) {
        result.error = failure(path, reasonText(EISDIR));
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.error = failure(path, QStringLiteral("это не обычный файл (устройство или канал)"));
        return result;
    }
    if (info.st_size > kMaxPlaylistFileBytes) {
        result.error = failure(path, tooLarge());
        return result;
    }

    // A file of short lines needs many times its size in rows; a machine that
    // runs out refuses the file rather than ending the program.
    try {
        for (const TextEncoding encoding : {TextEncoding::Utf8, TextEncoding::Windows1251}) {
            if (::lseek(fd.get(), 0, SEEK_SET) != 0) {
                result.error = failure(path, reasonText(errno));
                return result;
            }
            PlaylistReader reader(encoding);
            reader.setExpectedSize(info.st_size);
            bool textOk = true;
            if (const int error = readAll(fd.get(), reader, textOk); error != 0) {
                result.error = failure(path, error == EFBIG ? tooLarge() : reasonText(error));
                return result;
            }
            if (textOk) {
                result.playlist = reader.take();
                return result;
            }
            // Not UTF-8 after all: read it again as Windows-1251, from the start.
        }
    } catch (const std::bad_alloc&) {
        result.playlist.reset();
        result.error = failure(path, QStringLiteral("не хватает памяти, чтобы прочитать файл"));
    }
    return result;  // Windows-1251 accepts every byte, so only a failure comes here
}

}  // namespace korvelin
