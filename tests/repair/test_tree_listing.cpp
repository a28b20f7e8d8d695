// Tests src/repair/tree_listing: a tree with a link loop, a link to a file, a
// dangling link, a FIFO and an unreadable folder; several roots; cancelling.

#include "repair/tree_listing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

using namespace korvelin::repair;

namespace {

// The missing parent folders are made first, since opening a file does not create them. The file
// itself stays empty: the listing is judged by names and counts, not by content. QVERIFY returns
// from this helper only, so after a failed open the caller still runs on.
void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// The paths come back relative to root: size() + 1 cuts off the root and the slash after it. They
// are sorted so that a comparison does not depend on the order in which the listing delivers the
// files.
QStringList paths(const FileTree& tree, const QString& root) {
    QStringList out;
    for (std::uint32_t i = 0; i < tree.files.size(); ++i)
        out << QFile::decodeName(tree.path(i)).mid(root.size() + 1);
    out.sort();
    return out;
}

}  // namespace

class TestTreeListing : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void hostileTree_data();
    void hostileTree();
    void unreadableFolderIsSkipped();
    void rootsThatAreNoFolders();
    void namesAreBytes();
    void cancelled();
};

// Both rows build the same tree and expect the same result, so the number of threads may change
// neither the files found nor the counts.
void TestTreeListing::hostileTree_data() {
    QTest::addColumn<int>("threads");
    QTest::newRow("one thread") << 1;
    QTest::newRow("eight threads") << 8;
}

// The loop is listed once, the link to a file counts, the FIFO, the dangling
// link and the link to a FIFO do not (and nothing blocks on the FIFO).
void TestTreeListing::hostileTree() {
    QFETCH(int, threads);
    QTemporaryDir dir;
    const QString root = dir.path();
    touch(root + QStringLiteral("/Artist/Album/01.mp3"));
    touch(root + QStringLiteral("/Artist/02.mp3"));
    // The link sits two levels below its own target. Followed blindly it would give
    // Artist/Album/back/Album/back and so on without an end.
    QVERIFY(QFile::link(root + QStringLiteral("/Artist"),
                        root + QStringLiteral("/Artist/Album/back")));  // loop
    QVERIFY(
        QFile::link(root + QStringLiteral("/Artist/02.mp3"), root + QStringLiteral("/link.mp3")));
    // Nothing creates gone.mp3, so this link has no target.
    QVERIFY(QFile::link(root + QStringLiteral("/gone.mp3"), root + QStringLiteral("/dangling")));
    // The FIFO has a music file's name, so the name alone cannot rule it out. Opening it for
    // reading would normally wait for a writer, and there is none here.
    QCOMPARE(::mkfifo(QFile::encodeName(root + QStringLiteral("/pipe.mp3")).constData(), 0600), 0);
    QVERIFY(QFile::link(root + QStringLiteral("/pipe.mp3"), root + QStringLiteral("/topipe.mp3")));

    ListingProgress progress;
    ListingOptions options;
    options.threads = threads;
    options.progress = &progress;
    const std::optional<FileTree> tree = listTrees({QFile::encodeName(root)}, options);
    QVERIFY(tree);
    // The expected list is in sorted order too: '0' comes before 'A', so 02.mp3 precedes the Album
    // folder. link.mp3 counts under its own name although its target is listed as well.
    QCOMPARE(paths(*tree, root),
             (QStringList{QStringLiteral("Artist/02.mp3"), QStringLiteral("Artist/Album/01.mp3"),
                          QStringLiteral("link.mp3")}));
    // The three folders are the root, Artist and Album. A fourth would mean that the loop was
    // entered as a folder of its own.
    QCOMPARE(tree->folders.size(), std::size_t{3});
    QCOMPARE(tree->unreadableFolders, 0);
    // The progress counters must end at the same numbers as the finished tree.
    QCOMPARE(progress.folders.load(), 3);
    QCOMPARE(progress.files.load(), 3);
}

void TestTreeListing::unreadableFolderIsSkipped() {
    if (::geteuid() == 0)
        QSKIP("root reads every folder: the test needs a user without the permission");
    QTemporaryDir dir;
    touch(dir.path() + QStringLiteral("/open/a.mp3"));
    touch(dir.path() + QStringLiteral("/locked/b.mp3"));
    const QByteArray locked = QFile::encodeName(dir.path() + QStringLiteral("/locked"));
    QCOMPARE(::chmod(locked.constData(), 0), 0);
    // The permissions are restored right after the listing, before a check can leave the test,
    // because the temporary folder cannot be emptied while "locked" is closed.
    const std::optional<FileTree> tree = listTrees({QFile::encodeName(dir.path())});
    ::chmod(locked.constData(), 0700);
    QVERIFY(tree);
    QCOMPARE(paths(*tree, dir.path()), QStringList{QStringLiteral("open/a.mp3")});
    QCOMPARE(tree->unreadableFolders, 1);
}

// A root that is missing or a file counts as unreadable; a root given twice,
// or inside another, is listed once.
void TestTreeListing::rootsThatAreNoFolders() {
    QTemporaryDir dir;
    touch(dir.path() + QStringLiteral("/sub/a.mp3"));
    const QByteArray root = QFile::encodeName(dir.path());
    // Of the five roots, the file a.mp3 and the missing "none" give the two unreadable ones. The
    // inner folder and the repeated root add neither a second a.mp3 nor an error.
    const std::optional<FileTree> tree =
        listTrees({root, root + "/sub", root + "/sub/a.mp3", root + "/none", root});
    QVERIFY(tree);
    QCOMPARE(tree->files.size(), std::size_t{1});
    QCOMPARE(tree->unreadableFolders, 2);
}

void TestTreeListing::namesAreBytes() {
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    const QByteArray name = "\xcf\xe5\xf1\xed\xff.mp3";  // Windows-1251, not UTF-8
    const QByteArray path = root + '/' + name;
    // The file is made from raw bytes instead of with touch(), whose QString could not carry a
    // name that is not valid text and give the same bytes back.
    const int fd = ::creat(path.constData(), 0600);
    QVERIFY(fd >= 0);
    ::close(fd);
    const std::optional<FileTree> tree = listTrees({root});
    QVERIFY(tree);
    QCOMPARE(tree->files.size(), std::size_t{1});
    QCOMPARE(tree->name(0).toByteArray(), name);
    QCOMPARE(tree->path(0), path);
}

void TestTreeListing::cancelled() {
    QTemporaryDir dir;
    touch(dir.path() + QStringLiteral("/a/b.mp3"));
    // The flag is set before the call, so the outcome does not depend on timing. A cancelled
    // listing must give an empty optional, not a partial tree.
    std::atomic<bool> cancel{true};
    ListingOptions options;
    options.cancel = &cancel;
    QVERIFY(!listTrees({QFile::encodeName(dir.path())}, options));
}

QTEST_GUILESS_MAIN(TestTreeListing)
#include "test_tree_listing.moc"
