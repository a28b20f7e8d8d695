/*
 * Holds one loaded playlist and joins the main window's controls, menus and drops to the commands
 * that work on it. A path from a dialog, a caller or a drop goes through runLoad to load, which
 * reads the whole file first and then has apply replace the state, the rows and the statistics.
 * The loaded path, entries, stamp and rows describe the same load and are replaced together, and
 * loading_ turns away a second load and the service commands meanwhile. Controls, actions, menus
 * and commands are built in that order, and startUp then switches off what needs a playlist.
 */
#include "main_window.h"

#include "about_window.h"
#include "check_command.h"
#include "design.h"
#include "entries/playlist_entries.h"
#include "entries/playlist_export.h"
#include "entries/playlist_load.h"
#include "formats/formats.h"
#include "formats/loading.h"
#include "formats/pls.h"
#include "lengths_window.h"
#include "playlist/playlist_file.h"
#include "qt_toolkit/qt_list_view.h"
#include "repair_command.h"
#include "save_as_command.h"
#include "search/find_commands.h"
#include "stats/label_texts.h"
#include "stats/reports.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QWindow>

#include <utility>

namespace korvelin::ui {

using playlist::LoadedPlaylist;
using playlist::shownText;
using stats::averageLengthLabel;
using stats::totalLengthLabel;
using stats::trackCountLabel;

namespace {

// The designed dialog's one filter, and the other formats' for «Сервис».
QString plsFilter() {
    return formats::pls().openFilter;
}
// In the toolkit's notation: each filter's text, then its patterns.
QString otherFormatsFilter() {
    QStringList parts;
    for (const QString& filter : formats::otherOpenFilters()) {
        // The last parenthesis opens the patterns, so a format's name may hold parentheses of its
        // own.
        const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
        // The filter must end with its closing parenthesis, which chopped(1) drops: "M3U (*.m3u
        // *.m3u8)" leaves "*.m3u *.m3u8".
        const QString patterns = filter.mid(open + 1).chopped(1);
        parts << filter
              << patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char(';'));
    }
    // Texts and patterns alternate, split by bars: "A (*.a *.b)" and "C (*.c)" become "A (*.a
    // *.b)|*.a;*.b|C (*.c)|*.c".
    return parts.join(QLatin1Char('|'));
}

QFont statisticsFont() {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    // The hint finds another fixed-width face where the named one isn't installed; the statistics
    // lines are padded with spaces, so their colons line up only in such a face.
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPointSizeF(9.75);
    font.setUnderline(true);
    return font;
}

QFont listFont() {
    QFont font;
    // Tried in this order, with the hint below for a system that has none of them.
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                      QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(9.75);
    font.setBold(true);
    font.setItalic(true);
    return font;
}

QGroupBox* createFrame(const QString& title, const QRect& place, QWidget* parent) {
    auto* frame = new QGroupBox(title, parent);
    frame->setGeometry(place);
    QPalette p = frame->palette();
    p.setColor(QPalette::Window, kPaleBlue);
    p.setColor(QPalette::WindowText, rgb(0, 0, 255));  // the caption
    frame->setPalette(p);
    // A child widget doesn't paint its Window colour by itself, so the pale blue would not show
    // without this.
    frame->setAutoFillBackground(true);
    return frame;
}

QLabel* createStatisticsLine(const char* name, const QString& text, const QRect& place,
                             QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(place);
    label->setTextFormat(Qt::PlainText);
    label->setFont(statisticsFont());
    QPalette p = label->palette();
    // The frame's palette makes WindowText blue for its caption, and its children inherit that.
    // The application's own text colour is put back for the line.
    p.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::WindowText));
    label->setPalette(p);
    setBackground(label, kPaleBlue);
    return label;
}

QPushButton* createButton(const char* name, const QString& text, const QRect& place,
                          QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(place);
    button->setAutoDefault(false);
    setButtonColor(button, kBlue);
    return button;
}

