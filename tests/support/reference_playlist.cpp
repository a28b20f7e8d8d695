/*
 * Builds the expected result of a playlist load step by step and names the first point where a
 * real load departs from it. referenceLoad decodes the bytes, cuts the text into lines and lets
 * each classified line add rows, titles or statistics, with whole and shown cells kept in two
 * lists that grow together. differenceFromReference brings the loaded rows into the same
 * "text|cell" form through dumpRows, then compares rows, statistics, caption, row positions and
 * titles in that order. An empty string means that no difference was found.
 */
#include "reference_playlist.h"

#include "playlist/pls_line.h"
#include "playlist/shown_number.h"

#include <QStringDecoder>

#include <cmath>
#include <limits>

namespace korvelin::playlist {

QString decodeReference(QByteArrayView bytes) {
    // A byte-order mark is text like any other; QString::fromUtf8 would drop it.
    if (bytes.isValidUtf8())
        return QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom)
            .decode(bytes);
    // Windows-1251 turns each byte into one UTF-16 unit, so text[i] comes from bytes[i] and the
    // loop below can patch by byte index.
    QString text = QStringDecoder("windows-1251").decode(bytes);
    // The decoder gives U+FFFD for the unassigned 0x98; the reader its C1 control.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (static_cast<unsigned char>(bytes[i]) == 0x98)
            text[i] = QChar(0x98);
    }
    return text;
}

ReferenceLoad referenceLoad(QByteArrayView bytes) {
    ReferenceLoad r;
    // Marks that a usable length has been seen, so the initial bounds take no part in a
    // comparison: 200 sets both bounds, and a following 180 lowers the minimum alone.
    bool counted = false;
    // Adds to both lists at once, so that one index means the same row in each.
    const auto addRow = [&r](const QString& text, const QString& cell) {
        r.rows << text + QLatin1Char('|') + cell;
        r.shownRows << text + QLatin1Char('|') + shownText(cell);
    };
    QString text = decodeReference(bytes);
    // A CR LF pair becomes two breaks, so "a\r\nb" splits into "a", an empty line and "b".
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const ClassifiedLine c = classifyLine(line);
        const QString value = c.value.toString();
        switch (c.kind) {
            case LineKind::None:
                break;
            // A later name line replaces an earlier one; with none the caption stays unset, which
            // is not the same as empty.
            case LineKind::PlaylistName:
                r.caption = value;
                break;
            case LineKind::Title:
                // Counted first, so the row's text is the track's number from 1. Title and row
                // index are appended together, which keeps track k at k - 1 in both lists.
                ++r.stats.track_cnt;
                addRow(shownNumber(r.stats.track_cnt), value);
                r.titles << value;
                r.trackRows << r.rows.size() - 1;
                break;
            case LineKind::Length: {
                // A negative or NaN length fails the first test, and one too large for 32 bits the
                // second: 2147483647.4 rounds down and passes, 2147483647.6 does not. A refused
                // length leaves the statistics alone but still gets its cell below.
                const double seconds = leadingNumber(value);
                const double rounded = std::nearbyint(seconds);
                if (seconds >= 0 && rounded <= std::numeric_limits<std::int32_t>::max()) {
                    const auto whole = static_cast<std::int32_t>(rounded);
                    if (!counted || seconds > r.stats.max_len)
                        r.stats.max_len = whole;
                    if (!counted || seconds < r.stats.min_len)
                        r.stats.min_len = whole;
                    // The rounding that follows makes the total depend on each step: two lengths
                    // of 2.5 give 2 and then, from 4.5, 4 rather than 5.
                    counted = true;
                    // Rounded after every length, halves to even.
                    r.stats.total_len = static_cast<std::int64_t>(
                        std::nearbyint(static_cast<double>(r.stats.total_len) + seconds));
                }
                // The cell goes to the row added last, whatever its kind; a cut
                // value has no room left for the suffix.
                if (!r.rows.isEmpty()) {
                    // A second length after one title adds another cell instead of replacing the
                    // first: "1|Song|200 сек.|180 сек.".
                    const QString suffix = QStringLiteral(" сек.");
                    const QString shown = shownText(value);
                    r.rows.last() += QLatin1Char('|') + value + suffix;
                    r.shownRows.last() +=
                        QLatin1Char('|') + (shown == value ? value + suffix : shown);
                }
                break;
            }
            // Two rows: an empty one without any cell, then the bold count. The leading '*' is the
            // mark dumpRows puts before a bold row.
            case LineKind::EntryCount:
                r.rows << QString();
                r.shownRows << QString();
                addRow(QStringLiteral("*Всего треков: "), value);
                break;
            case LineKind::Version:
                addRow(QStringLiteral("*Версия списка: "), value);
                // The row just added; with several version lines the last one stands, and with
                // none the value stays -1.
                r.visibleRow = r.rows.size() - 1;
                break;
        }
    }
    return r;
}

