/*
 * Shows how the lengths of one playlist's tracks spread and saves the drawing as a PNG. The
 * constructor builds empty controls once; setPlaylist then computes one overview from the rows and
 * refills the histogram, the table, the two track lists and the save button from it, so that they
 * agree. A row picked in the table marks the bar with the same index, and a picked track leaves
 * the window as trackChosen with its number. setPlaylist may run again for a later load, and it
 * replaces all that was shown.
 */
#include "lengths_window.h"

#include "design.h"
#include "entries/safe_write.h"
#include "length_histogram.h"
#include "playlist/playlist_data.h"
#include "save_dialog.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTreeWidget>

#include <new>

namespace korvelin::ui {

namespace {

// Without a dot, because QFileInfo::suffix() gives none to compare with.
const QString kPngSuffix = QStringLiteral("png");

void describe(QWidget* widget, const QString& name, const QString& description) {
    widget->setAccessibleName(name);
    widget->setAccessibleDescription(description);
}

void colourList(QAbstractItemView* view) {
    QPalette p = view->palette();
    p.setColor(QPalette::Base, kBlue);
    p.setColor(QPalette::AlternateBase, rgb(144, 144, 255));
    p.setColor(QPalette::Text, kNavy);
    view->setPalette(p);
}

// A track list that asks for the width of its whole rows, so that the layout
// gives the titles their room before it gives the histogram more.
class TrackList : public QTreeWidget {
  public:
    using QTreeWidget::QTreeWidget;

    // The two frame edges, the vertical scroll bar's width, kept free whether or not the bar
    // shows, and the columns. With a frame of 1, a bar of 14 and columns of 30, 200 and 90 the
    // hint is 2 + 14 + 320 = 336. The height stays the base class's.
    QSize sizeHint() const override {
        int width = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
        // The wider of a column's contents and its header counts, so an empty list still asks for
        // room for its headings.
        for (int c = 0; c < columnCount(); ++c)
            width += std::max(sizeHintForColumn(c), header()->sectionSizeHint(c));
        return {width, QTreeWidget::sizeHint().height()};
    }
};

QTreeWidget* createTrackList(QWidget* parent) {
    auto* list = new TrackList(parent);
    list->setColumnCount(3);
    list->setHeaderLabels(
        {QStringLiteral("№"), QStringLiteral("Название"), QStringLiteral("Длительность")});
    list->setRootIsDecorated(false);
    // Lets the view measure one row for all of them; fitFiveRows multiplies the height of row 0 in
    // the same belief.
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setAllColumnsShowFocus(true);
    // A tree's last section stretches by default; with that off, the title column takes the spare
    // width and the duration stays as narrow as its text.
    list->header()->setStretchLastSection(false);
    list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    list->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    list->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    colourList(list);
    return list;
}

// Rows as high as the text needs; a track list shows its five rows whole.
void fitRows(QAbstractItemView* view, QHeaderView* rows) {
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(view->fontMetrics().height() + 6);
}

// A track list as high as its five rows, whether or not it has them all.
void fitFiveRows(QTreeWidget* list) {
    // A filled list gives its true row height, an empty one is reckoned from the font. With a
    // header of 24, rows of 20 and a frame of 1 the height is 24 + 5 * 20 + 2 = 126.
    const int row =
        list->topLevelItemCount() > 0 ? list->sizeHintForRow(0) : list->fontMetrics().height() + 4;
    const int rows = static_cast<int>(entries::kExtremeTracks);
    list->setFixedHeight(list->header()->sizeHint().height() + rows * row + 2 * list->frameWidth());
}

QTableWidgetItem* cell(const QString& text, Qt::Alignment alignment) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment | Qt::AlignVCenter);
    // The flags leave out ItemIsEditable, so a cell can be selected and read but not changed. The
    // item belongs to the table once setItem has taken it.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

QPushButton* createButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    setButtonColor(button, kBlue);
    return button;
}

}  // namespace

LengthsWindow::LengthsWindow(toolkit::Toolkit& toolkit)
    // A plain window: a dialog is kept above the program's other windows.
    : QDialog(nullptr, Qt::Window), toolkit_(toolkit) {
    setObjectName(QStringLiteral("lengths"));
    setWindowTitle(QStringLiteral("Длительности треков"));
    // Closing destroys the object, so whoever holds a pointer to the window must drop it or learn
    // of the deletion.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setBackground(this, kPaleBlue);
    createControls();
    // Only the first size: setPlaylist may widen the window when the lists need more.
    resize(900, 620);
}

