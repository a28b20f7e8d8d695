/*
 * Shows a loaded playlist's broken paths, plans their repair and writes the mended list. setInput
 * starts it: it stores the entries, derives targets_ from them and drops found_ and chosen_, which
 * belong to the former list. From then on replan is the hub: it combines targets_, found_, chosen_
 * and the controls into a plan, and showPlan puts that plan into the table and the summary.
 * searchFolder fills found_ and chooseCandidate fills chosen_, and both end in replan. Searching,
 * saving and planning a large list run as background jobs on their own copies or shared constant
 * data, and hand back a closure that updates the window.
 */
#include "repair_window.h"

#include "design.h"
#include "entries/safe_write.h"
#include "formats/formats.h"
#include "formats/pls.h"
#include "qt_toolkit/qt_toolkit.h"
#include "qt_toolkit/repair_model.h"
#include "save_dialog.h"

#include "playlist/file_names.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <new>

namespace korvelin::ui {

namespace {

const QString kSaveTitle = QStringLiteral("Сохранить исправленный список");
// The search thread counts folders and files by itself; the window reads the counters ten times a
// second instead of being told of each one.
constexpr int kProgressPollMs = 100;
// Counted from the last change of a text field, not from the first.
constexpr int kTypingPauseMs = 250;

// The format the loaded playlist was read as, where Korvelin writes it.
const formats::Format& ownFormat(const QString& playlistPath) {
    // A format that can be read but has no writer falls back to PLS, so the result always has a
    // writer and can serve as the default of a save.
    const formats::Format& read = formats::readFormatOf(playlistPath);
    return read.writer ? read : formats::pls();
}
// From this many entries the plan is made beside the window.
constexpr std::size_t kPlanBesideFrom = 20000;

// The buttons of the window share this so that look, keyboard use and accessibility stay alike.
// The object name is separate from the visible text, which may change without touching code that
// finds the button by name.
QPushButton* button(QWidget* parent, const char* name, const QString& text,
                    const QString& description) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // Enter presses it while it has the focus, as Space does.
    b->setAutoDefault(true);
    setButtonColor(b, kBlue);
    // Room around the text is added to the hint, which depends on font and caption: a hint of 80
    // by 24 gives a minimum of 104 by 32. It has to follow the caption, or the hint would be that
    // of an empty button.
    b->setMinimumSize(b->sizeHint() + QSize(24, 8));
    QString accessible = text;
    // The dots only tell the eye that a dialog follows; "Выбрать папку..." is announced as
    // "Выбрать папку".
    accessible.remove(QStringLiteral("..."));
    b->setAccessibleName(accessible);
    b->setAccessibleDescription(description);
    return b;
}

// A line edit has no caption of its own, so the accessible name is what tells a screen reader
// which field has the focus.
QLineEdit* field(QWidget* parent, const char* name, const QString& accessibleName) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setAccessibleName(accessibleName);
    return edit;
}

// How many lines of the loaded file the repaired PLS does not carry over:
// those no PLS of its entries keeps, and the lines of the entries dropped.
std::int64_t linesNotKept(const repair::RepairInput& input, const repair::RepairPlan& plan) {
    const entries::PlaylistEntries& list = *input.entries;
    // Starts from the loss that happens even if no entry is dropped, then adds the lines of the
    // dropped ones. With 3 such lines and one dropped entry that has a file and a title but no
    // length, the result is 3 + 1 + 1 + 0 = 5.
    std::int64_t lost = entries::linesNotKept(list);
    for (std::size_t i = 0; i < list.entries.size(); ++i) {
        // plan.dropped is indexed by the position in input.entries, so the plan must have been
        // made from this same input.
        if (!plan.dropped[i])
            continue;
        const entries::Entry& e = list.entries[i];
        lost += int(e.file.present()) + int(e.title.present()) + int(e.length.present());
    }
    return lost;
}

}  // namespace

