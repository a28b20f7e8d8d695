// Tests src/entries/playlist_export: each format saved and read back gives the
// same titles, lengths and files; the CSV guard against formulas; well-formed
// XML from hostile text; the save to a file.

#include "entries/csv.h"
#include "entries/length_bins.h"
#include "entries/location.h"
#include "entries/playlist_export.h"
#include "formats/csv.h"
#include "formats/formats.h"
#include "formats/m3u.h"
#include "formats/pls.h"
#include "formats/xspf.h"
#include "playlist/file_names.h"
#include "playlist/playlist_reader.h"
#include "playlist_samples.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>
#include <atomic>
#include <new>
#include <thread>

using namespace korvelin;
using namespace korvelin::entries;
using namespace korvelin::playlist;

namespace {

// Real folders, since ".." goes up from where a folder really is:
// Музыка/списки (the playlist's) and Музыка/другие/новые (the new file's).
QString gMusic;
// Built from gMusic at every call, so it holds a usable path only once initTestCase() has set
// gMusic. Before that it would name "/списки" at the root of the file system.
QString sourceFolder() {
    return gMusic + QStringLiteral("/списки");
}
// Two levels below gMusic, where the source folder is one level below. A relative place copied
// unchanged from the playlist would therefore resolve to a different file here, and the read-back
// would show it.
QString targetFolder() {
    return gMusic + QStringLiteral("/другие/новые");
}

// Texts with every character a format escapes, blanks at both ends.
const QByteArray kPlaylist =
    "[playlist]\n"
    "PlaylistName=Мой <список> & \"ещё\"\n"
    "File1=песни/Песня ;\"<&%#>.mp3\n"
    "Title1=  Привет; \"мир\" <b>&amp; 100% #1  \n"
    "Length1=245\n"
    "file2=/abs/path/x#y%20.mp3\n"
    "Title2==SUM(A1)\n"
    "Length2=-1\n"
    "File3=http://radio.example/stream?a=1&b=%20\n"
    "Title3=@user\n"
    "Length3= 187.25 \n"
    "File4=C:\\Music\\a;b.mp3\n"
    "Title4=-минус\n"
    "Length4=abc\n"
    "Title5=Без файла\n"
    "Length5=60\n"
    "File6=../#hash.mp3\n"
    "Title6=+плюс\n"
    "Length6=0\n"
    "File7=file:///abs/Файл%20один.mp3\n"
    "Title7=\tтаб\n"
    "Length7=3600\n"
    "File8=\\\\server\\share\\x.mp3\n"
    "NumberOfEntries=8\n"
    "Version=2\n";

// What an entry is, told apart from how a format spells it.
struct Read {
    // Compared character for character, so blanks at either end count as part of the title.
    QString title;
    QString length;  // seconds as written, or milliseconds for XSPF; empty for none
    QString where;   // a local file's absolute path; else as written
};

// QCOMPARE needs this operator. It finds it through the namespace of Read, so the two must stay in
// the same namespace.
bool operator==(const Read& a, const Read& b) {
    return a.title == b.title && a.length == b.length && a.where == b.where;
}

// QCOMPARE calls this to print both values when they differ, and frees the returned text itself.
// The three texts go into one arg() call on purpose: that form replaces all the markers in one
// pass, whereas chained calls would take the "%20" inside a title or place for another marker.
char* toString(const Read& r) {
    return QTest::toString(QStringLiteral("{%1|%2|%3}").arg(r.title, r.length, r.where));
}

// An entry without a file gives an empty string and not the folder itself, so it compares equal to
// the QString() that expected() uses.
QString resolved(const QString& written, const QString& folder) {
    return written.isEmpty() ? QString() : locate(written, folder).path;
}

// The entries of kPlaylist as every format must give them back.
QList<Read> expected(bool withoutFiles, bool milliseconds) {
    // Both spellings are written out by hand, so that the test does no arithmetic of its own:
    // 187.25 seconds has to come back as exactly 187250 milliseconds.
    const auto ms = [milliseconds](const char* seconds, const char* msText) {
        return QString::fromUtf8(milliseconds ? msText : seconds);
    };
    // In the order of the entry numbers, which roundTrip() relies on when it changes two of them
    // by index. The places are absolute: "../#hash.mp3" seen from sourceFolder() is gMusic +
    // "/#hash.mp3". Entry 2, written with -1, and entry 8, with no length line, both expect an
    // empty length.
    QList<Read> out{
        {QStringLiteral("  Привет; \"мир\" <b>&amp; 100% #1  "), ms("245", "245000"),
         sourceFolder() + QStringLiteral("/песни/Песня ;\"<&%#>.mp3")},
        {QStringLiteral("=SUM(A1)"), QString(), QStringLiteral("/abs/path/x#y%20.mp3")},
        {QStringLiteral("@user"), ms("187.25", "187250"),
         QStringLiteral("http://radio.example/stream?a=1&b=%20")},
        // No number: 0 s, as the list counts it.
        {QStringLiteral("-минус"), ms("0", "0"), QStringLiteral("C:\\Music\\a;b.mp3")},
        {QStringLiteral("Без файла"), ms("60", "60000"), QString()},
        {QStringLiteral("+плюс"), ms("0", "0"), gMusic + QStringLiteral("/#hash.mp3")},
        {QStringLiteral("\tтаб"), ms("3600", "3600000"), QStringLiteral("/abs/Файл один.mp3")},
        {QString(), QString(), QStringLiteral("\\\\server\\share\\x.mp3")},
    };
    // Index 4 is "Без файла", the one entry with no File line. Once it is gone the later entries
    // move up by one, so the network share goes from index 7 to index 6.
    if (withoutFiles)
        out.removeAt(4);
    return out;
}

// Joins two readings of the same bytes. readEntries() gives the entries in order with their
// places, and parsePlaylist() gives the titles and lengths as the list shows them. The loop steps
// through the list's tracks only at entries that have a title, since the list's tracks are matched
// to those.
QList<Read> readPls(const QByteArray& bytes) {
    // Korvelin's own list reading: titles and length cells.
    const LoadedPlaylist list = parsePlaylist(bytes);
    // The entry reading, for the files and the entries without a title.
    const PlaylistEntries entries = readEntries(bytes);
    QList<Read> out;
    std::int32_t track = 0;
    for (const Entry& e : entries.entries) {
        Read r;
        if (e.title.present()) {
            // Tracks count from 1, hence the increment before use. An entry without a title must
            // not advance the counter, or every later title would be compared with the wrong
            // entry.
            r.title = list.rows->tracks().title(++track);
            // A track's number and its row are different things, so the row is looked up before
            // the length is taken from column 2.
            const std::size_t row = list.rows->tracks().row(track);
            r.length = QString::fromUtf8(list.rows->subItemUtf8(row, 2).toByteArray());
        } else {
            // Entry 8 comes this way: it has no title, so its length is read from the entry's own
            // text.
            r.length = entries.text(e.length);
        }
        // PLS writes -1 where there is no length, even if the source had no Length line. Clearing
        // it gives the one form for "none" that expected() uses.
        if (r.length == QLatin1String("-1"))
            r.length.clear();
        // Resolved against the new file's folder, since that is where a player reading the new
        // file would start from.
        r.where = resolved(entries.text(e.file), targetFolder());
        out << r;
    }
    return out;
}

// A small strict reader that shares no code with the writer. On a wrong frame it returns an empty
// list, which roundTrip() reports as a wrong number of entries.
QList<Read> readM3u8(const QByteArray& bytes) {
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    // The last piece after the split is empty exactly when the bytes end with a line feed, so this
    // also demands that the final line is ended. Empty input fails at the first condition.
    if (lines.value(0) != QLatin1String("#EXTM3U") || !lines.last().isEmpty())
        return {};
    QList<Read> out;
    Read r;
    // Starts after the header and stops before the empty piece that follows the last line feed.
    // Without that upper bound the empty piece would be taken for a path and add an entry.
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.startsWith(QLatin1String("#EXTINF:"))) {
            // The first comma ends the length, so a title may hold commas of its own.
            const qsizetype comma = line.indexOf(QLatin1Char(','));
            // "#EXTINF:" is 8 characters long. In "#EXTINF:245,title" the comma is at 11, so
            // mid(8, 3) gives "245".
            r.length = line.mid(8, comma - 8);
            if (r.length == QLatin1String("-1"))
                r.length.clear();
            r.title = line.mid(comma + 1);
        } else if (!line.startsWith(QLatin1Char('#'))) {
            // A line that is no '#' line is the path and completes the entry. The title and length
            // come from the #EXTINF line read before it.
            r.where = resolved(line, targetFolder());
            out << r;
            // Starts afresh, so that a path without its own #EXTINF line shows up with an empty
            // title and length instead of those of the entry before.
            r = Read();
        }
    }
    return out;
}

