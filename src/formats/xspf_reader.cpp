#include "xspf_reader.h"

#include "entries/length_rules.h"
#include "entry_rows.h"
#include "playlist/playlist_data.h"
#include "playlist/playlist_file.h"
#include "playlist/processors.h"
#include "playlist/round_half_even.h"
#include "playlist/utf8_check.h"
#include "playlist/worker_threads.h"
#include "reader_support.h"

#include <QXmlStreamReader>

#include <QStringEncoder>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

namespace korvelin::formats {

using entries::Entry;
using entries::EntryValue;
using entries::FindingKind;
using entries::PlaylistEntries;
using entries::TextRef;

// locationPath, as a view of location or of decoded.
QByteArrayView locationPathIn(QByteArrayView location, QByteArray& decoded);

namespace {

const QString kXspfNamespace = QStringLiteral("http://xspf.org/ns/0/");

// The size of the pieces the bytes are read in: in one pass, and on each
// thread, whose XML reader holds a piece and its decoded text at a time.
constexpr qsizetype kPiece = 4 << 20;
constexpr qsizetype kThreadPiece = 256 << 10;

// Counts CR, LF and CR LF in bytes fed piece after piece.
class LineEndCount {
  public:
    void feed(QByteArrayView bytes, PlaylistEntries& out) {
        if (bytes.isEmpty())
            return;
        const char* b = bytes.data();
        const char* e = b + bytes.size();
        if (crBefore_) {
            if (*b == '\n') {
                ++out.crlfEnds;
                ++b;
            } else {
                ++out.crEnds;
            }
            crBefore_ = false;
        }
        const auto lfs = std::count(b, e, '\n');
        std::int64_t crlfs = 0;
        for (const char* p = b; (p = static_cast<const char*>(std::memchr(p, '\r', e - p))); ++p) {
            if (p + 1 == e)
                crBefore_ = true;
            else if (p[1] == '\n')
                ++crlfs;
            else
                ++out.crEnds;
        }
        out.crlfEnds += crlfs;
        out.lfEnds += lfs - crlfs;
    }
    void finish(PlaylistEntries& out) {
        if (crBefore_)
            ++out.crEnds;
        crBefore_ = false;
        out.lines = out.lfEnds + out.crlfEnds + out.crEnds + 1;
    }

  private:
    bool crBefore_ = false;
};

QString faultText(std::int64_t line) {
    return QStringLiteral("в строке %1 нарушена разметка XML").arg(line);
}

// A field of the track as read: a value in the part's pool (TextPool::addValue)
// or, for a title gathered for the list, only its size.
struct TrackField {
    TextRef text;
    std::int64_t line = 0;
    bool present() const { return line > 0; }
    EntryValue value() const { return present() ? EntryValue{text, line} : EntryValue{}; }
};

// The track being read and the fields it has had.
struct Track {
    std::int64_t line = 0;
    TrackField location, title, duration;
    bool titleWritten = false;  // a <title>, though maybe empty
};

enum class Field { None, Location, Title, Duration, PlaylistTitle };

// A part of the file read on its own: the whole file; its head, up to a
// track's end inside the <trackList>; or a run of tracks after such an end,
// the tail to the end included, read inside copies of the root's and the
// <trackList>'s start tags.
enum class Part { Whole, Head, Middle, Tail };

// The UTF-16 units that UTF-8 bytes decode to, as the XML reader counts them.
std::int64_t utf16Units(QByteArrayView bytes) {
    std::int64_t units = 0;
    // Counted in 32 bits a block at a time, which the compiler vectorises.
    constexpr qsizetype kBlock = 1 << 16;
    for (qsizetype from = 0; from < bytes.size(); from += kBlock) {
        const QByteArrayView block = bytes.sliced(from, std::min(kBlock, bytes.size() - from));
        std::uint32_t n = 0;
        for (const char c : block) {
            const auto b = static_cast<unsigned char>(c);
            n += static_cast<std::uint32_t>((b & 0xC0) != 0x80) +
                 static_cast<std::uint32_t>(b >= 0xF0);
        }
        units += n;
    }
    return units;
}

class XspfReading {
  public:
    // Given titles, the entries' titles are gathered there (ListTitles).
    explicit XspfReading(PlaylistEntries& out, Part part = Part::Whole,
                         ListTitles* titles = nullptr,
                         entries::ReadFindings findings = entries::ReadFindings::Kept)
        : out_(out),
          part_(part),
          titles_(titles),
          keepFindings_(findings == entries::ReadFindings::Kept) {}

