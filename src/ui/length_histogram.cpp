/*
 * Draws a bar chart of how many tracks fall into each bin of durations, with tooltips and a way to
 * render the same chart into an image. layoutFor() derives the geometry from the bins, the font
 * and a size; painting, barRect() and binAt() all go through it, so what is drawn and what the
 * pointer hits agree. Nothing of the layout is stored, so a new size, font or set of bins needs no
 * invalidation beyond a repaint. paint() takes the size and the marked bin as arguments, which
 * lets the widget and picture() share it.
 */
#include "length_histogram.h"

#include "design.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace korvelin::ui {

namespace {

const QColor kBackground = kPaleBlue;
const QColor kBar = kBlue;
const QColor kMarkedBar = rgb(64, 64, 224);
const QColor kInk = kNavy;
const QColor kGrid = rgb(160, 160, 240);
// Both are in logical pixels: the margin runs along the widget's edges, the gap separates texts
// from the plot and from each other.
constexpr int kMargin = 8;
constexpr int kGap = 4;

// The step of the count axis: 1, 2 or 5 times a power of ten, so that the
// largest count takes at most five steps.
std::int64_t countStep(std::int64_t largest) {
    std::int64_t power = 1;
    for (;;) {
        // Tries 1, 2, 5, then 10, 20, 50 and so on, and takes the first step that reaches the
        // count in five. For 23, steps 1 and 2 reach only 5 and 10, while 5 reaches 25; for 26 the
        // step is 10.
        for (const std::int64_t factor : {1, 2, 5}) {
            if (largest <= 5 * factor * power)
                return factor * power;
        }
        power *= 10;
    }
}

// A count's height in pixels, where top is as high as height.
int heightOf(std::int64_t count, std::int64_t top, int height) {
    // Divides as doubles, since integer division would turn each count below top into 0. A count
    // of 7 with top 10 and height 200 gives 140. top must not be zero, which layoutFor() ensures.
    return static_cast<int>(
        std::lround(static_cast<double>(count) / static_cast<double>(top) * height));
}

QString countText(std::int64_t count) {
    return entries::groupedNumber(count);
}

// The open bin's bar is hatched: it is no wider than the others, but holds
// every length from its lower edge on.
void fillBar(QPainter& painter, const QRect& bar, const QColor& colour, bool open) {
    painter.fillRect(bar, colour);
    if (open)
        painter.fillRect(bar, QBrush(kInk, Qt::BDiagPattern));
}

QFont smallFont(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 0.85);
    return font;
}

QFont titleFont(const QFont& base) {
    QFont font = base;
    font.setBold(true);
    return font;
}

}  // namespace

// The geometry for one size, valid only for the bins and the font it was computed from.
struct LengthHistogram::Layout {
    QRect plot;  // the bars' area, axes along its left and bottom edges
    std::int64_t step = 1;
    std::int64_t top = 1;  // the count at the plot's top
    double barWidth = 0;
    int edgeEvery = 1;  // every how many bin edges a duration is written
};

