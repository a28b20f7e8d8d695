#include "save_dialog.h"

#include <QDir>
#include <QFileInfo>

namespace korvelin::ui {

QString completedSavePath(toolkit::Toolkit& toolkit, const QString& chosen, bool hasExtension,
                          const QString& extension, const QString& title) {
    if (hasExtension)
        return chosen;
    QString path = chosen + QLatin1Char('.') + extension;
    if (QFileInfo::exists(path) &&
        !toolkit.askYesNo(
            QStringLiteral("Файл «%1» уже есть. Заменить его?").arg(QDir::toNativeSeparators(path)),
            title))
        return {};
    return path;
}

}  // namespace korvelin::ui
