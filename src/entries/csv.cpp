#include "csv.h"

namespace korvelin::entries {

QByteArray csvTable(const QString& header) {
    return QByteArray("\xEF\xBB\xBF") + header.toUtf8() + "\r\n";
}

namespace {

bool isFormula(QByteArrayView utf8) {
    static constexpr QByteArrayView kFormulaStarts("=+-@\t\r");
    return !utf8.isEmpty() && kFormulaStarts.contains(utf8.front());
}

}  // namespace

bool csvNeedsQuotes(QByteArrayView utf8) {
    // Blanks at either end are kept by quotes, as is the apostrophe.
    return isFormula(utf8) || utf8.contains(';') || utf8.contains('"') || utf8.contains('\n') ||
           utf8.contains('\r') || utf8.startsWith(' ') || utf8.endsWith(' ') ||
           utf8.startsWith('\'');
}

void appendCsvField(QByteArray& out, QByteArrayView utf8) {
    if (!csvNeedsQuotes(utf8)) {
        out.append(utf8.data(), utf8.size());
        return;
    }
    out.append('"');
    if (isFormula(utf8))
        out.append('\'');
    for (const char c : utf8) {
        if (c == '"')
            out.append('"');
        out.append(c);
    }
    out.append('"');
}

}  // namespace korvelin::entries
