#include "findings_csv.h"

namespace korvelin::entries {

namespace {

// RFC 4180: a field with a separator, a quote or a line break goes in quotes,
// its quotes doubled.
void appendField(QByteArray& out, QByteArrayView field) {
    const bool quoted =
        field.contains(';') || field.contains('"') || field.contains('\n') || field.contains('\r');
    if (!quoted) {
        out.append(field.data(), field.size());
        return;
    }
    out.append('"');
    for (const char c : field) {
        if (c == '"')
            out.append('"');
        out.append(c);
    }
    out.append('"');
}

}  // namespace

QByteArray findingsCsv(const CheckResult& result) {
    QByteArray out("\xEF\xBB\xBF");
    out.append(QStringLiteral("Строка;Запись;Что не так;Подробно\r\n").toUtf8());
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
        appendField(out, result.texts.utf8(finding.detail));
        out.append("\r\n");
    }
    return out;
}

}  // namespace korvelin::entries
