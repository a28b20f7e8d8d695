// Tests src/ui/length_histogram: where the bars stand, which bin the pointer
// is over and its tip, and the picture, crisp at any scale.

#include "gui_test_main.h"
#include "main_window_fixture.h"

#include "ui/length_histogram.h"

#include <QHelpEvent>
#include <QImage>
#include <QSet>
#include <QToolTip>

#include <algorithm>
#include <cmath>

using namespace korvelin;
using entries::LengthBins;

namespace {

// Bins of 30 seconds from 3:00, with these counts.
LengthBins binsOf(const QList<qint64>& counts) {
    LengthBins bins;
    bins.width = 30;
    for (qsizetype i = 0; i < counts.size(); ++i) {
        const qint64 from = 180 + 30 * i;
        bins.bins.push_back({from, from + 30, counts[i], counts[i] * (from + 10)});
    }
    return bins;
}

const QColor kBackground(192, 192, 255);
const QColor kBar(128, 128, 255);
const QColor kMarkedBar(64, 64, 224);
const QColor kInk(0, 0, 128);

}  // namespace

class TestLengthHistogram : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void bars_data();
    void bars();
    void binUnderPointer();
    void toolTip();
    void pictureIsCrisp_data();
    void pictureIsCrisp();
    void markedBin();
    void pictureTitle_data();
    void pictureTitle();
    void openBin();
    void countsUprightWhereTheyFit();
    void pictureAtAnotherSize();
};

void TestLengthHistogram::bars_data() {
    QTest::addColumn<QList<qint64>>("counts");
    QTest::addColumn<QSize>("size");
    QTest::newRow("a few") << QList<qint64>{3, 10, 0, 1} << QSize(560, 320);
    QTest::newRow("twenty, large counts")
        << QList<qint64>{1,      2,     1000, 250000, 99999, 5, 0, 0, 7, 1,
                         123456, 10000, 3,    4,      5,     6, 7, 8, 9, 1}
        << QSize(320, 200);
}

// Left to right in bin order, as high as their counts, inside the widget.
void TestLengthHistogram::bars() {
    QFETCH(QList<qint64>, counts);
    QFETCH(QSize, size);
    ui::LengthHistogram histogram;
    histogram.resize(size);
    histogram.setBins(binsOf(counts));
    const qint64 largest = *std::max_element(counts.begin(), counts.end());
    const QRect tallest = histogram.barRect(static_cast<int>(counts.indexOf(largest)));
    int right = 0;
    for (int i = 0; i < counts.size(); ++i) {
        const QRect bar = histogram.barRect(i);
        QVERIFY(histogram.rect().contains(bar.topLeft()) || bar.height() == 0);
        QVERIFY2(bar.left() >= right, qPrintable(QString::number(i)));
        right = bar.left() + bar.width();
        QCOMPARE(bar.bottom() + 1, tallest.bottom() + 1);
        const double expected =
            static_cast<double>(tallest.height()) * static_cast<double>(counts[i]) / largest;
        QVERIFY2(std::abs(bar.height() - expected) <= 1.5,
                 qPrintable(QStringLiteral("bar %1: %2 px").arg(i).arg(bar.height())));
        if (counts[i] == 0)
            QCOMPARE(bar.height(), 0);
    }
    QVERIFY(right <= size.width());
    QVERIFY(histogram.barRect(-1).isNull());
    QVERIFY(histogram.barRect(static_cast<int>(counts.size())).isNull());
}

void TestLengthHistogram::binUnderPointer() {
    ui::LengthHistogram histogram;
    histogram.resize(560, 320);
    QCOMPARE(histogram.binAt(QPoint(280, 160)), -1);  // no bins
    histogram.setBins(binsOf({4, 0, 9}));
    for (int i = 0; i < 3; ++i) {
        const QRect bar = histogram.barRect(i);
        // Anywhere in its column, also above a short bar or an empty bin.
        QCOMPARE(histogram.binAt(QPoint(bar.center().x(), 20)), i);
        QCOMPARE(histogram.binAt(QPoint(bar.center().x(), bar.bottom())), i);
    }
    QCOMPARE(histogram.binAt(QPoint(2, 160)), -1);  // over the count axis
    QCOMPARE(histogram.binAt(QPoint(histogram.barRect(2).right() + 40, 160)), -1);
    QCOMPARE(histogram.binAt(QPoint(histogram.barRect(0).center().x(), 318)), -1);
}