    // False at the first fault, with the reason in fault(). Bytes that are
    // not the file's (the copied tags around a part) count no line ends.
    bool feed(QByteArrayView bytes, bool ofFile = true) {
        if (ofFile)
            ends_.feed(bytes, out_);
        if (part_ != Part::Whole)
            units_ += utf16Units(bytes);
        xml_.addData(QByteArray(bytes.data(), bytes.size()));
        return run();
    }
    bool finish() {
        ends_.finish(out_);
        finished_ = true;
        if (!run())
            return false;
        if (!rootSeen_ || depth_ != 0) {
            fault_ = faultText(xml_.lineNumber());
            return false;
        }
        if (part_ == Part::Whole)
            finishEntries(out_);
        return true;
    }
    // Whether the bytes fed so far end just after a track's end tag that is
    // markup, not text of a comment or the like: the cut after them is clean.
    bool endsAtTrackEnd() const { return lastTrackEnd_ == units_; }
    // A head: whether it read as a head can be, so that parts may follow.
    bool headOk() const {
        return !fault_.isEmpty()
                   ? false
                   : endsAtTrackEnd() && depth_ == 2 && inTrackList_ && !doctype_ && utf8_;
    }
    // What a head's root and <trackList> start and end with.
    const QString& openTags() const { return openTags_; }
    const QString& closeTags() const { return closeTags_; }
    const QString& fault() const { return fault_; }
    void countEnds() { ends_.finish(out_); }

  private:
    bool run() {
        while (!xml_.atEnd()) {
            const QXmlStreamReader::TokenType token = xml_.readNext();
            if (xml_.hasError()) {
                // More bytes to come, or, after the root's end, no more needed.
                if (xml_.error() == QXmlStreamReader::PrematureEndOfDocumentError &&
                    (!finished_ || (rootSeen_ && depth_ == 0)))
                    return true;
                fault_ = faultText(xml_.lineNumber());
                return false;
            }
            switch (token) {
                case QXmlStreamReader::StartDocument:
                    if (xml_.documentEncoding().compare(QLatin1String("windows-1251"),
                                                        Qt::CaseInsensitive) == 0)
                        out_.encoding = playlist::TextEncoding::Windows1251;
                    utf8_ = xml_.documentEncoding().isEmpty() ||
                            xml_.documentEncoding().compare(QLatin1String("utf-8"),
                                                            Qt::CaseInsensitive) == 0;
                    break;
                case QXmlStreamReader::DTD:
                    // Its entities are known to the head alone.
                    doctype_ = true;
                    break;
                case QXmlStreamReader::StartElement:
                    if (!startElement())
                        return false;
                    break;
                case QXmlStreamReader::EndElement:
                    endElement();
                    break;
                case QXmlStreamReader::Characters:
                    if (field_ != Field::None && depth_ == fieldDepth_)
                        text_ += xml_.text();
                    break;
                default:
                    break;
            }
        }
        return true;
    }

    bool ours() const { return xml_.namespaceUri() == namespace_; }