void LengthsWindow::createControls() {
    histogram_ = new LengthHistogram(this);
    histogram_->setObjectName(QStringLiteral("histogram"));
    describe(histogram_, QStringLiteral("Гистограмма длительностей"),
             QStringLiteral("Число треков в каждом интервале длительности; те же числа в "
                            "таблице интервалов"));

    uncounted_ = new QLabel(this);
    uncounted_->setObjectName(QStringLiteral("uncounted"));
    uncounted_->setTextFormat(Qt::PlainText);
    // The name is left empty here, since setPlaylist sets it to the label's text along with each
    // new count.
    describe(uncounted_, QString(),
             QStringLiteral("Треки без длительности: потоки, треки без строки длительности и "
                            "с длительностью, которую статистика не считает"));

    binTable_ = new QTableWidget(0, 4, this);
    binTable_->setObjectName(QStringLiteral("bins"));
    binTable_->setHorizontalHeaderLabels({QStringLiteral("От"), QStringLiteral("До"),
                                          QStringLiteral("Треков"), QStringLiteral("Всего")});
    // The header items exist only after the labels are set, so this must follow
    // setHorizontalHeaderLabels.
    binTable_->horizontalHeaderItem(1)->setToolTip(
        QStringLiteral("Граница интервала, не включая её"));
    binTable_->verticalHeader()->hide();
    binTable_->setTabKeyNavigation(false);  // Tab goes on to the next control
    // The hidden vertical header still governs the row heights.
    fitRows(binTable_, binTable_->verticalHeader());
    binTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
    binTable_->setSelectionMode(QAbstractItemView::SingleSelection);
    binTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    binTable_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    colourList(binTable_);
    describe(binTable_, QStringLiteral("Интервалы длительностей"),
             QStringLiteral("Для каждого интервала: от какой длительности, до какой (не "
                            "включая), сколько в нём треков и их общая длительность"));

    // Makes a caption and its list together. Both are returned, because the caption is needed once
    // more when the layout is filled.
    const auto trackList = [this](const char* name, const QString& label, const QString& tracks) {
        auto* caption = new QLabel(label, this);
        QTreeWidget* list = createTrackList(this);
        list->setObjectName(QLatin1String(name));
        caption->setBuddy(list);
        describe(
            list, label + QStringLiteral(" треки"),
            QStringLiteral("Пять %1 треков; Enter или щелчок выделяет трек в списке").arg(tracks));
        return std::pair{caption, list};
    };
    const auto [longestLabel, longest] =
        trackList("longest", QStringLiteral("Самые длинные"), QStringLiteral("самых длинных"));
    const auto [shortestLabel, shortest] =
        trackList("shortest", QStringLiteral("Самые короткие"), QStringLiteral("самых коротких"));
    // Structured bindings can't bind to members, so the lists pass through locals.
    longest_ = longest;
    shortest_ = shortest;

    savePicture_ = createButton(QStringLiteral("Сохранить картинку..."), this);
    savePicture_->setObjectName(QStringLiteral("save_picture"));
    describe(savePicture_, QStringLiteral("Сохранить картинку"),
             QStringLiteral("Сохраняет гистограмму в файл PNG"));
    close_ = createButton(QStringLiteral("Закрыть"), this);
    close_->setObjectName(QStringLiteral("close"));
    describe(close_, QStringLiteral("Закрыть"), QStringLiteral("Закрывает окно (Esc)"));

    auto* extremes = new QVBoxLayout;
    extremes->addWidget(longestLabel);
    extremes->addWidget(longest_);
    extremes->addWidget(shortestLabel);
    extremes->addWidget(shortest_);
    extremes->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(savePicture_);
    buttons->addStretch();
    buttons->addWidget(close_);
    auto* grid = new QGridLayout(this);
    grid->addWidget(histogram_, 0, 0);
    grid->addWidget(uncounted_, 1, 0);
    grid->addWidget(binTable_, 2, 0);
    // The lists span the three rows of the left column, and the buttons below span both columns.
    grid->addLayout(extremes, 0, 1, 3, 1);
    grid->addLayout(buttons, 3, 0, 1, 2);
    // Spare height goes to the histogram and the table at about 3 to 2.
    grid->setRowStretch(0, 3);
    grid->setRowStretch(2, 2);
    // The track lists get the width their rows ask for while there is room;
    // the histogram and the table take the rest.
    grid->setColumnStretch(0, 1);

    setTabOrder(binTable_, longest_);
    setTabOrder(longest_, shortest_);
    setTabOrder(shortest_, savePicture_);
    setTabOrder(savePicture_, close_);

    // A double click can send both signals for one item, so a slot on trackChosen must bear the
    // same number twice in a row.
    for (QTreeWidget* list : {longest_, shortest_}) {
        connect(list, &QTreeWidget::itemClicked, this, &LengthsWindow::chooseTrack);
        connect(list, &QTreeWidget::itemActivated, this, &LengthsWindow::chooseTrack);
    }
    // Only the new row is taken from the signal. It is -1 when no cell is current, which
    // setMarkedBin takes as no mark.
    connect(binTable_, &QTableWidget::currentCellChanged, histogram_,
            [this](int row) { histogram_->setMarkedBin(row); });
    connect(savePicture_, &QPushButton::clicked, this, &LengthsWindow::savePicture);
    connect(close_, &QPushButton::clicked, this, &QWidget::close);
}

