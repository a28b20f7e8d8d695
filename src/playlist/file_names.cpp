/*
 * Converts file names between bytes and text, copying well-formed runs whole and mapping each
 * stray byte to one code unit and back, so both directions must agree on kEscapeBase.
 */
#include "file_names.h"

#include "utf8_check.h"

#include <QDir>

#include <filesystem>
#include <system_error>

namespace korvelin::playlist {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

bool isEscapedByte(const QString& name, qsizetype i) {
    const char16_t c = name[i].unicode();
    // A low surrogate after a high one is half of a real character: U+1F480 is D83D DC80, and its
    // second half must not turn into byte 0x80.
    return c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF &&
           (i == 0 || !name[i - 1].isHighSurrogate());
}

}  // namespace

QString nameFromBytes(QByteArrayView bytes) {
    if (isValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    QString name;
    name.reserve(bytes.size());
    qsizetype plain = 0;  // start of the well-formed bytes not yet taken
    for (qsizetype i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        if (const int length = multiByteSequenceLength(bytes.sliced(i))) {
            i += length;
            continue;
        }
        name += QString::fromUtf8(bytes.sliced(plain, i - plain));
        // ASCII was skipped above, so c is at least 0x80: byte 0xE9 gives U+DCE9, inside the range
        // isEscapedByte accepts.
        name += QChar(static_cast<char16_t>(kEscapeBase + c));
        plain = ++i;
    }
    name += QString::fromUtf8(bytes.sliced(plain));
    return name;
}

QByteArray nameBytes(const QString& name) {
    QByteArray bytes;
    qsizetype plain = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!isEscapedByte(name, i))
            continue;
        bytes += QStringView(name).sliced(plain, i - plain).toUtf8();
        bytes += static_cast<char>(name[i].unicode() - kEscapeBase);
        plain = i + 1;
    }
    // Each escape leaves plain at 1 or more, so 0 means none was found.
    if (plain == 0)
        return name.toUtf8();
    bytes += QStringView(name).sliced(plain).toUtf8();
    return bytes;
}

QString workingFolder() {
    std::error_code error;
    const std::filesystem::path working = std::filesystem::current_path(error);
    // When the system gives no path, Qt's answer is returned without passing through
    // nameFromBytes.
    if (error)
        return QDir::currentPath();
    const std::string& bytes = working.native();
    return nameFromBytes(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

}  // namespace korvelin::playlist