    bool startElement() {
        ++depth_;
        const auto line = static_cast<std::int64_t>(xml_.lineNumber());
        const QStringView name = xml_.name();
        if (depth_ == 1) {
            namespace_ = xml_.namespaceUri().toString();
            rootSeen_ = true;
            // Some writers leave the namespace out; players read them alike.
            if (name != QLatin1String("playlist")) {
                fault_ = QStringLiteral(
                             "это не список XSPF: в строке %1 элемент «%2» вместо "
                             "«playlist»")
                             .arg(line)
                             .arg(xml_.qualifiedName());
                return false;
            }
            if (namespace_ != kXspfNamespace && !namespace_.isEmpty()) {
                fault_ = QStringLiteral(
                             "это не список XSPF: в строке %1 элемент «%2» из "
                             "пространства имён «%3»")
                             .arg(line)
                             .arg(xml_.qualifiedName(), namespace_);
                return false;
            }
            if (part_ == Part::Head)
                copyTag();
            return true;
        }
        if (!ours())
            return true;
        if (depth_ == 2 && name == QLatin1String("trackList")) {
            inTrackList_ = true;
            if (part_ == Part::Head)
                copyTag();
        } else if (depth_ == 2 && name == QLatin1String("title"))
            beginField(Field::PlaylistTitle, line);
        else if (depth_ == 3 && inTrackList_ && name == QLatin1String("track")) {
            track_ = Track{line, {}, {}, {}, false};
            if (titles_)
                titleAt_ = titles_->bytes();
        } else if (depth_ == 4 && track_.line > 0 && name == QLatin1String("location"))
            beginField(Field::Location, line);
        else if (depth_ == 4 && track_.line > 0 && name == QLatin1String("title"))
            beginField(Field::Title, line);
        else if (depth_ == 4 && track_.line > 0 && name == QLatin1String("duration"))
            beginField(Field::Duration, line);
        return true;
    }

    void copyTag() {
        const QString name = xml_.qualifiedName().toString();
        QString tag = QLatin1Char('<') + name;
        const auto escaped = [](QString v) {
            return v.replace(QLatin1Char('&'), QLatin1String("&amp;"))
                .replace(QLatin1Char('<'), QLatin1String("&lt;"))
                .replace(QLatin1Char('"'), QLatin1String("&quot;"));
        };
        for (const QXmlStreamNamespaceDeclaration& d : xml_.namespaceDeclarations()) {
            tag += d.prefix().isEmpty()
                       ? QStringLiteral(" xmlns=\"")
                       : QStringLiteral(" xmlns:") + d.prefix().toString() + QStringLiteral("=\"");
            tag += escaped(d.namespaceUri().toString()) + QLatin1Char('"');
        }
        openTags_ += tag + QLatin1Char('>');
        closeTags_.prepend(QStringLiteral("</") + name + QLatin1Char('>'));
    }

    void beginField(Field field, std::int64_t line) {
        field_ = field;
        fieldDepth_ = depth_;
        fieldLine_ = line;
        text_.resize(0);  // keeping its room for the next field
    }

    void endElement() {
        if (field_ != Field::None && depth_ == fieldDepth_)
            endField();
        else if (depth_ == 3 && track_.line > 0) {
            endTrack();
            lastTrackEnd_ = xml_.characterOffset();
        } else if (depth_ == 2)
            inTrackList_ = false;
        --depth_;
    }

    void endField() {
        const auto value = [this] {
            return TrackField{out_.texts.addValue(fieldUtf8()), fieldLine_};
        };
        switch (field_) {
            case Field::Location:
                // The first of several is the place; the rest are other copies.
                if (!track_.location.present())
                    track_.location = {out_.texts.addValue(locationPathIn(fieldUtf8(), decoded_)),
                                       fieldLine_};
                break;
            case Field::Title:
                if (!track_.titleWritten)
                    track_.title = titles_ ? gatheredTitle() : value();
                track_.titleWritten = true;
                break;
            case Field::Duration:
                if (!track_.duration.present())
                    track_.duration = value();
                break;
            case Field::PlaylistTitle:
                out_.playlistName = value().value();
                break;
            case Field::None:
                break;
        }
        field_ = Field::None;
        text_.resize(0);
    }

    // The field's text without its blanks around, in UTF-8, until the next call.
    QByteArrayView fieldUtf8() {
        const QStringView text = QStringView(text_).trimmed();
        fieldBytes_.resize(3 * text.size());
        char* end = encoder_.appendToBuffer(fieldBytes_.data(), text);
        fieldBytes_.truncate(end - fieldBytes_.data());
        return fieldBytes_;
    }

