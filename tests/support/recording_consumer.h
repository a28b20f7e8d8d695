#pragma once

// A consumer of lines that writes each down as "text|END", for the tests of
// the reading road itself; with parts it is read on the chunked road too.

#include "playlist/line_reading.h"

#include <QByteArrayList>

#include <memory>

namespace korvelin::testing {

using namespace korvelin::playlist;

inline QByteArray recordedLine(const char* b, const char* e, LineEnd end) {
    static const char* const kEnds[] = {"", "LF", "CRLF", "CR"};
    return QByteArray(b, e - b).toPercentEncoding(" =") + '|' + kEnds[static_cast<int>(end)];
}

class RecordingPart : public LinePart {
  public:
    void addLine(const char* b, const char* e, LineEnd end) override {
        lines << recordedLine(b, e, end);
    }
    void clear() override { lines.clear(); }
    QByteArrayList lines;
};

class RecordingConsumer : public LineConsumer {
  public:
    explicit RecordingConsumer(bool withParts = false) : withParts_(withParts) {}
    void start(TextEncoding e, std::int64_t) override {
        encoding = e;
        lines.clear();
        ++starts;
    }
    void addLine(const char* b, const char* e, LineEnd end) override {
        lines << recordedLine(b, e, end);
    }
    std::unique_ptr<LinePart> newPart() override {
        return withParts_ ? std::make_unique<RecordingPart>() : nullptr;
    }
    std::function<void()> place(LinePart& part) override {
        lines << static_cast<RecordingPart&>(part).lines;
        ++placed;
        return {};
    }

    TextEncoding encoding = TextEncoding::Utf8;
    QByteArrayList lines;
    int starts = 0;
    int placed = 0;

  private:
    bool withParts_;
};

}  // namespace korvelin::testing
