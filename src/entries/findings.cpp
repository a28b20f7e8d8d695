#include "findings.h"

namespace korvelin::entries {

QString findingText(FindingKind kind) {
    switch (kind) {
        case FindingKind::FileNotFound:
            return QStringLiteral("Файл не найден");
        case FindingKind::FolderNotFile:
            return QStringLiteral("Папка вместо файла");
        case FindingKind::NoAccess:
            return QStringLiteral("Нет доступа");
        case FindingKind::OtherSystemPath:
            return QStringLiteral("Путь другой системы");
        case FindingKind::BackslashInPath:
            return QStringLiteral("Обратная косая черта в пути");
        case FindingKind::RepeatedEntry:
            return QStringLiteral("Повтор записи");
        case FindingKind::NoFilePath:
            return QStringLiteral("Нет пути к файлу");
        case FindingKind::ExtinfWithoutPath:
            return QStringLiteral("#EXTINF без пути");
        case FindingKind::NoTrackLocation:
            return QStringLiteral("Нет адреса записи");
        case FindingKind::NoTitle:
            return QStringLiteral("Нет названия");
        case FindingKind::RepeatedNumber:
            return QStringLiteral("Номер повторяется");
        case FindingKind::EntriesOutOfOrder:
            return QStringLiteral("Записи не по порядку");
        case FindingKind::TitlesApart:
            return QStringLiteral("Названия отдельно от файлов");
        case FindingKind::LengthNotNumber:
            return QStringLiteral("Длительность не число");
        case FindingKind::FractionalLength:
            return QStringLiteral("Дробная длительность");
        case FindingKind::EntryCountMismatch:
            return QStringLiteral("Число записей не совпадает");
        case FindingKind::KeyInOtherCase:
            return QStringLiteral("Ключ в другом регистре");
        case FindingKind::LeadingZeros:
            return QStringLiteral("Номер с нулями впереди");
        case FindingKind::BlankBeforeKey:
            return QStringLiteral("Пробел перед ключом");
        case FindingKind::BlankBeforeEquals:
            return QStringLiteral("Пробел перед знаком =");
        case FindingKind::UnrecognisedLine:
            return QStringLiteral("Строка не распознана");
        case FindingKind::ByteOrderMark:
            return QStringLiteral("Метка порядка байтов");
        case FindingKind::LinesBeforeHeader:
            return QStringLiteral("Строки до заголовка");
        case FindingKind::BlankBeforeHeader:
            return QStringLiteral("Пробел перед заголовком");
        case FindingKind::NoPlaylistHeader:
            return QStringLiteral("Нет заголовка [playlist]");
        case FindingKind::Windows1251:
            return QStringLiteral("Кодировка Windows-1251");
    }
    return {};
}

bool readsDifferently(FindingKind kind) {
    switch (kind) {
        case FindingKind::BackslashInPath:
        case FindingKind::EntriesOutOfOrder:
        case FindingKind::TitlesApart:
        case FindingKind::FractionalLength:
        case FindingKind::LeadingZeros:
        case FindingKind::BlankBeforeEquals:
        case FindingKind::ByteOrderMark:
        case FindingKind::LinesBeforeHeader:
        case FindingKind::BlankBeforeHeader:
        case FindingKind::Windows1251:
            return true;
        case FindingKind::FileNotFound:
        case FindingKind::FolderNotFile:
        case FindingKind::NoAccess:
        case FindingKind::OtherSystemPath:
        case FindingKind::RepeatedEntry:
        case FindingKind::NoFilePath:
        case FindingKind::ExtinfWithoutPath:
        case FindingKind::NoTrackLocation:
        case FindingKind::NoTitle:
        case FindingKind::RepeatedNumber:
        case FindingKind::LengthNotNumber:
        case FindingKind::EntryCountMismatch:
        case FindingKind::KeyInOtherCase:
        case FindingKind::BlankBeforeKey:
        case FindingKind::UnrecognisedLine:
        case FindingKind::NoPlaylistHeader:
            break;
    }
    return false;
}

}  // namespace korvelin::entries