// ownToolkit_ is declared before toolkit_ and so is initialised first; the reference can then bind
// to the object just made. With a toolkit passed in, ownToolkit_ stays null and the caller's
// object must outlive the window.
RepairWindow::RepairWindow(toolkit::Toolkit* toolkit, QWidget* parent)
    : QWidget(parent, Qt::Window),
      ownToolkit_(toolkit ? nullptr : std::make_unique<qt_toolkit::QtToolkit>(this)),
      toolkit_(toolkit ? *toolkit : *ownToolkit_) {
    setObjectName(QStringLiteral("repair_window"));
    setWindowTitle(QStringLiteral("Исправление путей"));
    // Closing destroys the object, so whoever keeps a pointer to the window needs one that notices
    // this, as the QPointer in RepairCommand does.
    setAttribute(Qt::WA_DeleteOnClose, true);
    setBackground(this, kPaleBlue);
    createControls();
    resize(900, 600);
}

// The jobs' closures hold this, so all three are told to stop while the window's members are still
// whole. stopSearch and stopSave also take down their progress dialogs.
RepairWindow::~RepairWindow() {
    stopSearch();
    stopSave();
    planning_.stop();
}

// Builds the controls first, then the layout, the tab order and the connections. Signals come last
// on purpose: setting initial states such as the checked radio button must not reach replan, which
// needs typing_ to exist.
void RepairWindow::createControls() {
    summary = new QLabel(this);
    summary->setObjectName(QStringLiteral("summary"));
    // Without this QLabel guesses the format, and text that looks like markup would be rendered
    // instead of shown as it is.
    summary->setTextFormat(Qt::PlainText);
    summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    summary->setAccessibleDescription(QStringLiteral("Итоги: сколько файлов есть, нет, найдено"));

    folder = field(this, "search_folder", QStringLiteral("Где искать"));
    folder->setAccessibleDescription(
        QStringLiteral("Папка, в дереве которой ищутся пропавшие файлы; Enter начинает поиск"));
    chooseFolderButton = button(this, "choose_folder", QStringLiteral("Выбрать папку..."),
                                QStringLiteral("Открывает выбор папки для поиска"));
    searchButton = button(this, "search", QStringLiteral("Искать"),
                          QStringLiteral("Ищет пропавшие файлы по имени в дереве папки"));
    replaceFrom = field(this, "replace_from", QStringLiteral("Заменить начало пути: было"));
    replaceTo = field(this, "replace_to", QStringLiteral("Заменить начало пути: стало"));
    for (QLineEdit* edit : {replaceFrom, replaceTo})
        edit->setAccessibleDescription(
            QStringLiteral("Пути, которые начинаются с «Было» (целыми именами папок), "
                           "получают «Стало»"));

    auto* pathsBox = new QGroupBox(QStringLiteral("Пути в новом списке"), this);
    pathsBox->setObjectName(QStringLiteral("paths"));
    pathsAsWritten = new QRadioButton(QStringLiteral("как записаны"), pathsBox);
    pathsRelative = new QRadioButton(QStringLiteral("относительно папки нового списка"), pathsBox);
    pathsAbsolute = new QRadioButton(QStringLiteral("полные"), pathsBox);
    pathsAsWritten->setObjectName(QStringLiteral("paths_asis"));
    pathsRelative->setObjectName(QStringLiteral("paths_relative"));
    pathsAbsolute->setObjectName(QStringLiteral("paths_absolute"));
    // One style has to be checked from the start; settings treats "neither relative nor absolute"
    // as this one.
    pathsAsWritten->setChecked(true);
    auto* group = new QButtonGroup(pathsBox);
    auto* pathsLayout = new QHBoxLayout(pathsBox);
    for (QRadioButton* radio : {pathsAsWritten, pathsRelative, pathsAbsolute}) {
        group->addButton(radio);
        pathsLayout->addWidget(radio);
        // The caption alone, such as "полные", says little when read aloud without the title of
        // the box around it, so the title is put in front.
        radio->setAccessibleName(QStringLiteral("Пути в новом списке: ") + radio->text());
    }
    pathsLayout->addStretch();

    dropMissing = new QCheckBox(QStringLiteral("Убрать записи, файлов которых нет"), this);
    dropMissing->setObjectName(QStringLiteral("drop_missing"));
    dropRepeats = new QCheckBox(QStringLiteral("Убрать повторы"), this);
    dropRepeats->setObjectName(QStringLiteral("drop_repeats"));
    dropMissing->setAccessibleDescription(
        QStringLiteral("Записи, файлы которых не найдены и после поиска; адреса остаются"));
    dropRepeats->setAccessibleDescription(
        QStringLiteral("Из двух записей одного файла остаётся первая"));

    model = new qt_toolkit::RepairModel(this);
    rows = new QTableView(this);
    rows->setObjectName(QStringLiteral("rows"));
    rows->setModel(model);
    rows->setSelectionBehavior(QAbstractItemView::SelectRows);
    rows->setSelectionMode(QAbstractItemView::SingleSelection);
    rows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab then leaves the table for the next control; otherwise it would walk through the cells
    // and hold the keyboard focus inside a long table.
    rows->setTabKeyNavigation(false);
    rows->setWordWrap(false);
    // A long path keeps its beginning and its file name in sight.
    rows->setTextElideMode(Qt::ElideMiddle);
    rows->verticalHeader()->hide();
    // One fixed height for the rows, taken from the font: a font height of 16 gives rows of 22
    // pixels. It goes with word wrap being off, as a path stays on one line.
    rows->verticalHeader()->setDefaultSectionSize(rows->fontMetrics().height() + 6);
    // The last column takes whatever width the fixed sizes below leave over.
    rows->horizontalHeader()->setStretchLastSection(true);
    rows->horizontalHeader()->resizeSection(qt_toolkit::RepairModel::EntryColumn, 60);
    rows->horizontalHeader()->resizeSection(qt_toolkit::RepairModel::TrackColumn, 90);
    rows->horizontalHeader()->resizeSection(qt_toolkit::RepairModel::WasColumn, 260);
    rows->horizontalHeader()->resizeSection(qt_toolkit::RepairModel::BecomesColumn, 260);
    rows->setAccessibleName(QStringLiteral("Записи к исправлению"));
    rows->setAccessibleDescription(
        QStringLiteral("Запись, номер в списке, прежний путь, новый и как он найден. Enter "
                       "показывает запись в списке или предлагает варианты"));

    chooseButton = button(this, "choose_candidate", QStringLiteral("Выбрать..."),
                          QStringLiteral("Предлагает варианты для неоднозначной записи"));
    saveButton = button(this, "save_repaired", QStringLiteral("Сохранить как..."),
                        QStringLiteral("Записывает исправленный список в новый файл"));
    closeButton = button(this, "close", QStringLiteral("Закрыть"),
                         QStringLiteral("Закрывает окно; список не меняется"));

    auto* searchLabel = new QLabel(QStringLiteral("Где искать:"), this);
    searchLabel->setBuddy(folder);
    auto* replaceLabel = new QLabel(QStringLiteral("Заменить начало пути:"), this);
    auto* fromLabel = new QLabel(QStringLiteral("Было"), this);
    auto* toLabel = new QLabel(QStringLiteral("Стало"), this);
    fromLabel->setBuddy(replaceFrom);
    toLabel->setBuddy(replaceTo);

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(folder, 1);
    searchRow->addWidget(chooseFolderButton);
    searchRow->addWidget(searchButton);
    auto* replaceRow = new QHBoxLayout;
    replaceRow->addWidget(replaceLabel);
    replaceRow->addWidget(fromLabel);
    replaceRow->addWidget(replaceFrom, 1);
    replaceRow->addWidget(toLabel);
    replaceRow->addWidget(replaceTo, 1);

    auto* options = new QHBoxLayout;
    options->addWidget(dropMissing);
    options->addWidget(dropRepeats);
    options->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chooseButton);
    buttons->addStretch();
    buttons->addWidget(saveButton);
    buttons->addWidget(closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary);
    layout->addLayout(searchRow);
    layout->addLayout(replaceRow);
    layout->addWidget(pathsBox);
    layout->addLayout(options);
    layout->addWidget(rows, 1);
    layout->addLayout(buttons);

    // Follows the layout from top to bottom and left to right. A control added to the window needs
    // its place here too, or Tab reaches it out of turn.
    QWidget* order[] = {folder,         chooseFolderButton, searchButton,  replaceFrom, replaceTo,
                        pathsAsWritten, pathsRelative,      pathsAbsolute, dropMissing, dropRepeats,
                        rows,           chooseButton,       saveButton,    closeButton};
    // Links neighbours in pairs, so it starts at 1: the 14 controls need 13 links.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // A plain QWidget, unlike a QDialog, does not close on Escape by itself. The shortcut context
    // makes the key work whichever control of this window has the focus, without catching it in
    // the main window.
    auto* closing = new QAction(this);
    closing->setShortcut(QKeySequence(Qt::Key_Escape));
    closing->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(closing);
    connect(closing, &QAction::triggered, this, &QWidget::close);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    connect(chooseFolderButton, &QPushButton::clicked, this, &RepairWindow::chooseFolder);
    connect(searchButton, &QPushButton::clicked, this, &RepairWindow::searchFolder);
    connect(folder, &QLineEdit::returnPressed, this, &RepairWindow::searchFolder);
    connect(chooseButton, &QPushButton::clicked, this, &RepairWindow::chooseCandidate);
    connect(saveButton, &QPushButton::clicked, this, &RepairWindow::saveRepaired);
    // The table follows every edit; typing is waited out, since a plan of a
    // million entries takes a moment.
    typing_ = new QTimer(this);
    // A change of either field restarts the one timer, so a burst of typing gives one plan: with
    // changes at 0, 100 and 200 ms, replan runs once, at about 450 ms.
    typing_->setSingleShot(true);
    typing_->setInterval(kTypingPauseMs);
    connect(typing_, &QTimer::timeout, this, &RepairWindow::replan);
    for (QLineEdit* edit : {replaceFrom, replaceTo})
        connect(edit, &QLineEdit::textChanged, typing_, qOverload<>(&QTimer::start));
    // These act at once, without the typing pause. Changing the path style toggles two radio
    // buttons, the one left and the one chosen, so replan runs for both; a large list's first plan
    // is simply replaced by the second.
    for (QAbstractButton* option : std::initializer_list<QAbstractButton*>{
             pathsAsWritten, pathsRelative, pathsAbsolute, dropMissing, dropRepeats})
        connect(option, &QAbstractButton::toggled, this, [this](bool) { replan(); });
    // The view decides what activates a row, usually Enter or a double click.
    connect(rows, &QAbstractItemView::activated, this,
            [this](const QModelIndex& index) { rowActivated(index.row()); });
}

