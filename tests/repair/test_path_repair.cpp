// Tests src/repair/path_repair and file_match: the matching rules as one table,
// the rewrite of beginnings, the proposed pair, and repaired playlists written
// with each style of paths from folders above, below and beside the old one.

#include "entries/playlist_check.h"
#include "entries/playlist_entries.h"
#include "formats/pls.h"
#include "formats/xspf.h"
#include "playlist/file_names.h"
#include "repair/file_match.h"
#include "repair/path_repair.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvelin;
using namespace korvelin::repair;

namespace {

// A tree of the given absolute paths, as a listing would give it.
FileTree treeOf(const QStringList& files) {
    // Each folder is stored once, and a file is a folder index plus the offset and length of its
    // name in one shared byte string. Files keep the order of the list, so the file numbers in a
    // match are positions in that list.
    FileTree tree;
    for (const QString& file : files) {
        // Offsets and lengths count bytes, so the text becomes UTF-8 before it is cut: "Песня.MP3"
        // takes 14 bytes, not 9.
        const QByteArray path = file.toUtf8();
        const qsizetype slash = path.lastIndexOf('/');
        // A file directly under the root has its only slash at 0, and cutting there would leave an
        // empty folder name; "/1.mp3" belongs to "/", while "/a/1.mp3" belongs to "/a".
        const QByteArray folder = slash == 0 ? QByteArray("/") : path.first(slash);
        auto it = std::find(tree.folders.begin(), tree.folders.end(), folder);
        if (it == tree.folders.end())
            it = tree.folders.insert(tree.folders.end(), folder);
        const QByteArray name = path.sliced(slash + 1);
        tree.files.push_back({static_cast<std::uint32_t>(it - tree.folders.begin()),
                              static_cast<std::uint32_t>(tree.names.size()),
                              static_cast<std::uint32_t>(name.size())});
        // Appended only after the entry above has taken names.size() as its offset. After "a.mp3"
        // the next name starts at 5; appending first would make the entry point past its own name.
        tree.names.append(name);
    }
    return tree;
}

// Puts a match into one comparable line, such as "ambiguous: /a/1.mp3 /b/1.mp3", or the kind alone
// when there are no files. The tree must be the one that was searched, since the match holds only
// file numbers.
QString matchText(const FileTree& tree, const Match& match) {
    // Indexed by the numeric value of the match kind, so the labels must stay in the order of that
    // enum.
    static const char* const kinds[] = {"name", "other case", "ambiguous", "none"};
    QStringList files;
    for (const std::uint32_t file : match.files)
        files << playlist::nameFromBytes(tree.path(file));
    return QString::fromLatin1(kinds[static_cast<int>(match.kind)]) +
           (files.isEmpty() ? QString() : QStringLiteral(": ") + files.join(QLatin1Char(' ')));
}

// What planning and writing a repair start from: the playlist with its check, and the targets
// derived from both. The entries and the check are shared as const, so a test can plan from them
// without changing them.
struct Loaded {
    RepairInput input;
    std::vector<Target> targets;
};

// Takes a playlist on disk through reading, checking and picking the targets. The file must exist
// and be readable, because the results of reading and checking are dereferenced directly.
Loaded load(const QString& playlistPath) {
    entries::EntriesLoad read = entries::readEntriesFile(playlistPath);
    Loaded out;
    // Set before the check, which resolves relative entries against it. absolutePath() leaves
    // links in the path as they are, which matters to relativeThroughALink.
    out.input.playlistFolder = QFileInfo(playlistPath).absolutePath();
    out.input.entries = std::make_shared<const entries::PlaylistEntries>(std::move(*read.entries));
    // The check runs on the entries already moved into out, because read.entries has been emptied
    // by the move above.
    out.input.check = std::make_shared<const entries::CheckResult>(
        *entries::checkPlaylist(*out.input.entries, out.input.playlistFolder));
    out.targets = repairTargets(out.input);
    return out;
}

// Creates the parent folders too, so a test can name a file in a folder that is not there yet. It
// returns void because QVERIFY leaves its function with a plain return.
void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The file lines of a PLS, in order.
QStringList fileLines(const QByteArray& pls) {
    QStringList out;
    for (const QByteArray& line : pls.split('\n')) {
        // Only the capitalised key counts, which also leaves out Title and NumberOfEntries lines.
        // The cut is at the first "=", so a path that holds another one stays whole.
        if (line.startsWith("File"))
            out << QString::fromUtf8(line.sliced(line.indexOf('=') + 1));
    }
    return out;
}

// An empty file at a path of bytes, folders made on the way; Qt's names would
// not keep bytes that are no UTF-8.
void createBytes(const QByteArray& path) {
    // Makes the parents from the top down: for "/t/new/a.mp3" first "/t", then "/t/new". The
    // search starts at 1 to pass over the root's slash. mkdir fails on folders that exist already,
    // so its result is ignored; a folder that is really lacking shows when the file is opened.
    for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
        ::mkdir(path.first(slash).constData(), 0700);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QVERIFY(fd >= 0);
    ::close(fd);
}

}  // namespace

