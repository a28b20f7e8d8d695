#pragma once

#include "toolkit/toolkit.h"

#include <QPointer>
#include <QWidget>

class QAction;

namespace korvelin::qt_toolkit {

// The boxes, the open-file dialog and the yield on Qt Widgets.
class QtToolkit : public toolkit::Toolkit {
  public:
    // Boxes and dialogs are shown over the owner window.
    explicit QtToolkit(QWidget* owner);

    std::unique_ptr<toolkit::OpenFileDialog> createOpenFileDialog() override;
    void msgBox(const QString& text, toolkit::MsgStyle style, const QString& title) override;
    QString inputBox(const QString& prompt, const QString& title,
                     const QString& defaultText) override;
    QString saveFileName(const QString& title, const QString& suggestedPath,
                         const QStringList& filters, const SaveCheck& check) override;
    bool askYesNo(const QString& text, const QString& title) override;
    QString folderName(const QString& title, const QString& startFolder) override;
    int chooseItem(const QString& prompt, const QString& title, const QStringList& items) override;
    void yield() override;
    QString appPath() const override;

  private:
    QPointer<QWidget> owner_;
};

// A menu entry on a QAction; captions are shown literally.
class QtMenuEntry : public toolkit::MenuEntry {
  public:
    explicit QtMenuEntry(QAction* action) : action_(action) {}
    void setEnabled(bool enabled) override;
    bool isEnabled() const override;
    void setCaption(const QString& caption) override;

  private:
    QAction* action_;
};

// Installs Qt's Russian translation of its own texts (dialogs, box buttons,
// edit menus) from a folder of translations; false, and nothing installed,
// when it is not there.
bool installQtTranslation(const QString& folder);

// A toolkit filter ("shown|pattern|...") as Qt name filters whose patterns
// match in any letter case.
QStringList qtNameFilters(const QString& filter);

}  // namespace korvelin::qt_toolkit
