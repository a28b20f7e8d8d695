#pragma once

#include "entries/length_bins.h"

#include <QImage>
#include <QWidget>

namespace korvelin::ui {

// The histogram of the track lengths, drawn with QPainter: a bar for each bin
// with its count above it, the axes labelled, the bin under the pointer told in
// a tip. The table of the same bins is the window's, for screen readers.
class LengthHistogram : public QWidget {
    Q_OBJECT
  public:
    explicit LengthHistogram(QWidget* parent = nullptr);

    void setBins(entries::LengthBins bins);
    const entries::LengthBins& bins() const { return bins_; }
    // A bin drawn in the marked colour, -1 for none.
    void setMarkedBin(int index);
    int markedBin() const { return marked_; }

    // Where bin index's bar is, in the widget; an empty bin has a bar of no
    // height on the axis.
    QRect barRect(int index) const;
    // The bin whose column holds a point, -1 for none.
    int binAt(const QPoint& point) const;
    // Its range, count and total duration.
    QString binToolTip(int index) const;
    // The histogram as the widget shows it, at a device pixel ratio.
    QImage picture(qreal devicePixelRatio) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

  private:
    struct Layout;
    Layout layoutFor(const QSize& size) const;
    void paint(QPainter& painter, const QSize& size) const;

    entries::LengthBins bins_;
    int marked_ = -1;
};

}  // namespace korvelin::ui
