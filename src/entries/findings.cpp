#include "findings.h"

namespace korvelin::entries {

QString findingText(FindingKind kind) {
    switch (kind) {
        case FindingKind::FileNotFound:
            return QStringLiteral("Файл не найден");
        case FindingKind::FolderNotFile:
            return QStringLiteral("Папка вместо файла");
        case FindingKind::OtherSystemPath:
            return QStringLiteral("Путь другой системы");
        case FindingKind::RepeatedEntry:
            return QStringLiteral("Повтор записи");
        case FindingKind::NoFilePath:
            return QStringLiteral("Нет пути к файлу");
        case FindingKind::NoTitle:
            return QStringLiteral("Нет названия");
        case FindingKind::RepeatedNumber:
            return QStringLiteral("Номер повторяется");
        case FindingKind::LengthNotNumber:
            return QStringLiteral("Длительность не число");
        case FindingKind::EntryCountMismatch:
            return QStringLiteral("Число записей не совпадает");
        case FindingKind::KeyInOtherCase:
            return QStringLiteral("Ключ в другом регистре");
        case FindingKind::BlankBeforeKey:
            return QStringLiteral("Пробел перед ключом");
        case FindingKind::UnrecognisedLine:
            return QStringLiteral("Строка не распознана");
        case FindingKind::NoPlaylistHeader:
            return QStringLiteral("Нет заголовка [playlist]");
    }
    return {};
}

}  // namespace korvelin::entries
