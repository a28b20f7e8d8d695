#include "load_harness.h"

#include "qt_toolkit/qt_list_view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace korvelin::bench {

LoadHarness::LoadHarness() {
    // The load's one yield handles events, as the real toolkit's does.
    toolkit.onYield = [] { QCoreApplication::processEvents(); };
    auto* list = window.findChild<qt_toolkit::QtListView*>(QStringLiteral("list"));
    loadButton_ = window.findChild<QPushButton*>(QStringLiteral("btn_load"));
    viewport_ = list->viewport();
    viewport_->installEventFilter(this);
    window.show();
    // Settle the first show, so that no load pays for it.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

LoadHarness::~LoadHarness() {
    viewport_->removeEventFilter(this);
}

bool LoadHarness::eventFilter(QObject* watched, QEvent* event) {
    if (watched == viewport_ && event->type() == QEvent::Paint)
        ++paints_;
    return false;
}

bool LoadHarness::loadAndPaint(const QString& path) {
    const qsizetype messagesBefore = toolkit.messages.size();
    toolkit.dialog->answers.append(path);
    loadButton_->click();
    if (toolkit.messages.size() != messagesBefore)
        return false;
    // The list paints when its update request comes round, as in the program.
    const std::int64_t before = paints_;
    for (int i = 0; i < 100 && paints_ == before; ++i)
        QCoreApplication::processEvents();
    if (paints_ == before)
        viewport_->repaint();
    return paints_ != before;
}

long currentRssKib() {
    // The second field of statm is the resident size in pages.
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return -1;
    long size = 0;
    long resident = -1;
    if (std::fscanf(statm, "%ld %ld", &size, &resident) != 2)
        resident = -1;
    std::fclose(statm);
    return resident < 0 ? -1 : resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long peakRssKib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace korvelin::bench
