#pragma once

// The list's rows of a loaded playlist as plain texts for comparison.

#include "playlist/loaded_playlist.h"

#include <QString>
#include <QStringList>

namespace korvelin::testing {

// Every row as the list shows it: "*" for a bold one, its number, then each
// cell as its text; then the statistics.
inline QStringList rowsText(const playlist::LoadedPlaylist& p) {
    QStringList out;
    for (std::size_t i = 0; i < p.rows->rowCount(); ++i) {
        QString line = (p.rows->bold(i) ? QStringLiteral("*") : QString()) + p.rows->text(i);
        for (std::uint32_t s = 1; s <= p.rows->subItemCount(i); ++s)
            line += QLatin1Char('|') + p.rows->subItem(i, s);
        out << line;
    }
    out << QStringLiteral("%1 tracks, %2 s, %3..%4")
               .arg(p.stats.track_cnt)
               .arg(p.stats.total_len)
               .arg(p.stats.min_len)
               .arg(p.stats.max_len);
    return out;
}

}  // namespace korvelin::testing