// The one local file a drag carries, or nothing.
QString draggedFile(const QDropEvent& event) {
    const QMimeData* data = event.mimeData();
    if (!data || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    // Several files, or a link to something that isn't a local file, give an empty path, which
    // both drag handlers refuse.
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return {};
    return urls.first().toLocalFile();
}

// A dropped file is only read: never accept a move, or the source deletes it.
Qt::DropAction readingAction(const QDropEvent& event) {
    // Copying is preferred to linking. A source that offers copy and move gets copy; one that
    // offers only move gets IgnoreAction, and the drag is refused.
    if (event.possibleActions() & Qt::CopyAction)
        return Qt::CopyAction;
    if (event.possibleActions() & Qt::LinkAction)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

// The busy pointer over a long load, taken back before any box appears and in
// any case when the load ends.
class BusyPointer {
  public:
    // Override cursors form a stack in Qt, so each one set must be taken back exactly once; shown_
    // tells whether one is still owed.
    explicit BusyPointer(bool show) : shown_(show) {
        if (shown_)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyPointer() { restore(); }
    // A copy would take the same cursor back a second time.
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
    // May be called early and again by the destructor: the cleared flag makes the second call do
    // nothing.
    void restore() {
        if (shown_)
            QApplication::restoreOverrideCursor();
        shown_ = false;
    }

  private:
    bool shown_;
};

// The reports' titles, which the tips of their buttons name.
QString totalInUnitsTitle() {
    return QStringLiteral("В более крупных единицах...");
}

QString statisticsTitle() {
    return QStringLiteral("Немного статистики...");
}

// Resolves links, so that two names of one folder compare equal. A folder that doesn't exist has
// no canonical path and is only tidied, as /opt/x/../y to /opt/y.
QString canonicalFolder(const QString& folder) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
}

}  // namespace

// Fixed when the program is built, by the KORVELIN_INSTALLED_BINDIR macro.
QString installedProgramFolder() {
    return QStringLiteral(KORVELIN_INSTALLED_BINDIR);
}

// A copy run from its own folder starts its dialogs there. With /usr/bin as the installed folder,
// a program in /home/u/player gets /home/u/player, while one in /usr/bin gets the music folder, or
// the home folder if there is no music folder.
QString firstDialogFolder(const QString& programFolder, const QString& installedFolder) {
    if (canonicalFolder(programFolder) != canonicalFolder(installedFolder))
        return programFolder;
    // The standard location may be empty or name a folder that was never made, hence both tests.
    QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    if (!music.isEmpty() && QFileInfo(music).isDir())
        return music;
    return QDir::homePath();
}

// Without a toolkit from the caller the window makes its own. toolkit_ refers to one of the two
// and cd1 is made from it, so the three members must stay declared in this order: members are
// initialized as declared, not as listed here.
MainWindow::MainWindow(toolkit::Toolkit* toolkit, QWidget* parent)
    : QMainWindow(parent),
      ownToolkit_(toolkit ? nullptr : std::make_unique<qt_toolkit::QtToolkit>(this)),
      toolkit_(toolkit ? *toolkit : *ownToolkit_),
      cd1(toolkit_.createOpenFileDialog()) {
    // The icons below have resource paths, so the resources are registered before they are asked
    // for.
    registerResources();
    setObjectName(QStringLiteral("MF"));
    setWindowTitle(QStringLiteral("Korvelin."));
    // CustomizeWindowHint switches off the default title bar buttons, and the hints after it name
    // those wanted. Minimize and maximize are not among them.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QIcon icon;
    for (int size : {16, 24, 32, 48})
        icon.addFile(QStringLiteral(":/korvelin/icons/korvelin-%1.png").arg(size),
                     QSize(size, size));
    setWindowIcon(icon);

    // The order matters: the descriptions and the copy action need the controls, and the menus
    // need the actions.
    createControls();
    describeControls();
    createActions();
    createMenus();
    // The second argument is the caller's pointer, null when the window uses its own toolkit.
    check_ = std::make_unique<CheckCommand>(toolkit_, toolkit, *list, *this);
    saveCommand_ = std::make_unique<SaveAsCommand>(toolkit_, *this);
    // The list, the marks and the reports then match the disk again.
    connect(saveCommand_.get(), &SaveAsCommand::loadedFileReplaced, this,
            [this] { loadFile(QString(loadedPath_)); });
    repair_ = std::make_unique<RepairCommand>(toolkit_, toolkit, *list, *this);
    connect(repair_.get(), &RepairCommand::reloadRequested, this, &MainWindow::loadFile);
    // Only now do the client area and the menu bar both count in the hint.
    setFixedSize(sizeHint());
    setAcceptDrops(true);
    // Qt shows tips only over the active window; a user who reads a report
    // moves to the list and its marks' tips without clicking it first.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
        setAttribute(Qt::WA_AlwaysShowToolTips, focused != nullptr);
    });
    startUp();
}

