/*
 * Turns the name given in a save dialog into the path to write, and settles with the user whether
 * it may be written. The name's own extension outranks the dialog's filter, and the caller's
 * fallback comes last. A refusal is shown in a box and returned as false or an empty path.
 * Completion comes before the checks, because adding an extension can turn a free name into one
 * that exists.
 */
#include "save_dialog.h"

#include "entries/safe_write.h"
#include "formats/formats.h"

#include <QDir>
#include <QFileInfo>

namespace korvelin::ui {

QString completedSavePath(const QString& chosen, bool hasExtension, const QString& extension) {
    // The dot is added here, so extension comes without one: "list" and "pls" give "list.pls".
    return hasExtension ? chosen : chosen + QLatin1Char('.') + extension;
}

const formats::Format& chosenFormat(const QString& chosen, const QString& filter,
                                    const formats::Format& fallback) {
    if (const formats::Format* named = formats::writtenFormatOf(chosen))
        return *named;
    const formats::Format* filtered = formats::formatOfSaveFilter(filter);
    return filtered ? *filtered : fallback;
}

QString completedSavePath(const QString& chosen, const formats::Format& format) {
    // An extension of no written format counts as part of the name: "a.txt" with "csv" gives
    // "a.txt.csv".
    return completedSavePath(chosen, formats::writtenFormatOf(chosen) != nullptr,
                             format.savedExtension);
}

bool mayWrite(toolkit::Toolkit& toolkit, const QString& path, const QString& title) {
    const QString refusal = entries::targetRefusal(path);
    if (refusal.isEmpty())
        return true;
    toolkit.msgBox(QStringLiteral("В файл «%1» нельзя сохранить: %2. Выберите другое имя файла.")
                       .arg(QDir::toNativeSeparators(path), refusal),
                   toolkit::MsgStyle::Critical, title);
    return false;
}

bool mayReplace(toolkit::Toolkit& toolkit, const QString& path, const QString& title) {
    // A link that names nothing is replaced by nobody's file: nothing to ask.
    return !QFileInfo::exists(path) ||
           toolkit.askYesNo(QStringLiteral("Файл «%1» уже есть. Заменить его?")
                                .arg(QDir::toNativeSeparators(path)),
                            title);
}

bool mayWriteOverLoaded(toolkit::Toolkit& toolkit, const QString& loadedPath,
                        const formats::Format& format, const QString& title) {
    const formats::Format& loaded = formats::readFormatOf(loadedPath);
    // Formats are compared by address, so both references must come from the same shared set, not
    // from copies.
    if (&format == &loaded)
        return true;
    toolkit.msgBox(QStringLiteral("Поверх загруженного файла можно сохранить только "
                                  "список %1. Выберите другое имя файла.")
                       .arg(loaded.name),
                   toolkit::MsgStyle::Critical, title);
    return false;
}

QString checkedSavePath(toolkit::Toolkit& toolkit, const QString& chosen, bool hasExtension,
                        const QString& extension, const QString& title) {
    QString path = completedSavePath(chosen, hasExtension, extension);
    // A refused path ends the check here, without the question about replacing.
    if (!mayWrite(toolkit, path, title) || !mayReplace(toolkit, path, title))
        return {};
    return path;
}

}  // namespace korvelin::ui