// Qt Test runs the slots in the order declared, and a slot ending in _data fills the table for its
// namesake, which then runs once per row. Up to matchingOnThreads the tests work on paths in
// memory; from targetsFromTheCheck on they use real files, in temporary folders.
class TestPathRepair : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void matching_data();
    void matching();
    void rewrite_data();
    void rewrite();
    void proposal_data();
    void proposal();
    void matchingOnThreads();
    void targetsFromTheCheck();
    void repairedPlaylist();
    void pathStyles_data();
    void pathStyles();
    void relativeThroughALink();
    void dropOptions();
    void choiceAndRewriteComeFirst();
    void namesOfBytes();
    void windows1251NamesOnDisk();
};

// The expected column is in the form of matchText. Candidates are first picked by file name, then
// ranked by how many folders next to the name they share with the old path, counted backwards from
// the file.
void TestPathRepair::matching_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("oldPath");
    QTest::addColumn<QString>("expected");
    const QStringList two{QStringLiteral("/new/Artist/Album/01.mp3"),
                          QStringLiteral("/new/Other/01.mp3")};
    QTest::newRow("one candidate")
        << QStringList{QStringLiteral("/new/x/a.mp3")} << QStringLiteral("/old/a.mp3")
        << QStringLiteral("name: /new/x/a.mp3");
    // The first file shares Album and Artist, two folders, and the second shares none, so one
    // candidate remains.
    QTest::newRow("most shared folders win") << two << QStringLiteral("/old/Artist/Album/01.mp3")
                                             << QStringLiteral("name: /new/Artist/Album/01.mp3");
    // CD1 stands next to the name and equals neither Album nor Other, so counting stops at 0 for
    // both files. Artist and Album further up no longer help, and the two tie.
    QTest::newRow("shared folders only count from the end")
        << two << QStringLiteral("/Artist/Album/CD1/01.mp3")
        << QStringLiteral("ambiguous: /new/Artist/Album/01.mp3 /new/Other/01.mp3");
    // The files in /a and /b share one folder and the one in /c shares none. Only those that tie
    // for the best count are listed, so the third is left out.
    QTest::newRow("tie") << QStringList{QStringLiteral("/a/Album/01.mp3"),
                                        QStringLiteral("/b/Album/01.mp3"),
                                        QStringLiteral("/c/Other/01.mp3")}
                         << QStringLiteral("/old/Album/01.mp3")
                         << QStringLiteral("ambiguous: /a/Album/01.mp3 /b/Album/01.mp3");
    // The kind stays "name" although the folders differ in case: only the file's own name decides
    // between "name" and "other case".
    QTest::newRow("folder names in another case still count")
        << two << QStringLiteral("/old/ARTIST/album/01.mp3")
        << QStringLiteral("name: /new/Artist/Album/01.mp3");
    // Folding must reach beyond ASCII, since both the Cyrillic first letter and the extension
    // differ in case here.
    QTest::newRow("another letter case, when the name has no match")
        << QStringList{QStringLiteral("/new/Песня.MP3")} << QStringLiteral("/old/песня.mp3")
        << QStringLiteral("other case: /new/Песня.MP3");
    // /x/A.mp3 shares the folder x and the exact /y/Deep/a.mp3 shares none, yet the exact one
    // wins. Names in another case are considered only when no exact name exists, whatever the
    // folders say.
    QTest::newRow("exact name beats another case")
        << QStringList{QStringLiteral("/x/A.mp3"), QStringLiteral("/y/Deep/a.mp3")}
        << QStringLiteral("/old/x/a.mp3") << QStringLiteral("name: /y/Deep/a.mp3");
    QTest::newRow("none") << two << QStringLiteral("/old/02.mp3") << QStringLiteral("none");
    QTest::newRow("a name is the whole last step")
        << QStringList{QStringLiteral("/new/a.mp3.part")} << QStringLiteral("/old/a.mp3")
        << QStringLiteral("none");
    // Backslashes separate folders here, so Artist and Album count just as in a path with slashes.
    QTest::newRow("other system, drive letter")
        << two << QStringLiteral("C:\\Music\\Artist\\Album\\01.mp3")
        << QStringLiteral("name: /new/Artist/Album/01.mp3");
    QTest::newRow("other system, server")
        << two << QStringLiteral("\\\\server\\share\\Other\\01.mp3")
        << QStringLiteral("name: /new/Other/01.mp3");
    // Nothing follows the last slash, so there is no file name to look up; Album must not be taken
    // for one.
    QTest::newRow("a path ending in a folder names no file")
        << two << QStringLiteral("/old/Album/") << QStringLiteral("none");
}

void TestPathRepair::matching() {
    QFETCH(QStringList, files);
    QFETCH(QString, oldPath);
    QFETCH(QString, expected);
    const FileTree tree = treeOf(files);
    const FileIndex index(tree);
    // The path goes in as bytes, as names are kept in the tree, and the same tree turns the
    // resulting file numbers back into paths.
    QCOMPARE(matchText(tree, matchPath(index, oldPath.toUtf8())), expected);
}

