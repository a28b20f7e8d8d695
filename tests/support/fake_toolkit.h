#pragma once

// Scripted stand-ins for the boxes and the open-file dialog, so that no test
// ever waits for a person.

#include "toolkit/toolkit.h"

#include <QCoreApplication>
#include <QList>
#include <QStringList>

#include <functional>

namespace korvelin::testing {

class FakeOpenFileDialog : public toolkit::OpenFileDialog {
  public:
    void setInitDir(const QString& dir) override { initDir = dir; }
    void setFilter(const QString& f) override { filter = f; }
    void showOpen() override {
        ++shown;
        // An empty answer is a cancel; with no answer left, too.
        fileName_ = answers.isEmpty() ? QString() : answers.takeFirst();
        if (onShown)
            onShown();
    }
    QString fileName() const override { return fileName_; }

    QString initDir;
    QString filter;
    QStringList answers;
    int shown = 0;
    // Runs as the dialog closes, before the load reads the chosen file.
    std::function<void()> onShown;

  private:
    QString fileName_;
};

struct Message {
    QString text;
    toolkit::MsgStyle style;
    QString title;
};

struct SaveRequest {
    QString title;
    QString suggestedPath;
    QStringList filters;
};

struct Question {
    QString text;
    QString title;
};

struct FolderRequest {
    QString title;
    QString startFolder;
};

struct Choice {
    QString prompt;
    QString title;
    QStringList items;
};

struct InputRequest {
    QString prompt;
    QString title;
    QString defaultText;
};

class FakeToolkit : public toolkit::Toolkit {
  public:
    std::unique_ptr<toolkit::OpenFileDialog> createOpenFileDialog() override {
        auto d = std::make_unique<FakeOpenFileDialog>();
        dialog = d.get();
        return d;
    }
    void msgBox(const QString& text, toolkit::MsgStyle style, const QString& title) override {
        messages.append({text, style, title});
        if (onMessage)
            onMessage();
    }
    QString inputBox(const QString& prompt, const QString& title,
                     const QString& defaultText) override {
        inputs.append({prompt, title, defaultText});
        return inputAnswers.isEmpty() ? QString() : inputAnswers.takeFirst();
    }
    QString saveFileName(const QString& title, const QString& suggestedPath,
                         const QStringList& filters, const SaveCheck& check) override {
        saves.append({title, suggestedPath, filters});
        const QString filter = saveFilterAnswer.isEmpty() ? filters.value(0) : saveFilterAnswer;
        // Each answer the check turns down keeps the dialog open for the next.
        while (!saveAnswers.isEmpty()) {
            const QString answer = saveAnswers.takeFirst();
            if (answer.isEmpty())
                return {};
            ++saveChecks;
            if (QString path = check(answer, filter); !path.isEmpty())
                return path;
        }
        return {};
    }
    bool askYesNo(const QString& text, const QString& title) override {
        questions.append({text, title});
        return questionAnswers.isEmpty() ? false : questionAnswers.takeFirst();
    }
    QString folderName(const QString& title, const QString& startFolder) override {
        folderRequests.append({title, startFolder});
        return folderAnswers.isEmpty() ? QString() : folderAnswers.takeFirst();
    }
    int chooseItem(const QString& prompt, const QString& title, const QStringList& items) override {
        choices.append({prompt, title, items});
        return choiceAnswers.isEmpty() ? -1 : choiceAnswers.takeFirst();
    }
    void yield() override {
        ++yields;
        if (onYield)
            onYield();
    }
    QString appPath() const override { return programFolder; }

    // Queues the path the next open-file dialog returns ("" cancels).
    void answerOpen(const QString& path) { dialog->answers.append(path); }

    FakeOpenFileDialog* dialog = nullptr;
    QList<Message> messages;
    QList<InputRequest> inputs;
    QStringList inputAnswers;
    // The save dialog: what it was asked, the names chosen in turn while the
    // check turns them down ("" or none left cancels), how many it checked and
    // the filter it reports (the first offered when empty).
    QList<SaveRequest> saves;
    QStringList saveAnswers;
    int saveChecks = 0;
    QString saveFilterAnswer;
    // Yes-or-no questions; answered No when nothing is queued.
    QList<Question> questions;
    QList<bool> questionAnswers;
    // The folder dialog and the lists to choose from; cancelled when nothing
    // is queued.
    QList<FolderRequest> folderRequests;
    QStringList folderAnswers;
    QList<Choice> choices;
    QList<int> choiceAnswers;
    int yields = 0;
    // The program's folder as the window is told it.
    QString programFolder = QCoreApplication::applicationDirPath();
    std::function<void()> onYield;
    std::function<void()> onMessage;
};

}  // namespace korvelin::testing