// Walks the XML as a stream and collects a Read between the start and the end of a track. Lengths
// stay in milliseconds as the format has them, which is why roundTrip() asks expected() for
// milliseconds here.
QList<Read> readXspf(const QByteArray& bytes) {
    QXmlStreamReader xml(bytes);
    QList<Read> out;
    Read r;
    bool inTrack = false;
    while (!xml.atEnd()) {
        xml.readNext();
        // The entry is stored at the end tag, when its child elements have all been seen in
        // whatever order they came.
        if (xml.isEndElement() && xml.name() == QLatin1String("track")) {
            out << r;
            r = Read();
            inTrack = false;
        }
        if (!xml.isStartElement())
            continue;
        // Tells a track's title from a title of the playlist itself, which uses the same element
        // name outside the tracks.
        if (xml.name() == QLatin1String("track"))
            inTrack = true;
        if (xml.name() == QLatin1String("location")) {
            // Strict parsing takes no URI that would need repair. Such a place comes back empty
            // and fails the comparison, where the tolerant mode would hide a missing escape.
            const QUrl url(xml.readElementText(), QUrl::StrictMode);
            // A file URI is decoded to a plain path, as the other readers give it. An address
            // stays encoded, because the playlist's own "%20" must still be "%20" and not turn
            // into a blank.
            r.where = url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
        } else if (xml.name() == QLatin1String("title") && inTrack) {
            r.title = xml.readElementText();
        } else if (xml.name() == QLatin1String("duration")) {
            r.length = xml.readElementText();
        }
    }
    // The comparison would show just a wrong number of entries; the parser's message and line tell
    // what was malformed.
    if (xml.hasError())
        qWarning() << xml.errorString() << xml.lineNumber();
    // Entries read before a syntax error are thrown away, so broken XML cannot pass by having its
    // tracks at the front.
    return xml.hasError() ? QList<Read>{} : out;
}

// RFC 4180 with semicolons; a guarded formula loses its apostrophe.
QList<QStringList> csvRecords(const QByteArray& bytes) {
    // The byte-order mark is required, not just tolerated. Its three bytes are then cut off, or
    // they would become part of the first header field.
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return {};
    const QString text = QString::fromUtf8(bytes.mid(3));
    // Gives a null character past the end, so the look one character ahead needs no bounds check
    // of its own.
    const auto at = [&text](qsizetype i) { return i < text.size() ? text[i] : QChar(); };
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one: \"a\"\"b\" in the file is a"b. This
            // has to be tested before the closing quote below, or the field would end at the first
            // of the pair.
            if (c == QLatin1Char('"') && at(i + 1) == QLatin1Char('"'))
                field += text[++i];
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                field += c;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(';')) {
            record << field;
            field.clear();
        } else if (c == QLatin1Char('\r') && at(i + 1) == QLatin1Char('\n')) {
            // A record is stored only at CR LF. Text left over at the end without one is dropped,
            // so a missing last line end shows as a missing record.
            record << field;
            records << record;
            record.clear();
            field.clear();
            // Steps over the LF of the pair, which would otherwise begin the next record's first
            // field.
            ++i;
        } else {
            field += c;
        }
    }
    // Done after the parsing, on the finished values: the file's "'=SUM(A1)" becomes "=SUM(A1)".
    // The apostrophe goes only if one of the guarded characters follows it, and the size check
    // keeps f[1] in range.
    for (QStringList& r : records) {
        for (QString& f : r) {
            if (f.size() > 1 && f[0] == QLatin1Char('\'') &&
                QStringLiteral("=+-@\t\r").contains(f[1]))
                f.remove(0, 1);
        }
    }
    return records;
}

// Checks the frame of the table as well as its values. A wrong header, a row that has not four
// fields or a number out of sequence gives an empty list, which fails the size check in
// roundTrip().
QList<Read> readCsv(const QByteArray& bytes) {
    QList<QStringList> records = csvRecords(bytes);
    // The empty case is tested first because takeFirst() needs a record to take. It also removes
    // the header, so the loop below sees data rows only.
    if (records.isEmpty() ||
        records.takeFirst() != QStringList{QStringLiteral("№"), QStringLiteral("Название"),
                                           QStringLiteral("Длительность"), QStringLiteral("Файл")})
        return {};
    QList<Read> out;
    int n = 0;
    for (const QStringList& r : records) {
        // The size comes first so that r[0] exists. The numbers have to run 1, 2, 3 without a gap,
        // which catches rows that are lost, doubled or out of order.
        if (r.size() != 4 || r[0] != QString::number(++n))
            return {};
        // The length needs no clearing of -1 here: the CSV leaves the field empty where there is
        // none.
        out << Read{r[1], r[2], resolved(r[3], targetFolder())};
    }
    return out;
}

PlaylistEntries sample() {
    return readEntries(kPlaylist);
}

// Places no URI library takes as they are, each with the URI it must give and
// the bytes that URI's escapes decode to.
struct HostilePlace {
    // Names the test row, so a failure says which kind of place went wrong.
    const char* name;
    // Becomes the text after "FileN=" on a line of a PLS file, so it must hold no line break.
    QByteArray written;
    // Compared byte for byte, so this fixes which characters are escaped and not merely that the
    // result is valid.
    QByteArray uri;
    // Bytes and not a QString, because some of these are no UTF-8 and would not survive the
    // conversion.
    QByteArray decoded;
};

