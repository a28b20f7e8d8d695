#include "findings_view.h"

#include "findings_model.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>

#include <vector>

namespace korvelin::toolkit {

FindingsView::FindingsView(QWidget* parent) : QTableView(parent), model_(new FindingsModel(this)) {
    setModel(model_);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideMiddle);  // a path keeps its file name in view
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);  // Tab goes on to the window's button
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setSortingEnabled(true);
    sortByColumn(FindingsModel::LineColumn, Qt::AscendingOrder);
    updateRowHeight();
}

void FindingsView::updateRowHeight() {
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
}

void FindingsView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        updateRowHeight();
    QTableView::changeEvent(event);
}

void FindingsView::copySelectedRows() {
    // From the selection's ranges: asking for a million selected rows one by
    // one would take seconds.
    std::vector<int> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    }
    if (rows.empty())
        return;
    QGuiApplication::clipboard()->setText(model_->rowsText(std::move(rows)));
}

void FindingsView::keyPressEvent(QKeyEvent* event) {
    // The view's own copy would take the current cell alone.
    if (event->matches(QKeySequence::Copy)) {
        copySelectedRows();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

}  // namespace korvelin::toolkit