// Can be called again for another playlist. The order matters: the running search is stopped
// because it looks for the old targets, and the new targets are derived from input_ after it has
// been replaced. found_ and chosen_ go before replan, since their indexes refer to the former
// targets and entries and would pick wrong files in the new list.
void RepairWindow::setInput(repair::RepairInput input, const QString& playlistPath,
                            std::optional<entries::FileStamp> loadedStamp) {
    loadedStamp_ = loadedStamp;
    stopSearch();
    input_ = std::move(input);
    playlistPath_ = playlistPath;
    // A new vector is made instead of changing the old one in place, because a background job may
    // still share the old one.
    targets_ = std::make_shared<const std::vector<repair::Target>>(repair::repairTargets(input_));
    found_.reset();
    chosen_.clear();
    setWindowTitle(literalWindowTitle(QStringLiteral("Исправление путей — ") +
                                      QFileInfo(playlistPath).fileName()));
    // Filled only while empty, so a folder the user has entered survives a further call. For
    // /music/rock/list.pls the first suggestion is /music/rock.
    if (folder->text().isEmpty())
        folder->setText(QDir::toNativeSeparators(QFileInfo(playlistPath).absolutePath()));
    replan();
    folder->setFocus();
}

// Reads the widgets, so it must be called on the window's thread; replan and saveRepaired take the
// result before their job starts and pass it in as a copy.
repair::RepairSettings RepairWindow::settings() const {
    repair::RepairSettings out;
    // An empty "Было" means no replacement at all, even if "Стало" has text. An empty "Стало"
    // still makes a replacement, with an empty second part.
    if (!replaceFrom->text().isEmpty())
        out.replacements.push_back(
            {playlist::nameBytes(replaceFrom->text()), playlist::nameBytes(replaceTo->text())});
    out.paths = pathsRelative->isChecked()   ? repair::PathStyle::Relative
                : pathsAbsolute->isChecked() ? repair::PathStyle::Absolute
                                             : repair::PathStyle::AsWritten;
    out.dropMissing = dropMissing->isChecked();
    out.dropRepeats = dropRepeats->isChecked();
    out.chosen = chosen_;
    return out;
}