const QList<HostilePlace>& hostilePlaces() {
    static const QList<HostilePlace> places{
        {"an IPv6 host not closed", "http://[::1/x", "http:%2F%2F%5B::1/x", "http://[::1/x"},
        {"a port beyond 65535", "http://host:99999999/", "http:%2F%2Fhost:99999999/",
         "http://host:99999999/"},
        {"blanks in host and path", "http://ex ample.com/a b", "http:%2F%2Fex%20ample.com/a%20b",
         "http://ex ample.com/a b"},
        {"a percent that escapes nothing", "http://%zz/", "http:%2F%2F%25zz/", "http://%zz/"},
        {"a line feed escaped in the host", "javascript://%0Aalert(1)",
         "javascript:%2F%2F%0Aalert(1)", "javascript://\nalert(1)"},
        {"a path beyond the length limit of another system", "\\\\?\\C:\\x.mp3",
         "file:////%3F/C:/x.mp3", "file:////?/C:/x.mp3"},
        {"a file URL of bytes that are no UTF-8", "file:///m/%D0%BA%D0.mp3",
         "file:///m/%D0%BA%D0.mp3", "file:///m/\xD0\xBA\xD0.mp3"},
        {"an address of bytes that are no UTF-8", "http://h/%D0%BA%D0", "http://h/%D0%BA%D0",
         "http://h/\xD0\xBA\xD0"},
        {"brackets, hash and percent in a file name", "/m/[live] #1 100%.mp3",
         "file:///m/%5Blive%5D%20%231%20100%25.mp3", "file:///m/[live] #1 100%.mp3"},
        {"brackets and a second hash in an address", "http://h/a[1]?q=[2]#f#g",
         "http://h/a%5B1%5D?q=%5B2%5D#f%23g", "http://h/a[1]?q=[2]#f#g"},
        {"an IPv6 host and a port", "http://[::1]:8000/x", "http://[::1]:8000/x",
         "http://[::1]:8000/x"},
        {"user, query and fragment", "http://u:p@h:80/a?b=c&d=%20#t",
         "http://u:p@h:80/a?b=c&d=%20#t", "http://u:p@h:80/a?b=c&d= #t"},
        {"a host in another script", "http://пример.рф/песня",
         "http://%D0%BF%D1%80%D0%B8%D0%BC%D0%B5%D1%80.%D1%80%D1%84/"
         "%D0%BF%D0%B5%D1%81%D0%BD%D1%8F",
         "http://пример.рф/песня"},
        {"a control character in an address", "http://h/a\x01z", "http://h/a%01z",
         "http://h/a\x01z"},
        {"a share of another system", "\\\\server\\share\\x y.mp3", "file://server/share/x%20y.mp3",
         "file://server/share/x y.mp3"},
        {"a drive of another system", "C:\\Music\\a;b%.mp3", "file:///C:/Music/a;b%25.mp3",
         "file:///C:/Music/a;b%.mp3"},
        {"another machine's file URL", "file://otherhost/x y", "file://otherhost/x%20y",
         "file://otherhost/x y"},
        {"a scheme without slashes", "javascript:alert(1) x", "javascript:alert(1)%20x",
         "javascript:alert(1) x"},
        {"data with blanks and hashes", "data:text/plain,a b#c#d", "data:text/plain,a%20b#c%23d",
         "data:text/plain,a b#c#d"},
        {"a relative path with a blank first", "песни/ a.mp3",
         "file:///srv/a/%D0%BF%D0%B5%D1%81%D0%BD%D0%B8/%20a.mp3", "file:///srv/a/песни/ a.mp3"},
    };
    return places;
}

// The XSPF of one entry for each hostile place.
QByteArray hostileXspf() {
    QByteArray pls = "[playlist]\n";
    int n = 0;
    // Numbering from 1 in the table's order keeps entry and table index in step.
    for (const HostilePlace& place : hostilePlaces())
        pls += "File" + QByteArray::number(++n) + '=' + place.written + '\n';
    return exportEntries(readEntries(pls), formats::xspf(), QStringLiteral("/srv/a"),
                         QStringLiteral("/srv/b"));
}

// The locations in document order, as bytes with their escapes untouched. Malformed XML gives an
// empty list, which fails the callers' comparison of the sizes before they index into it.
QList<QByteArray> xspfLocations(const QByteArray& xspf) {
    QXmlStreamReader xml(xspf);
    QList<QByteArray> out;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement &&
            xml.name() == QLatin1String("location"))
            out << xml.readElementText().toUtf8();
    }
    return xml.hasError() ? QList<QByteArray>{} : out;
}

