/*
 * Builds the whole table in memory, one record per finding in the order the result holds them,
 * without sorting.
 */
#include "findings_csv.h"

#include "csv.h"

namespace korvelin::entries {

QByteArray findingsCsv(const CheckResult& result) {
    QByteArray out = csvTable(QStringLiteral("Строка;Запись;Что не так;Подробно;№ в списке"));
    // Converted once for all rows; appended below without quoting, so no kind's text may hold a
    // semicolon, quote or line break.
    QByteArray kinds[kFindingKindCount];
    for (int i = 0; i < kFindingKindCount; ++i)
        kinds[i] = findingText(static_cast<FindingKind>(i)).toUtf8();
    for (std::size_t i = 0; i < result.findings.size(); ++i) {
        const Finding& finding = result.findings[i];
        out.append(QByteArray::number(finding.line));
        out.append(';');
        // Entry 0 leaves the field empty, yet its semicolon follows, so later columns stay in
        // place.
        if (finding.entry != 0)
            out.append(QByteArray::number(finding.entry));
        out.append(';');
        out.append(kinds[static_cast<int>(finding.kind)]);
        out.append(';');
        appendCsvField(out, result.texts.utf8(finding.detail));
        out.append(';');
        // Looked up by the finding's index; zero or less leaves the field empty.
        if (const std::int32_t track = result.listTrack(i); track > 0)
            out.append(QByteArray::number(track));
        out.append("\r\n");
    }
    return out;
}

}  // namespace korvelin::entries