// Makes the plan anew from the present state of the window; called after whatever changes that
// state. Planning is always done whole, never patched, so the order of the edits that led here
// does not matter.
void RepairWindow::replan() {
    // This run reads the fields as they are now, so a pending pause would only repeat it.
    typing_->stop();
    // The controls are connected from construction on, so an option can be toggled before setInput
    // has brought any entries.
    if (!input_.entries)
        return;
    const repair::RepairSettings wanted = settings();
    // 19999 entries are planned here and now, 20000 go to the background job.
    if (input_.entries->entries.size() < kPlanBesideFrom) {
        // Matters when a small playlist has just replaced a large one: the plan still being made
        // is for the former list and must not be shown over this one.
        planning_.stop();
        showPlan(std::make_shared<const repair::RepairPlan>(
            repair::planRepair(input_, *targets_, found_.get(), wanted, input_.playlistFolder)));
        return;
    }
    // A large playlist is planned beside the window, which shows the last
    // plan meanwhile; a newer edit replaces the plan under way.
    planning_.start([this, input = input_, targets = targets_, found = found_,
                     wanted](const std::atomic<bool>&) -> BackgroundWork::Delivery {
        try {
            // Works on the captured copies and on shared constant data alone; the window may
            // change its input or search result meanwhile. The members of the window are touched
            // in the returned closure, not here.
            auto plan = std::make_shared<const repair::RepairPlan>(
                repair::planRepair(input, *targets, found.get(), wanted, input.playlistFolder));
            return [this, plan] { showPlan(plan); };
        } catch (const std::bad_alloc&) {
            // The message box belongs to the window's thread, so the failure is handed back as a
            // delivery too. plan_ and the table keep the last plan.
            return [this] {
                toolkit_.msgBox(QStringLiteral("Не хватает памяти, чтобы показать изменения."),
                                toolkit::MsgStyle::Critical, windowTitle());
            };
        }
    });
}

