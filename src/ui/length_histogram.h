#pragma once

#include "entries/length_bins.h"

#include <QFontMetrics>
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
    // The same in a drawing of another size.
    QRect barRect(int index, const QSize& size) const;
    // The bin whose column holds a point, -1 for none.
    int binAt(const QPoint& point) const;
    // Its range, count and total duration.
    QString binToolTip(int index) const;
    // The histogram to be saved, at a device pixel ratio: as the widget shows
    // it, with no bin marked, under a title line when one is given; at the
    // widget's size unless another is given.
    QImage picture(qreal devicePixelRatio, const QString& title = QString(),
                   QSize size = QSize()) const;
    // How much higher than the widget a picture with a title is.
    int titleHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

  private:
    struct Layout;
    Layout layoutFor(const QSize& size) const;
    QRect barRect(const Layout& layout, int index) const;
    static bool countUpright(const QFontMetrics& small, std::int64_t count, double barWidth);
    void paint(QPainter& painter, const QSize& size, int marked) const;

    entries::LengthBins bins_;
    int marked_ = -1;
};

}  // namespace korvelin::ui