// Only what RFC 3986 lets a URI hold, every '%' starting an escape.
bool onlyUriCharacters(const QByteArray& uri) {
    // The percent sign is left out on purpose: it is allowed only as the start of an escape and is
    // handled apart in the loop.
    static const QByteArray kAllowed =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~:/?#[]@!$&'()*+,;=";
    for (qsizetype i = 0; i < uri.size(); ++i) {
        if (uri[i] == '%') {
            // An escape cut off by the end is refused: in "a%4" the sign is at 1 and 1 + 2 reaches
            // the size 3. The casts are needed since a char may be negative, which isxdigit() does
            // not accept. The two digits are then passed again by the loop as ordinary allowed
            // characters.
            if (i + 2 >= uri.size() || !isxdigit(static_cast<unsigned char>(uri[i + 1])) ||
                !isxdigit(static_cast<unsigned char>(uri[i + 2])))
                return false;
        } else if (!kAllowed.contains(uri[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

// QTest runs each private slot as a test in the order declared, with initTestCase() before the
// others. A slot whose name ends in _data fills the table for the slot of the same name and is not
// a test itself. The tests share gMusic and its folders; those that write files make temporary
// folders of their own.
class TestPlaylistExport : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void plsLayout();
    void largeListInOrder();
    void sinkStopsTheWriters_data();
    void sinkStopsTheWriters();
    void csvGuardsFormulas();
    void csvQuotesSeparatorsAnywhere();
    void textsSplitInsideACharacter();
    void xmlFromHostileText();
    void m3u8PathStart_data();
    void m3u8PathStart();
    void xspfHostilePlaces_data();
    void xspfHostilePlaces();
    void xspfReadByPython();
    void csvReadByPython();
    void lengths_data();
    void lengths();
    void saveToFile();
    void saveFailures();
    void exportCancels();
    void sourceChangesWhileRead();
    void linesLeftOut();
    void relativePathsThroughLinks();
    void folderThatIsNoUtf8();

  private:
    // Holds the folders under gMusic and deletes them when the test object goes, so it has to
    // outlive the tests that use sourceFolder() and targetFolder().
    QTemporaryDir dir_;
};

// If a check fails here, QTest runs none of the other tests, so they may take the folders as
// given.
void TestPlaylistExport::initTestCase() {
    QVERIFY(dir_.isValid());
    // Must come before the two mkpath() calls below, since both folder functions build on this
    // value.
    gMusic = dir_.filePath(QStringLiteral("Музыка"));
    QVERIFY(QDir().mkpath(sourceFolder() + QStringLiteral("/песни")));
    QVERIFY(QDir().mkpath(targetFolder()));
}

// Rows come from the table of formats and not from a list kept here, so a new format with a writer
// is tested at once. Formats without a writer can only be read and get no row.
void TestPlaylistExport::roundTrip_data() {
    QTest::addColumn<QString>("format");
    for (const formats::Format* format : formats::all()) {
        if (format->writer)
            QTest::newRow(qPrintable(format->name)) << format->name;
    }
}

// Exports the sample from one folder to another, reads the result back with the reader for that
// format and compares it with the entries the format can hold.
void TestPlaylistExport::roundTrip() {
    QFETCH(QString, format);
    // Always finds its format, because the name came from the same table in roundTrip_data(). The
    // iterator points to a pointer, hence the double dereference below.
    const auto named = std::find_if(formats::all().begin(), formats::all().end(),
                                    [&](const formats::Format* f) { return f->name == format; });
    const formats::Format& f = **named;
    const QByteArray bytes = exportEntries(sample(), f, sourceFolder(), targetFolder());
    QList<Read> got;
    QList<Read> want;
    // A written format without its read-back here fails.
    if (&f == &formats::pls()) {
        got = readPls(bytes);
        want = expected(false, false);
    } else if (&f == &formats::m3u()) {
        got = readM3u8(bytes);
        // M3U lists paths, so the entry without a file is not expected back.
        want = expected(true, false);
    } else if (&f == &formats::xspf()) {
        got = readXspf(bytes);
        // Like M3U it drops the entry without a file, and it counts in milliseconds.
        want = expected(true, true);
        // The other system's paths as the file URIs that name them there.
        want[3].where = QStringLiteral("/C:/Music/a;b.mp3");
        want[6].where = QStringLiteral("//server/share/x.mp3");
    } else if (&f == &formats::csv()) {
        got = readCsv(bytes);
        want = expected(false, false);
    } else {
        QFAIL("no read-back for this format");
    }
    // Has to come before the loop: a failing QCOMPARE leaves the function, so got[i] is never read
    // past its end.
    QCOMPARE(got.size(), want.size());
    for (qsizetype i = 0; i < want.size(); ++i)
        QCOMPARE(got[i], want[i]);
}

// Entry 7 stands before entry 3 in the text, and the export has them the other way round: 3
// becomes File1 and 7 becomes File2. Source and target folder are the same, so the paths stay as
// written.
void TestPlaylistExport::plsLayout() {
    const QByteArray bytes = exportEntries(readEntries("[playlist]\nFile7=a.mp3\nTitle7=A\n"
                                                       "Length7=5\nFile3=b.mp3\nLength3=-1\n"),
                                           formats::pls(), sourceFolder(), sourceFolder());
    // Numbered from 1 in the entries' order, no title line where there was none.
    QCOMPARE(bytes, QByteArray("[playlist]\nFile1=b.mp3\nLength1=-1\nFile2=a.mp3\nTitle2=A\n"
                               "Length2=5\nNumberOfEntries=2\nVersion=2\n"));
}

// A long list is written in blocks on several threads and more than one
// round of them: every entry once, numbered and in order, with the tail last.
namespace {

// A list of more blocks than the writers hold at once, as PLS, with the M3U8
// its entries give.
struct LargeList {
    QByteArray pls = "[playlist]\n";
    QByteArray m3u8 = "#EXTM3U\n";
    // sinkStopsTheWriters_data() depends on this number: with the present block size it makes 18
    // blocks. Change it and the row for the tail has to change as well.
    int count = 70001;
    LargeList() {
        // Each entry's PLS lines serve twice, as the input and as the expected output: numbers run
        // from 1 without gaps, and the paths are plain names that stay the same if the folder
        // does.
        for (int n = 1; n <= count; ++n) {
            const QByteArray number = QByteArray::number(n);
            // Runs from 0 to 599 and starts over, so neighbours differ and a swapped pair would
            // show. Entry 600 has length 0, which must be written as 0 and not as none.
            const QByteArray length = QByteArray::number(n % 600);
            pls += "File" + number + "=t" + number + ".mp3\nTitle" + number + "=Ё" + number +
                   "\nLength" + number + '=' + length + '\n';
            m3u8 += "#EXTINF:" + length + ",Ё" + number + "\nt" + number + ".mp3\n";
        }
    }
};

// Takes so many pieces, then refuses the rest or throws.
class StoppingSink : public ByteSink {
  public:
    // With taken = 1 the first piece is accepted and the second is refused or throws.
    StoppingSink(int taken, bool throws) : left_(taken), throws_(throws) {}
    // Follows the contract of ByteSink that the writers rely on: true asks for more, false ends
    // the writing. The call is counted before the decision, so the refused or throwing call is in
    // the count too.
    bool append(QByteArrayView piece) override {
        ++calls;
        // The count goes on below zero if the sink is asked again, so it never starts to accept
        // pieces after a refusal.
        if (left_-- > 0) {
            bytes.append(piece);
            return true;
        }
        if (throws_)
            throw std::bad_alloc();
        return false;
    }
    QByteArray bytes;  // what it took
    int calls = 0;

  private:
    int left_;
    bool throws_;
};

}  // namespace

// The expected texts are built entry by entry in LargeList, so a block lost, doubled or misplaced
// by the threads changes the result.
void TestPlaylistExport::largeListInOrder() {
    LargeList list;
    const PlaylistEntries entries = readEntries(list.pls);
    QCOMPARE(exportEntries(entries, formats::m3u(), sourceFolder(), sourceFolder()), list.m3u8);
    // LargeList leaves out the closing lines, so that pls can be extended here from input to
    // expected output. The entries were read before this.
    list.pls += "NumberOfEntries=" + QByteArray::number(list.count) + "\nVersion=2\n";
    QCOMPARE(exportEntries(entries, formats::pls(), sourceFolder(), sourceFolder()), list.pls);
}

void TestPlaylistExport::sinkStopsTheWriters_data() {
    QTest::addColumn<int>("taken");  // pieces: the head, a block each, the tail
    QTest::addColumn<bool>("throws");
    // Nothing is taken at all, not even the opening line.
    QTest::newRow("the head refused") << 0 << false;
    // The head is taken, so the refusal meets the first piece that the threads made.
    QTest::newRow("the first block refused") << 1 << false;
    // The head and eight blocks are taken, which leaves ten blocks of the 18 unwritten.
    QTest::newRow("a block refused while others are made") << 9 << false;
    // The head and all 18 blocks are taken. With a different number of blocks the refusal would
    // meet a block, or not come at all and fail the count of calls.
    QTest::newRow("the tail refused") << 19 << false;
    // The exception must reach the caller as std::bad_alloc, after the threads have been dealt
    // with.
    QTest::newRow("a block throws") << 9 << true;
}

// The threads stop and are joined when the sink stops taking blocks: what it
// took is the file's start in order, and it is asked no more.
void TestPlaylistExport::sinkStopsTheWriters() {
    QFETCH(int, taken);
    QFETCH(bool, throws);
    const PlaylistEntries entries = readEntries(LargeList().pls);
    // Written without a stop, as the measure for what the sink received.
    const QByteArray whole = exportEntries(entries, formats::pls(), sourceFolder(), sourceFolder());
    StoppingSink sink(taken, throws);
    bool threw = false;
    try {
        // A refusal returns normally and an exception passes through, which is what the comparison
        // of threw with throws checks.
        writeEntries(entries, formats::pls(), sourceFolder(), sourceFolder(), sink);
    } catch (const std::bad_alloc&) {
        threw = true;
    }
    QCOMPARE(threw, throws);
    // The pieces taken plus the one that was refused or threw. One more would mean that the
    // writers went on asking.
    QCOMPARE(sink.calls, taken + 1);
    // An empty text is the start of any other, so without this the next check would pass even if
    // nothing had arrived.
    QVERIFY(!sink.bytes.isEmpty() || taken == 0);
    QVERIFY(whole.startsWith(sink.bytes));
    // Shows that the stop really cost something: for every row at least the tail must be missing.
    QVERIFY(sink.bytes.size() < whole.size());
}

void TestPlaylistExport::csvGuardsFormulas() {
    const QByteArray bytes =
        exportEntries(readEntries("File1==HYPERLINK(\"x\")\nTitle1=@SUM(1)\nFile2=a.mp3\n"
                                  "Title2=\t=1\nFile3=b.mp3\nTitle3=a=b\n"),
                      formats::csv(), sourceFolder(), sourceFolder());
    const QList<QByteArray> lines = bytes.split('\n');
    // The file is guarded like the title, and its own quotes are doubled. The empty field between
    // them is the missing length.
    QCOMPARE(lines[1], QByteArray("1;\"'@SUM(1)\";;\"'=HYPERLINK(\"\"x\"\")\"\r"));
    QCOMPARE(lines[2], QByteArray("2;\"'\t=1\";;a.mp3\r"));
    // Only the first character decides: "a=b" gets neither apostrophe nor quotes.
    QCOMPARE(lines[3], QByteArray("3;a=b;;b.mp3\r"));
}

// A separator at any place of a field, eight bytes at a time or in the rest,
// gets the field quoted; bytes beyond ASCII alone do not.
void TestPlaylistExport::csvQuotesSeparatorsAnywhere() {
    // The four characters that would break a record apart if they stood in an unquoted field.
    for (const char separator : {';', '"', '\n', '\r'}) {
        // The field is 22 bytes long: "Ёлка " takes 9 and the x's 13. Positions 0 to 15 fall into
        // two steps of eight bytes and 16 to 18 into the rest, so both ways of searching meet a
        // separator.
        for (int at = 0; at < 19; ++at) {
            QByteArray field = QByteArray("Ёлка ") + QByteArray(19 - 6, 'x');
            // May replace half of a two-byte letter and leave invalid UTF-8. That is fine, as the
            // check goes by bytes.
            field[at] = separator;
            QVERIFY2(csvNeedsQuotes(field), field.toHex().constData());
        }
    }
    // High bytes next to ordinary letters must not be mistaken for a separator when eight are
    // tested together.
    QVERIFY(!csvNeedsQuotes("Ёлка Небо \xFF\x80 abcdefghijklmnop"));
    QVERIFY(!csvNeedsQuotes(QByteArray()));
}

// Two values that are no UTF-8 each, though the one's end and the other's
// start make a character: each is still written as the list shows it, with
// U+FFFD.
void TestPlaylistExport::textsSplitInsideACharacter() {
    // Built by hand, so that the two values are added to the texts one right after the other.
    PlaylistEntries entries;
    Entry entry;
    entry.number = 1;
    // D0 opens a two-byte character and 91 in the title could complete it: together they are the
    // letter "Б". Decoded as one run they would give that letter, while decoded apart each gives
    // its own U+FFFD.
    entry.file = {entries.texts.addValue(QByteArrayView("a\xD0")), 2};
    // The literal is split because "b" is a hexadecimal digit, and "\x91b" would be read as one
    // escape.
    entry.title = {entries.texts.addValue(QByteArrayView("\x91"
                                                         "b")),
                   3};
    entries.entries.push_back(entry);
    const QByteArray bytes = exportEntries(entries, formats::pls(), sourceFolder(), sourceFolder());
    QCOMPARE(bytes, QByteArray("[playlist]\nFile1=a\xEF\xBF\xBD\nTitle1=\xEF\xBF\xBD"
                               "b\nLength1=-1\nNumberOfEntries=1\nVersion=2\n"));
}

// XML 1.0 forbids these control characters even as character references, so the title gets U+FFFD
// in their place. The location keeps its character, because there it is written as the escape %01.
// "]]>" and "&lt;" must come back as plain text and not as markup.
void TestPlaylistExport::xmlFromHostileText() {
    const QByteArray bytes =
        exportEntries(readEntries("File1=a\x01.mp3\nTitle1=x\x02y\x1f]]>&lt;\nLength1=1\n"),
                      formats::xspf(), sourceFolder(), sourceFolder());
    QXmlStreamReader xml(bytes);
    QString title;
    QString location;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("title"))
            title = xml.readElementText();
        else if (xml.isStartElement() && xml.name() == QLatin1String("location"))
            location = xml.readElementText();
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(title, QStringLiteral("x\uFFFDy\uFFFD]]>&lt;"));
    QCOMPARE(QUrl(location).toLocalFile(), sourceFolder() + QStringLiteral("/a\x01.mp3"));
    // The declaration must be the very first bytes, with no byte-order mark or blank before it.
    QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
}

void TestPlaylistExport::m3u8PathStart_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("line");
    // Without the "./" the path would read as a comment and the entry would lose its file.
    QTest::newRow("a directive's '#'") << QByteArray("#1.mp3") << QByteArray("./#1.mp3");
    QTest::newRow("a blank") << QByteArray(" lead.mp3") << QByteArray("./ lead.mp3");
    QTest::newRow("a tab") << QByteArray("\tlead.mp3") << QByteArray("./\tlead.mp3");
    QTest::newRow("a blank after the folder")
        << QByteArray("sub/ lead.mp3") << QByteArray("sub/ lead.mp3");
    // An address is left alone: "./" in front would turn it into a local path.
    QTest::newRow("an address") << QByteArray("http://h/#x") << QByteArray("http://h/#x");
}

// Players strip a line's leading blanks and skip '#' lines: a path that starts
// so gets "./" in front, which names the same file.
void TestPlaylistExport::m3u8PathStart() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, line);
    // Source and target folder are the same, so any change to the path comes from the rule for its
    // first character.
    const QByteArray bytes = exportEntries(readEntries("File1=" + file + "\nTitle1=a\nLength1=5\n"),
                                           formats::m3u(), sourceFolder(), sourceFolder());
    QCOMPARE(bytes, "#EXTM3U\n#EXTINF:5,a\n" + line + '\n');
}

