#pragma once

// Entries as plain texts for comparison, and the options that force the
// chunked road on small inputs.

#include "entries/findings.h"
#include "entries/length_rules.h"
#include "entries/playlist_entries.h"
#include "playlist/line_reading.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace korvelin::testing {

// A value as "text@line", or "-" when there is none.
inline QString entryValueText(const entries::PlaylistEntries& e, const entries::EntryValue& v) {
    return v.present() ? e.text(v) + QLatin1Char('@') + QString::number(v.line)
                       : QStringLiteral("-");
}

// Each entry as "N|file@line|title@line|length@line", each finding as
// "line|entry|what|detail", then "name VALUE".
inline QStringList entriesText(const entries::PlaylistEntries& e) {
    QStringList out;
    for (const entries::Entry& entry : e.entries)
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(entry.number)
                   .arg(entryValueText(e, entry.file), entryValueText(e, entry.title),
                        entryValueText(e, entry.length));
    for (const entries::Finding& f : e.findings)
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(f.line)
                   .arg(f.entry)
                   .arg(entries::findingText(f.kind), e.detail(f));
    out << QStringLiteral("name %1").arg(entryValueText(e, e.playlistName));
    return out;
}

// entriesText without the findings: what a reading that keeps none gives.
inline QStringList entriesTextWithoutFindings(const entries::PlaylistEntries& e) {
    QStringList out = entriesText(e);
    out.erase(out.begin() + static_cast<qsizetype>(e.entries.size()), out.end() - 1);
    return out;
}

// Each entry as "file|title|seconds", the seconds as the list counts them
// ("-" for none), the titles trimmed if asked: what a round trip keeps.
inline QStringList entriesAsListed(const entries::PlaylistEntries& e, bool trimTitles = false) {
    QStringList out;
    for (const entries::Entry& entry : e.entries) {
        const std::optional<std::int32_t> seconds =
            entry.length.present() ? entries::listedSeconds(e.utf8(entry.length)) : std::nullopt;
        const QString title = e.text(entry.title);
        out << e.text(entry.file) + QLatin1Char('|') + (trimTitles ? title.trimmed() : title) +
                   QLatin1Char('|') + (seconds ? QString::number(*seconds) : QStringLiteral("-"));
    }
    return out;
}

// Lists of expected texts written as plain literals.
inline QString str(const char* s) {
    return QString::fromUtf8(s);
}
inline QString str(const QString& s) {
    return s;
}
template <typename... T>
QStringList strings(const T&... items) {
    return QStringList{str(items)...};
}

// An entry as "N: file@line | title@line | length@line", absent values as "-".
inline QString shown(const entries::PlaylistEntries& e, const entries::Entry& entry) {
    const auto value = [&e](const entries::EntryValue& v) {
        return v.present() ? e.text(v) + QLatin1Char('@') + QString::number(v.line)
                           : QStringLiteral("-");
    };
    return QStringLiteral("%1: %2 | %3 | %4")
        .arg(entry.number)
        .arg(value(entry.file), value(entry.title), value(entry.length));
}

inline QStringList shownEntries(const entries::PlaylistEntries& e) {
    QStringList out;
    for (const entries::Entry& entry : e.entries)
        out << shown(e, entry);
    return out;
}

// Everything a reading gives, as lines of text, to compare two readings by.
inline QStringList shownReading(const entries::PlaylistEntries& e) {
    QStringList out = shownEntries(e);
    const auto value = [&e](const entries::EntryValue& v) {
        return e.text(v) + QLatin1Char('@') + QString::number(v.line);
    };
    out << value(e.numberOfEntries) << value(e.version) << value(e.playlistName);
    out << QStringLiteral("encoding %1, lines %2, ends %3/%4/%5")
               .arg(int(e.encoding))
               .arg(e.lines)
               .arg(e.lfEnds)
               .arg(e.crlfEnds)
               .arg(e.crEnds);
    QStringList tracks{QStringLiteral("tracks %1:").arg(e.join.trackCount())};
    for (std::size_t i = 0; i < e.entries.size(); ++i)
        tracks << QString::number(e.join.trackOfEntry(e, i));
    out << tracks.join(QLatin1Char(' '));
    for (const entries::Finding& f : e.findings)
        out << QStringLiteral("%1 %2 %3: %4")
                   .arg(f.line)
                   .arg(f.entry)
                   .arg(int(f.kind))
                   .arg(e.detail(f));
    return out;
}

inline playlist::ReadOptions smallChunks(int threads, std::int64_t chunkBytes) {
    playlist::ReadOptions options;
    options.threads = threads;
    options.chunkBytes = chunkBytes;
    options.minBytes = 0;
    return options;
}

}  // namespace korvelin::testing
