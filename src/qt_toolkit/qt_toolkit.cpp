#include "qt_toolkit.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>

#include <utility>

namespace korvelin::qt_toolkit {

namespace {

QString caseInsensitivePattern(const QString& pattern) {
    QString out;
    for (const QChar c : pattern) {
        if (c.isLetter() && c.toLower() != c.toUpper())
            out += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
        else
            out += c;
    }
    return out;
}

// The screen's room for windows, on the screen of the window a box opens over.
QRect availableArea(const QWidget* owner) {
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// The most a dialog over owner may take: the screen's room less the frame the
// window manager puts round it, as round the owner.
QSize roomForDialog(const QWidget* owner, const QRect& area) {
    if (!owner)
        return area.size();
    const QWidget* window = owner->window();
    return area.size() - (window->frameGeometry().size() - window->geometry().size());
}

// Widens the detail columns to what they show, the names as far as the screen
// allows, and the dialog with them, centred where it was, its frame on the screen.
void widenToColumns(QFileDialog& dialog, QTreeView& view, const QRect& area, const QSize& room) {
    QHeaderView* header = view.header();
    const QAbstractItemView& items = view;  // where the measure is public
    const auto need = [&](int column) {
        return qMax(items.sizeHintForColumn(column), header->sectionSizeHint(column));
    };
    int others = 0;
    for (int column = 1; column < header->count(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        header->resizeSection(column, qMax(need(column), header->sectionSize(column)));
        others += header->sectionSize(column);
    }
    const int around = dialog.width() - view.viewport()->width();
    header->resizeSection(
        0, qMax(header->sectionSize(0), qMin(need(0), room.width() - around - others)));
    const int missing = header->sectionSize(0) + others - view.viewport()->width();
    const int width = qMin(dialog.width() + missing, room.width());
    if (width <= dialog.width())
        return;
    const QRect frame = dialog.frameGeometry();
    const int frameWidth = frame.width() + width - dialog.width();
    const int left = qBound(area.left(), frame.left() - (width - dialog.width()) / 2,
                            area.right() + 1 - frameWidth);
    dialog.resize(width, dialog.height());
    dialog.move(left, frame.top());
}

// A file dialog at a size a person can work in: at least 760 x 480, its
// columns as wide as what they show, never beyond the screen.
void fitFileDialog(QFileDialog& dialog, const QWidget* owner) {
    constexpr QSize kFileDialogSize(760, 480);
    const QRect area = availableArea(owner);
    const QSize room = roomForDialog(owner, area);
    dialog.resize(kFileDialogSize.expandedTo(dialog.sizeHint()).boundedTo(room));
    // Qt's own dialog only; a native one sizes itself.
    auto* view = dialog.findChild<QTreeView*>();
    auto* files = view ? qobject_cast<QFileSystemModel*>(view->model()) : nullptr;
    if (!files)
        return;
    // What the columns show is known once each folder is read, and changes
    // with the filter (another type's longer name), once the view has it.
    const auto widen = [&dialog, view, area, room] { widenToColumns(dialog, *view, area, room); };
    QObject::connect(files, &QFileSystemModel::directoryLoaded, &dialog, widen);
    QObject::connect(files, &QFileSystemModel::layoutChanged, &dialog,
                     [&dialog, widen] { QTimer::singleShot(0, &dialog, widen); });
}

// How wide a window must be for a window manager to show its whole title: the
// title in the title-bar font, bold as most bars are, and beside it the
// frame's icon and up to three buttons, each about as wide as the bar is high.
int titleBarWidth(const QString& title) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(title) + 4 * 2 * metrics.height();
}

// A message box sizes itself to its text; a spacer across its grid makes
// room for the title too.
void makeRoomForTitle(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    const QMargins margins = grid->contentsMargins();
    const int width = titleBarWidth(box.windowTitle()) - margins.left() - margins.right();
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

// A save dialog that hands a chosen name to the check before it closes, and
// stays open when the check says no; the check asks about replacing.
class CheckedSaveDialog : public QFileDialog {
  public:
    CheckedSaveDialog(QWidget* owner, const QString& title,
                      const toolkit::Toolkit::SaveCheck& check)
        : QFileDialog(owner, title), check_(check) {
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
        setOption(QFileDialog::DontConfirmOverwrite);
    }
    QString checkedPath() const { return checked_; }

    void accept() override {
        const QStringList files = selectedFiles();
        // A folder is opened, as the dialog does.
        if (files.isEmpty() || QFileInfo(files.constFirst()).isDir()) {
            QFileDialog::accept();
            return;
        }
        checked_ = check_(files.constFirst(), selectedNameFilter());
        if (!checked_.isEmpty())
            QFileDialog::accept();
    }

  private:
    const toolkit::Toolkit::SaveCheck& check_;
    QString checked_;
};

class QtOpenFileDialog : public toolkit::OpenFileDialog {
  public:
    explicit QtOpenFileDialog(QWidget* owner) : owner_(owner) {}

    void setInitDir(const QString& dir) override { initDir_ = dir; }
    void setFilter(const QString& filter) override { filters_ = qtNameFilters(filter); }

    void showOpen() override {
        QFileDialog dialog(owner_, QStringLiteral("Открыть список проигрывания"), initDir_);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        dialog.setNameFilters(filters_);
        fitFileDialog(dialog, owner_);
        fileName_ = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                        ? dialog.selectedFiles().constFirst()
                        : QString();
    }

    QString fileName() const override { return fileName_; }

  private:
    QPointer<QWidget> owner_;
    QString initDir_;
    QStringList filters_;
    QString fileName_;
};

}  // namespace

QStringList qtNameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            patterns.append(caseInsensitivePattern(p.trimmed()));
        result.append(parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                      QLatin1Char(')'));
    }
    return result;
}

QtToolkit::QtToolkit(QWidget* owner) : owner_(owner) {}

std::unique_ptr<toolkit::OpenFileDialog> QtToolkit::createOpenFileDialog() {
    return std::make_unique<QtOpenFileDialog>(owner_);
}

void QtToolkit::msgBox(const QString& text, toolkit::MsgStyle style, const QString& title) {
    QMessageBox box(
        style == toolkit::MsgStyle::Critical ? QMessageBox::Critical : QMessageBox::Information,
        title.isEmpty() ? toolkit::programTitle() : title, text, QMessageBox::Ok, owner_);
    box.setTextFormat(Qt::PlainText);
    makeRoomForTitle(box);
    box.exec();
}

QString QtToolkit::inputBox(const QString& prompt, const QString& title,
                            const QString& defaultText) {
    QInputDialog dialog(owner_);
    dialog.setWindowTitle(title.isEmpty() ? toolkit::programTitle() : title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultText);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Отмена"));
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
}

QString QtToolkit::saveFileName(const QString& title, const QString& suggestedPath,
                                const QStringList& filters, const SaveCheck& check) {
    CheckedSaveDialog dialog(owner_, title, check);
    dialog.setNameFilters(filters);
    dialog.selectFile(suggestedPath);
    fitFileDialog(dialog, owner_);
    // The check's boxes open over the dialog.
    const QPointer<QWidget> owner = std::exchange(owner_, &dialog);
    const int answer = dialog.exec();
    owner_ = owner;
    return answer == QDialog::Accepted ? dialog.checkedPath() : QString();
}

bool QtToolkit::askYesNo(const QString& text, const QString& title) {
    QMessageBox box(QMessageBox::Question, title.isEmpty() ? toolkit::programTitle() : title, text,
                    QMessageBox::Yes | QMessageBox::No, owner_);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    makeRoomForTitle(box);
    return box.exec() == QMessageBox::Yes;
}

QString QtToolkit::folderName(const QString& title, const QString& startFolder) {
    QFileDialog dialog(owner_, title, startFolder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    fitFileDialog(dialog, owner_);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

int QtToolkit::chooseItem(const QString& prompt, const QString& title, const QStringList& items) {
    QInputDialog dialog(owner_);
    dialog.setWindowTitle(title.isEmpty() ? toolkit::programTitle() : title);
    dialog.setLabelText(prompt);
    dialog.setOption(QInputDialog::UseListViewForComboBoxItems);
    dialog.setComboBoxItems(items);
    dialog.setComboBoxEditable(false);
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    return static_cast<int>(items.indexOf(dialog.textValue()));
}

void QtToolkit::yield() {
    QCoreApplication::processEvents();
}

QString QtToolkit::appPath() const {
    return QCoreApplication::applicationDirPath();
}

namespace {

// Texts of Qt's file dialog that Qt's Russian translation lacks: the kinds of
// entries in its «Тип» column. Asked after Qt's own translation, so that a
// later one of Qt's wins.
class MissingQtTexts final : public QTranslator {
  public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        static const struct {
            const char* source;
            const char* russian;
        } texts[] = {
            {"Folder", "Папка"},    {"Drive", "Диск"},     {"File", "Файл"},
            {"%1 File", "Файл %1"}, {"Shortcut", "Ярлык"}, {"Alias", "Псевдоним"},
        };
        for (const auto& text : texts) {
            if (qstrcmp(sourceText, text.source) == 0)
                return QString::fromUtf8(text.russian);
        }
        return {};
    }
};

}  // namespace

bool installQtTranslation(const QString& folder) {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_ru"), folder)) {
        delete translator;
        return false;
    }
    // Installed first, so asked after Qt's own.
    QCoreApplication::installTranslator(new MissingQtTexts(QCoreApplication::instance()));
    if (!QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

void QtMenuEntry::setEnabled(bool enabled) {
    action_->setEnabled(enabled);
}

bool QtMenuEntry::isEnabled() const {
    return action_->isEnabled();
}

void QtMenuEntry::setCaption(const QString& caption) {
    QString text = caption;
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // A tab would start the shortcut column and split the caption; it shows as
    // the blank it looks like.
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    action_->setText(text);
}

}  // namespace korvelin::qt_toolkit
