/*
 * Passes UTF-16 text as begin and end pointers to the shared line rules.
 */
#include "pls_line.h"

#include "formats/pls_rules.h"
#include "pls_line_rules.h"

namespace korvelin::playlist {

ClassifiedLine classifyLine(QStringView line) {
    const char16_t* b = line.utf16();
    const auto c = formats::pls::classify(b, b + line.size());
    if (c.kind == LineKind::None)
        return {};
    // The value is a view, so the text behind it must outlive the result.
    return {c.kind, QStringView(c.valueBegin, c.valueEnd - c.valueBegin)};
}

double leadingNumber(QStringView text) {
    const char16_t* b = text.utf16();
    return rules::leadingNumber(b, b + text.size());
}

}  // namespace korvelin::playlist
