#pragma once

#include <QTableView>

namespace korvelin::qt_toolkit {

class FindingsModel;

// The findings of a check in a table sorted by a click on a header; rows of
// one height, so that a million open at once. Ctrl+C copies the selected rows.
class FindingsView : public QTableView {
    Q_OBJECT
  public:
    explicit FindingsView(QWidget* parent = nullptr);

    FindingsModel* findingsModel() const { return model_; }
    // The selected rows as tab-separated lines on the clipboard; nothing when
    // no row is selected.
    void copySelectedRows();

  private:
    FindingsModel* model_;
};

}  // namespace korvelin::qt_toolkit