// Passes the index alone; the test looks the place up in the same table, whose order matches the
// locations.
void TestPlaylistExport::xspfHostilePlaces_data() {
    QTest::addColumn<int>("index");
    for (int i = 0; i < hostilePlaces().size(); ++i)
        QTest::newRow(hostilePlaces()[i].name) << i;
}

// Every place is written, as a URI whose escapes give back the bytes the
// playlist names.
void TestPlaylistExport::xspfHostilePlaces() {
    QFETCH(int, index);
    const HostilePlace& place = hostilePlaces()[index];
    // The whole list is exported for each row. The size is compared first, since one place left
    // out would shift the later ones and blame the wrong row.
    const QList<QByteArray> locations = xspfLocations(hostileXspf());
    QCOMPARE(locations.size(), hostilePlaces().size());
    const QByteArray& uri = locations[index];
    QCOMPARE(uri, place.uri);
    QVERIFY(onlyUriCharacters(uri));
    // Decoded to bytes, so that a lone D0, which is half a character, can be compared too.
    QCOMPARE(QByteArray::fromPercentEncoding(uri), place.decoded);
    // A URL reader takes it, except a host escaped as UTF-8, which RFC 3986
    // allows and Qt does not.
    if (!place.uri.startsWith("http://%D0"))
        QVERIFY2(QUrl(QString::fromLatin1(uri), QUrl::StrictMode).isValid(), uri.constData());
}

