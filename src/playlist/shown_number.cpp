#include "shown_number.h"

namespace korvelin::playlist {

QString shownNumber(qint64 value) {
    // The sign position and the digits written into one buffer and made into
    // one string: the list asks for a number each time it paints a row.
    char buf[24];
    char* end = buf + sizeof buf;
    char* p = end;
    // Negated as unsigned: the minimum 64-bit value has no positive counterpart.
    quint64 magnitude = value < 0 ? 0 - static_cast<quint64>(value) : static_cast<quint64>(value);
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    *--p = value < 0 ? '-' : ' ';
    return QString::fromLatin1(p, end - p);
}

}  // namespace korvelin::playlist
