/*
 * Builds a main window on a FakeToolkit, drives it through its load button and reads the result
 * back from its widgets and list model as text. Widgets are looked up by object name and type at
 * each call, and the text readers use the result unchecked, so a renamed widget breaks them at run
 * time, not at compile time.
 */
#pragma once

// The real main window with scripted boxes, and ways to read what it shows.

#include "fake_toolkit.h"

#include "qt_toolkit/qt_list_view.h"
#include "ui/main_window.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

namespace korvelin::testing {

inline const QString kFixtures = QStringLiteral(KORVELIN_FIXTURES);

// Shows a window and waits until it is active, as a user's window would be.
inline void showActive(QWidget& window) {
    window.show();
    if (!QTest::qWaitForWindowActive(&window))
        qFatal("window not active");
}

struct Window {
    // Declared before mf, which receives its address: it is built first and destroyed last.
    FakeToolkit toolkit;
    ui::MainWindow mf{&toolkit};

    template <typename T>
    T* child(const char* name) const {
        return mf.findChild<T*>(QLatin1String(name));
    }
    QAction* action(const char* name) const { return child<QAction>(name); }
    qt_toolkit::QtListView* list() const { return child<qt_toolkit::QtListView>("list"); }
    QString label(const char* name) const { return child<QLabel>(name)->text(); }
    QStringList labels() const { return {label("l_cnt"), label("l_len"), label("l_av")}; }

    // Every row as "text|col2|col3", bold first columns marked with '*'.
    QStringList rows() const {
        const QAbstractItemModel* m = list()->model();
        QStringList out;
        for (int r = 0; r < m->rowCount(); ++r) {
            // Without a font role, value<QFont>() yields a default font, so validity is tested
            // too.
            const bool bold = m->index(r, 0).data(Qt::FontRole).value<QFont>().bold() &&
                              m->index(r, 0).data(Qt::FontRole).isValid();
            QString line =
                (bold ? QStringLiteral("*") : QString()) + m->index(r, 0).data().toString();
            for (int c = 1; c < m->columnCount(); ++c)
                line += QLatin1Char('|') + m->index(r, c).data().toString();
            out << line;
        }
        return out;
    }

    void load(const QString& path) {
        // Queued before the click, because a dialog with no answer left counts as cancelled. The
        // window must already have created its dialog, which answerOpen dereferences.
        toolkit.answerOpen(path);
        child<QPushButton>("btn_load")->click();
    }
};

inline QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    // A short write is fatal too.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write fixture");
    return path;
}

}  // namespace korvelin::testing
