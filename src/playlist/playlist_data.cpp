#include "playlist_data.h"

#include "shown_number.h"

namespace korvelin {

QByteArrayView TrackNames::titleUtf8(std::int32_t track) const {
    const auto i = static_cast<std::size_t>(track - 1);
    return QByteArrayView(pool_.data() + starts_[i], starts_[i + 1] - starts_[i]);
}

QString PlaylistRows::text(std::size_t index) const {
    const Row& r = rows_[index];
    switch (r.kind) {
        case RowKind::Track:
            return shownNumber(r.number);
        case RowKind::Separator:
            return {};
        case RowKind::EntryCount:
            return QStringLiteral("Всего треков: ");
        case RowKind::Version:
            return QStringLiteral("Версия списка: ");
    }
    return {};
}

bool PlaylistRows::bold(std::size_t index) const {
    const RowKind kind = rows_[index].kind;
    return kind == RowKind::EntryCount || kind == RowKind::Version;
}

std::uint32_t PlaylistRows::subItemCount(std::size_t index) const {
    const Row& r = rows_[index];
    return r.cellCount + (r.kind == RowKind::Track ? 1 : 0);
}

QString PlaylistRows::subItem(std::size_t index, std::uint32_t subIndex) const {
    const Row& r = rows_[index];
    if (subIndex == 0 || subIndex > subItemCount(index))
        return {};
    // A track's title lives with the other titles; its stored cells are lengths.
    std::uint32_t cell = subIndex - 1;
    if (r.kind == RowKind::Track) {
        if (subIndex == 1)
            return tracks_.title(r.number);
        cell = subIndex - 2;
    }
    const TextRef ref = cells_[r.firstCell + cell];
    QString value = QString::fromUtf8(cellText_.data() + ref.offset, ref.size);
    // Every stored cell after a summary row's value came from a length line.
    const bool isLength = r.kind == RowKind::Track || cell > 0;
    if (isLength)
        value += QStringLiteral(" сек.");
    return value;
}

}  // namespace korvelin