LengthHistogram::LengthHistogram(QWidget* parent) : QWidget(parent) {
    // Qt then doesn't clear the widget before painting, so paint() has to cover the whole box; its
    // first step is to fill it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

void LengthHistogram::setBins(entries::LengthBins bins) {
    bins_ = std::move(bins);
    // The mark is an index into the old bins and would point at an unrelated bar in the new ones.
    marked_ = -1;
    update();
}

void LengthHistogram::setMarkedBin(int index) {
    // An index outside the bins removes the mark, so setBins() has to come first: with 12 bins, 11
    // is the last one accepted.
    marked_ = index >= 0 && index < static_cast<int>(bins_.bins.size()) ? index : -1;
    update();
}

QSize LengthHistogram::sizeHint() const {
    return {560, 320};
}

QSize LengthHistogram::minimumSizeHint() const {
    return {320, 200};
}

// Whether a count fits across its bar; one that does not is written upwards.
bool LengthHistogram::countUpright(const QFontMetrics& small, std::int64_t count, double barWidth) {
    // Leaves two pixels spare on the text and two on the bar: a text 18 wide needs a bar of at
    // least 22.
    return small.horizontalAdvance(countText(count)) + 2 <= static_cast<int>(barWidth) - 2;
}

// The order matters: the count axis labels fix the left edge and so the bar width, the bar width
// decides which counts are turned, and those fix the top of the plot.
LengthHistogram::Layout LengthHistogram::layoutFor(const QSize& size) const {
    Layout out;
    const QFontMetrics metrics(font());
    const QFontMetrics small(smallFont(font()));
    std::int64_t largest = 0;
    for (const entries::LengthBin& bin : bins_.bins)
        largest = std::max(largest, bin.count);
    // With no tracks at all, 1 stands in for the largest count, so neither the step nor top is
    // zero.
    out.step = countStep(std::max<std::int64_t>(largest, 1));
    // Rounds the largest count up to a whole step, so the top grid line lies on the plot's edge:
    // 23 with step 5 gives 27 / 5 * 5 = 25.
    out.top = (std::max<std::int64_t>(largest, 1) + out.step - 1) / out.step * out.step;

    // Room from the left for the axis name, one line high because it is turned, and then for the
    // numbers, sized by the text of top.
    const int left =
        kMargin + metrics.height() + kGap + metrics.horizontalAdvance(countText(out.top)) + kGap;
    const int bottom = kMargin + metrics.height() + kGap + small.height() + kGap;
    // An edge's text is centred on its tick, so half a duration is kept free to the right of the
    // last one.
    const int right = kMargin + small.horizontalAdvance(entries::durationText(0)) / 2 + kGap;
    // At least one pixel, however small the widget is, which keeps barWidth above zero for the
    // division in binAt().
    const int plotWidth = std::max(1, size.width() - left - right);
    const int n = std::max(1, static_cast<int>(bins_.bins.size()));
    out.barWidth = static_cast<double>(plotWidth) / n;
    // Room above the plot for the tallest count, upright or written upwards.
    int above = small.height();
    for (const entries::LengthBin& bin : bins_.bins) {
        if (!countUpright(small, bin.count, out.barWidth))
            above = std::max(above, small.horizontalAdvance(countText(bin.count)) + 2);
    }
    const int top = kMargin + above + kGap;
    out.plot = QRect(left, top, plotWidth, std::max(1, size.height() - top - bottom));

    // The open bin's upper edge is never written.
    int edgeWidth = 0;
    // Finds the widest edge text, which sets how many edges can be labelled without overlapping.
    for (std::size_t i = 0; i < bins_.bins.size(); ++i) {
        const QString edge = entries::isOpenBin(bins_, i)
                                 ? entries::durationText(bins_.bins[i].from)
                                 : entries::binToText(bins_, i);
        edgeWidth = std::max(edgeWidth, small.horizontalAdvance(edge));
    }
    // Widest text plus a gap on each side, in bars, rounded up past the whole part. A text of 30
    // needs 38 pixels; with bars 20 wide that is 1 + 1, so a label at each second edge, 40 pixels
    // apart.
    out.edgeEvery =
        std::max(1, static_cast<int>((edgeWidth + 2 * kGap) / std::max(1.0, out.barWidth)) + 1);
    return out;
}

QRect LengthHistogram::barRect(int index) const {
    return barRect(layoutFor(size()), index);
}

QRect LengthHistogram::barRect(int index, const QSize& size) const {
    return barRect(layoutFor(size), index);
}

QRect LengthHistogram::barRect(const Layout& layout, int index) const {
    if (index < 0 || index >= static_cast<int>(bins_.bins.size()))
        return {};
    // Both sides are computed from the index and not by adding widths, so rounding doesn't pile up
    // and neighbours meet exactly. With a width of 10.4 the sides lie at 0, 10, 20 and 31.
    const int x0 = layout.plot.left() + static_cast<int>(index * layout.barWidth);
    const int x1 = layout.plot.left() + static_cast<int>((index + 1) * layout.barWidth);
    const int height = heightOf(bins_.bins[static_cast<std::size_t>(index)].count, layout.top,
                                layout.plot.height());
    // One pixel between bars, while they are wide enough for it.
    const int gap = x1 - x0 > 3 ? 1 : 0;
    // QRect's bottom() is the last row inside the plot, hence the + 1: the bar ends on that row,
    // and a count of zero gives a height of 0.
    return QRect(x0 + gap, layout.plot.bottom() + 1 - height, x1 - x0 - 2 * gap, height);
}

int LengthHistogram::binAt(const QPoint& point) const {
    if (bins_.bins.empty())
        return -1;
    const Layout layout = layoutFor(size());
    // The whole column above the axis counts as the bin, including the space over its bar, so
    // short and empty bins can be pointed at too. Points left of the plot are refused here because
    // the cast below rounds towards zero and would put some of them in bin 0.
    if (point.x() < layout.plot.left() || point.y() < 0 || point.y() > layout.plot.bottom())
        return -1;
    const auto index = static_cast<int>((point.x() - layout.plot.left()) / layout.barWidth);
    return index < static_cast<int>(bins_.bins.size()) ? index : -1;
}

QString LengthHistogram::binToolTip(int index) const {
    if (index < 0 || index >= static_cast<int>(bins_.bins.size()))
        return {};
    const auto i = static_cast<std::size_t>(index);
    const entries::LengthBin& bin = bins_.bins[i];
    // The open bin has no upper limit to name, so its range gives the lower edge alone.
    const QString range =
        entries::isOpenBin(bins_, i)
            ? QStringLiteral("От %1 и длиннее").arg(entries::durationText(bin.from))
            : QStringLiteral("От %1 до %2")
                  .arg(entries::durationText(bin.from), entries::durationText(bin.to));
    return QStringLiteral("%1\nТреков: %2\nВсего: %3")
        .arg(range, countText(bin.count), entries::durationText(bin.total));
}

int LengthHistogram::titleHeight() const {
    return kMargin + QFontMetrics(titleFont(font())).height();
}

// The title gets a band of its own above the chart instead of taking height from it. For 560 x 320
// and a title band of 24, the image is 560 x 344 logical pixels, or 1120 x 688 at a ratio of 2. An
// empty size means the widget's current one.
QImage LengthHistogram::picture(qreal devicePixelRatio, const QString& title, QSize size) const {
    if (size.isEmpty())
        size = this->size();
    const int band = title.isEmpty() ? 0 : titleHeight();
    const QSize whole(size.width(), size.height() + band);
    QImage image(whole * devicePixelRatio, QImage::Format_RGB32);
    // Set before the painter is created, so that all drawing below is in logical pixels and the
    // fonts keep their proportion to the bars.
    image.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&image);
    painter.fillRect(QRect(QPoint(0, 0), whole), kBackground);
    if (band > 0) {
        painter.setFont(titleFont(font()));
        painter.setPen(kInk);
        painter.drawText(QRect(kMargin, kMargin, whole.width() - 2 * kMargin, band - kMargin),
                         Qt::AlignCenter | Qt::TextSingleLine, title);
    }
    // The picture is of the lengths, not of where the keyboard is.
    painter.translate(0, band);
    paint(painter, size, -1);
    return image;
}