void LengthsWindow::keyPressEvent(QKeyEvent* event) {
    // Enter belongs to the control with the focus: a button presses itself, a
    // track list takes its track. No button stands in for the others.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // QDialog would answer Enter by clicking its default button, so Enter in a track list could
    // also save or close. Accepting the key here ends it; Enter on a focused button goes on to
    // QDialog.
    if (enter && !qobject_cast<QPushButton*>(focusWidget())) {
        event->accept();
        return;
    }
    // Esc takes this way too and closes the window as in any QDialog.
    QDialog::keyPressEvent(event);
}

void LengthsWindow::setPlaylist(std::shared_ptr<const playlist::PlaylistRows> rows,
                                const QString& playlistPath) {
    // rows must not be null, as it is dereferenced below. The shared pointer keeps the rows alive
    // while the window reads titles from them, and it is set before fillTracks needs it.
    rows_ = std::move(rows);
    playlistPath_ = playlistPath;
    // Named like the check's report, so that the two say which list they show.
    setWindowTitle(literalWindowTitle(QStringLiteral("Длительности треков — ") +
                                      QFileInfo(playlistPath).fileName()));
    overview_ = entries::lengthOverview(*rows_);
    // setBins takes its bins by value, so overview_ keeps its own for fillBins and the save
    // button.
    histogram_->setBins(overview_.bins);
    uncounted_->setText(QStringLiteral("Без длительности: %1")
                            .arg(entries::groupedNumber(overview_.lengths.uncounted)));
    uncounted_->setAccessibleName(uncounted_->text());
    fillBins();
    fillTracks(longest_, overview_.longest);
    fillTracks(shortest_, overview_.shortest);
    // With no bins there is nothing to draw, so there is nothing to save.
    savePicture_->setEnabled(!overview_.bins.bins.empty());
    // Wide enough for the lists' titles, where the screen has room for it.
    const QScreen* shownOn = parentWidget() ? parentWidget()->screen() : screen();
    // Taken after the lists are filled, since their hints depend on their rows. A hint of 1100 on
    // a screen 1920 wide is under the limit of 1728, so a window of 900 grows to 1100; on a screen
    // of 1024 it stops at 921. A window already wider is not shrunk.
    const int wanted = std::min(sizeHint().width(), shownOn->availableGeometry().width() * 9 / 10);
    if (wanted > width())
        resize(wanted, height());
}

// Row i holds bin i, and the marking of bars relies on it: sorting or skipping rows here would
// mark the wrong bar.
void LengthsWindow::fillBins() {
    const entries::LengthBins& bins = overview_.bins;
    binTable_->clearContents();
    binTable_->setRowCount(static_cast<int>(bins.bins.size()));
    for (std::size_t i = 0; i < bins.bins.size(); ++i) {
        const entries::LengthBin& bin = bins.bins[i];
        const auto row = static_cast<int>(i);
        binTable_->setItem(row, 0, cell(entries::binFromText(bins, i), Qt::AlignRight));
        binTable_->setItem(row, 1, cell(entries::binToText(bins, i), Qt::AlignRight));
        binTable_->setItem(row, 2, cell(entries::groupedNumber(bin.count), Qt::AlignRight));
        binTable_->setItem(row, 3, cell(entries::durationText(bin.total), Qt::AlignRight));
    }
}

