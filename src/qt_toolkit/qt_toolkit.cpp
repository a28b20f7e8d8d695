#include "qt_toolkit.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QTranslator>

namespace korvelin::toolkit {

namespace {

QString caseInsensitivePattern(const QString& pattern) {
    QString out;
    for (const QChar c : pattern) {
        if (c.isLetter() && c.toLower() != c.toUpper())
            out += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
        else
            out += c;
    }
    return out;
}

class QtOpenFileDialog : public OpenFileDialog {
  public:
    explicit QtOpenFileDialog(QWidget* owner) : owner_(owner) {}

    void setInitDir(const QString& dir) override { initDir_ = dir; }
    void setFilter(const QString& filter) override { filters_ = qtNameFilters(filter); }

    void showOpen() override {
        fileName_ = QFileDialog::getOpenFileName(
            owner_, QStringLiteral("Открыть список проигрывания"), initDir_,
            filters_.join(QStringLiteral(";;")), nullptr, QFileDialog::HideNameFilterDetails);
    }

    QString fileName() const override { return fileName_; }

  private:
    QPointer<QWidget> owner_;
    QString initDir_;
    QStringList filters_;
    QString fileName_;
};

}  // namespace

QStringList qtNameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            patterns.append(caseInsensitivePattern(p.trimmed()));
        result.append(parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                      QLatin1Char(')'));
    }
    return result;
}

QtToolkit::QtToolkit(QWidget* owner) : owner_(owner) {}

std::unique_ptr<OpenFileDialog> QtToolkit::createOpenFileDialog() {
    return std::make_unique<QtOpenFileDialog>(owner_);
}

void QtToolkit::msgBox(const QString& text, MsgStyle style, const QString& title) {
    QMessageBox box(style == MsgStyle::Critical ? QMessageBox::Critical : QMessageBox::Information,
                    title.isEmpty() ? programTitle() : title, text, QMessageBox::Ok, owner_);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QString QtToolkit::inputBox(const QString& prompt, const QString& title,
                            const QString& defaultText) {
    QInputDialog dialog(owner_);
    dialog.setWindowTitle(title.isEmpty() ? programTitle() : title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultText);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Отмена"));
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
}

QString QtToolkit::saveFileName(const QString& title, const QString& suggestedPath,
                                const QStringList& filters, QString* chosenFilter) {
    QFileDialog dialog(owner_, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    dialog.selectFile(suggestedPath);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    if (chosenFilter)
        *chosenFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().constFirst();
}

bool QtToolkit::askYesNo(const QString& text, const QString& title) {
    QMessageBox box(QMessageBox::Question, title.isEmpty() ? programTitle() : title, text,
                    QMessageBox::Yes | QMessageBox::No, owner_);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void QtToolkit::yield() {
    QCoreApplication::processEvents();
}

QString QtToolkit::appPath() const {
    return QCoreApplication::applicationDirPath();
}

bool installQtTranslation(const QString& folder) {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_ru"), folder) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

void QtMenuEntry::setEnabled(bool enabled) {
    action_->setEnabled(enabled);
}

bool QtMenuEntry::isEnabled() const {
    return action_->isEnabled();
}

void QtMenuEntry::setCaption(const QString& caption) {
    QString text = caption;
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // A tab would start the shortcut column and split the caption; it shows as
    // the blank it looks like.
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    action_->setText(text);
}

}  // namespace korvelin::toolkit
