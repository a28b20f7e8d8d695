#include "findings_view.h"

#include "findings_model.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>

#include <vector>

namespace korvelin::qt_toolkit {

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
    // The header's default rows are twice as tall as a line of text.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);

    // Before the view's own copy, which would take the current cell alone.
    auto* copy = new QAction(this);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    addAction(copy);
    connect(copy, &QAction::triggered, this, &FindingsView::copySelectedRows);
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

}  // namespace korvelin::qt_toolkit