void RepairWindow::showPlan(std::shared_ptr<const repair::RepairPlan> plan) {
    // Read before setPlan, which gives the model new contents and may take the current row away.
    const int current = rows->currentIndex().row();
    // plan_ is set before anything below uses it; plan itself is empty after the move.
    plan_ = std::move(plan);
    model->setPlan(input_.entries, plan_);
    const QStringList lines = repair::repairSummary(input_, *plan_, found_.get());
    summary->setText(lines.join(QLatin1Char('\n')));
    summary->setAccessibleName(lines.join(QStringLiteral(", ")));
    // Keeps the row number, not the entry, so the cursor stays about where it was. With 5 rows in
    // the new plan a former row 7 becomes 4, and -1, meaning no current row, becomes 0. An empty
    // table is left out, as there the upper bound would be -1.
    if (model->rowCount() > 0)
        rows->setCurrentIndex(model->index(std::clamp(current, 0, model->rowCount() - 1), 0));
}

// Fills in the field but starts no search; an empty answer leaves the field as it was.
void RepairWindow::chooseFolder() {
    const QString chosen = toolkit_.folderName(QStringLiteral("Где искать"), folder->text());
    if (!chosen.isEmpty())
        folder->setText(QDir::toNativeSeparators(chosen));
}

// Starts one background search and puts up its progress dialog. The job ends in finishSearch, or
// in a message if memory runs out; stopSearch ends it early.
void RepairWindow::searchFolder() {
    const QString where = folder->text().trimmed();
    if (where.isEmpty() || !input_.entries)
        return;
    // Also turns away a path that exists but is a file. Checked before stopSearch, so a mistyped
    // folder does not disturb the state of the window.
    if (!QFileInfo(where).isDir()) {
        toolkit_.msgBox(QStringLiteral("Папка «%1» не найдена.").arg(where),
                        toolkit::MsgStyle::Critical, windowTitle());
        return;
    }
    // Has to come before the new dialog and timer are made, because their pointers are overwritten
    // below and the former ones would stay on screen and keep running.
    stopSearch();
    // Made anew for each search and shared with its job, so the counts begin at zero and a job
    // that is still winding down cannot add to them.
    listing_ = std::make_shared<repair::ListingProgress>();
    search_.start(
        [this, targets = *targets_, roots = std::vector<QByteArray>{repair::folderBytes(where)},
         listing = listing_](const std::atomic<bool>& cancel) -> BackgroundWork::Delivery {
            repair::ListingOptions options;
            options.cancel = &cancel;
            options.progress = listing.get();
            std::shared_ptr<repair::SearchResult> result;
            try {
                // No value from searchFolders leaves result null, which finishSearch takes as
                // "nothing to show". The result is held by a shared pointer because the closure
                // that carries it may be copied.
                if (std::optional<repair::SearchResult> found =
                        repair::searchFolders(targets, roots, options))
                    result = std::make_shared<repair::SearchResult>(std::move(*found));
            } catch (const std::bad_alloc&) {
                return [this] {
                    closeProgress();
                    toolkit_.msgBox(QStringLiteral("Не хватает памяти, чтобы просмотреть папку."),
                                    toolkit::MsgStyle::Critical, windowTitle());
                };
            }
            return [this, result] { finishSearch(result); };
        });
    progress_ =
        openProgressDialog(*this, QStringLiteral("search_progress"), QStringLiteral("Искать"),
                           QStringLiteral("Поиск файлов..."), noSteps_, 0.0);
    connect(progress_, &QProgressDialog::canceled, this, &RepairWindow::stopSearch);
    // Polls the counters for the dialog's text; closeProgress deletes the timer together with the
    // dialog.
    progressTimer_ = new QTimer(this);
    connect(progressTimer_, &QTimer::timeout, this, &RepairWindow::updateProgress);
    progressTimer_->start(kProgressPollMs);
}

