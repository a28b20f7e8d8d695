#include "csv.h"

#include "writing.h"

#include "entries/csv.h"

namespace korvelin::formats {

namespace {

void csvHead(const entries::PlaylistEntries&, QByteArray& out) {
    out += entries::csvTable(QStringLiteral("№;Название;Длительность;Файл"));
}

void csvEntry(const EntryText& text, std::int64_t n, const entries::Entry& entry, QByteArray& out) {
    out += QByteArray::number(n) + ';';
    QByteArray scratch;
    entries::appendCsvField(out, validUtf8(text.utf8(entry.title), scratch));
    out += ';';
    if (entry.length.present())
        out += lengthBytes(text.utf8(entry.length)).value_or(QByteArray());
    out += ';';
    QByteArray file;
    if (text.hasFile(entry))
        text.appendFile(file, entry);
    entries::appendCsvField(out, file);
    out += "\r\n";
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
