#include "save_as_command.h"

#include "save_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QWidget>

namespace korvelin::ui {

namespace {

const QString kTitle = QStringLiteral("Сохранить как");

QString savedFile(const QString& source, const QString& target, entries::ExportFormat format,
                  const std::atomic<bool>& cancel, entries::ReadProgress& reading) {
    return entries::saveEntriesAs(source, target, format, nullptr, &cancel, &reading);
}

}  // namespace

SaveAsCommand::SaveAsCommand(toolkit::Toolkit& toolkit, QWidget& mainWindow)
    : toolkit_(toolkit), mainWindow_(mainWindow), job_(savedFile) {
    setObjectName(QStringLiteral("save_command"));
}

SaveAsCommand::~SaveAsCommand() {
    stop();
}

QString SaveAsCommand::askTarget(const QString& loadedPath, entries::ExportFormat& format) {
    const QFileInfo loaded(loadedPath);
    const QStringList filters = entries::exportFilters();
    const entries::ExportFormat first = *entries::formatOfFilter(filters.first());
    const QString suggested = loaded.absolutePath() + QLatin1Char('/') + loaded.completeBaseName() +
                              QLatin1Char('.') + entries::formatExtension(first);
    QString filter;
    const QString chosen = toolkit_.saveFileName(kTitle, suggested, filters, &filter);
    if (chosen.isEmpty())
        return {};
    // A name without one of the four extensions takes the chosen filter's.
    const std::optional<entries::ExportFormat> named = entries::formatOfPath(chosen);
    format = named.value_or(entries::formatOfFilter(filter).value_or(first));
    QString path = completedSavePath(toolkit_, chosen, named.has_value(),
                                     entries::formatExtension(format), kTitle);
    if (path.isEmpty() || !entries::isSameFile(path, loadedPath))
        return path;
    // Over the loaded file only its own format, and not without asking.
    if (format != entries::ExportFormat::Pls) {
        toolkit_.msgBox(QStringLiteral("Поверх загруженного файла можно сохранить только "
                                       "список PLS. Выберите другое имя файла."),
                        toolkit::MsgStyle::Critical, kTitle);
        return {};
    }
    if (!toolkit_.askYesNo(QStringLiteral("Заменить загруженный файл «%1» его записями, "
                                          "пронумерованными по порядку?")
                               .arg(QDir::toNativeSeparators(path)),
                           kTitle))
        return {};
    return path;
}

void SaveAsCommand::start(const QString& loadedPath) {
    if (isRunning())
        return;
    entries::ExportFormat format = entries::ExportFormat::Pls;
    const QString target = askTarget(loadedPath, format);
    if (target.isEmpty())
        return;
    progress_.reset();
    work_.start(
        [this, source = loadedPath, target, format, job = job_](const std::atomic<bool>& cancel) {
            QString error = job(source, target, format, cancel, progress_.reading);
            // Said on the window's thread; a stopped save says nothing.
            return [this, error = std::move(error)] { finish(error); };
        });
    // Writing what was read is quick beside reading it.
    dialog_ = openProgressDialog(mainWindow_, QStringLiteral("save_progress"), kTitle,
                                 QStringLiteral("Сохранение списка..."), progress_, 1.0);
    connect(dialog_, &QProgressDialog::canceled, this, &SaveAsCommand::stop);
}

void SaveAsCommand::stop() {
    work_.stop();
    closeProgressDialog(dialog_, this);
}

void SaveAsCommand::finish(const QString& error) {
    closeProgressDialog(dialog_, this);
    if (!error.isEmpty())
        toolkit_.msgBox(error, toolkit::MsgStyle::Critical, kTitle);
    Q_EMIT finished();
}

}  // namespace korvelin::ui