MainWindow::~MainWindow() {
    // The window has no parent, so Qt would not delete it along with this one.
    delete lengthsWindow_;
}

// Places are absolute and in twips, with no layout, so a changed size means reckoning the
// neighbours again. The upper frame ends at 6135 and the lower starts at 6180; that one ends at
// 6180 + 1335 = 7515, inside the client's 7530.
void MainWindow::createControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(twipsRect(0, 0, 8790, 7530).size());
    setBackground(client, kBlue);
    setCentralWidget(client);

    fr_v = createFrame(QStringLiteral("Просмотрщик базы"), twipsRect(0, 0, 8775, 6135), client);
    fr_v->setObjectName(QStringLiteral("fr_v"));
    btn_load = createButton("btn_load", QStringLiteral("Загрузить базу (*.pls)"),
                            twipsRect(120, 240, 8535, 315), fr_v);
    btn_load->setFont(interfaceFont(8.25, true));

    list = new qt_toolkit::QtListView(fr_v);
    list->setObjectName(QStringLiteral("list"));
    list->setGeometry(twipsRect(120, 600, 8535, 5415));
    list->setFont(listFont());
    QPalette listPalette = list->palette();
    listPalette.setColor(QPalette::Base, kBlue);
    listPalette.setColor(QPalette::Text, kNavy);
    list->setPalette(listPalette);

    fr_s = createFrame(QStringLiteral("Статистика"), twipsRect(0, 6180, 7335, 1335), client);
    fr_s->setObjectName(QStringLiteral("fr_s"));
    l_cnt =
        createStatisticsLine("l_cnt", QStringLiteral("1)"), twipsRect(360, 240, 6375, 255), fr_s);
    l_len =
        createStatisticsLine("l_len", QStringLiteral("2)"), twipsRect(360, 480, 6615, 255), fr_s);
    l_av = createStatisticsLine("l_av", QStringLiteral("3)"), twipsRect(360, 720, 6615, 255), fr_s);
    // Each button stands at the height of the line it explains, 480 for the total and 720 for the
    // average. It spans 60 to 315, and the lines begin at 360.
    info2 = createButton("info2", QStringLiteral("?"), twipsRect(60, 480, 255, 255), fr_s);
    info3 = createButton("info3", QStringLiteral("?"), twipsRect(60, 720, 255, 255), fr_s);

    logo = new LogoPicture(LogoPicture::Fit::Stretch, client);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setGeometry(twipsRect(7380, 6240, 1380, 1260));

    // The reading order from top to bottom. The list is made by hand between the buttons, so the
    // order is spelled out.
    setTabOrder(btn_load, list);
    setTabOrder(list, info2);
    setTabOrder(info2, info3);

    connect(btn_load, &QPushButton::clicked, this, &MainWindow::loadPlaylist);
    connect(info2, &QPushButton::clicked, this, &MainWindow::showTotalInUnits);
    connect(info3, &QPushButton::clicked, this, &MainWindow::showStatistics);
}