    void endTrack() {
        Entry& entry = out_.entries.emplace_back();
        entry.number = static_cast<std::int64_t>(out_.entries.size());
        entry.file = track_.location.value();
        const std::int64_t at = entry.file.present() ? entry.file.line : track_.line;
        if (!entry.file.present())
            note({at, entry.number, FindingKind::NoTrackLocation, TextRef{}});
        if (track_.duration.present() && track_.duration.text.size > 0)
            entry.length = lengthOf(track_.duration, entry.number, at);
        const TextRef* written = track_.title.present() ? &track_.title.text : nullptr;
        if (giveTitle(entry, written, track_.title.line, {out_, entry.file, &out_.texts}, at,
                      titles_, out_.entries.size() - 1) &&
            track_.titleWritten)
            note({at, entry.number, FindingKind::NoTitle, TextRef{}});
        track_ = Track{};
    }

    // The track's title, at the end of the gathered titles until its end tag.
    TrackField gatheredTitle() {
        titles_->cutTo(titleAt_);
        titles_->append(fieldUtf8());
        return {TextRef{0, static_cast<std::uint32_t>(titles_->bytes() - titleAt_)}, fieldLine_};
    }

    // Milliseconds as the seconds the list shows and counts; a value that is
    // no number is kept as written, as a PLS length would be.
    EntryValue lengthOf(const TrackField& duration, std::int64_t number, std::int64_t at) {
        const QByteArrayView written = out_.texts.utf8(duration.text);
        if (!entries::plainSeconds(written)) {
            note({at, number, FindingKind::LengthNotNumber, duration.text});
            return duration.value();
        }
        const double ms =
            playlist::rules::leadingNumber(written.data(), written.data() + written.size());
        const double seconds = playlist::roundHalfEven(ms / 1000.0);
        // Written as QString::number(seconds, 'f', 0) writes it, without making a string.
        if (seconds < 1e15) {
            char digits[24];
            const char* end =
                std::to_chars(digits, digits + sizeof digits, static_cast<std::uint64_t>(seconds))
                    .ptr;
            return {out_.texts.addValue(QByteArrayView(digits, end - digits)), duration.line};
        }
        return {out_.texts.addValue(QString::number(seconds, 'f', 0)), duration.line};
    }

  private:
    void note(const entries::Finding& finding) {
        if (keepFindings_)
            out_.findings.push_back(finding);
    }

