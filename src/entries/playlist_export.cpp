#include "playlist_export.h"

#include "csv.h"
#include "length_rules.h"
#include "location.h"
#include "safe_write.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace korvelin::entries {

namespace {

struct FormatInfo {
    ExportFormat format;
    const char* extension;
    const char* filter;
};

constexpr FormatInfo kFormats[] = {
    {ExportFormat::M3u8, "m3u8", "M3U8 (*.m3u8)"},
    {ExportFormat::Xspf, "xspf", "XSPF (*.xspf)"},
    {ExportFormat::Csv, "csv", "CSV, таблица (*.csv)"},
    {ExportFormat::Pls, "pls", "PLS (*.pls)"},
};

const FormatInfo& infoOf(ExportFormat format) {
    return *std::find_if(std::begin(kFormats), std::end(kFormats),
                         [format](const FormatInfo& info) { return info.format == format; });
}

// One entry as every writer takes it.
struct Item {
    QString file;  // as the new file writes it; empty without a file line
    Location where;
    bool hasFile = false;
    bool hasTitle = false;
    QString title;
    std::optional<QString> length;
};

// Thrown out of a writer when the cancel flag is seen.
struct ExportCancelled {};

// Entries between two looks at the cancel flag.
constexpr std::int64_t kCancelPollEntries = 4096;

class ItemReader {
  public:
    ItemReader(const PlaylistEntries& entries, QString playlistFolder, const QString& targetFolder,
               const std::atomic<bool>* cancel)
        : entries_(entries), from_(std::move(playlistFolder)), to_(targetFolder), cancel_(cancel) {}

    Item item(const Entry& entry) const {
        if (cancel_ && ++items_ % kCancelPollEntries == 0 &&
            cancel_->load(std::memory_order_relaxed))
            throw ExportCancelled();
        Item out;
        out.hasFile = entry.file.present() && !entries_.utf8(entry.file).isEmpty();
        if (out.hasFile) {
            const QString written = entries_.text(entry.file);
            out.where = locate(written, from_);
            // A relative path still names the same file from the new folder.
            out.file = out.where.relative ? to_.relativePath(out.where.path) : written;
        }
        out.hasTitle = entry.title.present();
        out.title = entries_.text(entry.title);
        if (entry.length.present())
            out.length = exportedLength(entries_.utf8(entry.length));
        return out;
    }

    // The entry's place as a URI, from its bytes: a percent escape of bytes
    // that are no UTF-8 names them still.
    QByteArray uri(const Entry& entry) const {
        return locationUri(entries_.utf8(entry.file), fromBytes_);
    }

