#pragma once

#include "entries/playlist_check.h"
#include "toolkit/toolkit.h"

#include <QStringList>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;

namespace korvelin::qt_toolkit {
class FindingsView;
}

namespace korvelin::ui {

// "Проверка списка — NAME": the summary of a check and its findings, one
// window beside the main one. Esc or «Закрыть» closes it, and it deletes
// itself when closed.
class CheckWindow : public QWidget {
    Q_OBJECT
  public:
    // Without a toolkit the window uses the real Qt boxes and dialog, over itself.
    explicit CheckWindow(toolkit::Toolkit* toolkit = nullptr);
    ~CheckWindow() override;

    // Shows a check: its summary lines above its findings in line order, or
    // «Замечаний нет». The title names the playlist at playlistPath, beside
    // which the report is offered for saving.
    void setReport(const QStringList& summary, std::shared_ptr<const entries::CheckResult> result,
                   const QString& playlistPath);
    qt_toolkit::FindingsView* findingsView() const { return findings; }
    // The boxes shown over this window.
    toolkit::Toolkit& toolkit() const { return toolkit_; }

  public Q_SLOTS:
    // Writes every finding as CSV to a file the save dialog asks for.
    void saveReport();

  Q_SIGNALS:
    // Enter or a double-click on a finding of an entry.
    void entryChosen(qint64 entry);

  private:
    void createControls();

    std::unique_ptr<toolkit::Toolkit> ownToolkit_;
    toolkit::Toolkit& toolkit_;
    QString playlistPath_;
    QLabel* summary = nullptr;
    qt_toolkit::FindingsView* findings = nullptr;
    QLabel* noFindings = nullptr;  // in place of an empty table
    QPushButton* save = nullptr;
    QPushButton* close_ = nullptr;
};

}  // namespace korvelin::ui