    PlaylistEntries& out_;
    Part part_;
    ListTitles* titles_;
    bool keepFindings_;
    std::size_t titleAt_ = 0;  // where the track's title starts in titles_
    std::int64_t units_ = 0;
    std::int64_t lastTrackEnd_ = -1;
    bool doctype_ = false;
    bool utf8_ = true;
    QString openTags_, closeTags_;
    QXmlStreamReader xml_;
    LineEndCount ends_;
    QString fault_;
    QString namespace_;
    bool rootSeen_ = false;
    bool finished_ = false;
    bool inTrackList_ = false;
    int depth_ = 0;
    Track track_;
    Field field_ = Field::None;
    int fieldDepth_ = 0;
    std::int64_t fieldLine_ = 0;
    QString text_;
    QStringEncoder encoder_{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
    QByteArray fieldBytes_;  // fieldUtf8's
    QByteArray decoded_;     // a location's escapes decoded
};

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool hasScheme(QByteArrayView s) {
    // Two letters at least: "C:" is a drive, not a scheme.
    qsizetype i = 0;
    while (i < s.size() && (isAsciiLetter(s[i]) || (s[i] >= '0' && s[i] <= '9') || s[i] == '+' ||
                            s[i] == '.' || s[i] == '-'))
        ++i;
    return i >= 2 && i < s.size() && s[i] == ':' && isAsciiLetter(s[0]);
}

}  // namespace

QByteArray locationPath(QByteArrayView location) {
    QByteArray decoded;
    return locationPathIn(location, decoded).toByteArray();
}

QByteArrayView locationPathIn(QByteArrayView location, QByteArray& decoded) {
    QByteArrayView rest;
    if (location.size() >= 5 && qstrnicmp(location.data(), 5, "file:", 5) == 0) {
        rest = location.sliced(5);
        if (rest.startsWith("//")) {
            const char* slash = std::find(rest.begin() + 2, rest.end(), '/');
            const QByteArrayView host(rest.begin() + 2, slash);
            if (host.isEmpty() || qstrnicmp(host.data(), host.size(), "localhost", 9) == 0)
                rest = QByteArrayView(slash, rest.end());
        }
        // file:///C:/x names C:/x on the system that wrote it.
        if (rest.size() >= 3 && rest[0] == '/' && isAsciiLetter(rest[1]) && rest[2] == ':')
            rest = rest.sliced(1);
    } else if (!hasScheme(location)) {
        rest = location;
    } else {
        return location;
    }
    if (!rest.contains('%'))
        return rest;
    decoded = QByteArray::fromPercentEncoding(rest.toByteArray());
    // Bytes that are no UTF-8 are left to the check, which decodes the escapes itself.
    if (!playlist::isValidUtf8(decoded))
        return location;
    return decoded;
}

QString locationPath(const QString& location) {
    return playlist::textFromUtf8(locationPath(QByteArrayView(location.toUtf8())));
}

namespace {

// Feeds the bytes [from, to) of the source to a reading; false on a fault
// or a failed read.
bool feedRange(playlist::PlaylistSource& source, std::int64_t from, std::int64_t to,
               XspfReading& reading, playlist::ReadBuffer& buffer, int& error) {
    for (std::int64_t offset = from; offset < to;) {
        const QByteArrayView piece = source.read(
            offset, static_cast<qsizetype>(std::min<std::int64_t>(kThreadPiece, to - offset)),
            buffer, error);
        if (error != 0 || piece.isEmpty())
            return false;
        offset += piece.size();
        if (!reading.feed(piece))
            return false;
    }
    return true;
}

bool isNameByte(char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || c == '-' ||
           c == '_' || c == '.' || b >= 0x80;
}

// Where the first track end tag ("</track>", "</p:track>") at or after from
// ends; -1 when there is none. A tag found inside a comment or the like is
// told apart later, by the reading of the part it ends.
std::int64_t trackEndAfter(playlist::PlaylistSource& source, std::int64_t from, std::int64_t size,
                           playlist::ReadBuffer& buffer) {
    constexpr qsizetype kWindow = 64 << 10;
    constexpr qsizetype kOverlap = 256;
    constexpr std::string_view kTag = "track>";
    for (std::int64_t at = from; at < size; at += kWindow - kOverlap) {
        int error = 0;
        const QByteArrayView w = source.read(at, kWindow, buffer, error);
        if (error != 0 || w.isEmpty())
            return -1;
        const std::string_view v(w.data(), static_cast<std::size_t>(w.size()));
        for (std::size_t p = v.find(kTag); p != std::string_view::npos; p = v.find(kTag, p + 1)) {
            std::size_t q = p;
            if (q > 0 && v[q - 1] == ':') {
                --q;
                while (q > 0 && isNameByte(v[q - 1]))
                    --q;
                if (q == p - 1)
                    continue;
            }
            if (q >= 2 && v[q - 1] == '/' && v[q - 2] == '<')
                return at + static_cast<std::int64_t>(p + kTag.size());
        }
        if (w.size() < kWindow)
            return -1;
    }
    return -1;
}

QString readInOnePass(playlist::PlaylistSource& source, PlaylistEntries& out, ListTitles* titles,
                      entries::ReadFindings findings) {
    out = PlaylistEntries();
    if (titles)
        *titles = ListTitles();
    XspfReading reading(out, Part::Whole, titles, findings);
    playlist::ReadBuffer buffer;
    for (std::int64_t offset = 0;;) {
        int error = 0;
        const QByteArrayView piece = source.read(offset, kPiece, buffer, error);
        if (error != 0)
            return playlist::readErrorReason(error);
        if (piece.isEmpty())
            break;
        offset += piece.size();
        if (!reading.feed(piece))
            return reading.fault();
    }
    if (!reading.finish())
        return reading.fault();
    return {};
}

// Where the file is cut: after the first track end tag, then after the first
// one from each of the even shares of the rest on; the file's end last. The
// head, read before the others start, ends at the first track; the rest is
// cut in wanted parts, so that threads that take wanted / threads parts each
// finish together.
std::vector<std::int64_t> cutsOf(playlist::PlaylistSource& source, std::int64_t size, int wanted) {
    std::vector<std::int64_t> cuts{0};
    playlist::ReadBuffer buffer;
    const std::int64_t head = trackEndAfter(source, 0, size, buffer);
    if (head > 0 && head < size) {
        cuts.push_back(head);
        for (int i = 1; i < wanted; ++i) {
            const std::int64_t cut = trackEndAfter(
                source, std::max(cuts.back(), head + (size - head) / wanted * i), size, buffer);
            if (cut < 0)
                break;
            if (cut > cuts.back() && cut < size)
                cuts.push_back(cut);
        }
    }
    cuts.push_back(size);
    return cuts;
}

// The parts' entries, and their titles when gathered, taken one after
// another in file order as they are read: the thread that finishes a part
// takes every part read up to it that no other thread is taking, so that the
// taking runs beside the reading of the parts after it; each part is freed
// once taken.
class PartMerge {
  public:
    PartMerge(std::vector<PlaylistEntries>& parts, std::vector<ListTitles>* titles,
              PlaylistEntries& out, ListTitles* outTitles, std::int64_t size)
        : parts_(parts), titles_(titles), out_(out), outTitles_(outTitles), read_(parts.size()) {
        out_ = PlaylistEntries();
        out_.encoding = parts[0].encoding;
        // Room for the whole file's texts and more tracks than it can hold in
        // the usual layout; untouched room costs nothing, and it grows past that.
        const auto bytes = static_cast<std::size_t>(size);
        out_.texts.reserve(bytes);
        out_.entries.reserve(bytes / 128);
        if (outTitles_) {
            *outTitles_ = ListTitles();
            outTitles_->pool.reserve(bytes);
            outTitles_->starts.reserve(bytes / 128 + 1);
        }
    }

