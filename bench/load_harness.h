#pragma once

#include "fake_toolkit.h"

#include "ui/main_window.h"

#include <QObject>

#include <cstdint>

class QPushButton;
class QWidget;

namespace korvelin::bench {

// The real main window, shown on whatever platform the process runs on, with
// the list's paints counted so that a load can be timed to its first paint.
class LoadHarness : public QObject {
  public:
    LoadHarness();
    ~LoadHarness() override;

    // The load command (btn_load) with the path handed in through the dialog,
    // then events until the list has painted. False when the list did not
    // paint or the load reported an error.
    bool loadAndPaint(const QString& path);

    testing::FakeToolkit toolkit;
    ui::MainWindow window{&toolkit};

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* viewport_ = nullptr;
    QPushButton* loadButton_ = nullptr;
    std::int64_t paints_ = 0;
};

// The process's resident memory now, in KiB; -1 where it cannot be told.
long currentRssKib();

// The process's peak resident memory so far, in KiB.
long peakRssKib();

}  // namespace korvelin::bench
