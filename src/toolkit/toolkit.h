#pragma once

// The narrow window-toolkit interface the program's logic talks to. The one
// real implementation is on Qt Widgets (src/qt_toolkit/); tests replace the
// boxes and the open-file dialog with scripted fakes.

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace korvelin::playlist {
class PlaylistRows;
}

namespace korvelin::toolkit {

struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    // Packed as 0x00BBGGRR, red in the lowest byte.
    constexpr std::uint32_t packed() const {
        return std::uint32_t{red} | std::uint32_t{green} << 8 | std::uint32_t{blue} << 16;
    }
    friend constexpr bool operator==(Color a, Color b) { return a.packed() == b.packed(); }
    friend constexpr bool operator!=(Color a, Color b) { return !(a == b); }
};

// Message box styles: the icon, always with a single OK button.
enum class MsgStyle { Critical, Information };

// The report-style list. Rows count from 0 in the order added; sub-item 1 is
// the second column. Rows out of range are ignored.
class ListView {
  public:
    virtual ~ListView() = default;
    virtual void columnHeadersAdd(const QString& text, double widthTwips, const QString& key) = 0;
    virtual double widthTwips() const = 0;
    virtual void listItemsClear() = 0;
    // Appends all rows of one load at once.
    virtual void listItemsAdd(std::shared_ptr<const playlist::PlaylistRows> rows) = 0;
    virtual std::size_t listItemsCount() const = 0;
    virtual void setSubItemForeColor(std::size_t row, int subItem, Color color) = 0;
    virtual void ensureVisible(std::size_t row) = 0;
    virtual void setForeColor(Color color) = 0;
    virtual void refresh() = 0;
};

// A menu entry whose state the commands change.
class MenuEntry {
  public:
    virtual ~MenuEntry() = default;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
    // Shown exactly as given: no access-key letters.
    virtual void setCaption(const QString& caption) = 0;
};

// The open-file dialog (cd1).
class OpenFileDialog {
  public:
    virtual ~OpenFileDialog() = default;
    virtual void setInitDir(const QString& dir) = 0;
    // Pairs of shown text and pattern joined by '|'; patterns ignore letter case.
    virtual void setFilter(const QString& filter) = 0;
    // Shows the dialog and waits; a cancel is no error.
    virtual void showOpen() = 0;
    // The chosen file's path; empty when nothing was chosen.
    virtual QString fileName() const = 0;
};

class Toolkit {
  public:
    virtual ~Toolkit() = default;
    virtual std::unique_ptr<OpenFileDialog> createOpenFileDialog() = 0;
    // Modal; an empty title gives the program's title.
    virtual void msgBox(const QString& text, MsgStyle style, const QString& title = QString()) = 0;
    // Modal; the typed text, or empty when the user cancels.
    virtual QString inputBox(const QString& prompt, const QString& title,
                             const QString& defaultText) = 0;
    // Looks at a name chosen in a save dialog, with the filter in use: the
    // path to save to, or empty to keep the dialog open (having said why in a
    // box, or asked). It asks before a file is replaced; the dialog does not.
    using SaveCheck = std::function<QString(const QString& chosen, const QString& filter)>;
    // Modal save dialog, opened on suggestedPath, with filters such as
    // "PLS (*.pls)". The path check gave, or empty on a cancel.
    virtual QString saveFileName(const QString& title, const QString& suggestedPath,
                                 const QStringList& filters, const SaveCheck& check) = 0;
    // Modal question with the buttons Yes and No; true for Yes.
    virtual bool askYesNo(const QString& text, const QString& title) = 0;
    // Modal folder dialog opened on startFolder: the chosen folder, or empty.
    virtual QString folderName(const QString& title, const QString& startFolder) = 0;
    // Modal list of texts to pick one from, the first one current: its index,
    // or -1 on a cancel.
    virtual int chooseItem(const QString& prompt, const QString& title,
                           const QStringList& items) = 0;
    // Handles the window events that are waiting, then returns.
    virtual void yield() = 0;
    // The folder that holds the program's executable.
    virtual QString appPath() const = 0;
};

// The program's title, used by boxes that have none of their own.
inline QString programTitle() {
    return QStringLiteral("Korvelin");
}

}  // namespace korvelin::toolkit
