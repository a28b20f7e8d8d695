/*
 * Saves the loaded entries under a name the user picks, without blocking the window. start asks
 * through askTarget, whose dialog has checkTarget judge the name, then runs job_ in the background
 * and shows a progress dialog. The job's error text travels back to finish, which reports it or,
 * if the loaded file itself was replaced, asks for a reload. One save runs at a time, and stop
 * waits for the job because it uses progress_ of this object.
 */
#include "save_as_command.h"

#include "save_dialog.h"

#include "formats/formats.h"
#include "formats/pls.h"

#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QWidget>

#include <new>

namespace korvelin::ui {

namespace {

const QString kTitle = QStringLiteral("Сохранить как");

// The default job_. An empty string means success. The read progress is unnamed because the
// entries are already in memory; the parameter is there for jobs that do read.
QString savedFile(const LoadedSource& source, const QString& target, const formats::Format& format,
                  const std::atomic<bool>& cancel, entries::ReadProgress&) {
    return entries::saveEntries(*source.entries, source.path, target, format, &cancel, source.stamp)
        .error;
}

QString outOfMemoryText(const QString& target) {
    return QStringLiteral("Не хватает памяти, чтобы сохранить файл «%1»; ничего не записано.")
        .arg(QDir::toNativeSeparators(target));
}

// The question before the loaded file is replaced, with what it will lose.
QString replaceLoadedQuestion(const LoadedSource& loaded) {
    QString text = QStringLiteral(
                       "Заменить загруженный файл «%1» его записями, пронумерованными "
                       "по порядку?")
                       .arg(QDir::toNativeSeparators(loaded.path));
    // The second paragraph appears only if something is lost: 2 lines add it with the number 2, 0
    // leaves the bare question.
    const std::int64_t lost = entries::linesNotKept(*loaded.entries);
    if (lost > 0)
        text += QStringLiteral(
                    "\n\nСтрок файла, которых в новом файле не будет (строки не "
                    "по формату и повторы ключей): %1.")
                    .arg(lost);
    return text;
}

}  // namespace

SaveAsCommand::SaveAsCommand(toolkit::Toolkit& toolkit, QWidget& mainWindow)
    : toolkit_(toolkit), mainWindow_(mainWindow), job_(savedFile) {
    setObjectName(QStringLiteral("save_command"));
}

// Has to wait for the job, which writes to progress_ through this.
SaveAsCommand::~SaveAsCommand() {
    stop();
}

// Returns the path to write, or an empty string if the name is refused or a question is answered
// with no. The format of the first save filter is the fallback when name and filter are matched to
// a format.
QString SaveAsCommand::checkTarget(const QString& chosen, const QString& filter,
                                   const LoadedSource& loaded, const formats::Format*& format) {
    format =
        &chosenFormat(chosen, filter, *formats::formatOfSaveFilter(formats::saveFilters().first()));
    const QString path = completedSavePath(chosen, *format);
    // A refusal first, then the one question that fits.
    if (!mayWrite(toolkit_, path, kTitle))
        return {};
    if (!entries::isSameFile(path, loaded.path))
        return mayReplace(toolkit_, path, kTitle) ? path : QString();
    // Over the loaded file only its own format, and not without asking.
    if (!mayWriteOverLoaded(toolkit_, loaded.path, *format, kTitle))
        return {};
    return toolkit_.askYesNo(replaceLoadedQuestion(loaded), kTitle) ? path : QString();
}

// The suggestion takes the first filter's extension, not the loaded file's: /music/rock.m3u with
// pls first gives /music/rock.pls. A loaded /music/rock.pls is thus suggested itself, and
// accepting it leads to the question about replacing it.
QString SaveAsCommand::askTarget(const LoadedSource& source, const formats::Format*& format) {
    const QFileInfo loaded(source.path);
    const QStringList filters = formats::saveFilters();
    const formats::Format* first = formats::formatOfSaveFilter(filters.first());
    const QString suggested = loaded.absolutePath() + QLatin1Char('/') + loaded.completeBaseName() +
                              QLatin1Char('.') + first->savedExtension;
    return toolkit_.saveFileName(kTitle, suggested, filters,
                                 [&](const QString& chosen, const QString& filter) {
                                     return checkTarget(chosen, filter, source, format);
                                 });
}

void SaveAsCommand::start(const LoadedSource& loaded) {
    if (isRunning() || !loaded.entries)
        return;
    // Gives the pointer a valid value until checkTarget sets it through the reference.
    const formats::Format* format = &formats::pls();
    const QString target = askTarget(loaded, format);
    if (target.isEmpty())
        return;
    target_ = target;
    // Determined before the job writes, while the loaded file is still the one on disk.
    const bool overLoaded = entries::isSameFile(target, loaded.path);
    // Before the job starts, as the job and the dialog share this object and would otherwise begin
    // with the last save's figures.
    progress_.reset();
    // source and job are copies, so a playlist loaded during the save does not change what is
    // written.
    work_.start([this, source = loaded, target, format, overLoaded,
                 job = job_](const std::atomic<bool>& cancel) {
        QString error;
        try {
            error = job(source, target, *format, cancel, progress_.reading);
        } catch (const std::bad_alloc&) {
            error = outOfMemoryText(target);
        }
        // Said on the window's thread; a stopped save says nothing.
        return [this, error = std::move(error), overLoaded] { finish(error, overLoaded); };
    });
    // The entries are the load's: the bar is only a job's reading, if it reads.
    dialog_ = openProgressDialog(mainWindow_, QStringLiteral("save_progress"), kTitle,
                                 QStringLiteral("Сохранение списка..."), progress_, 1.0);
    connect(dialog_, &QProgressDialog::canceled, this, &SaveAsCommand::stop);
}

void SaveAsCommand::stop() {
    // A save sees its cancel within a piece of writing and removes what it began.
    work_.stopAndWait();
    closeProgressDialog(dialog_, this);
}

// The progress dialog goes first so that it does not stand beside the message box. finished
// follows a failure as well as a success; loadedFileReplaced comes only after a success over the
// loaded file.
void SaveAsCommand::finish(const QString& error, bool overLoaded) {
    closeProgressDialog(dialog_, this);
    if (!error.isEmpty())
        toolkit_.msgBox(error, toolkit::MsgStyle::Critical, kTitle);
    else if (overLoaded)
        Q_EMIT loadedFileReplaced();
    Q_EMIT finished();
}

}  // namespace korvelin::ui