// Names and descriptions for screen readers; the "?" buttons say nothing by their text.
void MainWindow::describeControls() {
    const auto describe = [](QWidget* widget, const QString& name, const QString& description) {
        widget->setAccessibleName(name);
        widget->setAccessibleDescription(description);
    };
    describe(fr_v, QStringLiteral("Просмотрщик базы"),
             QStringLiteral("Загрузка списка воспроизведения и его треки"));
    describe(btn_load, QStringLiteral("Загрузить базу"),
             QStringLiteral("Открывает файл списка воспроизведения PLS и показывает его треки "
                            "и статистику (Ctrl+O)"));
    describe(list, QStringLiteral("Треки списка воспроизведения"),
             QStringLiteral("Номер, имя и длительность каждого трека"));
    describe(fr_s, QStringLiteral("Статистика"),
             QStringLiteral("Число треков, общая и средняя продолжительность"));
    // The three lines' names say that no list is loaded; apply replaces them with the lines' own
    // text after a load.
    describe(l_cnt, QStringLiteral("Всего треков: список не загружен"),
             QStringLiteral("Число треков в загруженном списке"));
    describe(l_len, QStringLiteral("Общая продолжительность: список не загружен"),
             QStringLiteral("Сумма длительностей треков в секундах"));
    describe(l_av, QStringLiteral("Средняя продолжительность: список не загружен"),
             QStringLiteral("Общая продолжительность, делённая на число треков"));
    describe(info2, QStringLiteral("Общая продолжительность в крупных единицах"),
             QStringLiteral("Показывает общую продолжительность в минутах, часах, днях, "
                            "неделях, месяцах и годах"));
    describe(info3, QStringLiteral("Самый короткий, самый длинный и средний трек"),
             QStringLiteral("Показывает наименьшую, наибольшую и среднюю длительность трека"));
    describe(logo, QStringLiteral("Логотип Korvelin"), QString());
    // A "?" says nothing to the eye either.
    info2->setToolTip(QStringLiteral("Отчёт «%1»\nОбщая продолжительность от минут до лет")
                          .arg(totalInUnitsTitle()));
    info3->setToolTip(QStringLiteral("Отчёт «%1»\nСамый короткий, самый длинный и средний трек")
                          .arg(statisticsTitle()));
}

