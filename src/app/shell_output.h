#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace korvelin::app {

// Appends one field of a shell command's tab-separated output: its bytes as
// they are, except that NUL, every other control character (tab, line ends and
// ESC among them, DEL, U+0080 to U+009F) and bytes that are no UTF-8 are shown
// as "\xNN" (C1 controls as "\uNNNN"), so that no field can end a line, split
// one, or reach the terminal as a command.
void appendVisible(QByteArray& out, QByteArrayView field);

// A shell command's standard output, written in blocks as it is made, so that
// nothing waits for the end of the command and no output is held whole.
class ShellOutput {
  public:
    explicit ShellOutput(int fd);
    explicit ShellOutput(QByteArray* memory);  // collects there instead (tests)
    ShellOutput(const ShellOutput&) = delete;
    ShellOutput& operator=(const ShellOutput&) = delete;
    ~ShellOutput() = default;

    void text(QByteArrayView bytes);   // as it is
    void field(QByteArrayView bytes);  // made visible (appendVisible)
    // Writes what is held; false when this or any write before failed.
    bool flush();
    int error() const { return error_; }  // the errno of the first failed write, or 0

  private:
    void flushWhenFull();

    int fd_ = -1;
    QByteArray* memory_ = nullptr;
    QByteArray buffer_;
    int error_ = 0;
};

// Lines of text for the terminal (messages that name files): each line made
// visible as a field is, the line ends kept.
QByteArray visibleLines(const QString& text);

// Why a shell command's output could not be written, in Russian.
QString outputFailureText(int error);

}  // namespace korvelin::app
