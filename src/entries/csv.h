#pragma once

// The CSV that Korvelin writes, for the check's report and for saved playlists
// alike: UTF-8 with a byte-order mark, semicolons, records ending in CR LF.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace korvelin::entries {

// A new table: the byte-order mark and the header record.
QByteArray csvTable(const QString& header);

// Appends one field, quoted as RFC 4180 says where it must be. A text that a
// spreadsheet would take for a formula (=, +, -, @, a tab or a CR first) gets
// an apostrophe in front, which shows it as text: playlists come from strangers.
void appendCsvField(QByteArray& out, QByteArrayView utf8);
// Whether appendCsvField writes the field otherwise than as it is.
bool csvNeedsQuotes(QByteArrayView utf8);
// The field as appendCsvField writes one that csvNeedsQuotes, for a caller
// that has asked already.
void appendQuotedCsvField(QByteArray& out, QByteArrayView utf8);

}  // namespace korvelin::entries
