/*
 * Makes arbitrary bytes printable and writes them in blocks to a descriptor or into memory.
 * ShellOutput gathers everything in buffer_: text() adds bytes unchanged, field() adds them
 * through appendVisible, and both write once a block is full. The destructor writes nothing, so
 * the caller must end with flush(), whose result also tells of earlier failures. outputFailureText
 * turns the remembered errno into a message.
 */
#include "shell_output.h"

#include "playlist/file_names.h"
#include "playlist/utf8_check.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace korvelin::app {

namespace {

// 65536 bytes: the size at which the buffer is written, and the longest piece of a field escaped
// at once. The buffer can grow past it, as one control byte becomes four characters.
constexpr qsizetype kBlockBytes = qsizetype{64} << 10;

// Goes from the highest digit down: 0x1b with two digits gives 1 at shift 4, then b at shift 0.
void appendHex(QByteArray& out, const char* prefix, unsigned value, int digits) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.append(prefix);
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out.append(kHex[(value >> shift) & 0xF]);
}

}  // namespace

void appendVisible(QByteArray& out, QByteArrayView field) {
    const auto* p = reinterpret_cast<const unsigned char*>(field.data());
    const qsizetype n = field.size();
    // Everything before this index is already in out. Plain runs are copied in one go when an
    // escape or the end is reached: for a, tab, b the output is a, then \x09, then b.
    qsizetype plain = 0;  // start of the bytes not yet appended
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c >= 0x20 && c < 0x7F) {
            ++i;
            continue;
        }
        // ASCII control bytes get length 0 and so are escaped. The second byte is read below only
        // when the length is 2, so the read stays inside the field.
        const int length = c < 0x80 ? 0 : playlist::multiByteSequenceLength(field.sliced(i));
        // U+0080 to U+009F are C2 80 to C2 9F.
        const bool c1 = length == 2 && c == 0xC2 && p[i + 1] < 0xA0;
        if (length > 0 && !c1) {
            i += length;
            continue;
        }
        out.append(field.data() + plain, i - plain);
        if (c1)
            appendHex(out, "\\u00", p[i + 1], 2);
        else
            appendHex(out, "\\x", c, 2);
        // A byte that is not valid UTF-8 is skipped alone, so the one after it is judged afresh.
        i += c1 ? 2 : 1;
        plain = i;
    }
    out.append(field.data() + plain, n - plain);
}

QByteArray visibleLines(const QString& text) {
    const QByteArray bytes = playlist::nameBytes(text);
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype start = 0; start < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        appendVisible(out, QByteArrayView(bytes).sliced(start, end - start));
        // A last line without a line end gets none added.
        if (end < bytes.size())
            out.append('\n');
        start = end + 1;
    }
    return out;
}

ShellOutput::ShellOutput(int fd) : fd_(fd) {}

ShellOutput::ShellOutput(QByteArray* memory) : memory_(memory) {}

void ShellOutput::text(QByteArrayView bytes) {
    buffer_.append(bytes.data(), bytes.size());
    flushWhenFull();
}

void ShellOutput::field(QByteArrayView bytes) {
    // A long field goes out in pieces, each cut before a byte that starts a
    // character, so that the buffer stays a block whatever the field's size.
    while (!bytes.isEmpty()) {
        // If the cut would split a character, it moves back, at most three bytes, as a UTF-8
        // character has no more continuation bytes than that. Even for bytes that are not UTF-8
        // the cut stays at 65533 or more, so the loop always advances.
        qsizetype cut = std::min(bytes.size(), kBlockBytes);
        for (int back = 0;
             back < 3 && cut < bytes.size() && playlist::isUtf8Continuation(bytes[cut]); ++back)
            --cut;
        appendVisible(buffer_, bytes.first(cut));
        bytes = bytes.sliced(cut);
        flushWhenFull();
    }
}

void ShellOutput::flushWhenFull() {
    // The result can be ignored here: error_ keeps a failure for the caller's next flush().
    if (buffer_.size() >= kBlockBytes)
        flush();
}

bool ShellOutput::flush() {
    // After a failure output is dropped, so the buffer does not grow and no later part follows a
    // gap.
    if (error_ != 0) {
        buffer_.clear();
        return false;
    }
    if (memory_) {
        memory_->append(buffer_);
        buffer_.clear();
        return true;
    }
    qsizetype done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.constData() + done,
                                  static_cast<std::size_t>(buffer_.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes sets no errno; it is treated as EIO, or the loop could spin
        // forever.
        if (n <= 0) {
            error_ = n < 0 ? errno : EIO;
            break;
        }
        done += n;
    }
    buffer_.clear();
    return error_ == 0;
}

QString outputFailureText(int error) {
    QString reason;
    switch (error) {
        case ENOSPC:
            reason = QStringLiteral("на устройстве нет места");
            break;
        case EDQUOT:
            reason = QStringLiteral("превышена квота на диске");
            break;
        case EPIPE:
            reason = QStringLiteral("читающая программа закрыла канал");
            break;
        // Also what main's descriptor of -1 leads to.
        case EBADF:
            reason = QStringLiteral("стандартный вывод закрыт");
            break;
        case EFBIG:
            reason = QStringLiteral("файл вывода стал слишком большим");
            break;
        case EIO:
            reason = QStringLiteral("ошибка ввода-вывода");
            break;
        default:
            reason = QStringLiteral("ошибка записи (код %1)").arg(error);
            break;
    }
    return QStringLiteral("не удалось вывести результат: %1.").arg(reason);
}

}  // namespace korvelin::app
