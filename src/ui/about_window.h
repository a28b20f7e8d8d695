#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace korvelin::ui {

// frmAbout: the program's name, version, description and virus warning.
// A modeless top-level window of its own, without an owner and without a
// taskbar button; it deletes itself when closed, so each opening creates and
// fills a fresh one.
class AboutWindow : public QDialog {
    Q_OBJECT
  public:
    AboutWindow();

  private:
    void createControls();
    void startUp();

    QWidget* picIcon = nullptr;
    QPushButton* cmdOK = nullptr;
    QLabel* lblDescription = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblDisclaimer = nullptr;
};

}  // namespace korvelin::ui