// A beginning matches only in whole folder names. Each row gives a path, the beginning to replace,
// its replacement and the result.
void TestPathRepair::rewrite_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("expected");  // "-" for no rewrite
    const QString path = QStringLiteral("/media/old/Music/a.mp3");
    QTest::newRow("folder") << path << QStringLiteral("/media/old/Music")
                            << QStringLiteral("/home/user/Music")
                            << QStringLiteral("/home/user/Music/a.mp3");
    // Slashes at the end of either side make no difference: the result holds exactly one slash
    // where the new beginning meets "Music/a.mp3".
    QTest::newRow("trailing slashes")
        << path << QStringLiteral("/media/old/") << QStringLiteral("/mnt/")
        << QStringLiteral("/mnt/Music/a.mp3");
    // "/media/ol" is a prefix of the text but ends inside the folder name "old", so nothing is
    // rewritten. The next row tries the same one level down, with "Musi" against "Music".
    QTest::newRow("part of a folder name")
        << path << QStringLiteral("/media/ol") << QStringLiteral("/x") << QStringLiteral("-");
    QTest::newRow("longer folder name")
        << path << QStringLiteral("/media/old/Musi") << QStringLiteral("/x") << QStringLiteral("-");
    // The beginning may be the whole path, file name included, and then nothing is left to append.
    // namesOfBytes uses this to rewrite a single file.
    QTest::newRow("whole path") << path << path << QStringLiteral("/b.mp3")
                                << QStringLiteral("/b.mp3");
    // The root is a beginning of any absolute path, so the whole old path ends up under the new
    // folder.
    QTest::newRow("root") << path << QStringLiteral("/") << QStringLiteral("/mnt/disk")
                          << QStringLiteral("/mnt/disk/media/old/Music/a.mp3");
    // The replacement is a slash by itself, and the result must still start with one slash, not
    // two.
    QTest::newRow("to the root") << path << QStringLiteral("/media/old") << QStringLiteral("/")
                                 << QStringLiteral("/Music/a.mp3");
    QTest::newRow("letter case counts")
        << path << QStringLiteral("/Media") << QStringLiteral("/x") << QStringLiteral("-");
    // An empty beginning matches nothing, though as plain text it would be a prefix of any path.
    QTest::newRow("empty") << path << QString() << QStringLiteral("/x") << QStringLiteral("-");
    // The separators in the kept part turn into slashes as well, so the result is a usable path on
    // this system.
    QTest::newRow("backslashes") << QStringLiteral("C:\\Music\\a.mp3")
                                 << QStringLiteral("C:\\Music\\") << QStringLiteral("/home/u/Music")
                                 << QStringLiteral("/home/u/Music/a.mp3");
}

void TestPathRepair::rewrite() {
    QFETCH(QString, path);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, expected);
    const std::optional<QByteArray> out =
        rewriteBeginning(path.toUtf8(), from.toUtf8(), to.toUtf8());
    // No value shows as "-", which keeps "not rewritten" apart from a rewrite that gives an empty
    // path.
    QCOMPARE(out ? QString::fromUtf8(*out) : QStringLiteral("-"), expected);
}

// Each pair is a file's old path and the place where it was found. The proposal is the pair of
// folders that explains the most moves, and among equals the longest.
void TestPathRepair::proposal_data() {
    QTest::addColumn<QStringList>("moves");  // old, new, old, new...
    QTest::addColumn<QString>("expected");
    // /media/old/Music explains two of the three moves. /media/old -> /home/user explains the same
    // two but is shorter, and the pairs ending in A or B explain one each.
    QTest::newRow("the pair of the most files")
        << QStringList{QStringLiteral("/media/old/Music/A/1.mp3"),
                       QStringLiteral("/home/user/Music/A/1.mp3"),
                       QStringLiteral("/media/old/Music/B/2.mp3"),
                       QStringLiteral("/home/user/Music/B/2.mp3"),
                       QStringLiteral("/elsewhere/3.mp3"),
                       QStringLiteral("/x/3.mp3")}
        << QStringLiteral("/media/old/Music -> /home/user/Music");
    QTest::newRow("one album: the longest of equal pairs")
        << QStringList{QStringLiteral("/media/old/Music/A/1.mp3"),
                       QStringLiteral("/home/user/Music/A/1.mp3")}
        << QStringLiteral("/media/old/Music/A -> /home/user/Music/A");
    // Each pair ending in d1, d2 or d3 explains one move, while /old -> /new explains all three.
    // The count comes before the length.
    QTest::newRow("a wider pair explains more")
        << QStringList{QStringLiteral("/old/d1/1.mp3"), QStringLiteral("/new/d1/1.mp3"),
                       QStringLiteral("/old/d2/2.mp3"), QStringLiteral("/new/d2/2.mp3"),
                       QStringLiteral("/old/d3/3.mp3"), QStringLiteral("/new/d3/3.mp3")}
        << QStringLiteral("/old -> /new");
    // With no common folder to strip, the files' own folders form the pair, and they may differ in
    // depth.
    QTest::newRow("only the name shared")
        << QStringList{QStringLiteral("/a/1.mp3"), QStringLiteral("/b/c/1.mp3")}
        << QStringLiteral("/a -> /b/c");
    QTest::newRow("other system") << QStringList{QStringLiteral("C:/Music/A/1.mp3"),
                                                 QStringLiteral("/home/u/Music/A/1.mp3"),
                                                 QStringLiteral("C:/Music/B/2.mp3"),
                                                 QStringLiteral("/home/u/Music/B/2.mp3")}
                                  << QStringLiteral("C:/Music -> /home/u/Music");
    // The old file lies directly in the root, so the only beginning would be "/", which would
    // match any absolute path. No pair is proposed instead.
    QTest::newRow("never the root")
        << QStringList{QStringLiteral("/1.mp3"), QStringLiteral("/b/1.mp3")} << QString();
    QTest::newRow("nothing") << QStringList{} << QString();
}

