#pragma once

// A list and a menu entry that record what the commands ask of them, for
// tests of the commands without a window.

#include "playlist/playlist_data.h"
#include "toolkit/toolkit.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace korvelin::testing {

using namespace korvelin::playlist;

inline QString colorText(toolkit::Color c) {
    return QStringLiteral("%1,%2,%3").arg(c.red).arg(c.green).arg(c.blue);
}

// Keeps the rows it is given and logs every other call, in order, as text
// such as "ensureVisible(4)". Calls are logged as made, rows out of range
// included, so that a test sees what a command asked for.
class FakeListView : public toolkit::ListView {
  public:
    void columnHeadersAdd(const QString& text, double twips, const QString& key) override {
        calls << QStringLiteral("columnHeadersAdd(%1,%2,%3)").arg(text).arg(twips).arg(key);
    }
    double widthTwips() const override { return width; }
    void listItemsClear() override {
        rows.reset();
        calls << QStringLiteral("listItemsClear()");
    }
    void listItemsAdd(std::shared_ptr<const PlaylistRows> added) override {
        rows = std::move(added);
        calls << QStringLiteral("listItemsAdd(%1)").arg(rows ? rows->rowCount() : 0);
    }
    std::size_t listItemsCount() const override { return rows ? rows->rowCount() : 0; }
    void setSubItemForeColor(std::size_t row, int subItem, toolkit::Color color) override {
        calls << QStringLiteral("setSubItemForeColor(%1,%2,%3)")
                     .arg(row)
                     .arg(subItem)
                     .arg(colorText(color));
    }
    void ensureVisible(std::size_t row) override {
        calls << QStringLiteral("ensureVisible(%1)").arg(row);
    }
    void setForeColor(toolkit::Color color) override {
        calls << QStringLiteral("setForeColor(%1)").arg(colorText(color));
    }
    void refresh() override { calls << QStringLiteral("refresh()"); }

    std::shared_ptr<const PlaylistRows> rows;
    QStringList calls;
    double width = 8535;
};

class FakeMenuEntry : public toolkit::MenuEntry {
  public:
    void setEnabled(bool on) override { enabled = on; }
    bool isEnabled() const override { return enabled; }
    void setCaption(const QString& text) override { caption = text; }

    bool enabled = false;
    QString caption;
};

}  // namespace korvelin::testing