// Needs p.rows to be set. Rows are numbered from 0 but sub-items from 1, since the row's own text
// comes before them.
QStringList dumpRows(const LoadedPlaylist& p, CellForm form) {
    QStringList out;
    for (std::size_t i = 0; i < p.rows->rowCount(); ++i) {
        QString line = (p.rows->bold(i) ? QStringLiteral("*") : QString()) + p.rows->text(i);
        for (std::uint32_t s = 1; s <= p.rows->subItemCount(i); ++s) {
            line += QLatin1Char('|') +
                    (form == CellForm::Shown ? p.rows->shownSubItem(i, s) : p.rows->subItem(i, s));
        }
        out << line;
    }
    return out;
}

namespace {

// Texts up to a few thousand characters long: the message shows where they part.
QString textDifference(const QString& got, const QString& expected) {
    // When one text is the start of the other, this stops at the shorter one's length. The message
    // then begins up to 40 characters earlier: a difference at 100 shows characters 60 to 179.
    qsizetype at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at])
        ++at;
    const qsizetype from = qMax<qsizetype>(0, at - 40);
    return QStringLiteral("from character %1: \"%2\" instead of \"%3\"")
        .arg(at)
        .arg(got.mid(from, 120), expected.mid(from, 120));
}

// Compares the common rows before the counts, so a row lost in the middle is reported where the
// texts part; the count is named when one list merely goes on longer.
QString firstRowDifference(const QStringList& got, const QStringList& expected, const char* what) {
    for (qsizetype i = 0; i < qMin(got.size(), expected.size()); ++i) {
        if (got[i] != expected[i])
            return QStringLiteral("%1 %2 %3")
                .arg(QLatin1String(what))
                .arg(i)
                .arg(textDifference(got[i], expected[i]));
    }
    if (got.size() != expected.size())
        return QStringLiteral("%1 rows instead of %2").arg(got.size()).arg(expected.size());
    return {};
}

QString differs(const char* what, qint64 got, qint64 expected) {
    return QStringLiteral("%1: %2 instead of %3").arg(QLatin1String(what)).arg(got).arg(expected);
}

}  // namespace

QString differenceFromReference(const LoadedPlaylist& p, const ReferenceLoad& r) {
    if (!p.rows)
        return QStringLiteral("no rows");
    QString d = firstRowDifference(dumpRows(p), r.rows, "row");
    if (d.isEmpty())
        d = firstRowDifference(dumpRows(p, CellForm::Shown), r.shownRows, "shown row");
    if (!d.isEmpty())
        return d;
    if (p.stats.track_cnt != r.stats.track_cnt)
        return differs("track count", p.stats.track_cnt, r.stats.track_cnt);
    if (p.stats.total_len != r.stats.total_len)
        return differs("total length", p.stats.total_len, r.stats.total_len);
    if (p.stats.min_len != r.stats.min_len)
        return differs("shortest length", p.stats.min_len, r.stats.min_len);
    if (p.stats.max_len != r.stats.max_len)
        return differs("longest length", p.stats.max_len, r.stats.max_len);
    // Compared as optionals, so a missing caption differs from an empty one; the message shows
    // them as none and "".
    if (p.caption != r.caption) {
        return QStringLiteral("caption: %1 instead of %2")
            .arg(p.caption ? QLatin1Char('"') + *p.caption + QLatin1Char('"')
                           : QStringLiteral("none"),
                 r.caption ? QLatin1Char('"') + *r.caption + QLatin1Char('"')
                           : QStringLiteral("none"));
    }
    if (p.visibleRow != r.visibleRow)
        return differs("scrolled row", p.visibleRow, r.visibleRow);
    // Without rows both sides must be -1.
    if (p.lastRow != r.rows.size() - 1)
        return differs("last row", p.lastRow, r.rows.size() - 1);

    // The titles as the search sees them, each with the row it marks.
    const TrackNames& names = p.rows->tracks();
    // Equal counts are established first, as the loop indexes the reference's lists by track
    // number. Tracks run from 1, the lists from 0.
    if (names.count() != r.trackRows.size())
        return differs("titles", names.count(), r.trackRows.size());
    for (std::int32_t k = 1; k <= names.count(); ++k) {
        const qsizetype row = r.trackRows[k - 1];
        if (static_cast<qsizetype>(names.row(k)) != row)
            return differs(qPrintable(QStringLiteral("row of track %1").arg(k)), names.row(k), row);
        if (names.title(k) != r.titles[k - 1]) {
            return QStringLiteral("title of track %1 %2")
                .arg(k)
                .arg(textDifference(names.title(k), r.titles[k - 1]));
        }
    }
    return {};
}

}  // namespace korvelin::playlist
