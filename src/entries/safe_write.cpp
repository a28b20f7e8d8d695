#include "safe_write.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

namespace korvelin::entries {

namespace {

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
        case EDQUOT:
            return QStringLiteral("на диске не хватает места");
        case ENAMETOOLONG:
            return QStringLiteral("слишком длинное имя файла");
        case EISDIR:
            return QStringLiteral("это папка, а не файл");
        case 0:
            return QStringLiteral("не удалось записать файл");
        default:
            return QStringLiteral("ошибка ввода-вывода (код %1)").arg(error);
    }
}

}  // namespace

QString writeFileSafely(const QString& path, const QByteArray& bytes) {
    if (QFileInfo(path).isDir())
        return writeReason(EISDIR);
    // The old file stays until the new one is whole on the disk.
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        return writeReason(errno);
    if (file.write(bytes) != bytes.size()) {
        const int error = errno;
        file.cancelWriting();
        return writeReason(error);
    }
    errno = 0;
    if (!file.commit())
        return writeReason(errno);
    return {};
}

}  // namespace korvelin::entries