void TestPathRepair::proposal() {
    QFETCH(QStringList, moves);
    QFETCH(QString, expected);
    std::vector<std::pair<QByteArray, QByteArray>> pairs;
    // Takes the list two at a time; the bound i + 1 keeps the read of the new path inside the
    // list.
    for (qsizetype i = 0; i + 1 < moves.size(); i += 2)
        pairs.emplace_back(moves[i].toUtf8(), moves[i + 1].toUtf8());
    const auto best = proposeBeginning(pairs);
    QCOMPARE(best ? QString::fromUtf8(best->first + " -> " + best->second) : QString(), expected);
}

// Enough files for the index and the matching to run on several threads, the
// folded names made by whichever thread needs them first: every target finds
// its own file, those written in another case too.
void TestPathRepair::matchingOnThreads() {
    // Gives 600 folders of 100 files each. The number in a name makes it unique, so no target can
    // be ambiguous.
    constexpr int kFiles = 60000;
    QStringList files;
    std::vector<Target> targets;
    for (int n = 0; n < kFiles; ++n) {
        const QString name = QStringLiteral("track-%1.mp3").arg(n);
        // Every fourth file has its name in capitals, such as "/new/d0/TRACK-4.MP3", while its
        // target asks for "track-4.mp3". The folder keeps its case, so only the name calls for
        // folding.
        files << QStringLiteral("/new/d%1/").arg(n / 100) + (n % 4 == 0 ? name.toUpper() : name);
        Target target;
        target.entry = static_cast<std::size_t>(n);
        target.oldPath = QStringLiteral("/old/d%1/%2").arg(n / 100).arg(name).toUtf8();
        targets.push_back(target);
    }
    // Matches come back in the order of the targets, however the threads share the work; the loop
    // below relies on this.
    const SearchResult result =
        matchTargets(targets, std::make_shared<const FileTree>(treeOf(files)));
    for (int n = 0; n < kFiles; ++n) {
        const Match& match = result.matches[static_cast<std::size_t>(n)];
        QCOMPARE(int(match.kind), int(n % 4 == 0 ? MatchKind::ByNameOtherCase : MatchKind::ByName));
        // treeOf keeps the order of the list, so target n must find file number n and no other.
        QCOMPARE(match.files, std::vector<std::uint32_t>{static_cast<std::uint32_t>(n)});
    }
    QVERIFY(result.proposal);
    // A pair such as /old/d7 -> /new/d7 explains at most 100 files, so the pair above all the
    // folders wins.
    QCOMPARE(result.proposal->first, QByteArray("/old"));
    QCOMPARE(result.proposal->second, QByteArray("/new"));
}

// Missing files, folders and paths of another system are targets; present
// files and addresses are not.
void TestPathRepair::targetsFromTheCheck() {
    QTemporaryDir dir;
    write(dir.filePath(QStringLiteral("here.mp3")), {});
    QDir().mkpath(dir.filePath(QStringLiteral("folder")));
    // The key of File2 comes twice, the second time in small letters. The first value counts, so
    // gone/b.mp3 is not among the targets below.
    write(dir.filePath(QStringLiteral("p.pls")),
          "[playlist]\nFile1=here.mp3\nFile2=gone/a.mp3\nfile2=gone/b.mp3\nFile3=folder\n"
          "File4=C:\\Music\\b.mp3\nFile5=http://radio.example/x.mp3\nNumberOfEntries=5\n");
    const Loaded l = load(dir.filePath(QStringLiteral("p.pls")));
    QCOMPARE(l.targets.size(), std::size_t{3});
    // A relative entry is resolved against the playlist's folder, so the search and the rewrites
    // deal with full paths.
    QCOMPARE(l.targets[0].oldPath, QFile::encodeName(dir.filePath(QStringLiteral("gone/a.mp3"))));
    QCOMPARE(l.targets[1].oldPath, QFile::encodeName(dir.filePath(QStringLiteral("folder"))));
    // A path of another system is not joined to the playlist's folder. Its backslashes have become
    // slashes, so a proposal or a rewrite can work on it like on other paths.
    QCOMPARE(l.targets[2].oldPath, QByteArray("C:/Music/b.mp3"));
    QVERIFY(l.targets[2].otherSystem);
}