// Replaces a list's rows. An item made with the list as its parent is appended and owned by it,
// and clear() deletes the old ones.
void LengthsWindow::fillTracks(QTreeWidget* list, const std::vector<entries::TrackLength>& tracks) {
    list->clear();
    for (const entries::TrackLength& track : tracks) {
        auto* item = new QTreeWidgetItem(list);
        item->setText(0, QString::number(track.track));
        item->setText(1, playlist::shownText(rows_->tracks().title(track.track)));
        item->setText(2, entries::durationText(track.seconds));
        // The number is kept as data, so chooseTrack needn't read it back from the shown text.
        item->setData(0, Qt::UserRole, track.track);
        item->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    fitFiveRows(list);
    // Tells the layout that the width hint has changed with the new rows.
    list->updateGeometry();
}

// Serves both the click and the activation; the column they also send is dropped.
void LengthsWindow::chooseTrack(QTreeWidgetItem* item) {
    if (item)
        Q_EMIT trackChosen(item->data(0, Qt::UserRole).toInt());
}

QString LengthsWindow::pictureTitle() const {
    // With 12 tracks, 3 of them uncounted, demo.pls gives "demo.pls — треков: 12, без
    // длительности: 3"; with none uncounted the last part is left out. Both values go to one arg()
    // call, so a "%2" in the file name isn't taken for a placeholder. Before any playlist the
    // count is 0.
    QString title = QStringLiteral("%1 — треков: %2")
                        .arg(QFileInfo(playlistPath_).fileName(),
                             entries::groupedNumber(rows_ ? rows_->tracks().count() : 0));
    if (overview_.lengths.uncounted > 0)
        title += QStringLiteral(", без длительности: %1")
                     .arg(entries::groupedNumber(overview_.lengths.uncounted));
    return title;
}

void LengthsWindow::savePicture() {
    const QFileInfo playlist(playlistPath_);
    // Beside the playlist and named after it: /music/demo.pls suggests "/music/demo —
    // длительности.png". Only the last extension is dropped, so a.b.pls keeps "a.b".
    const QString suggested = playlist.absolutePath() + QLatin1Char('/') +
                              playlist.completeBaseName() + QStringLiteral(" — длительности.png");
    const QString title = QStringLiteral("Сохранить картинку");
    const QString path =
        toolkit_.saveFileName(title, suggested, {QStringLiteral("Картинка PNG (*.png)")},
                              [this, &title](const QString& chosen, const QString&) {
                                  // Letter case doesn't matter and only the last suffix counts:
                                  // x.PNG is a PNG name, x.png.bak is not.
                                  const bool png = QFileInfo(chosen).suffix().compare(
                                                       kPngSuffix, Qt::CaseInsensitive) == 0;
                                  return checkedSavePath(toolkit_, chosen, png, kPngSuffix, title);
                              });
    if (path.isEmpty())
        return;
    QString error;
    try {
        // The PNG is encoded in memory first, so a picture that can't be drawn or encoded leaves
        // the file at path untouched.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // The screen's pixel ratio makes the picture as sharp as the widget: at a ratio of 2 it
        // has twice the pixels each way.
        if (histogram_->picture(histogram_->devicePixelRatioF(), pictureTitle())
                .save(&buffer, "PNG"))
            error = entries::writeFileSafely(path, bytes);
        else
            error = QStringLiteral("не удалось нарисовать картинку");
    } catch (const std::bad_alloc&) {
        // Caught here and told like the other failures, because an exception must not pass from a
        // slot into Qt's event loop.
        error = QStringLiteral("не хватает памяти");
    }
    if (!error.isEmpty())
        toolkit_.msgBox(QStringLiteral("Не удалось сохранить картинку в файл «%1»: %2.")
                            .arg(QDir::toNativeSeparators(path), error),
                        toolkit::MsgStyle::Critical, title);
}

}  // namespace korvelin::ui
