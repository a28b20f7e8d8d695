#pragma once

// The toolkit the benchmarks drive the real main window through: scripted
// answers for the open-file dialog and the input box, boxes that only record,
// and a yield that handles events as the real one does.

#include "toolkit/toolkit.h"

#include <QCoreApplication>
#include <QStringList>

namespace korvelin::bench {

class ScriptedOpenFileDialog : public toolkit::OpenFileDialog {
  public:
    void setInitDir(const QString&) override {}
    void setFilter(const QString&) override {}
    void showOpen() override { fileName_ = answers.isEmpty() ? QString() : answers.takeFirst(); }
    QString fileName() const override { return fileName_; }

    QStringList answers;

  private:
    QString fileName_;
};

class BenchToolkit : public toolkit::Toolkit {
  public:
    std::unique_ptr<toolkit::OpenFileDialog> createOpenFileDialog() override {
        auto d = std::make_unique<ScriptedOpenFileDialog>();
        dialog = d.get();
        return d;
    }
    void msgBox(const QString& text, toolkit::MsgStyle style, const QString&) override {
        ++messages;
        lastMessage = text;
        lastStyle = style;
    }
    QString inputBox(const QString&, const QString&, const QString&) override {
        return inputAnswers.isEmpty() ? QString() : inputAnswers.takeFirst();
    }
    void yield() override { QCoreApplication::processEvents(); }

    ScriptedOpenFileDialog* dialog = nullptr;
    QStringList inputAnswers;
    int messages = 0;
    QString lastMessage;
    toolkit::MsgStyle lastStyle = toolkit::MsgStyle::Information;
};

}  // namespace korvelin::bench