// A search, a rewrite and the written playlist, with rows and summary.
void TestPathRepair::repairedPlaylist() {
    QTemporaryDir dir;
    const QString music = dir.filePath(QStringLiteral("new/Music"));
    write(music + QStringLiteral("/A/1.mp3"), {});
    write(music + QStringLiteral("/A/Песня.MP3"), {});
    write(music + QStringLiteral("/B/3.mp3"), {});
    // 3.mp3 exists in B and in C while the playlist has it in X. Neither folder is shared, which
    // makes the entry ambiguous.
    write(music + QStringLiteral("/C/3.mp3"), {});
    write(dir.filePath(QStringLiteral("lists/p.pls")),
          "[playlist]\nFile1=/media/old/Music/A/1.mp3\nTitle1=Один\n"
          "File2=/media/old/Music/A/песня.mp3\nFile3=/media/old/Music/X/3.mp3\n"
          "File4=C:\\Music\\A\\1.mp3\nFile5=/media/old/none.mp3\n"
          "File6=http://radio.example/s\nNumberOfEntries=6\n");
    const Loaded l = load(dir.filePath(QStringLiteral("lists/p.pls")));
    // Only "new" is given, and the files lie two levels further down, so the search has to go into
    // subfolders.
    const std::optional<SearchResult> search =
        searchFolders(l.targets, {QFile::encodeName(dir.filePath(QStringLiteral("new")))});
    QVERIFY(search);
    QVERIFY(search->proposal);
    // Every file found by name is in A: the longest pair that explains them.
    QCOMPARE(search->proposal->first, QByteArray("/media/old/Music/A"));
    QCOMPARE(search->proposal->second, QFile::encodeName(music + QStringLiteral("/A")));

    const RepairPlan plan = planRepair(l.input, l.targets, &*search, {}, l.input.playlistFolder);
    QStringList rows;
    for (const RepairRow& row : plan.rows)
        rows << QString::number(row.entry) + QLatin1Char('|') +
                    row.becomes.section(QLatin1Char('/'), -2) + QLatin1Char('|') + howText(row);
    // Entry numbers count from 0. Entries without an answer keep their old path in the row, and
    // the address, entry 5, has no row.
    QCOMPARE(rows, (QStringList{QStringLiteral("0|A/1.mp3|по имени"),
                                QStringLiteral("1|A/Песня.MP3|по имени, другой регистр"),
                                QStringLiteral("2|X/3.mp3|неоднозначно: 2 вариантов"),
                                QStringLiteral("3|A/1.mp3|по имени"),
                                QStringLiteral("4|old/none.mp3|не найден")}));
    // One ambiguous and one missing entry are still open. In dropOptions the missing ones are
    // removed, and there the plan is complete.
    QVERIFY(!plan.complete());
    // The first three lines of the summary are skipped. Of the five targets, entries 0, 1 and 3
    // are found; the address does not count towards the five.
    QCOMPARE(repairSummary(l.input, plan, &*search).mid(3),
             (QStringList{QStringLiteral("Найдено: 3 из 5"), QStringLiteral("Неоднозначно: 1"),
                          QStringLiteral("Не найдено: 1")}));

    // The written file keeps the title, the ambiguous and the missing paths
    // as they were, and the address.
    const QByteArray pls = writeRepaired(l.input, plan, formats::pls(), l.input.playlistFolder);
    QVERIFY(pls.contains("Title1=Один\n"));
    // Found files are written with full paths because their entries had full paths before; the
    // default settings keep the way each entry was written.
    QCOMPARE(fileLines(pls),
             (QStringList{
                 music + QStringLiteral("/A/1.mp3"), music + QStringLiteral("/A/Песня.MP3"),
                 QStringLiteral("/media/old/Music/X/3.mp3"), music + QStringLiteral("/A/1.mp3"),
                 QStringLiteral("/media/old/none.mp3"), QStringLiteral("http://radio.example/s")}));
}