  private:
    const PlaylistEntries& entries_;
    QString from_;
    QByteArray fromBytes_ = QFile::encodeName(from_);
    RelativePaths to_;
    const std::atomic<bool>* cancel_;
    mutable std::int64_t items_ = 0;
};

QByteArray utf8Line(const QString& text) {
    QByteArray line = text.toUtf8();
    line.append('\n');
    return line;
}

QByteArray writePls(const PlaylistEntries& entries, const ItemReader& reader) {
    QByteArray out = "[playlist]\n";
    if (entries.playlistName.present())
        out += utf8Line(QStringLiteral("PlaylistName=") + entries.text(entries.playlistName));
    std::int64_t n = 0;
    for (const Entry& entry : entries.entries) {
        const Item item = reader.item(entry);
        const QString number = QString::number(++n);
        if (item.hasFile)
            out += utf8Line(QStringLiteral("File") + number + QLatin1Char('=') + item.file);
        if (item.hasTitle)
            out += utf8Line(QStringLiteral("Title") + number + QLatin1Char('=') + item.title);
        out += utf8Line(QStringLiteral("Length") + number + QLatin1Char('=') +
                        item.length.value_or(QStringLiteral("-1")));
    }
    out += "NumberOfEntries=" + QByteArray::number(n) + "\nVersion=2\n";
    return out;
}

QByteArray writeM3u8(const PlaylistEntries& entries, const ItemReader& reader) {
    QByteArray out = "#EXTM3U\n";
    for (const Entry& entry : entries.entries) {
        const Item item = reader.item(entry);
        if (!item.hasFile)
            continue;
        out += utf8Line(QStringLiteral("#EXTINF:") + item.length.value_or(QStringLiteral("-1")) +
                        QLatin1Char(',') + item.title);
        // A line that starts with '#' is a directive, and players strip blanks
        // at a line's start: such a relative path gets the "./" that keeps it
        // the same path.
        const bool readOtherwise =
            !item.file.isEmpty() && QStringView(u"# \t\v\f").contains(item.file.front());
        out += utf8Line(readOtherwise ? QStringLiteral("./") + item.file : item.file);
    }
    return out;
}

// XML 1.0 takes no control characters but tab and the line ends, and no
// lone surrogates: each such character becomes U+FFFD.
QString xmlText(const QString& text) {
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const char16_t c = out[i].unicode();
        const bool pair =
            QChar::isHighSurrogate(c) && i + 1 < out.size() && out[i + 1].isLowSurrogate();
        if (pair) {
            ++i;
            continue;
        }
        const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                             (c >= 0xE000 && c <= 0xFFFD);
        if (!allowed)
            out[i] = QChar(QChar::ReplacementCharacter);
    }
    return out;
}

// Milliseconds of a length, none when they would not fit 64 bits.
std::optional<qint64> milliseconds(const QString& length) {
    const double ms = std::round(length.toDouble() * 1000.0);
    if (!(ms < 9.0e18))
        return std::nullopt;
    return static_cast<qint64>(ms);
}

