#include "xspf_reader.h"

#include "entries/length_rules.h"
#include "reader_support.h"
#include "playlist/playlist_file.h"
#include "playlist/round_half_even.h"
#include "playlist/utf8_check.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>

namespace korvelin::formats {

using entries::Entry;
using entries::EntryValue;
using entries::FindingKind;
using entries::PlaylistEntries;
using entries::TextRef;

namespace {

const QString kXspfNamespace = QStringLiteral("http://xspf.org/ns/0/");

// The size of the pieces the bytes are read in.
constexpr qsizetype kPiece = 4 << 20;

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
        for (const char* p = b; (p = static_cast<const char*>(std::memchr(p, '\r', e - p)));
             ++p) {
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

// The track being read and the fields it has had.
struct Track {
    std::int64_t line = 0;
    EntryValue location, title, duration;
    bool titleWritten = false;  // a <title>, though maybe empty
};

enum class Field { None, Location, Title, Duration, PlaylistTitle };

class XspfReading {
  public:
    explicit XspfReading(PlaylistEntries& out) : out_(out) {}

    // False at the first fault, with the reason in fault().
    bool feed(QByteArrayView bytes) {
        ends_.feed(bytes, out_);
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
        finishEntries(out_);
        return true;
    }
    const QString& fault() const { return fault_; }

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
                fault_ = QStringLiteral("это не список XSPF: в строке %1 элемент «%2» вместо "
                                        "«playlist»")
                             .arg(line)
                             .arg(xml_.qualifiedName());
                return false;
            }
            if (namespace_ != kXspfNamespace && !namespace_.isEmpty()) {
                fault_ = QStringLiteral("это не список XSPF: в строке %1 элемент «%2» из "
                                        "пространства имён «%3»")
                             .arg(line)
                             .arg(xml_.qualifiedName(), namespace_);
                return false;
            }
            return true;
        }
        if (!ours())
            return true;
        if (depth_ == 2 && name == QLatin1String("trackList"))
            inTrackList_ = true;
        else if (depth_ == 2 && name == QLatin1String("title"))
            beginField(Field::PlaylistTitle, line);
        else if (depth_ == 3 && inTrackList_ && name == QLatin1String("track"))
            track_ = Track{line, {}, {}, {}, false};
        else if (depth_ == 4 && track_.line > 0 && name == QLatin1String("location"))
            beginField(Field::Location, line);
        else if (depth_ == 4 && track_.line > 0 && name == QLatin1String("title"))
            beginField(Field::Title, line);
        else if (depth_ == 4 && track_.line > 0 && name == QLatin1String("duration"))
            beginField(Field::Duration, line);
        return true;
    }

    void beginField(Field field, std::int64_t line) {
        field_ = field;
        fieldDepth_ = depth_;
        fieldLine_ = line;
        text_.clear();
    }

    void endElement() {
        if (field_ != Field::None && depth_ == fieldDepth_)
            endField();
        else if (depth_ == 3 && track_.line > 0)
            endTrack();
        else if (depth_ == 2)
            inTrackList_ = false;
        --depth_;
    }

    void endField() {
        const auto value = [this] {
            return EntryValue{out_.texts.add(text_.trimmed()), fieldLine_};
        };
        switch (field_) {
            case Field::Location:
                // The first of several is the place; the rest are other copies.
                if (!track_.location.present())
                    track_.location = {out_.texts.add(locationPath(text_.trimmed())), fieldLine_};
                break;
            case Field::Title:
                if (!track_.titleWritten)
                    track_.title = value();
                track_.titleWritten = true;
                break;
            case Field::Duration:
                if (!track_.duration.present())
                    track_.duration = value();
                break;
            case Field::PlaylistTitle:
                out_.playlistName = value();
                break;
            case Field::None:
                break;
        }
        field_ = Field::None;
        text_.clear();
    }

    void endTrack() {
        Entry& entry = out_.entries.emplace_back();
        entry.number = static_cast<std::int64_t>(out_.entries.size());
        entry.file = track_.location;
        const std::int64_t at = entry.file.present() ? entry.file.line : track_.line;
        if (!entry.file.present())
            out_.findings.push_back({at, entry.number, FindingKind::NoTrackLocation, TextRef{}});
        if (track_.duration.present() && track_.duration.text.size > 0)
            entry.length = lengthOf(track_.duration, entry.number, at);
        if (track_.title.present() && track_.title.text.size > 0) {
            entry.title = track_.title;
        } else {
            // Shown by its file's name, as players show it.
            if (track_.titleWritten)
                out_.findings.push_back({at, entry.number, FindingKind::NoTitle, TextRef{}});
            entry.title = {fileNameOf(out_, entry.file.text), at};
        }
        track_ = Track{};
    }

    // Milliseconds as the seconds the list shows and counts; a value that is
    // no number is kept as written, as a PLS length would be.
    EntryValue lengthOf(const EntryValue& duration, std::int64_t number, std::int64_t at) {
        const QByteArrayView written = out_.texts.utf8(duration.text);
        if (!entries::plainSeconds(written)) {
            out_.findings.push_back({at, number, FindingKind::LengthNotNumber, duration.text});
            return duration;
        }
        const double ms = playlist::rules::leadingNumber(written.data(),
                                                         written.data() + written.size());
        const double seconds = playlist::roundHalfEven(ms / 1000.0);
        return {out_.texts.add(QString::number(seconds, 'f', 0)), duration.line};
    }

  private:
    PlaylistEntries& out_;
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
};

bool hasScheme(const QString& s) {
    // Two letters at least: "C:" is a drive, not a scheme.
    qsizetype i = 0;
    while (i < s.size() && (s[i].isLetterOrNumber() || s[i] == QLatin1Char('+') ||
                            s[i] == QLatin1Char('.') || s[i] == QLatin1Char('-')))
        ++i;
    return i >= 2 && i < s.size() && s[i] == QLatin1Char(':') && s[0].isLetter();
}

}  // namespace

QString locationPath(const QString& location) {
    QString rest;
    if (location.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        rest = location.mid(5);
        if (rest.startsWith(QLatin1String("//"))) {
            const qsizetype slash = rest.indexOf(QLatin1Char('/'), 2);
            const QString host = rest.mid(2, slash < 0 ? -1 : slash - 2);
            if (host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
                rest = slash < 0 ? QString() : rest.mid(slash);
        }
        // file:///C:/x names C:/x on the system that wrote it.
        if (rest.size() >= 3 && rest[0] == QLatin1Char('/') && rest[1].isLetter() &&
            rest[2] == QLatin1Char(':'))
            rest = rest.mid(1);
    } else if (!hasScheme(location)) {
        rest = location;
    } else {
        return location;
    }
    const QByteArray bytes = QByteArray::fromPercentEncoding(rest.toUtf8());
    // Bytes that are no UTF-8 are left to the check, which decodes the escapes itself.
    if (!playlist::isValidUtf8(bytes))
        return location;
    return QString::fromUtf8(bytes);
}

QString readXspf(playlist::PlaylistSource& source, entries::PlaylistEntries& out) {
    out = PlaylistEntries();
    XspfReading reading(out);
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

QString readXspf(QByteArrayView bytes, entries::PlaylistEntries& out) {
    playlist::MemorySource source(bytes);
    return readXspf(source, out);
}

entries::EntriesLoad readXspfFile(const QString& path) {
    return readEntriesFileWith(path, [](playlist::PlaylistSource& source, PlaylistEntries& out) {
        return readXspf(source, out);
    });
}

}  // namespace korvelin::formats