// In the expected paths "@" stands for the fixture's root, which is known only once the row runs.
// The style travels as an int and is cast back in pathStyles.
void TestPathRepair::pathStyles_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("target");        // the new file's folder, under the fixture
    QTest::addColumn<QStringList>("expected");  // found, relative, absolute, address
    // The playlist is in lists/, the music in music/; the entries are one found
    // file (written relative before), one relative and one absolute present file.
    const auto as = static_cast<int>(PathStyle::AsWritten);
    const auto rel = static_cast<int>(PathStyle::Relative);
    const auto abs = static_cast<int>(PathStyle::Absolute);
    const QString addr = QStringLiteral("http://radio.example/s");
    // The found file stays relative because its old entry was relative, and the full path of c.mp3
    // is kept as it was.
    QTest::newRow("as written, same folder")
        << as << QStringLiteral("lists")
        << QStringList{QStringLiteral("../music/new/a.mp3"), QStringLiteral("../music/b.mp3"),
                       QStringLiteral("@/music/c.mp3"), addr};
    // Even "as written" must recompute relative paths when the new file goes to another folder:
    // from the root, "../music/b.mp3" becomes "music/b.mp3". The empty target means the root
    // itself.
    QTest::newRow("as written, above")
        << as << QString()
        << QStringList{QStringLiteral("music/new/a.mp3"), QStringLiteral("music/b.mp3"),
                       QStringLiteral("@/music/c.mp3"), addr};
    // The new file is two levels below the root, hence two steps up. This style also turns the
    // full path of c.mp3 into a relative one.
    QTest::newRow("relative, below")
        << rel << QStringLiteral("lists/sub")
        << QStringList{QStringLiteral("../../music/new/a.mp3"), QStringLiteral("../../music/b.mp3"),
                       QStringLiteral("../../music/c.mp3"), addr};
    QTest::newRow("relative, beside")
        << rel << QStringLiteral("other")
        << QStringList{QStringLiteral("../music/new/a.mp3"), QStringLiteral("../music/b.mp3"),
                       QStringLiteral("../music/c.mp3"), addr};
    QTest::newRow("relative, in the music")
        << rel << QStringLiteral("music")
        << QStringList{QStringLiteral("new/a.mp3"), QStringLiteral("b.mp3"),
                       QStringLiteral("c.mp3"), addr};
    // Relative entries become full too, so the folder of the new file has no effect on the result.
    QTest::newRow("full, below") << abs << QStringLiteral("lists/sub")
                                 << QStringList{QStringLiteral("@/music/new/a.mp3"),
                                                QStringLiteral("@/music/b.mp3"),
                                                QStringLiteral("@/music/c.mp3"), addr};
}

void TestPathRepair::pathStyles() {
    QFETCH(int, style);
    QFETCH(QString, target);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    // Paths are compared as text below, so links in the temporary folder's own path are resolved
    // first.
    const QString root = QDir(dir.path()).canonicalPath();
    write(root + QStringLiteral("/music/new/a.mp3"), {});
    write(root + QStringLiteral("/music/b.mp3"), {});
    write(root + QStringLiteral("/music/c.mp3"), {});
    write(root + QStringLiteral("/lists/p.pls"),
          "[playlist]\nFile1=../music/old/a.mp3\nFile2=../music/b.mp3\nFile3=" +
              QFile::encodeName(root) +
              "/music/c.mp3\nFile4=http://radio.example/s\nNumberOfEntries=4\n");
    const Loaded l = load(root + QStringLiteral("/lists/p.pls"));
    // a.mp3 is listed in music/old but lies in music/new, so it is the one target. The other two
    // files are present and are changed by the path style alone.
    const std::optional<SearchResult> search =
        searchFolders(l.targets, {QFile::encodeName(root + QStringLiteral("/music/new"))});
    QVERIFY(search);
    RepairSettings settings;
    settings.paths = static_cast<PathStyle>(style);
    const QString folder = target.isEmpty() ? root : root + QLatin1Char('/') + target;
    // The plan and the writing below must be given the same folder, the one for the new file, or
    // the rows would show other relative paths than the file holds.
    const RepairPlan plan = planRepair(l.input, l.targets, &*search, settings, folder);
    expected.replaceInStrings(QStringLiteral("@"), root);
    QCOMPARE(fileLines(writeRepaired(l.input, plan, formats::pls(), folder)), expected);
    // The rows say what the file will hold.
    for (const RepairRow& row : plan.rows)
        QCOMPARE(row.becomes, expected[static_cast<qsizetype>(row.entry)]);
}

// Relative to a folder reached through a link, ".." climbs from where the
// folder really is: the path written still reaches the file.
void TestPathRepair::relativeThroughALink() {
    QTemporaryDir dir;
    const QString root = QDir(dir.path()).canonicalPath();
    QVERIFY(QDir().mkpath(root + QStringLiteral("/real/deep/lists")));
    // root/lists is the link and root/real/deep/lists the folder behind it, so the playlist
    // written through the link lands three levels below the root.
    QVERIFY(
        QFile::link(root + QStringLiteral("/real/deep/lists"), root + QStringLiteral("/lists")));
    write(root + QStringLiteral("/music/c.mp3"), {});
    write(root + QStringLiteral("/lists/p.pls"),
          "[playlist]\nFile1=" + QFile::encodeName(root) + "/music/c.mp3\nNumberOfEntries=1\n");
    const Loaded l = load(root + QStringLiteral("/lists/p.pls"));
    RepairSettings settings;
    settings.paths = PathStyle::Relative;
    const QString folder = root + QStringLiteral("/lists");
    // No search is passed, since the only file is present. The entry still gets a row because its
    // written path changes.
    const RepairPlan plan = planRepair(l.input, l.targets, nullptr, settings, folder);
    const QStringList lines = fileLines(writeRepaired(l.input, plan, formats::pls(), folder));
    // Three steps lead from real/deep/lists up to the root. Judged by the text of the folder
    // alone, one step would seem enough, but "../music/c.mp3" would then be looked for in
    // real/deep.
    QCOMPARE(lines, QStringList{QStringLiteral("../../../music/c.mp3")});
    // canonicalFilePath() follows the link as the system does and is empty for a file that is not
    // there, so this proves the path reaches the song.
    QCOMPARE(QFileInfo(folder + QLatin1Char('/') + lines[0]).canonicalFilePath(),
             root + QStringLiteral("/music/c.mp3"));
    QCOMPARE(plan.rows.size(), std::size_t{1});
    QCOMPARE(plan.rows[0].becomes, lines[0]);
}