void TestLengthHistogram::toolTip() {
    ui::LengthHistogram histogram;
    histogram.resize(560, 320);
    histogram.setBins(binsOf({4, 0, 9}));
    QCOMPARE(histogram.binToolTip(0), QStringLiteral("От 3:00 до 3:30\nТреков: 4\nВсего: 12:40"));
    QCOMPARE(histogram.binToolTip(1), QStringLiteral("От 3:30 до 4:00\nТреков: 0\nВсего: 0:00"));
    QCOMPARE(histogram.binToolTip(3), QString());

    testing::showActive(histogram);
    const QPoint over = histogram.barRect(2).center();
    QHelpEvent help(QEvent::ToolTip, over, histogram.mapToGlobal(over));
    QApplication::sendEvent(&histogram, &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("От 4:00 до 4:30\nТреков: 9\nВсего: 37:30"));
    QToolTip::hideText();
}

void TestLengthHistogram::pictureIsCrisp_data() {
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("scale 1") << 1.0;
    QTest::newRow("scale 2") << 2.0;
    QTest::newRow("scale 1.5") << 1.5;
}

// Along a line through the bodies of the bars only the picture's own colours
// appear: no blended pixel at any edge.
void TestLengthHistogram::pictureIsCrisp() {
    QFETCH(qreal, ratio);
    ui::LengthHistogram histogram;
    histogram.resize(560, 320);
    histogram.setBins(binsOf({10, 10, 0, 10, 10, 10}));
    const QImage picture = histogram.picture(ratio);
    QCOMPARE(picture.size(), QSize(560, 320) * ratio);
    QCOMPARE(picture.devicePixelRatio(), ratio);

    const QRect bar = histogram.barRect(0);
    const int y = static_cast<int>((bar.top() + bar.height() / 2) * ratio);
    QSet<QRgb> seen;
    for (int x = static_cast<int>(bar.left() * ratio);
         x < static_cast<int>(histogram.barRect(5).right() * ratio); ++x)
        seen.insert(picture.pixel(x, y));
    const QSet<QRgb> own{kBackground.rgb(), kBar.rgb(), kInk.rgb()};
    QVERIFY2(own.contains(seen), qPrintable(QStringLiteral("%1 colours").arg(seen.size())));
    QVERIFY(seen.contains(kBar.rgb()) && seen.contains(kInk.rgb()) &&
            seen.contains(kBackground.rgb()));
    const QPoint centre = histogram.barRect(3).center() * ratio;
    QCOMPARE(QColor(picture.pixel(centre)), kBar);
}

// The widget shows the table's current bin; the saved picture does not.
void TestLengthHistogram::markedBin() {
    ui::LengthHistogram histogram;
    histogram.resize(560, 320);
    histogram.setBins(binsOf({10, 10}));
    histogram.setMarkedBin(1);
    QCOMPARE(histogram.markedBin(), 1);
    const QImage shown = histogram.grab().toImage();
    const qreal ratio = shown.devicePixelRatio();
    QCOMPARE(QColor(shown.pixel(histogram.barRect(1).center() * ratio)), kMarkedBar);
    QCOMPARE(QColor(shown.pixel(histogram.barRect(0).center() * ratio)), kBar);
    const QImage picture = histogram.picture(1);
    QCOMPARE(QColor(picture.pixel(histogram.barRect(1).center())), kBar);
    histogram.setMarkedBin(7);
    QCOMPARE(histogram.markedBin(), -1);
    // New bins mark nothing.
    histogram.setMarkedBin(0);
    histogram.setBins(binsOf({1}));
    QCOMPARE(histogram.markedBin(), -1);
}

void TestLengthHistogram::pictureTitle_data() {
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("scale 1") << 1.0;
    QTest::newRow("scale 2") << 2.0;
}

// A title line above the histogram, which is drawn as the widget shows it.
void TestLengthHistogram::pictureTitle() {
    QFETCH(qreal, ratio);
    ui::LengthHistogram histogram;
    histogram.resize(560, 320);
    histogram.setBins(binsOf({10, 3, 7}));
    histogram.setMarkedBin(0);
    const QImage untitled = histogram.picture(ratio);
    const QImage titled = histogram.picture(ratio, QStringLiteral("small.pls — треков: 20"));
    const int band = histogram.titleHeight();
    QVERIFY(band > histogram.fontMetrics().height());
    QCOMPARE(titled.size(), QSize(560, 320 + band) * ratio);
    const auto b = static_cast<int>(band * ratio);
    QCOMPARE(titled.copy(0, b, untitled.width(), untitled.height()), untitled);
    // The title is written in the band, in the middle.
    int ink = 0;
    for (int y = 0; y < b; ++y) {
        for (int x = 0; x < titled.width(); ++x)
            ink += QColor(titled.pixel(x, y)) == kInk ? 1 : 0;
    }
    QVERIFY2(ink > 50, qPrintable(QString::number(ink)));
    const QRect bar = histogram.barRect(0);
    QCOMPARE(QColor(titled.pixel(QPoint(bar.center().x(), bar.center().y() + band) * ratio)), kBar);
}

