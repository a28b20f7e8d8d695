#include "background_work.h"

#include <QMetaObject>
#include <QProgressDialog>
#include <QWidget>

#include <utility>

namespace korvelin::ui {

void BackgroundWork::start(Work work) {
    stop();
    cancel_ = false;
    const std::uint64_t run = ++run_;
    worker_ = std::thread([this, run, work = std::move(work)] {
        Delivery delivery = work(cancel_);
        // Queued to this object: dropped with it, and by a later run or a stop.
        QMetaObject::invokeMethod(
            this,
            [this, run, delivery = std::move(delivery)] {
                if (run != run_)
                    return;
                worker_.join();
                if (delivery)
                    delivery();
            },
            Qt::QueuedConnection);
    });
}

void BackgroundWork::stop() {
    ++run_;
    cancel_ = true;
    if (worker_.joinable())
        worker_.join();
}

QProgressDialog* openProgressDialog(QWidget& window, const QString& objectName, const QString& text,
                                    const QString& accessibleName, const QString& title) {
    auto* dialog = new QProgressDialog(text, QStringLiteral("Отмена"), 0, 0, &window);
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    dialog->setAccessibleName(accessibleName);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setWindowModality(Qt::NonModal);
    dialog->setValue(0);
    dialog->setMinimumDuration(500);
    return dialog;
}

void closeProgressDialog(QProgressDialog*& dialog, QObject* receiver) {
    if (dialog) {
        dialog->disconnect(receiver);
        dialog->hide();
        dialog->deleteLater();
    }
    dialog = nullptr;
}

}  // namespace korvelin::ui