// Python's csv module reads the saved CSV into the same records as the test's
// reader: the byte-order mark, semicolons, quotes and line ends as a
// spreadsheet takes them.
void TestPlaylistExport::csvReadByPython() {
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        QSKIP("python3 is not installed");
    const QByteArray bytes =
        exportEntries(sample(), formats::csv(), sourceFolder(), targetFolder());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.csv"));
    QFile file(path);
    // The file is closed before Python starts, which makes sure that the bytes have left the
    // buffer.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    // "utf-8-sig" drops the byte-order mark, and newline="" leaves the line ends to the csv
    // module. json.dumps() escapes everything beyond ASCII, so the answer does not depend on the
    // encoding of Python's output.
    static const char kScript[] = R"py(
import csv, json, sys
with open(sys.argv[1], encoding="utf-8-sig", newline="") as f:
    print(json.dumps(list(csv.reader(f, delimiter=";"))))
)py";
    QProcess run;
    run.start(python, {QStringLiteral("-c"), QString::fromUtf8(kScript), path});
    QVERIFY(run.waitForFinished(30000));
    // A Python traceback lands here and is shown by the failed comparison, before the output is
    // looked at.
    QCOMPARE(run.readAllStandardError(), QByteArray());
    const QJsonArray rows = QJsonDocument::fromJson(run.readAllStandardOutput()).array();
    QList<QStringList> read;
    for (const auto& row : rows) {
        QStringList record;
        for (const auto& field : row.toArray()) {
            QString text = field.toString();
            // A guarded formula loses its apostrophe, as in csvRecords.
            if (text.size() > 1 && text[0] == QLatin1Char('\'') &&
                QStringLiteral("=+-@\t\r").contains(text[1]))
                text.remove(0, 1);
            record << text;
        }
        read << record;
    }
    const QList<QStringList> want = csvRecords(bytes);
    // Two empty lists would compare equal, so this makes sure that there is a header and more than
    // one row to compare.
    QVERIFY(want.size() > 2);
    QCOMPARE(read, want);
}

// Python's XML parser and its URL decoding read the same places, each a URI
// by the grammar of RFC 3986.
void TestPlaylistExport::xspfReadByPython() {
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        QSKIP("python3 is not installed");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hostile.xspf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(hostileXspf());
    file.close();
    // The pattern is built up from the parts of the grammar and must match the whole text. The
    // decoded bytes are printed in hexadecimal, since some are no UTF-8 and one place holds a line
    // feed that would split its line.
    static const char kScript[] = R"py(
import re, sys, urllib.parse, xml.etree.ElementTree as ET
u = r"[A-Za-z0-9._~-]"; p = r"%[0-9A-Fa-f]{2}"; s = r"[!$&'()*+,;=]"
pchar = f"(?:{u}|{p}|{s}|[:@])"
host = rf"(?:\[(?:[0-9A-Fa-f:.]+|v[0-9A-Fa-f]+\.(?:{u}|{s}|:)+)\]|(?:{u}|{p}|{s})*)"
authority = rf"(?:(?:{u}|{p}|{s}|:)*@)?{host}(?::[0-9]*)?"
hier = rf"(?://{authority}(?:/{pchar}*)*|/?(?:{pchar}+(?:/{pchar}*)*)?)"
uri = re.compile(rf"[A-Za-z][A-Za-z0-9+.-]*:{hier}(?:\?(?:{pchar}|[/?])*)?(?:#(?:{pchar}|[/?])*)?")
ns = {"x": "http://xspf.org/ns/0/"}
for loc in ET.parse(sys.argv[1]).getroot().iterfind("x:trackList/x:track/x:location", ns):
    text = loc.text or ""
    print(("ok " if uri.fullmatch(text) else "BAD ") + urllib.parse.unquote_to_bytes(text).hex())
)py";
    QProcess run;
    run.start(python, {QStringLiteral("-c"), QString::fromUtf8(kScript), path});
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.readAllStandardError(), QByteArray());
    QList<QByteArray> want;
    for (const HostilePlace& place : hostilePlaces())
        want << "ok " + place.decoded.toHex();
    QByteArray out = run.readAllStandardOutput();
    // Removes the line feed after the last line, which would otherwise add an empty item to the
    // split.
    out.chop(1);
    QCOMPARE(out.split('\n'), want);
}