// The counters are atomics written by the search, so they can be read here without a lock. The two
// are read one after the other and may be a moment apart, which does no harm in a label.
void RepairWindow::updateProgress() {
    if (progress_ && listing_)
        progress_->setLabelText(QStringLiteral("Поиск файлов...\nПапок: %1, файлов: %2")
                                    .arg(listing_->folders.load())
                                    .arg(listing_->files.load()));
}

// Leaves found_ and the plan alone, so after a cancel the result of an earlier search still
// counts.
void RepairWindow::stopSearch() {
    search_.stop();
    closeProgress();
}

// Also runs when no search is on: deleting a null timer does nothing. The pointer is cleared so
// that a second call does not delete the timer twice.
void RepairWindow::closeProgress() {
    delete progressTimer_;
    progressTimer_ = nullptr;
    closeProgressDialog(progress_, this);
}

// A null result changes nothing but the dialog. Otherwise the new result replaces the old one as a
// whole, and the picks made by hand go with it, as they were paths from the old result's tree.
void RepairWindow::finishSearch(std::shared_ptr<repair::SearchResult> result) {
    closeProgress();
    if (!result)
        return;
    found_ = std::move(result);
    chosen_.clear();
    // Setting the fields would start the typing timer through textChanged; with their signals
    // blocked, the one replan at the end covers the new result and both fields.
    if (found_->proposal) {
        // Offered for the user to accept or edit; the table follows.
        const QSignalBlocker blockFrom(replaceFrom);
        const QSignalBlocker blockTo(replaceTo);
        // The bytes themselves, so that the proposal accepted as it is applies.
        replaceFrom->setText(playlist::nameFromBytes(found_->proposal->first));
        replaceTo->setText(playlist::nameFromBytes(found_->proposal->second));
    }
    replan();
}

