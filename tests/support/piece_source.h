#pragma once

#include "playlist/line_reading.h"

#include <QByteArrayView>

#include <algorithm>
#include <cstdint>

namespace korvelin::testing {

// Bytes that come a few at a time, so that lines cross the reads.
class PieceSource : public playlist::PlaylistSource {
  public:
    PieceSource(QByteArrayView bytes, qsizetype piece) : bytes_(bytes), piece_(piece) {}
    std::int64_t expectedSize() const override { return bytes_.size(); }
    QByteArrayView read(std::int64_t offset, qsizetype n, playlist::ReadBuffer&, int&) override {
        const qsizetype start = std::min<qsizetype>(offset, bytes_.size());
        return bytes_.sliced(start, std::min({n, piece_, bytes_.size() - start}));
    }

  private:
    QByteArrayView bytes_;
    qsizetype piece_;
};

}  // namespace korvelin::testing