void MainWindow::createActions() {
    // Each action belongs to the window and gets an object name by which it can be found.
    auto action = [this](const char* name, const QString& caption, const QKeySequence& key) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(key);
        return a;
    };
    Open =
        action("Open", QStringLiteral("Открыть и Загрузить"), QKeySequence(Qt::CTRL | Qt::Key_O));
    Find_by_name = action("Find_by_name", QStringLiteral("Найти по имени"),
                          QKeySequence(Qt::CTRL | Qt::Key_F));
    Find_next =
        action("Find_next", QStringLiteral("Найти далее ()"), QKeySequence(Qt::CTRL | Qt::Key_N));
    exit_item = action("exit", QStringLiteral("Выход"), QKeySequence(Qt::CTRL | Qt::Key_X));
    // The desktop's usual quit key as well; the menu shows the designed one.
    exit_item->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::CTRL | Qt::Key_Q)});
    about = action("about", QStringLiteral("О программе"), QKeySequence(Qt::Key_F1));
    check_list = action("check_list", QStringLiteral("Проверить список..."),
                        QKeySequence(Qt::CTRL | Qt::Key_L));
    show_lengths = action("show_lengths", QStringLiteral("Длительности треков..."),
                          QKeySequence(Qt::CTRL | Qt::Key_D));
    save_as = action("save_as", QStringLiteral("Сохранить как..."),
                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    repair_paths = action("repair_paths", QStringLiteral("Исправить пути..."),
                          QKeySequence(Qt::CTRL | Qt::Key_R));
    open_other = action("open_other", QStringLiteral("Открыть список другого формата..."),
                        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    // Copying the selected row works wherever the focus is in the window.
    copy_row = action("copy_row", QStringLiteral("Копировать строку"), QKeySequence::Copy);
    // This action is in no menu, so its shortcut works only because it is added to the window
    // itself.
    addAction(copy_row);
    // F10 opens the menu bar, as the desktops do; the menus have no access keys.
    menu_key_ = action("menu_key", QStringLiteral("Меню"), QKeySequence(Qt::Key_F10));
    // In no menu either, so it too is added to the window.
    addAction(menu_key_);
    connect(menu_key_, &QAction::triggered, this, &MainWindow::openMenuBar);
    // The two search items are also wrapped as toolkit entries; they are enabled and disabled
    // through these, and the search code is handed the second one.
    findByNameEntry_ = std::make_unique<qt_toolkit::QtMenuEntry>(Find_by_name);
    findNextEntry_ = std::make_unique<qt_toolkit::QtMenuEntry>(Find_next);

    connect(Open, &QAction::triggered, this, &MainWindow::loadPlaylist);
    connect(open_other, &QAction::triggered, this, &MainWindow::loadOtherFormat);
    connect(Find_by_name, &QAction::triggered, this, &MainWindow::findByName);
    connect(Find_next, &QAction::triggered, this, &MainWindow::findNext);
    connect(exit_item, &QAction::triggered, this, &QWidget::close);
    connect(about, &QAction::triggered, this, &MainWindow::showAbout);
    connect(check_list, &QAction::triggered, this, &MainWindow::checkPlaylist);
    connect(show_lengths, &QAction::triggered, this, &MainWindow::showLengths);
    connect(save_as, &QAction::triggered, this, &MainWindow::saveAs);
    connect(repair_paths, &QAction::triggered, this, &MainWindow::repairPaths);
    connect(copy_row, &QAction::triggered, list, &qt_toolkit::QtListView::copySelectedRow);
}

void MainWindow::createMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("Файл"));
    file->setObjectName(QStringLiteral("File"));
    file->addAction(Open);
    file->addAction(Find_by_name);
    file->addAction(Find_next);
    file->addSeparator()->setObjectName(QStringLiteral("a1"));
    file->addAction(exit_item);
    // Every item of "Сервис" but the first works on the loaded playlist.
    service_menu_ = menuBar()->addMenu(QStringLiteral("Сервис"));
    service_menu_->setObjectName(QStringLiteral("service"));
    service_menu_->addAction(open_other);
    service_menu_->addSeparator()->setObjectName(QStringLiteral("a2"));
    service_menu_->addAction(check_list);
    service_menu_->addAction(show_lengths);
    service_menu_->addAction(save_as);
    service_menu_->addAction(repair_paths);
    QMenu* help = menuBar()->addMenu(QStringLiteral("Помощь"));
    help->setObjectName(QStringLiteral("help"));
    help->addAction(about);
}

// The first menu opens with its first item taken, so that Enter, the arrows
// and Esc go on from there as in any open menu.
void MainWindow::openMenuBar() {
    const QList<QAction*> menus = menuBar()->actions();
    if (menus.isEmpty())
        return;
    // On a menu bar this also opens the menu, which is why the test below asks whether it is
    // visible.
    menuBar()->setActiveAction(menus.first());
    QMenu* menu = menus.first()->menu();
    if (!menu || !menu->isVisible())
        return;
    // Separators and disabled items are passed over, so Enter straight after F10 meets an item
    // that can run.
    for (QAction* item : menu->actions()) {
        if (item->isEnabled() && item->isVisible() && !item->isSeparator()) {
            menu->setActiveAction(item);
            return;
        }
    }
}