// Two meanings of one key: an ambiguous row asks for a candidate, another row sends its entry
// number out through entryChosen.
void RepairWindow::rowActivated(int row) {
    const repair::RepairRow* shown = model->row(row);
    if (!shown)
        return;
    if (shown->how == repair::How::Ambiguous) {
        // chooseCandidate looks at the table's current row, which activating by key or mouse has
        // already made this one.
        chooseCandidate();
        return;
    }
    Q_EMIT entryChosen(model->entryNumber(row));
}

void RepairWindow::chooseCandidate() {
    const repair::RepairRow* shown = model->row(rows->currentIndex().row());
    // The button is connected whatever the current row is, so this covers no row, no search yet
    // and a row with nothing to choose from.
    if (!shown || !found_ || shown->how != repair::How::Ambiguous)
        return;
    // shown->target is a position in the target list, and the matches are kept in that same order.
    const repair::Match& match = found_->matches[shown->target];
    QStringList items;
    // The items are in the order of match.files, so the number picked can be used as an index
    // there; sorting the items alone would pick the wrong file.
    for (const std::uint32_t file : match.files)
        items << repair::shownPath(found_->tree->path(file));
    const int picked = toolkit_.chooseItem(
        QStringLiteral("Файл для записи %1:").arg(model->entryNumber(rows->currentIndex().row())),
        QStringLiteral("Выбор файла"), items);
    // With 3 items the numbers 0 to 2 are taken; anything else counts as no choice.
    if (picked < 0 || picked >= items.size())
        return;
    // Keyed by entry, so a second choice for the same entry replaces the first. The path's bytes
    // are kept, not the text shown in the list.
    chosen_[shown->entry] = found_->tree->path(match.files[static_cast<std::size_t>(picked)]);
    replan();
}

// Asks on the window's thread, works on another: the dialog calls checkTarget for a name, then the
// job plans, builds the bytes and writes them, and finishSave reports. Does nothing before there
// is a plan or while another save runs.
void RepairWindow::saveRepaired() {
    if (!plan_ || saving_.isRunning())
        return;
    const QFileInfo loaded(playlistPath_);
    QStringList filters = formats::saveFilters();
    // The repaired list is offered in its own format first, as it was loaded.
    const formats::Format& own = ownFormat(playlistPath_);
    // Removed first so that it is not listed twice: with filters A, B, C and B as its own, the
    // dialog offers B, A, C.
    filters.removeAll(own.saveFilter);
    filters.prepend(own.saveFilter);
    // completeBaseName drops only the last suffix: my.list.pls with the extension pls gives
    // "my.list — исправлен.pls", next to the loaded file and under a name of its own.
    const QString suggested = loaded.dir().filePath(
        loaded.completeBaseName() + QStringLiteral(" — исправлен.") + own.savedExtension);
    // A starting value; checkTarget sets it through the reference to the format that fits the
    // chosen name and filter.
    const formats::Format* format = &own;
    std::shared_ptr<const repair::RepairPlan> planned;
    const QString path = toolkit_.saveFileName(
        kSaveTitle, suggested, filters, [&](const QString& chosen, const QString& filter) {
            return checkTarget(chosen, filter, format, planned);
        });
    if (path.isEmpty())
        return;
    const QString targetFolder = QFileInfo(path).absolutePath();
    // Found out before the job writes, and passed along, since it decides both on the stamp check
    // and on the reload afterwards.
    const bool overLoaded = entries::isSameFile(path, playlistPath_);
    // settings() is evaluated while the captures are made, on the window's thread. The job then
    // has all it needs by value, so edits made during the save do not reach the file.
    saving_.start([this, input = input_, targets = targets_, found = found_, wanted = settings(),
                   planned, format, path, targetFolder, overLoaded, stamp = loadedStamp_](
                      const std::atomic<bool>& cancel) -> BackgroundWork::Delivery {
        QString reason;
        // Comes before planning and writing, so a refusal costs no work. Without a stamp from the
        // load there is nothing to compare and the save goes on.
        if (overLoaded && stamp && entries::fileStamp(path) != stamp) {
            reason = QStringLiteral(
                "файл изменился на диске после загрузки; загрузите его снова, "
                "ничего не записано");
            return [this, reason, path] { finishSave(reason, path, false); };
        }
        try {
            // If no plan came from checkTarget, one is made here for targetFolder; plan_ is not
            // used, as it was made for the playlist's own folder.
            const repair::RepairPlan plan =
                planned ? *planned
                        : repair::planRepair(input, *targets, found.get(), wanted, targetFolder);
            // The whole file is built in memory before writing begins, so running out of memory
            // here happens before the target is touched.
            const QByteArray bytes = repair::writeRepaired(input, plan, *format, targetFolder);
            // A cancel before the write leaves whatever was at the new name.
            if (cancel.load())
                return {};
            // An empty reason means success; finishSave tells the two apart by this alone.
            reason = entries::writeFileSafely(path, bytes);
        } catch (const std::bad_alloc&) {
            reason = QStringLiteral("не хватает памяти");
        }
        return [this, reason, path, overLoaded] { finishSave(reason, path, overLoaded); };
    });
    saveProgress_ = openProgressDialog(*this, QStringLiteral("save_progress"), kSaveTitle,
                                       QStringLiteral("Сохранение списка..."), noSteps_, 1.0);
    connect(saveProgress_, &QProgressDialog::canceled, this, &RepairWindow::stopSave);
}