    // Part i is read.
    void read(std::size_t i) {
        std::unique_lock<std::mutex> lock(lock_);
        read_[i] = true;
        if (taking_)
            return;
        taking_ = true;
        while (next_ < read_.size() && read_[next_]) {
            const std::size_t part = next_++;
            lock.unlock();
            take(part);
            lock.lock();
        }
        taking_ = false;
    }

    // Once every part is read and taken.
    void finish() {
        out_.lines = out_.lfEnds + out_.crlfEnds + out_.crEnds + 1;
        finishEntries(out_);
    }

  private:
    void take(std::size_t i) {
        if (outTitles_) {
            outTitles_->appendClosed((*titles_)[i]);
            (*titles_)[i] = ListTitles();
        }
        // A part's line 1 is the line its first byte is on.
        appendEntries(out_, parts_[i], out_.lfEnds + out_.crlfEnds + out_.crEnds);
        parts_[i] = PlaylistEntries();
    }

    std::vector<PlaylistEntries>& parts_;
    std::vector<ListTitles>* titles_;
    PlaylistEntries& out_;
    ListTitles* outTitles_;
    std::mutex lock_;
    std::vector<char> read_;  // by part
    std::size_t next_ = 0;    // the first part not taken
    bool taking_ = false;     // a thread takes parts
};

// Reads the parts after the head on threads, each inside the head's tags;
// false when one does not read as the whole would.
bool readParts(playlist::PlaylistSource& source, const std::vector<std::int64_t>& cuts,
               const XspfReading& head, std::vector<PlaylistEntries>& parts,
               std::vector<ListTitles>* titles, PartMerge& merge, int threads,
               entries::ReadFindings findings) {
    const QByteArray open = head.openTags().toUtf8();
    const QByteArray close = head.closeTags().toUtf8();
    const std::size_t count = parts.size();
    std::atomic<bool> failed{false};
    const auto readPart = [&](std::size_t i, playlist::ReadBuffer& buffer) {
        const bool tail = i + 1 == count;
        XspfReading reading(parts[i], tail ? Part::Tail : Part::Middle,
                            titles ? &(*titles)[i] : nullptr, findings);
        int error = 0;
        return reading.feed(open, false) &&
               feedRange(source, cuts[i], cuts[i + 1], reading, buffer, error) &&
               (tail || (reading.endsAtTrackEnd() && reading.feed(close, false))) &&
               reading.finish();
    };
    merge.read(0);
    // Part 0 is the head's, read already.
    playlist::forEachIndex(
        count - 1, threads, failed, [] { return playlist::ReadBuffer(); },
        [&](std::size_t i, playlist::ReadBuffer& buffer) {
            if (readPart(i + 1, buffer))
                merge.read(i + 1);
            else
                failed = true;
        });
    return !failed;
}

// The file cut after track end tags into parts read at once on threads,
// each after copies of the root's and the <trackList>'s start tags, so that
// every part reads as the whole would. False when the file is small, or
// anything in it does not read so (a fault, a document type, a cut that
// turns out to be in a comment): then it is read in one pass.
bool readOnThreads(playlist::PlaylistSource& source, PlaylistEntries& out, ListTitles* titles,
                   int threads, std::int64_t minBytes, entries::ReadFindings findings) {
    const std::int64_t size = source.expectedSize();
    if (size < minBytes || threads < 2)
        return false;
    // Several parts a thread, for an even finish when other work takes a
    // processor now and then, yet of some MiB each: many smaller parts took
    // the peak memory of a load on many processors far higher.
    constexpr std::int64_t kPartBytes = 4 << 20;
    const auto perThread =
        static_cast<int>(std::clamp<std::int64_t>(size / (kPartBytes * threads), 1, 16));
    const std::vector<std::int64_t> cuts = cutsOf(source, size, threads * perThread);
    if (cuts.size() < 3)
        return false;
    std::vector<PlaylistEntries> parts(cuts.size() - 1);
    std::vector<ListTitles> partTitles(titles ? parts.size() : 0);
    std::vector<ListTitles>* gathered = titles ? &partTitles : nullptr;
    XspfReading head(parts[0], Part::Head, titles ? &partTitles[0] : nullptr, findings);
    playlist::ReadBuffer buffer;
    int error = 0;
    if (!feedRange(source, 0, cuts[1], head, buffer, error) || !head.headOk())
        return false;
    head.countEnds();
    PartMerge merge(parts, gathered, out, titles, size);
    if (!readParts(source, cuts, head, parts, gathered, merge, threads, findings))
        return false;
    merge.finish();
    return true;
}

}  // namespace

QString readXspf(playlist::PlaylistSource& source, entries::PlaylistEntries& out,
                 const XspfOptions& options, ListTitles* titles) {
    const int threads =
        options.threads > 0 ? options.threads : std::min(playlist::availableProcessors(), 16);
    if (readOnThreads(source, out, titles, threads, options.minBytes, options.findings))
        return {};
    return readInOnePass(source, out, titles, options.findings);
}

QString readXspf(QByteArrayView bytes, entries::PlaylistEntries& out, const XspfOptions& options,
                 ListTitles* titles) {
    playlist::MemorySource source(bytes);
    return readXspf(source, out, options, titles);
}

entries::EntriesLoad readXspfFile(const QString& path, const std::atomic<bool>* cancel,
                                  entries::ReadProgress* progress) {
    return readXspfFile(path, cancel, progress, nullptr);
}

entries::EntriesLoad readXspfFile(const QString& path, const std::atomic<bool>* cancel,
                                  entries::ReadProgress* progress, ListTitles* titles,
                                  entries::ReadFindings findings) {
    XspfOptions options;
    options.findings = findings;
    return readEntriesFileWith(
        path,
        [titles, &options](playlist::PlaylistSource& source, PlaylistEntries& out) {
            return readXspf(source, out, options, titles);
        },
        cancel, progress);
}

}  // namespace korvelin::formats