QByteArray writeXspf(const PlaylistEntries& entries, const ItemReader& reader) {
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("playlist"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    xml.writeDefaultNamespace(QStringLiteral("http://xspf.org/ns/0/"));
    if (entries.playlistName.present())
        xml.writeTextElement(QStringLiteral("title"), xmlText(entries.text(entries.playlistName)));
    xml.writeStartElement(QStringLiteral("trackList"));
    for (const Entry& entry : entries.entries) {
        const Item item = reader.item(entry);
        if (!item.hasFile)
            continue;
        xml.writeStartElement(QStringLiteral("track"));
        xml.writeTextElement(QStringLiteral("location"), QString::fromLatin1(reader.uri(entry)));
        if (item.hasTitle)
            xml.writeTextElement(QStringLiteral("title"), xmlText(item.title));
        if (item.length) {
            if (const std::optional<qint64> ms = milliseconds(*item.length))
                xml.writeTextElement(QStringLiteral("duration"), QString::number(*ms));
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

QByteArray writeCsv(const PlaylistEntries& entries, const ItemReader& reader) {
    QByteArray out = csvTable(QStringLiteral("№;Название;Длительность;Файл"));
    std::int64_t n = 0;
    for (const Entry& entry : entries.entries) {
        const Item item = reader.item(entry);
        out += QByteArray::number(++n) + ';';
        appendCsvField(out, item.title.toUtf8());
        out += ';' + item.length.value_or(QString()).toUtf8() + ';';
        appendCsvField(out, item.file.toUtf8());
        out += "\r\n";
    }
    return out;
}

}  // namespace

std::optional<ExportFormat> formatOfPath(const QString& path) {
    const QString suffix = QFileInfo(path).suffix();
    for (const FormatInfo& info : kFormats) {
        if (suffix.compare(QLatin1String(info.extension), Qt::CaseInsensitive) == 0)
            return info.format;
    }
    return std::nullopt;
}

QString formatExtension(ExportFormat format) {
    return QLatin1String(infoOf(format).extension);
}

QStringList exportFilters() {
    QStringList filters;
    for (const FormatInfo& info : kFormats)
        filters << QString::fromUtf8(info.filter);
    return filters;
}

std::optional<ExportFormat> formatOfFilter(const QString& filter) {
    for (const FormatInfo& info : kFormats) {
        if (filter == QString::fromUtf8(info.filter))
            return info.format;
    }
    return std::nullopt;
}

std::optional<QString> exportedLength(QByteArrayView written) {
    const std::optional<std::int32_t> counted = listedSeconds(written);
    if (!counted)
        return std::nullopt;
    // Players read a plain value alike, its fraction too.
    if (const std::optional<QByteArrayView> plain = plainSeconds(written))
        return QString::fromLatin1(*plain);
    return QString::number(*counted);
}

QByteArray exportEntries(const PlaylistEntries& entries, ExportFormat format,
                         const QString& playlistFolder, const QString& targetFolder,
                         const std::atomic<bool>* cancel) {
    const ItemReader reader(entries, playlistFolder, targetFolder, cancel);
    switch (format) {
        case ExportFormat::Pls:
            return writePls(entries, reader);
        case ExportFormat::M3u8:
            return writeM3u8(entries, reader);
        case ExportFormat::Xspf:
            return writeXspf(entries, reader);
        case ExportFormat::Csv:
            return writeCsv(entries, reader);
    }
    return {};
}

std::int64_t linesNotKept(const PlaylistEntries& entries) {
    return std::count_if(entries.findings.begin(), entries.findings.end(), [](const Finding& f) {
        return f.kind == FindingKind::UnrecognisedLine || f.kind == FindingKind::RepeatedNumber;
    });
}

SaveResult saveEntriesAs(const QString& sourcePath, const QString& targetPath, ExportFormat format,
                         const std::atomic<bool>* cancel, ReadProgress* progress) {
    const QString shownTarget = QDir::toNativeSeparators(targetPath);
    const auto failed = [&shownTarget](SaveOutcome outcome, const QString& reason) {
        return SaveResult{
            outcome,
            QStringLiteral("Не удалось сохранить файл «%1»: %2.").arg(shownTarget, reason)};
    };
    // Refused before the reading, which may take long.
    if (const QString refusal = targetRefusal(targetPath); !refusal.isEmpty())
        return failed(SaveOutcome::WriteFailed, refusal);
    try {
        const EntriesLoad load = readEntriesFile(sourcePath, cancel, progress);
        if (!load.entries) {
            if (load.error.isEmpty())
                return {SaveOutcome::Cancelled, {}};
            return {SaveOutcome::Unreadable, load.error};
        }
        // A file cut or rewritten while it was read gives entries it never held.
        if (fileStamp(sourcePath) != std::optional<FileStamp>(load.stamp))
            return failed(SaveOutcome::SourceChanged,
                          QStringLiteral("список «%1» изменился, пока его читали; "
                                         "ничего не записано")
                              .arg(QDir::toNativeSeparators(sourcePath)));
        const QByteArray bytes = exportEntries(*load.entries, format, folderOf(sourcePath),
                                               folderOf(targetPath), cancel);
        const WriteResult written = writeFileSafely(
            targetPath, [&bytes](ByteSink& sink) { sink.append(bytes); }, cancel);
        if (written.cancelled)
            return {SaveOutcome::Cancelled, {}};
        if (!written.error.isEmpty())
            return failed(SaveOutcome::WriteFailed, written.error);
        return {SaveOutcome::Saved, {}};
    } catch (const ExportCancelled&) {
        return {SaveOutcome::Cancelled, {}};
    } catch (const std::bad_alloc&) {
        return {SaveOutcome::OutOfMemory,
                QStringLiteral("Не хватает памяти, чтобы сохранить файл «%1»; ничего не записано.")
                    .arg(shownTarget)};
    }
}

bool isSameFile(const QString& a, const QString& b) {
    const std::optional<FileStamp> first = fileStamp(a);
    const std::optional<FileStamp> second = fileStamp(b);
    return first && second && first->device == second->device && first->inode == second->inode;
}

}  // namespace korvelin::entries