void LengthHistogram::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, size(), marked_);
}

// Paints from back to front: background, grid, bars with their counts, then the axes, so bars
// cover the grid lines and the axes stay on top.
void LengthHistogram::paint(QPainter& painter, const QSize& size, int marked) const {
    painter.fillRect(QRect(QPoint(0, 0), size), kBackground);
    painter.setFont(font());
    const Layout layout = layoutFor(size);
    const QRect& plot = layout.plot;
    const QFont small = smallFont(font());
    const QFontMetrics metrics(font());
    const QFontMetrics smallMetrics(small);

    // The count axis: its grid lines and numbers, and its name written upwards.
    painter.setFont(small);
    // top is a multiple of step, so the last pass lands exactly on it: with step 5 and top 25 the
    // numbers run 0, 5, 10, 15, 20, 25.
    for (std::int64_t c = 0; c <= layout.top; c += layout.step) {
        const int y = plot.bottom() - heightOf(c, layout.top, plot.height());
        painter.setPen(kGrid);
        // Zero gets its number but no grid line, since the duration axis is drawn there.
        if (c > 0)
            painter.drawLine(plot.left() + 1, y, plot.right(), y);
        painter.setPen(kInk);
        const QRect label(0, y - smallMetrics.height() / 2, plot.left() - kGap,
                          smallMetrics.height());
        painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter, countText(c));
    }
    painter.setFont(font());
    // After the turn, x runs up the screen, so the text box is as wide as the plot is high and
    // centred on its middle. restore() brings back the normal directions for what follows.
    painter.save();
    painter.translate(kMargin, plot.center().y());
    painter.rotate(-90);
    painter.drawText(QRect(-plot.height() / 2, 0, plot.height(), metrics.height()), Qt::AlignCenter,
                     QStringLiteral("Треков"));
    painter.restore();
    painter.drawText(QRect(plot.left(), size.height() - kMargin - metrics.height(), plot.width(),
                           metrics.height()),
                     Qt::AlignCenter, QStringLiteral("Длительность"));

    // The bars, each with its count above it.
    painter.setFont(small);
    for (int i = 0; i < static_cast<int>(bins_.bins.size()); ++i) {
        const QRect bar = barRect(layout, i);
        const std::int64_t count = bins_.bins[static_cast<std::size_t>(i)].count;
        // An empty bin shows neither an outline nor a "0".
        if (count == 0)
            continue;
        fillBar(painter, bar, i == marked ? kMarkedBar : kBar,
                entries::isOpenBin(bins_, static_cast<std::size_t>(i)));
        painter.setPen(kInk);
        // An outline one pixel wide reaches a pixel beyond the rectangle to the right and below;
        // shrinking it keeps the outline inside the bar.
        painter.drawRect(bar.adjusted(0, 0, -1, -1));
        const QString text = countText(count);
        if (!countUpright(smallMetrics, count, layout.barWidth)) {
            painter.save();
            // The turned text starts two pixels above the bar and runs upwards, into the room that
            // layoutFor() reserved above the plot.
            painter.translate(bar.center().x(), bar.top() - 2);
            painter.rotate(-90);
            painter.drawText(QRect(0, -smallMetrics.height() / 2,
                                   smallMetrics.horizontalAdvance(text) + 2, smallMetrics.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, text);
            painter.restore();
        } else {
            // The box is a gap wider than the bar on both sides, and the text stays centred over
            // the bar.
            painter.drawText(QRect(bar.left() - kGap, bar.top() - smallMetrics.height() - 1,
                                   bar.width() + 2 * kGap, smallMetrics.height()),
                             Qt::AlignHCenter | Qt::AlignBottom, text);
        }
    }

    // The duration axis: the bins' edges, as many as have room.
    painter.setPen(kInk);
    painter.drawLine(plot.left(), plot.bottom() + 1, plot.right(), plot.bottom() + 1);
    painter.drawLine(plot.left(), plot.top(), plot.left(), plot.bottom() + 1);
    // The axes are still drawn for an empty chart. The return is needed, as the code below reads
    // the last bin.
    if (bins_.bins.empty()) {
        painter.drawText(plot, Qt::AlignCenter, QStringLiteral("Нет треков с длительностью"));
        return;
    }
    const auto n = static_cast<int>(bins_.bins.size());
    const int labelTop = plot.bottom() + kGap + 1;
    // The open bin is named under its bar, "от X", where its edges would be.
    int edgesEnd = size.width();
    // Index of the last edge to label. 12 closed bins have edges 0 to 12; if the last is open,
    // edge 11, its lower one, is the last.
    int edges = n;
    if (bins_.lastOpen) {
        edges = n - 1;
        const QString text = entries::binFromText(bins_, static_cast<std::size_t>(n - 1));
        const int width = smallMetrics.horizontalAdvance(text) + 2;
        const QRect bar = barRect(layout, n - 1);
        // Centred under the bar, but moved left where the text would pass the right margin.
        const int x = std::min(bar.center().x() - width / 2, size.width() - kMargin - width);
        painter.drawText(QRect(x, labelTop, width, smallMetrics.height()), Qt::AlignCenter, text);
        edgesEnd = x - kGap;
    }
    for (int edge = 0; edge <= edges; edge += layout.edgeEvery) {
        const int x = plot.left() + static_cast<int>(edge * layout.barWidth);
        // The edge after the last bin has no bin that starts there, so its duration is that bin's
        // upper end.
        const std::int64_t seconds =
            edge < n ? bins_.bins[static_cast<std::size_t>(edge)].from : bins_.bins.back().to;
        const QString text = entries::durationText(seconds);
        const int width = smallMetrics.horizontalAdvance(text);
        // Stops at the first label that would run into the open bin's text; the edges after it lie
        // further right and would collide as well.
        if (bins_.lastOpen && x + width / 2 + 1 > edgesEnd)
            break;
        painter.drawLine(x, plot.bottom() + 1, x, plot.bottom() + 4);
        painter.drawText(QRect(x - width / 2 - 1, labelTop, width + 2, smallMetrics.height()),
                         Qt::AlignCenter, text);
    }
}

bool LengthHistogram::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const int index = binAt(help->pos());
    // Away from the bins, a tooltip still showing is hidden and the event is ignored, so that Qt
    // doesn't treat it as answered.
    if (index < 0) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    const Layout layout = layoutFor(size());
    // The tooltip stays while the pointer is inside this rectangle. It spans the plot's full
    // height, as the bar's own rectangle is empty for a count of zero.
    const QRect column(barRect(index).left(), layout.plot.top(), barRect(index).width(),
                       layout.plot.height());
    QToolTip::showText(help->globalPos(), binToolTip(index), this, column);
    return true;
}

}  // namespace korvelin::ui