void TestPathRepair::dropOptions() {
    QTemporaryDir dir;
    write(dir.filePath(QStringLiteral("a.mp3")), {});
    // "./a.mp3" is spelled differently but is the same file as "a.mp3", so repeats have to be
    // found by where an entry leads, not by its text. The address given twice counts as a repeat
    // too.
    write(dir.filePath(QStringLiteral("p.pls")),
          "[playlist]\nFile1=a.mp3\nFile2=gone.mp3\nFile3=./a.mp3\nFile4=C:\\x\\y.mp3\n"
          "File5=http://radio.example/s\nFile6=http://radio.example/s\nNumberOfEntries=6\n");
    const Loaded l = load(dir.filePath(QStringLiteral("p.pls")));
    RepairSettings settings;
    settings.dropMissing = true;
    settings.dropRepeats = true;
    const RepairPlan plan =
        planRepair(l.input, l.targets, nullptr, settings, l.input.playlistFolder);
    QStringList hows;
    for (const RepairRow& row : plan.rows)
        hows << QString::number(row.entry) + QLatin1Char(' ') + howText(row);
    // The leading number is the entry counted from 0, while the text counts from 1: entry 2
    // repeats record 1, which is entry 0, and entry 5 repeats record 5, which is entry 4. The
    // first of the repeats stays.
    QCOMPARE(hows, (QStringList{QStringLiteral("1 не найден, убрана"),
                                QStringLiteral("2 повтор записи 1, убрана"),
                                QStringLiteral("3 не найден, убрана"),
                                QStringLiteral("5 повтор записи 5, убрана")}));
    // Dropped entries count as settled, so nothing is left open even though two files were never
    // found.
    QVERIFY(plan.complete());
    QCOMPARE(fileLines(writeRepaired(l.input, plan, formats::pls(), l.input.playlistFolder)),
             (QStringList{QStringLiteral("a.mp3"), QStringLiteral("http://radio.example/s")}));
}

// A file chosen by hand wins over a rewrite, which wins over the search; a
// rewrite to a path with nothing there leaves the search's answer.
void TestPathRepair::choiceAndRewriteComeFirst() {
    QTemporaryDir dir;
    write(dir.filePath(QStringLiteral("x/1.mp3")), {});
    write(dir.filePath(QStringLiteral("y/1.mp3")), {});
    write(dir.filePath(QStringLiteral("y/2.mp3")), {});
    // The folder "old" does not exist, so all three entries are missing. By name, 1.mp3 has two
    // candidates, 2.mp3 has one and 3.mp3 has none.
    write(dir.filePath(QStringLiteral("p.pls")),
          "[playlist]\nFile1=old/1.mp3\nFile2=old/2.mp3\nFile3=old/3.mp3\nNumberOfEntries=3\n");
    const Loaded l = load(dir.filePath(QStringLiteral("p.pls")));
    const std::optional<SearchResult> search =
        searchFolders(l.targets, {QFile::encodeName(dir.path())});
    QVERIFY(search);
    RepairSettings settings;
    // This would send the entries to y/1.mp3, y/2.mp3 and y/3.mp3, of which only the first two
    // exist.
    settings.replacements.push_back({QFile::encodeName(dir.filePath(QStringLiteral("old"))),
                                     QFile::encodeName(dir.filePath(QStringLiteral("y")))});
    // Choices are keyed by the entry's number from 0. This one goes against the rewrite, which
    // would give y/1.mp3.
    settings.chosen[0] = QFile::encodeName(dir.filePath(QStringLiteral("x/1.mp3")));
    const RepairPlan plan =
        planRepair(l.input, l.targets, &*search, settings, l.input.playlistFolder);
    QStringList rows;
    for (const RepairRow& row : plan.rows)
        rows << row.becomes + QLatin1Char('|') + howText(row);
    // The search also finds y/2.mp3, so only the wording of the second row shows that the rewrite
    // came first. The third keeps its old path, as neither way leads to a file.
    QCOMPARE(rows, (QStringList{QStringLiteral("x/1.mp3|выбран вручную"),
                                QStringLiteral("y/2.mp3|заменой начала"),
                                QStringLiteral("old/3.mp3|не найден")}));
}