// Called from inside the save dialog. Sets format before anything else, because completing the
// name and the check over the loaded file both depend on it.
QString RepairWindow::checkTarget(const QString& chosen, const QString& filter,
                                  const formats::Format*& format,
                                  std::shared_ptr<const repair::RepairPlan>& planned) {
    format = &chosenFormat(chosen, filter, ownFormat(playlistPath_));
    const QString path = completedSavePath(chosen, *format);
    // A refusal first, then the one question that fits.
    if (!mayWrite(toolkit_, path, kSaveTitle))
        return {};
    // Another file needs no more than the usual question about replacing it, if it exists; the
    // stricter path below is for the loaded file.
    if (!entries::isSameFile(path, playlistPath_))
        return mayReplace(toolkit_, path, kSaveTitle) ? path : QString();
    if (!mayWriteOverLoaded(toolkit_, playlistPath_, *format, kSaveTitle))
        return {};
    // The question says what the plan changes, so it is made first.
    planned = std::make_shared<const repair::RepairPlan>(repair::planRepair(
        input_, *targets_, found_.get(), settings(), QFileInfo(path).absolutePath()));
    // Counts rows, not kinds of change: a row that is dropped and also has a new path counts once.
    // Of 5 rows with 1 dropped, 2 given new paths and 2 left alone, 3 are counted.
    const auto changed =
        std::count_if(planned->rows.begin(), planned->rows.end(),
                      [](const repair::RepairRow& r) { return r.dropped || r.becomes != r.was; });
    const bool replace = toolkit_.askYesNo(
        QStringLiteral("Заменить загруженный файл «%1» исправленным списком? Изменится "
                       "записей: %2. Строк, которые не сохранятся: %3.")
            .arg(QDir::toNativeSeparators(path))
            .arg(changed)
            .arg(linesNotKept(input_, *planned)),
        kSaveTitle);
    // A "no" returns to the dialog for another name and does not end the save.
    return replace ? path : QString();
}

// Takes the dialog down itself, since a job cancelled before its write returns an empty delivery
// and finishSave is not called.
void RepairWindow::stopSave() {
    saving_.stop();
    closeProgressDialog(saveProgress_, this);
}

// Success over another file is silent and the window stays open for further work; a failure is
// shown with its reason and leaves the plan as it was, so the save can be tried again.
void RepairWindow::finishSave(const QString& reason, const QString& path, bool overLoaded) {
    closeProgressDialog(saveProgress_, this);
    if (!reason.isEmpty()) {
        toolkit_.msgBox(QStringLiteral("Не удалось сохранить файл «%1»: %2.")
                            .arg(QDir::toNativeSeparators(path), reason),
                        toolkit::MsgStyle::Critical, kSaveTitle);
        return;
    }
    // Emitted last, with no member used after it, because the reload it asks for may close this
    // window.
    if (overLoaded)
        Q_EMIT loadedFileReplaced(path);
}

}  // namespace korvelin::ui
