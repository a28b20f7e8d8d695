#pragma once

// Writing a file so that a failure leaves what was there byte for byte: the
// bytes go to a new file beside the target, every write, the flush to the disk
// and the close are checked, and only a whole file is renamed into place.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <sys/types.h>

#include <atomic>
#include <functional>

namespace korvelin::entries {

// The calls a safe write makes on the new file; tests replace them to fail at
// chosen points. Each behaves as the system call of its name.
struct WriteCalls {
    std::function<ssize_t(int fd, const void* data, size_t size)> write;
    std::function<int(int fd)> fsync;
    std::function<int(int fd)> close;
    std::function<int(const char* from, const char* to)> rename;
    static WriteCalls system();
};

// Takes a file's bytes in pieces, in order.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    // False once the write failed or was cancelled: the rest is not wanted.
    virtual bool append(QByteArrayView bytes) = 0;
};

// Writes the file's bytes into the sink.
using ProduceBytes = std::function<void(ByteSink& sink)>;

struct WriteResult {
    QString error;           // the Russian reason it failed, empty otherwise
    bool cancelled = false;  // stopped by the cancel flag: nothing written, nothing to say
    bool ok() const { return error.isEmpty() && !cancelled; }
};

// Why path may not be written, in Russian, or empty: it, or the file a link
// there names, must be a regular file that may be written, or not exist.
QString targetRefusal(const QString& path);

// Writes path safely from what produce gives. A link there keeps being a link:
// the file it names is replaced, with its permissions. A set cancel flag stops
// the write between pieces.
WriteResult writeFileSafely(const QString& path, const ProduceBytes& produce,
                            const std::atomic<bool>* cancel = nullptr,
                            const WriteCalls& calls = WriteCalls::system());
// The same for bytes in memory: the reason it failed, empty on success.
QString writeFileSafely(const QString& path, QByteArrayView bytes);

}  // namespace korvelin::entries
