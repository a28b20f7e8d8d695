#include "xspf.h"

#include "writing.h"
#include "xspf_reader.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace korvelin::formats {

namespace {

// XML 1.0 takes no control characters but tab and the line ends, nor U+FFFE
// and U+FFFF: each such character becomes U+FFFD. Markup characters are
// escaped as the XML writer escapes text.
void appendXmlText(QByteArray& out, QByteArrayView utf8) {
    QByteArray scratch;
    const QByteArrayView valid = validUtf8(utf8, scratch);
    qsizetype run = 0;  // where the bytes not yet appended begin
    for (qsizetype i = 0; i < valid.size(); ++i) {
        const char c = valid[i];
        const auto u = static_cast<unsigned char>(c);
        const char* replacement = nullptr;
        qsizetype width = 1;
        if (c == '<')
            replacement = "&lt;";
        else if (c == '>')
            replacement = "&gt;";
        else if (c == '&')
            replacement = "&amp;";
        else if (c == '"')
            replacement = "&quot;";
        else if (u < 0x20 && c != '\t' && c != '\n' && c != '\r')
            replacement = "\xEF\xBF\xBD";
        else if (u == 0xEF && i + 2 < valid.size() && valid[i + 1] == '\xBF' &&
                 (valid[i + 2] == '\xBE' || valid[i + 2] == '\xBF')) {
            replacement = "\xEF\xBF\xBD";
            width = 3;
        }
        if (!replacement)
            continue;
        out.append(valid.sliced(run, i - run));
        out.append(replacement);
        i += width - 1;
        run = i + 1;
    }
    out.append(valid.sliced(run));
}

void xmlElement(QByteArray& out, const char* indent, const char* name, QByteArrayView utf8) {
    out += indent;
    out += '<';
    out += name;
    out += '>';
    appendXmlText(out, utf8);
    out += "</";
    out += name;
    out += ">\n";
}

// Milliseconds of a length, none when they would not fit 64 bits.
std::optional<qint64> milliseconds(const QByteArray& length) {
    const double ms = std::round(length.toDouble() * 1000.0);
    if (!(ms < 9.0e18))
        return std::nullopt;
    return static_cast<qint64>(ms);
}

bool anyTrack(const entries::PlaylistEntries& entries) {
    return std::any_of(
        entries.entries.begin(), entries.entries.end(),
        [&entries](const entries::Entry& e) { return EntryText::hasFile(entries, e); });
}

void xspfHead(const entries::PlaylistEntries& entries, QByteArray& out) {
    out +=
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">\n";
    if (entries.playlistName.present())
        xmlElement(out, "  ", "title", entries.utf8(entries.playlistName));
    // An empty list is one empty element.
    out += anyTrack(entries) ? "  <trackList>\n" : "  <trackList/>\n";
}

void xspfEntry(const EntryText& text, std::int64_t, const entries::Entry& entry, QByteArray& out) {
    if (!text.hasFile(entry))
        return;
    out += "    <track>\n";
    xmlElement(out, "      ", "location", text.uri(entry));
    if (entry.title.present())
        xmlElement(out, "      ", "title", text.utf8(entry.title));
    if (entry.length.present()) {
        if (const std::optional<QByteArray> length = lengthBytes(text.utf8(entry.length))) {
            if (const std::optional<qint64> ms = milliseconds(*length))
                xmlElement(out, "      ", "duration", QByteArray::number(*ms));
        }
    }
    out += "    </track>\n";
}

void xspfTail(const entries::PlaylistEntries& entries, QByteArray& out) {
    if (anyTrack(entries))
        out += "  </trackList>\n";
    out += "</playlist>\n";
}

constexpr Writer kWriter{xspfHead, xspfEntry, xspfTail};

}  // namespace

const Format& xspf() {
    static const Format kFormat{
        QStringLiteral("XSPF"),
        {QStringLiteral("xspf")},
        QStringLiteral("xspf"),
        QStringLiteral("XSPF (*.xspf)"),
        QStringLiteral("Списки XSPF (*.xspf)"),
        {QStringLiteral("application/xspf+xml")},
        &kWriter,
        readXspfFile,
    };
    return kFormat;
}

}  // namespace korvelin::formats