// Sets the state before any load. It reads the service menu and the list's width, so both must
// already be there.
void MainWindow::startUp() {
    findByNameEntry_->setEnabled(false);
    findNextEntry_->setEnabled(false);
    // Opening another format needs no loaded list, so it alone stays enabled; apply enables the
    // rest. The separator is among the actions too and does no harm here.
    for (QAction* item : service_menu_->actions())
        item->setEnabled(item == open_other);
    state_.loaded = false;
    cd1->setInitDir(firstDialogFolder(toolkit_.appPath(), installedProgramFolder()));
    cd1->setFilter(plsFilter());
    // Widths are taken afresh from the list's width, in single precision.
    const auto width = static_cast<float>(list->widthTwips());
    // The three columns take 0.25 + 0.4 + 0.25 = 0.9 of the width: at 8535 twips they are 2133.75,
    // 3414 and 2133.75, which leaves 853.5 free.
    list->columnHeadersAdd(QStringLiteral("№"), width / 4.0f, QStringLiteral("tracknum"));
    list->columnHeadersAdd(QStringLiteral("Имя трека"), width / 2.5f, QStringLiteral("trackname"));
    list->columnHeadersAdd(QStringLiteral("Длительность"), width / 4.0f,
                           QStringLiteral("tracklen"));
}

void MainWindow::loadPlaylist() {
    // The dialog opens inside runLoad, so loading_ is already set while it shows, and a drop or a
    // service command is turned away meanwhile.
    runLoad([this] {
        cd1->showOpen();
        return cd1->fileName();
    });
}

// The designed dialog with the filters of the other formats, for this once:
// it starts where that dialog would, and keeps its own filter.
void MainWindow::loadOtherFormat() {
    runLoad([this] {
        cd1->setFilter(otherFormatsFilter());
        cd1->showOpen();
        // Put back before the name is looked at, so a cancelled dialog leaves the PLS filter in
        // place as well.
        cd1->setFilter(plsFilter());
        return cd1->fileName();
    });
}

// For a path already known. Like the dialogs' loads it is dropped without a message while another
// load runs.
void MainWindow::loadFile(const QString& path) {
    runLoad([&path] { return path; });
}

void MainWindow::loadFileWhenShown(const QString& path) {
    fileWhenShown_ = path;
    // Makes the native window now, since windowHandle() is null until there is one.
    create();
    windowHandle()->installEventFilter(this);
    // A window already on the screen may send no further expose event, so the load isn't left to
    // wait for one.
    if (windowHandle()->isExposed())
        loadShownFile();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // The first expose comes once the window is placed.
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed())
        loadShownFile();
    // The event is only watched, so it goes on to the window as usual.
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::loadShownFile() {
    // Further exposes, as after the window was covered, must not load the file again.
    windowHandle()->removeEventFilter(this);
    // From the event loop, once the window is painted.
    QMetaObject::invokeMethod(
        this, [this] { loadFile(std::exchange(fileWhenShown_, QString())); }, Qt::QueuedConnection);
}

// The one road of every load, from the dialog, an argument or a drop.
template <typename ChoosePath>
void MainWindow::runLoad(ChoosePath choosePath) {
    // The load yields once; its own controls must not start a second one then.
    if (loading_)
        return;
    loading_ = true;
    // Clears the flag on each way out, the empty name and an exception included; otherwise no
    // later load could start.
    const auto done = qScopeGuard([this] { loading_ = false; });
    state_.file_name = choosePath();
    if (state_.file_name.isEmpty())
        return;
    // The next dialog starts where this file is, whether the load succeeds or not.
    cd1->setInitDir(QFileInfo(state_.file_name).absolutePath());
    // The name is empty after a choice that gave no file, and then this line isn't reached and the
    // shown list stays.
    load(state_.file_name);
}

