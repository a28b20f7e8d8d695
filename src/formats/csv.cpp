#include "csv.h"

#include "writing.h"

#include "entries/csv.h"

namespace korvelin::formats {

namespace {

void csvHead(const entries::PlaylistEntries&, QByteArray& out) {
    out += entries::csvTable(QStringLiteral("№;Название;Длительность;Файл"));
}

// A field as appendCsvField writes it: most are as they are; the rest in scratch.
QByteArrayView csvField(QByteArrayView utf8, QByteArray& scratch) {
    if (!entries::csvNeedsQuotes(utf8))
        return utf8;
    // utf8 may lie in scratch.
    QByteArray quoted;
    entries::appendQuotedCsvField(quoted, utf8);
    scratch = std::move(quoted);
    return scratch;
}

void csvEntry(const EntryText& text, std::int64_t n, const entries::Entry& entry, QByteArray& out) {
    EntryBytes bytes;
    bytes.add(bytes.number(n));
    bytes.add(";");
    QByteArray titleScratch;
    bytes.add(csvField(validUtf8(text.utf8(entry.title), titleScratch), titleScratch));
    bytes.add(";");
    if (entry.length.present())
        bytes.addLength(text.utf8(entry.length));
    bytes.add(";");
    QByteArray fileScratch;
    if (text.hasFile(entry))
        bytes.add(csvField(text.file(entry, fileScratch), fileScratch));
    bytes.add("\r\n");
    bytes.appendTo(out);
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