// The open bin: its tip says it has no upper edge, its bar is hatched and
// counts are grouped.
void TestLengthHistogram::openBin() {
    LengthBins bins = binsOf({250000, 1000, 0});
    bins.bins.push_back({270, 36001, 2, 36000 + 3600});
    bins.lastOpen = true;
    ui::LengthHistogram histogram;
    histogram.resize(560, 320);
    histogram.setBins(bins);
    QCOMPARE(histogram.binToolTip(3),
             QStringLiteral("От 4:30 и длиннее\nТреков: 2\nВсего: 11:00:00"));
    QCOMPARE(histogram.binToolTip(0),
             QStringLiteral("От 3:00 до 3:30\nТреков: 250\u00A0000\nВсего: 549 дн. 18:26:40"));
    // Counts shown with a height of at least a pixel: make the open bar tall.
    bins.bins[3].count = 200000;
    histogram.setBins(bins);
    const QImage picture = histogram.picture(1);
    const QRect open = histogram.barRect(3).adjusted(3, 3, -3, -3);
    const QRect closed = histogram.barRect(0).adjusted(3, 3, -3, -3);
    const auto colours = [&picture](const QRect& r) {
        QSet<QRgb> seen;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x)
                seen.insert(picture.pixel(x, y));
        }
        return seen;
    };
    QCOMPARE(colours(closed), QSet<QRgb>{kBar.rgb()});
    QVERIFY(colours(open).contains(kInk.rgb()) && colours(open).contains(kBar.rgb()));
}

// Bar by bar: a count that fits across its bar stands upright, a wider one is
// written upwards, whatever the others do.
void TestLengthHistogram::countsUprightWhereTheyFit() {
    QList<qint64> counts(20, 0);
    counts[5] = 7000;
    counts[10] = 250000;
    counts[15] = 77;
    ui::LengthHistogram histogram;
    histogram.resize(560, 320);
    histogram.setBins(binsOf(counts));
    const QImage picture = histogram.picture(1);
    const QSet<QRgb> plain{QColor(160, 160, 240).rgb(), kBackground.rgb(), kBar.rgb()};
    // The box of the text's pixels above a bar and its outline; its
    // neighbours are empty.
    const auto textBox = [&](int index) {
        const QRect bar = histogram.barRect(index);
        QRect box;
        for (int y = 0; y < bar.top() - 1; ++y) {
            for (int x = bar.left() - 4; x <= bar.right() + 4; ++x) {
                if (!plain.contains(picture.pixel(x, y)))
                    box |= QRect(x, y, 1, 1);
            }
        }
        return box;
    };
    const auto upright = [&](int index) {
        const QRect box = textBox(index);
        return box.width() > box.height();
    };
    QVERIFY(histogram.barRect(15).width() < 40);
    QVERIFY(!textBox(15).isEmpty());
    QVERIFY2(upright(15), qPrintable(QStringLiteral("%1x%2 over %3")
                                         .arg(textBox(15).width())
                                         .arg(textBox(15).height())
                                         .arg(histogram.barRect(15).width())));
    QVERIFY(!upright(10));
    QVERIFY(!upright(5));
}

// A picture drawn at a size not the widget's puts its bars by that size.
void TestLengthHistogram::pictureAtAnotherSize() {
    ui::LengthHistogram histogram;
    histogram.resize(400, 240);
    histogram.setBins(binsOf({10, 0, 7}));
    const QSize large(900, 500);
    const QImage image = histogram.picture(1.0, QString(), large);
    QCOMPARE(image.size(), large);
    for (int i : {0, 2}) {
        const QRect bar = histogram.barRect(i, large);
        QVERIFY(bar.height() > histogram.barRect(i).height());
        QCOMPARE(QColor(image.pixel(bar.center())), kBar);
    }
    // Where the widget's own layout puts the last bar, the large picture has
    // the empty bin before it.
    const QRect own = histogram.barRect(2);
    QVERIFY(own.center().x() < histogram.barRect(2, large).left());
    QVERIFY(QColor(image.pixel(own.center())) != kBar);
}

KORVELIN_GUI_TEST_MAIN(TestLengthHistogram)
#include "test_length_histogram.moc"