// A found file in a folder whose name is no UTF-8 is written as its bytes, and
// a beginning of such bytes rewrites, as the command line and the window pass it.
void TestPathRepair::namesOfBytes() {
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    // The bytes ff and fe cannot occur in UTF-8, so a name passed through a plain conversion would
    // be damaged.
    const QByteArray folder = root + "/d\xff\xfe";
    // These names are removed by their bytes. The guard is declared after dir, so it runs before
    // dir's destructor, which then finds the folder gone.
    const auto removeFolder = qScopeGuard([&] {
        ::unlink((folder + "/a.mp3").constData());
        ::unlink((folder + "/b.mp3").constData());
        ::rmdir(folder.constData());
    });
    createBytes(folder + "/a.mp3");
    createBytes(folder + "/b.mp3");
    write(dir.filePath(QStringLiteral("p.pls")),
          "[playlist]\nFile1=old/a.mp3\nFile2=old/b.mp3\nNumberOfEntries=2\n");
    const Loaded l = load(dir.filePath(QStringLiteral("p.pls")));
    const std::optional<SearchResult> search = searchFolders(l.targets, {folder});
    QVERIFY(search);
    RepairSettings settings;
    // The second is rewritten first, from the beginning given as text.
    settings.replacements.push_back(
        {playlist::nameBytes(dir.filePath(QStringLiteral("old/b.mp3"))),
         playlist::nameBytes(playlist::nameFromBytes(folder + "/b.mp3"))});
    const RepairPlan plan =
        planRepair(l.input, l.targets, &*search, settings, l.input.playlistFolder);
    QCOMPARE(plan.rows.size(), std::size_t{2});
    QCOMPARE(howText(plan.rows[0]), QStringLiteral("по имени"));
    QCOMPARE(howText(plan.rows[1]), QStringLiteral("заменой начала"));
    // Turning the row's text back into bytes gives the original name, so the text form has to
    // carry such bytes without loss. The path is relative, as the entry was.
    QCOMPARE(playlist::nameBytes(plan.rows[0].becomes), QByteArray("d\xff\xfe/a.mp3"));
    QCOMPARE(playlist::nameBytes(plan.rows[1].becomes), QByteArray("d\xff\xfe/b.mp3"));
    // The writers get the bytes: the locations name the files that are there.
    const QByteArray xspf = writeRepaired(l.input, plan, formats::xspf(), l.input.playlistFolder);
    // XSPF locations are URIs, where such bytes appear percent-encoded; a replacement character
    // here would name a file that does not exist.
    QVERIFY2(xspf.contains("/d%FF%FE/a.mp3</location>"), xspf.constData());
    QVERIFY2(xspf.contains("/d%FF%FE/b.mp3</location>"), xspf.constData());
}

// A playlist read as Windows-1251 names files whose names kept those bytes:
// the search finds them by the entry's own bytes when the UTF-8 name finds
// nothing, and prefers a file named in UTF-8.
void TestPathRepair::windows1251NamesOnDisk() {
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    const QByteArray song = "\xcf\xe5\xf1\xed\xff.mp3";  // "Песня.mp3"
    const QByteArray folder = root + "/new";
    // The song is removed by its bytes before dir, declared earlier, clears away the rest.
    const auto removeFile = qScopeGuard([&] { ::unlink((folder + "/" + song).constData()); });
    createBytes(folder + "/" + song);
    write(dir.filePath(QStringLiteral("new/Дом.mp3")), {});
    // The first name is on disk in the playlist's own bytes, the second in UTF-8, and the third in
    // neither form.
    write(dir.filePath(QStringLiteral("p.pls")),
          "[playlist]\nFile1=old/" + song + "\nFile2=old/\xc4\xee\xec.mp3\n"
          "File3=old/\xd0\xe5\xea\xe0.mp3\nNumberOfEntries=3\n");
    const Loaded l = load(dir.filePath(QStringLiteral("p.pls")));
    // The fallback to the entry's own bytes matters only for this encoding, so the playlist must
    // first be recognised as such for the rest to test anything.
    QCOMPARE(l.input.entries->encoding, playlist::TextEncoding::Windows1251);
    const std::optional<SearchResult> search = searchFolders(l.targets, {folder});
    QVERIFY(search);
    QStringList found;
    for (const Match& match : search->matches)
        found << matchText(*search->tree, match);
    // Both ways of finding count as a match by name, not as another letter case.
    QCOMPARE(found, (QStringList{QStringLiteral("name: ") + playlist::nameFromBytes(folder + "/" + song),
                                 QStringLiteral("name: ") + dir.filePath(QStringLiteral("new/Дом.mp3")),
                                 QStringLiteral("none")}));
    const RepairPlan plan = planRepair(l.input, l.targets, &*search, {}, l.input.playlistFolder);
    // The path written holds the bytes that are on disk, not the name converted to UTF-8, which
    // would lead to no file.
    QCOMPARE(playlist::nameBytes(plan.rows[0].becomes), "new/" + song);
}

// Nothing here needs a window, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestPathRepair)
#include "test_path_repair.moc"