void MainWindow::load(const QString& path) {
    // Comes before the reading, so a running check ends even when the new file then can't be
    // loaded.
    check_->stop();
    const QFileInfo file(path);
    // The pointer changes only for a regular file of at least kNoticeableLoadBytes; over a small
    // one it would merely flicker.
    BusyPointer busy(file.isFile() && file.size() >= kNoticeableLoadBytes);
    // The file is read whole before anything changes, so a bad file leaves
    // the list and the statistics as they were; the entries come in the same reading.
    entries::PlaylistLoad result = formats::loadPlaylist(path);
    if (!result.playlist) {
        // The box waits for the user, and a busy pointer over it would say that the program is
        // still working.
        busy.restore();
        toolkit_.msgBox(result.error, toolkit::MsgStyle::Critical);
        return;
    }
    // The report and the lengths of another file would name rows that are gone.
    if (!entries::isSameFile(path, loadedPath_))
        closeListWindows();
    // Passed only after a successful reading. On the first load there are no rows to clear.
    if (state_.loaded)
        list->listItemsClear();
    // Pending events run here, between the old rows and the new ones. loading_ is still set, so a
    // load asked for now is turned away.
    toolkit_.yield();
    loadedPath_ = path;
    loadedEntries_ = result.entries;
    loadedStamp_ = result.stamp;
    apply(*result.playlist);
    // After apply, because both commands are given state_.track_names, which must already be those
    // of the new list.
    check_->playlistLoaded(path, loadedEntries_, state_.track_names);
    repair_->playlistLoaded(path, loadedEntries_, state_.track_names, loadedStamp_);
}

// Puts a playlist that was read successfully on the screen. The state goes first, since the labels
// are written from it.
void MainWindow::apply(const LoadedPlaylist& playlist) {
    state_.takeLoaded(playlist);

    list->listItemsAdd(playlist.rows);
    // A negative row means that the list needn't scroll to any.
    if (playlist.visibleRow >= 0)
        list->ensureVisible(static_cast<std::size_t>(playlist.visibleRow));
    // A playlist without a caption leaves the window title as it was.
    if (playlist.caption)
        setWindowTitle(literalWindowTitle(shownText(*playlist.caption)));

    l_cnt->setText(trackCountLabel(state_.track_cnt));
    l_len->setText(totalLengthLabel(state_.total_len));
    l_av->setText(averageLengthLabel(state_.total_len, state_.track_cnt));
    // A reader hears the line as shown, without the padding that aligns the colons.
    for (QLabel* line : {l_cnt, l_len, l_av})
        line->setAccessibleName(line->text().simplified());
    // Set here alone, after the state is filled, and not cleared by a later load that fails: the
    // old list is then still valid.
    state_.loaded = true;
    // Only the search by name is enabled here; the entry for the next match is handed to the
    // search code through searchControls.
    findByNameEntry_->setEnabled(true);
    for (QAction* item : service_menu_->actions())
        item->setEnabled(true);
    loadedRows_ = playlist.rows;
    // A lengths window still open at this point shows the same file, because load closes it for
    // another; it takes the fresh rows.
    if (lengthsWindow_)
        lengthsWindow_->setPlaylist(loadedRows_, loadedPath_);
}

// Before the first completed load both reports do nothing at all.
void MainWindow::showTotalInUnits() {
    if (!state_.loaded)
        return;
    toolkit_.msgBox(stats::totalInUnitsReport(state_.total_len), toolkit::MsgStyle::Information,
                    totalInUnitsTitle());
}

void MainWindow::showStatistics() {
    if (!state_.loaded)
        return;
    toolkit_.msgBox(
        stats::statisticsReport(state_.min_len, state_.max_len, state_.total_len, state_.track_cnt),
        toolkit::MsgStyle::Information, statisticsTitle());
}

void MainWindow::findByName() {
    search::findByName(state_, searchControls());
}

void MainWindow::findNext() {
    search::findNext(state_, searchControls());
}

// Made anew for each search. The list and the menu entry it is given are the window's own.
search::SearchControls MainWindow::searchControls() {
    return {toolkit_, *list, *findNextEntry_};
}

void MainWindow::showAbout() {
    // No owner: the About window may stay open after the main window closes.
    if (!aboutWindow_)
        aboutWindow_ = new AboutWindow;
    // These calls also bring forward a window that is already open, so asking again doesn't make a
    // second one.
    aboutWindow_->show();
    aboutWindow_->raise();
    aboutWindow_->activateWindow();
}

