#include "findings_csv.h"

#include "csv.h"

namespace korvelin::entries {

QByteArray findingsCsv(const CheckResult& result) {
    QByteArray out = csvTable(QStringLiteral("Строка;Запись;Что не так;Подробно;№ в списке"));
    QByteArray kinds[kFindingKindCount];
    for (int i = 0; i < kFindingKindCount; ++i)
        kinds[i] = findingText(static_cast<FindingKind>(i)).toUtf8();
    for (const Finding& finding : result.findings) {
        out.append(QByteArray::number(finding.line));
        out.append(';');
        if (finding.entry != 0)
            out.append(QByteArray::number(finding.entry));
        out.append(';');
        out.append(kinds[static_cast<int>(finding.kind)]);
        out.append(';');
        appendCsvField(out, result.texts.utf8(finding.detail));
        out.append(';');
        if (finding.listTrack > 0)
            out.append(QByteArray::number(finding.listTrack));
        out.append("\r\n");
    }
    return out;
}

}  // namespace korvelin::entries
