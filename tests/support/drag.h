#pragma once

// A drag of files from another program onto the main window.

#include "main_window_fixture.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QList>
#include <QMimeData>
#include <QUrl>
#include <QWindow>

#include <utility>

namespace korvelin::testing {

inline QList<QUrl> localUrls(const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    return urls;
}

// A drag from another program, sent as the window system does: to the window,
// at a point over the list, so that Qt picks the widget that takes it.
struct Drag {
    QMimeData data;
    Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    Qt::DropAction proposed = Qt::MoveAction;

    explicit Drag(const QList<QUrl>& urls) { data.setUrls(urls); }

    static QPoint overList(const Window& w) {
        return w.list()->mapTo(&w.mf, w.list()->rect().center());
    }

    // Enters and drops; returns whether the window took the drop, and with which action.
    std::pair<bool, Qt::DropAction> dropOn(Window& w) {
        const QPointF at = overList(w);
        QDragEnterEvent enter(at.toPoint(), actions, &data, Qt::LeftButton, Qt::NoModifier);
        enter.setDropAction(proposed);
        QCoreApplication::sendEvent(w.mf.windowHandle(), &enter);
        if (!enter.isAccepted())
            return {false, Qt::IgnoreAction};
        QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
        drop.setDropAction(proposed);
        QCoreApplication::sendEvent(w.mf.windowHandle(), &drop);
        // The load runs after the drop, from the event loop.
        QCoreApplication::sendPostedEvents(&w.mf, QEvent::MetaCall);
        return {drop.isAccepted(), drop.dropAction()};
    }
};

}  // namespace korvelin::testing
