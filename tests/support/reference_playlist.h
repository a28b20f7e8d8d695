#pragma once

// The load as plain code over QString, for the tests and the fuzz target to
// hold the fast reader against: decode the whole text, cut it at every CR and
// LF, classify each line and build rows and statistics from it.

#include "playlist/loaded_playlist.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace korvelin::playlist {

struct ReferenceLoad {
    QStringList rows;            // "text|cell|cell..." with bold rows marked '*'
    QStringList shownRows;       // the same with the cells as the list shows them
    QStringList titles;          // track k's title at k - 1
    QList<qsizetype> trackRows;  // and the row it was added as
    PlaylistStats stats;
    std::optional<QString> caption;
    std::int64_t visibleRow = -1;
};

// Valid UTF-8 as UTF-8, anything else as Windows-1251 through Qt's decoder.
QString decodeReference(QByteArrayView bytes);

ReferenceLoad referenceLoad(QByteArrayView bytes);

// The rows of a load in the reference's form, with whole or shown cells.
enum class CellForm { Full, Shown };
QStringList dumpRows(const LoadedPlaylist& p, CellForm form = CellForm::Full);

// The first way in which a load differs from the reference, empty when it
// does not.
QString differenceFromReference(const LoadedPlaylist& p, const ReferenceLoad& r);

}  // namespace korvelin::playlist