// A plain number is exported as written, without its outer blanks: "0245" stays "0245". Anything
// else is cut to its leading number and rounded, and a result below zero or too large gives no
// length.
void TestPlaylistExport::lengths_data() {
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QString>("exported");  // "-" for none
    QTest::newRow("whole") << QByteArray("245") << QStringLiteral("245");
    QTest::newRow("fraction and blanks") << QByteArray(" \t187.25 ") << QStringLiteral("187.25");
    QTest::newRow("zero") << QByteArray("0") << QStringLiteral("0");
    QTest::newRow("leading zeros") << QByteArray("0245") << QStringLiteral("0245");
    QTest::newRow("a stream") << QByteArray("-1") << QStringLiteral("-");
    QTest::newRow("below zero") << QByteArray("-5 sec") << QStringLiteral("-");
    QTest::newRow("beyond 32 bits") << QByteArray("3000000000") << QStringLiteral("-");
    QTest::newRow("infinite") << QByteArray("1e999") << QStringLiteral("-");
    // The list's leading number, in the whole seconds it counts.
    QTest::newRow("digits then text") << QByteArray("245 sec") << QStringLiteral("245");
    QTest::newRow("plus sign") << QByteArray("+187") << QStringLiteral("187");
    QTest::newRow("exponent") << QByteArray("1e2") << QStringLiteral("100");
    QTest::newRow("Cyrillic text") << QByteArray("12 сек") << QStringLiteral("12");
    // Blanks are dropped even between digits, so "1 2" counts as 12 and not as 1.
    QTest::newRow("blanks between digits") << QByteArray(" 1 2 ") << QStringLiteral("12");
    QTest::newRow("two points") << QByteArray("1.2.3") << QStringLiteral("1");
    // A half goes to the even neighbour: 2.5 gives 2 and 3.5 in the next row gives 4.
    QTest::newRow("half to even") << QByteArray("2.5 x") << QStringLiteral("2");
    QTest::newRow("half to even, up") << QByteArray("3.5 x") << QStringLiteral("4");
    QTest::newRow("text") << QByteArray("abc") << QStringLiteral("0");
    // An empty value counts as 0, which is different from the no length of a stream.
    QTest::newRow("empty") << QByteArray() << QStringLiteral("0");
    QTest::newRow("a point alone") << QByteArray(".") << QStringLiteral("0");
    // Digits of other scripts are no digits here, so the text has no leading number and counts as
    // 0.
    QTest::newRow("Arabic-Indic digits") << QByteArray("\u0661\u0662") << QStringLiteral("0");
}

// The written length is the one the list counts: the list reads the new
// file's length line as it read the old one's.
void TestPlaylistExport::lengths() {
    QFETCH(QByteArray, written);
    QFETCH(QString, exported);
    const std::optional<QString> got = exportedLength(written);
    QCOMPARE(got.value_or(QStringLiteral("-")), exported);
    // Runs a length through the list's own reading, as the only entry of a small playlist, so both
    // sides are judged by the code that the user sees.
    const auto listed = [](const QByteArray& length) {
        const LoadedPlaylist list = parsePlaylist("Title1=t\nLength1=" + length + '\n');
        return trackLengths(*list.rows).counted;
    };
    const std::vector<TrackLength> before = listed(written);
    // No length goes out as -1, as the PLS writer puts it.
    const std::vector<TrackLength> after = listed(got.value_or(QStringLiteral("-1")).toUtf8());
    // A length that was not counted before must not be counted afterwards. It also makes after[0]
    // valid wherever before[0] is.
    QCOMPARE(after.size(), before.size());
    if (!before.empty())
        QCOMPARE(after[0].seconds, before[0].seconds);
}

void TestPlaylistExport::saveToFile() {
    const testing::TemporaryPlaylist playlist(
        "[playlist]\nFile1=music/a.mp3\nTitle1=A\nLength1=5\n");
    QVERIFY(playlist.written());
    const QString source = playlist.path();
    const QDir dir = QFileInfo(source).dir();
    QVERIFY(dir.mkdir(QStringLiteral("out")));
    // One folder below the playlist, so "music/a.mp3" has to become "../music/a.mp3".
    const QString target = dir.filePath(QStringLiteral("out/новый.m3u8"));
    QCOMPARE(saveEntriesAs(source, target, formats::m3u()).outcome, SaveOutcome::Saved);
    QFile saved(target);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("#EXTM3U\n#EXTINF:5,A\n../music/a.mp3\n"));
    // Two spellings of one file must be recognised as the same, so the paths cannot simply be
    // compared as text.
    QVERIFY(isSameFile(source, dir.filePath(QStringLiteral("out/../playlist.pls"))));
    QVERIFY(!isSameFile(source, target));
    // A file that does not exist is not the same as anything, even under an identical path.
    QVERIFY(!isSameFile(dir.filePath(QStringLiteral("missing")),
                        dir.filePath(QStringLiteral("missing"))));
}

void TestPlaylistExport::saveFailures() {
    const testing::TemporaryPlaylist playlist("[playlist]\nFile1=a.mp3\n");
    QVERIFY(playlist.written());
    const QString source = playlist.path();
    const QDir dir = QFileInfo(source).dir();
    // A folder in the way: the folder stays, the reason names the file.
    const QString folder = dir.filePath(QStringLiteral("taken.csv"));
    QVERIFY(dir.mkdir(QStringLiteral("taken.csv")));
    // The source is readable here, so the failure can come only from the target.
    SaveResult saved = saveEntriesAs(source, folder, formats::csv());
    QCOMPARE(saved.outcome, SaveOutcome::WriteFailed);
    QCOMPARE(saved.error,
             QStringLiteral("Не удалось сохранить файл «%1»: это папка, а не файл.").arg(folder));
    QVERIFY(QFileInfo(folder).isDir());
    const QString nowhere = dir.filePath(QStringLiteral("нет/b.csv"));
    // The folder "нет" was never made, and saving must report that.
    QCOMPARE(saveEntriesAs(source, nowhere, formats::csv()).error,
             QStringLiteral("Не удалось сохранить файл «%1»: папка не найдена.").arg(nowhere));
    // A source that cannot be read says so, and nothing is written.
    const QString target = dir.filePath(QStringLiteral("c.csv"));
    saved = saveEntriesAs(dir.filePath(QStringLiteral("missing.pls")), target, formats::csv());
    QCOMPARE(saved.outcome, SaveOutcome::Unreadable);
    QVERIFY(saved.error.contains(QStringLiteral("missing.pls")));
    QVERIFY(!QFile::exists(target));
    // A set cancel flag writes nothing and says nothing.
    const std::atomic<bool> cancel{true};
    // The same source and a free target, so nothing but the flag can stop the saving.
    saved = saveEntriesAs(source, target, formats::csv(), &cancel);
    QCOMPARE(saved.outcome, SaveOutcome::Cancelled);
    QCOMPARE(saved.error, QString());
    QVERIFY(!QFile::exists(target));
}

// The writers look at the cancel flag as they go, so that a cancel of a long
// export takes effect at once.
void TestPlaylistExport::exportCancels() {
    // Large enough that the writers have real work in which to look at the flag.
    QByteArray bytes = "[playlist]\n";
    for (int n = 1; n <= 20000; ++n)
        bytes += "File" + QByteArray::number(n) + "=a.mp3\n";
    const PlaylistEntries entries = readEntries(bytes);
    const std::atomic<bool> cancel{true};
    for (const formats::Format* format : formats::all()) {
        if (!format->writer)
            continue;
        // First without the flag: the export works, so the exception below can be put down to the
        // cancel.
        QVERIFY(!exportEntries(entries, *format, sourceFolder(), sourceFolder()).isEmpty());
        bool stopped = false;
        try {
            // A cancelled export ends with an exception and not with a partial result. Its type is
            // left open here.
            exportEntries(entries, *format, sourceFolder(), sourceFolder(), &cancel);
        } catch (...) {
            stopped = true;
        }
        QVERIFY(stopped);
    }
}

