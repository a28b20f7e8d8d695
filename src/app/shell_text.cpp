/*
 * Escapes control characters one UTF-16 unit at a time: a tab becomes \x09, while surrogate pairs
 * pass through unchanged.
 */
#include "shell_text.h"

namespace korvelin::app {

QString visibleField(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f))
            out += QStringLiteral("\\x%1").arg(static_cast<int>(u), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

}  // namespace korvelin::app
