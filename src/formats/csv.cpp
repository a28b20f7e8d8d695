#include "csv.h"

#include "writing.h"

#include "entries/csv.h"

namespace korvelin::formats {

namespace {

void csvHead(const entries::PlaylistEntries&, QByteArray& out) {
    out += entries::csvTable(QStringLiteral("№;Название;Длительность;Файл"));
}

void csvEntry(const EntryText& text, std::int64_t n, const entries::Entry& entry, QByteArray& out) {
    appendNumber(out, n);
    out.append(';');
    QByteArray scratch;
    entries::appendCsvField(out, validUtf8(text.utf8(entry.title), scratch));
    out.append(';');
    if (entry.length.present())
        appendLength(out, text.utf8(entry.length));
    out.append(';');
    if (text.hasFile(entry)) {
        // Written in place; the rare path that must be quoted is moved into quotes.
        const qsizetype start = out.size();
        text.appendFile(out, entry);
        if (entries::csvNeedsQuotes(QByteArrayView(out).sliced(start))) {
            const QByteArray file = out.sliced(start);
            out.truncate(start);
            entries::appendCsvField(out, file);
        }
    }
    out.append("\r\n");
}

constexpr Writer kWriter{csvHead, csvEntry, nullptr};

}  // namespace

const Format& csv() {
    static const Format kFormat{
        QStringLiteral("CSV"),
        {QStringLiteral("csv")},
        QStringLiteral("csv"),
        QStringLiteral("CSV, таблица (*.csv)"),
        {},  // a table, not a playlist: nothing opens it
        {QStringLiteral("text/csv")},
        &kWriter,
        nullptr,
    };
    return kFormat;
}

}  // namespace korvelin::formats