// A playlist that grows while it is read is not saved in part.
void TestPlaylistExport::sourceChangesWhileRead() {
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("growing.pls"));
    // The size gives the other thread time to add lines while the file is still being read.
    QByteArray bytes = "[playlist]\n";
    for (int n = 1; n <= 400000; ++n)
        bytes += "File" + QByteArray::number(n) + "=music/a rather long name " +
                 QByteArray::number(n) + ".mp3\n";
    {
        // The inner block closes the file, so the whole list is on disk before the save and the
        // second writer begin.
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }
    const QString target = dir.filePath(QStringLiteral("out.m3u8"));
    // An existing target shows more than a missing one would: the failed save must leave its old
    // content.
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    old.close();
    // Lines are added all through the read.
    std::atomic<bool> done{false};
    // Appends through a handle of its own and flushes every line, so the growth reaches the file
    // at once and not when a buffer fills. It runs until done is set.
    std::thread writer([&] {
        QFile f(source);
        if (!f.open(QIODevice::Append))
            return;
        for (int n = 0; !done; ++n) {
            f.write("File" + QByteArray::number(500000 + n) + "=more.mp3\n");
            f.flush();
        }
    });
    const SaveResult saved = saveEntriesAs(source, target, formats::m3u());
    // The thread is stopped and joined before the first QCOMPARE. A failing one returns at once,
    // and destroying a thread that is still joinable ends the program.
    done = true;
    writer.join();
    QCOMPARE(saved.outcome, SaveOutcome::SourceChanged);
    QCOMPARE(saved.error,
             QStringLiteral("Не удалось сохранить файл «%1»: список «%2» изменился, пока его "
                            "читали; ничего не записано.")
                 .arg(target, source));
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("old"));
}

// What a PLS from the entries leaves out of the file it was read from.
void TestPlaylistExport::linesLeftOut() {
    // The header, the count and the version are written anew by the export, so they do not count
    // as lost.
    QCOMPARE(linesNotKept(readEntries("[playlist]\nFile1=a\nTitle1=A\nLength1=5\n"
                                      "NumberOfEntries=1\nVersion=2\n")),
             0);
    // The three are the line of no known form, one of the two File1 lines and the comment. The
    // blank line is not counted, and Title2 is kept as an entry without a file.
    QCOMPARE(linesNotKept(readEntries("[playlist]\nэто не строка формата\nFile1=a\n\n"
                                      "File1=again\n# a comment\nTitle2=B\n")),
             3);
}

void TestPlaylistExport::relativePathsThroughLinks() {
    // root/lists holds the playlist and the link up -> root/deep/out;
    // root/link-to-out -> root/deep/out is where the new file goes.
    const QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir dir(root.path());
    for (const char* folder : {"lists", "media", "deep/out", "deep/media"})
        QVERIFY(dir.mkpath(QString::fromLatin1(folder)));
    // The files have to exist, because canonicalFilePath() gives an empty string for a missing
    // one.
    for (const char* file : {"media/a.mp3", "deep/media/b.mp3"}) {
        QFile f(dir.filePath(QString::fromLatin1(file)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("deep/out")),
                        dir.filePath(QStringLiteral("lists/up"))));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("deep/out")),
                        dir.filePath(QStringLiteral("link-to-out"))));
    // The kernel takes up/.. as root/deep: entry 2 is root/deep/media/b.mp3.
    const PlaylistEntries entries =
        readEntries("[playlist]\nFile1=../media/a.mp3\nFile2=up/../media/b.mp3\n");
    const QString lists = dir.filePath(QStringLiteral("lists"));
    const auto written = [&](const QString& target) {
        const QStringList lines =
            QString::fromUtf8(exportEntries(entries, formats::m3u(), lists, target))
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return QStringList{lines.value(2), lines.value(4)};
    };
    // What the kernel reaches from the new folder is the file itself.
    const auto reaches = [&](const QString& target, const QString& path, const char* file) {
        // Follows the links and takes ".." from where they lead. The check for an empty result
        // keeps two missing files from counting as the same one.
        const QString reached = QFileInfo(target + QLatin1Char('/') + path).canonicalFilePath();
        return !reached.isEmpty() &&
               reached == QFileInfo(dir.filePath(QString::fromLatin1(file))).canonicalFilePath();
    };
    struct Case {
        const char* target;
        const char* a;  // entry 1 as written there
        const char* b;
    };
    // Shortening "up/../media/b.mp3" as text would give "media/b.mp3" inside lists, where there is
    // no such file. The link has to be followed first, which leads to "../deep/media/b.mp3".
    for (const Case& c : {Case{"lists", "../media/a.mp3", "../deep/media/b.mp3"},
                          // Through the link, ".." climbs from root/deep/out.
                          Case{"link-to-out", "../../media/a.mp3", "../media/b.mp3"},
                          Case{"deep/out", "../../media/a.mp3", "../media/b.mp3"}}) {
        const QString target = dir.filePath(QString::fromLatin1(c.target));
        const QStringList paths = written(target);
        QCOMPARE(paths, QStringList({QString::fromLatin1(c.a), QString::fromLatin1(c.b)}));
        // The text alone could be expected wrongly, so the path is also followed on disk.
        QVERIFY(reaches(target, paths[0], "media/a.mp3"));
        QVERIFY(reaches(target, paths[1], "deep/media/b.mp3"));
    }
}

// A folder's name is its bytes, UTF-8 or not, as the check takes it: the
// files beside the playlist are still beside it in the new file.
void TestPlaylistExport::folderThatIsNoUtf8() {
    const QTemporaryDir root;
    QVERIFY(root.isValid());
    const QByteArray rootBytes = nameBytes(root.path());
    // The byte FF occurs nowhere in UTF-8, so this name cannot be held as ordinary text and has to
    // pass through nameFromBytes().
    const QString folder = nameFromBytes(rootBytes + "/x\xFF");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("out"))));
    const PlaylistEntries entries = readEntries("[playlist]\nFile1=a.mp3\nFile2=../b.mp3\n");
    const auto paths = [&](const QString& target) {
        return exportEntries(entries, formats::m3u(), folder, target).split('\n');
    };
    // The folder's own name is not needed here, so its odd byte does not touch the paths. Entries
    // without title and length give "#EXTINF:-1,".
    QCOMPARE(paths(folder).mid(1, 4),
             QList<QByteArray>({"#EXTINF:-1,", "a.mp3", "#EXTINF:-1,", "../b.mp3"}));
    // Written elsewhere, a name that is no UTF-8 is written as the list shows it.
    QCOMPARE(paths(root.filePath(QStringLiteral("out"))).value(2),
             QByteArray("../x\xEF\xBF\xBD/a.mp3"));
    // XSPF holds absolute places, so the folder's name does appear here. As an escape the byte FF
    // is kept exactly, where M3U8 text can show only U+FFFD.
    const QList<QByteArray> locations =
        xspfLocations(exportEntries(entries, formats::xspf(), folder, folder));
    QCOMPARE(locations.size(), 2);
    QCOMPARE(QByteArray::fromPercentEncoding(locations[0]), "file://" + rootBytes + "/x\xFF/a.mp3");
}

// Runs without a graphical interface, so no display is needed. The .moc file is included below
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPlaylistExport)
#include "test_playlist_export.moc"