void MainWindow::checkPlaylist() {
    // The shortcut may come while a file dialog or a load is under way, when the list is about to
    // change, so loading_ is tested besides the loaded state.
    if (state_.loaded && !loading_)
        check_->start();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A save is never dropped without a word: stopped, the old file stays.
    if (saveCommand_->isRunning() &&
        !toolkit_.askYesNo(QStringLiteral("Список ещё сохраняется в файл «%1». Прервать "
                                          "сохранение и закрыть окно? Файл останется таким, "
                                          "каким был до сохранения.")
                               .arg(QDir::toNativeSeparators(saveCommand_->target())),
                           QStringLiteral("Сохранить как"))) {
        // The question comes before anything is stopped or closed, so a "no" leaves the save and
        // all windows as they were.
        event->ignore();
        return;
    }
    // Reached both after a "yes" and when no save is running.
    saveCommand_->stop();
    // The lengths window has no parent and would otherwise stay open after this one.
    closeListWindows();
    QMainWindow::closeEvent(event);
}

LengthsWindow* MainWindow::lengthsWindow() const {
    return lengthsWindow_;
}

// Closes what was opened about the loaded list. It runs when another file is loaded and when the
// main window closes, but not when the same file is loaded again.
void MainWindow::closeListWindows() {
    check_->closeAll();
    repair_->closeAll();
    // Gone at once, though deleted later: nothing may show a new list in it.
    if (lengthsWindow_)
        std::exchange(lengthsWindow_, nullptr)->close();
}

void MainWindow::showLengths() {
    if (!state_.loaded || loading_)
        return;
    // An open window is reused, since apply keeps it up to date; a new one must be given the
    // current rows here.
    if (!lengthsWindow_) {
        lengthsWindow_ = new LengthsWindow(toolkit_);
        lengthsWindow_->setPlaylist(loadedRows_, loadedPath_);
        connect(lengthsWindow_, &LengthsWindow::trackChosen, this, &MainWindow::selectTrack);
        // Placed after setPlaylist, which may widen the window, so that the final width is the one
        // placed.
        placeOver(*lengthsWindow_, *this);
    }
    lengthsWindow_->show();
    lengthsWindow_->raise();
    lengthsWindow_->activateWindow();
}

// The loaded file's entries in the format its new name's extension names.
void MainWindow::saveAs() {
    // The path, the entries and the stamp come from one load and are handed over together.
    if (state_.loaded && !loading_)
        saveCommand_->start({loadedPath_, loadedEntries_, loadedStamp_});
}

void MainWindow::repairPaths() {
    if (state_.loaded && !loading_)
        repair_->start();
}

void MainWindow::selectTrack(std::int32_t track) {
    // Track numbers start at 1: in a list of 40, both 0 and 41 are ignored. Without loaded rows
    // there is nothing to select.
    if (!loadedRows_ || track < 1 || track > loadedRows_->tracks().count())
        return;
    // The list is addressed by row, so the track's number is turned into its row first.
    list->showRowInFront(loadedRows_->tracks().row(track));
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    const Qt::DropAction action = readingAction(*event);
    // An event left unaccepted makes Qt refuse the drag, so the pointer shows at once that nothing
    // can be dropped.
    if (loading_ || action == Qt::IgnoreAction || draggedFile(*event).isEmpty())
        return;
    // The source may propose a move, so the action is set to copy or link before the event is
    // accepted.
    event->setDropAction(action);
    event->accept();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QString path = draggedFile(*event);
    const Qt::DropAction action = readingAction(*event);
    // Tested again, because a load may have begun since the drag entered the window.
    if (loading_ || path.isEmpty() || action == Qt::IgnoreAction)
        return;
    event->setDropAction(action);
    event->accept();
    // The load yields and may show a box; it runs once the drag is over.
    QMetaObject::invokeMethod(
        this, [this, path] { loadFile(path); }, Qt::QueuedConnection);
}

}  // namespace korvelin::ui
