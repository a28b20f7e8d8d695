#include "xspf.h"

#include "writing.h"
#include "xspf_reader.h"

#include <algorithm>
#include <optional>

namespace korvelin::formats {

namespace {

// XML 1.0 takes no control characters but tab and the line ends, nor U+FFFE
// and U+FFFF: each such character becomes U+FFFD. Markup characters are
// escaped as the XML writer escapes text. What replaces the character at i of
// valid UTF-8, or none; width: the bytes it replaces.
const char* xmlReplacement(QByteArrayView valid, qsizetype i, qsizetype& width) {
    const char c = valid[i];
    const auto u = static_cast<unsigned char>(c);
    width = 1;
    if (c == '<')
        return "&lt;";
    if (c == '>')
        return "&gt;";
    if (c == '&')
        return "&amp;";
    if (c == '"')
        return "&quot;";
    if (u < 0x20 && c != '\t' && c != '\n' && c != '\r')
        return "\xEF\xBF\xBD";
    if (u == 0xEF && i + 2 < valid.size() && valid[i + 1] == '\xBF' &&
        (valid[i + 2] == '\xBE' || valid[i + 2] == '\xBF')) {
        width = 3;
        return "\xEF\xBF\xBD";
    }
    return nullptr;
}

// The bytes xmlReplacement may replace a character at: all others are skipped
// at a glance.
struct XmlAttention {
    constexpr XmlAttention() {
        for (int c = 0; c < 0x20; ++c)
            at[c] = c != '\t' && c != '\n' && c != '\r';
        at[static_cast<unsigned char>('<')] = at[static_cast<unsigned char>('>')] = true;
        at[static_cast<unsigned char>('&')] = at[static_cast<unsigned char>('"')] = true;
        at[0xEF] = true;
    }
    bool operator()(char c) const { return at[static_cast<unsigned char>(c)]; }
    bool at[256] = {};
};
constexpr XmlAttention kXmlAttention;

void appendXmlText(QByteArray& out, QByteArrayView utf8) {
    QByteArray scratch;
    const QByteArrayView valid = validUtf8(utf8, scratch);
    qsizetype run = 0;  // where the bytes not yet appended begin
    for (qsizetype i = 0; i < valid.size(); ++i) {
        if (!kXmlAttention(valid[i]))
            continue;
        qsizetype width = 1;
        const char* replacement = xmlReplacement(valid, i, width);
        if (!replacement)
            continue;
        out.append(valid.sliced(run, i - run));
        out.append(replacement);
        i += width - 1;
        run = i + 1;
    }
    out.append(valid.sliced(run));
}

// The URI appended to out from start on, as appendXmlText writes it: a URI
// is printable ASCII (locationUri), so only markup characters can need it.
void escapeUriFrom(QByteArray& out, qsizetype start) {
    const QByteArrayView uri = QByteArrayView(out).sliced(start);
    if (!uri.contains('&') && !uri.contains('<') && !uri.contains('>') && !uri.contains('"'))
        return;
    const QByteArray text = uri.toByteArray();
    out.truncate(start);
    appendXmlText(out, text);
}

void xmlElement(QByteArray& out, const char* indent, const char* name, QByteArrayView utf8) {
    out.append(indent);
    out.append('<');
    out.append(name);
    out.append('>');
    appendXmlText(out, utf8);
    out.append("</");
    out.append(name);
    out.append(">\n");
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

// A text as appendXmlText writes it: most are as they are; the rest in scratch.
QByteArrayView xmlText(QByteArrayView utf8, QByteArray& scratch) {
    if (isValidText(utf8) &&
        std::none_of(utf8.begin(), utf8.end(), [](char c) { return kXmlAttention(c); }))
        return utf8;
    QByteArray escaped;
    appendXmlText(escaped, utf8);
    scratch = std::move(escaped);
    return scratch;
}

void xspfEntry(const EntryText& text, std::int64_t, const entries::Entry& entry, QByteArray& out) {
    if (!text.hasFile(entry))
        return;
    out.append("    <track>\n      <location>");
    const qsizetype uri = out.size();
    text.appendUri(out, entry);
    escapeUriFrom(out, uri);
    EntryBytes bytes;
    bytes.add("</location>\n");
    QByteArray titleScratch;
    if (entry.title.present()) {
        bytes.add("      <title>");
        bytes.add(xmlText(text.utf8(entry.title), titleScratch));
        bytes.add("</title>\n");
    }
    if (entry.length.present()) {
        if (const std::optional<qint64> ms = lengthMilliseconds(text.utf8(entry.length))) {
            bytes.add("      <duration>");
            bytes.add(bytes.number(*ms));
            bytes.add("</duration>\n");
        }
    }
    bytes.add("    </track>\n");
    bytes.appendTo(out);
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
        [](const QString& path, const std::atomic<bool>* cancel, entries::ReadProgress* progress) {
            return readXspfFile(path, cancel, progress, nullptr, entries::ReadFindings::Dropped);
        },
        [](const QString& path, ListTitles& titles) {
            return readXspfFile(path, nullptr, nullptr, &titles);
        },
    };
    return kFormat;
}

}  // namespace korvelin::formats
