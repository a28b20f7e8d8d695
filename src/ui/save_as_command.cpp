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
                  const std::atomic<bool>& cancel) {
    return entries::saveEntriesAs(source, target, format, nullptr, &cancel);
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
    cancel_ = false;
    const std::uint64_t run = ++run_;
    worker_ = std::thread([this, run, source = loadedPath, target, format] {
        QString error = job_(source, target, format, cancel_);
        // Handed back on the window's thread; a stopped run's is dropped there.
        QMetaObject::invokeMethod(
            this,
            [this, run, error = std::move(error)]() mutable {
                error_ = std::move(error);
                finish(run);
            },
            Qt::QueuedConnection);
    });

    progress_ = new QProgressDialog(QStringLiteral("Сохранение списка..."),
                                    QStringLiteral("Отмена"), 0, 0, &mainWindow_);
    progress_->setObjectName(QStringLiteral("save_progress"));
    progress_->setWindowTitle(kTitle);
    progress_->setAccessibleName(QStringLiteral("Сохранение списка"));
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    progress_->setWindowModality(Qt::NonModal);
    progress_->setMinimumDuration(500);
    progress_->setValue(0);
    connect(progress_, &QProgressDialog::canceled, this, &SaveAsCommand::stop);
}

void SaveAsCommand::stop() {
    ++run_;
    cancel_ = true;
    if (worker_.joinable())
        worker_.join();
    closeProgress();
}

void SaveAsCommand::finish(std::uint64_t run) {
    if (run != run_)
        return;
    if (worker_.joinable())
        worker_.join();
    closeProgress();
    if (!error_.isEmpty())
        toolkit_.msgBox(error_, toolkit::MsgStyle::Critical, kTitle);
    Q_EMIT finished();
}

void SaveAsCommand::closeProgress() {
    if (progress_) {
        progress_->disconnect(this);
        progress_->hide();
        progress_->deleteLater();
    }
    progress_ = nullptr;
}

}  // namespace korvelin::ui
