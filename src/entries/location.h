#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <vector>

namespace korvelin::entries {

enum class LocationKind { Local, Address, OtherSystem };

// Where an entry's file is. A value with a scheme of two or more characters
// and "://" is an address, except file:// URLs, which are local paths after
// percent-decoding; so is one of the schemes that take no "//" (javascript:,
// data:, mailto:, about:, tel:, urn:...). A drive letter (C:\, C:/, C:a.mp3)
// or a \\server path belongs to another system. Anything else is a local
// path, '\' counting as '/'.
struct Location {
    LocationKind kind = LocationKind::Local;
    // Local: absolute, relative values joined to the playlist's folder, with
    // the steps the kernel would take: "a/./b" and "a//b" are "a/b"; "x/.."
    // goes up from where x really is, so through a link to a folder it goes up
    // from the link's target; ".." and what follows stay as written after a
    // step that cannot be gone through (x missing, no folder, or not to be
    // searched). A path that ends in '/' or "/." keeps a '/': only a folder
    // is there.
    // Address, OtherSystem: as written.
    QString path;
    bool relative = false;  // Local and written relative to the playlist's folder
};

// The ".." steps the file system was asked about, so that the entries of one
// folder ask once; one for each thread.
struct UpStepMemo {
    QHash<QByteArray, QByteArray> steps;  // from, to; to is empty when it cannot be taken
};

// playlistFolder: absolute.
Location locate(const QString& written, const QString& playlistFolder);

// The same on UTF-8 bytes, as the check takes them: the kind, and for a local
// path its bytes in path (which may hold any byte a file name can, percent
// escapes decoded) and whether it was written relative. path is left alone for
// the other kinds.
LocationKind locateUtf8(QByteArrayView written, QByteArrayView playlistFolder, QByteArray& path,
                        bool& relative, UpStepMemo* memo = nullptr);

// Bytes a thread keeps for the next entry's path: given back once a huge
// value has made them large, so that no thread holds that much after a save.
inline void keepScratchSmall(QByteArray& scratch) {
    if (scratch.capacity() > (qsizetype{1} << 20))
        scratch = QByteArray();
}

// A path made absolute from the working folder, nothing of it cleaned: it
// names what the path as given names.
QString absoluteAsGiven(const QString& file);

// The folder of a file named by a path as given (relative to the working
// folder, or absolute), as the kernel finds it when it opens the file.
QString folderOf(const QString& file);

// Local paths written relative to a folder (absolute) so that the kernel,
// joining them to it, reaches the same file: where the folder is reached
// through a link, ".." steps that would climb out of the link's target are
// taken from the folder as it really is.
class RelativePaths {
  public:
    explicit RelativePaths(const QString& folder);
    // Appends to out the relative path to path: absolute bytes, as locateUtf8
    // gives them, whose steps are compared with the bytes of the folder's name.
    void appendRelative(QByteArray& out, QByteArrayView path) const;

  private:
    std::vector<QByteArray> steps_;      // of the folder as given, as its name's bytes
    std::vector<QByteArray> realSteps_;  // of the folder with every link resolved
    bool realKnown_ = false;             // whether realSteps_ could be learnt
    std::vector<bool> climbsHold_;       // [k]: k ".." steps from steps_ reach where they read
};

// Where an entry's file is as a URI (RFC 3986) that is never empty and whose
// percent escapes decode to the bytes the entry names: a local path as a
// file:// URI of its absolute path; an address as written, each character a
// URI may not hold escaped, or, when its host or port cannot be one (a space,
// a '[' not closed, a port beyond 65535), with the "//" escaped too, which
// keeps every byte as a path; a path of another system as the file URI that
// names it there ('\' as '/', \\server as the host, \\?\ as a "////" path).
// It is printable ASCII always.
QByteArray locationUri(QByteArrayView written, QByteArrayView playlistFolder);
void appendLocationUri(QByteArray& out, QByteArrayView written, QByteArrayView playlistFolder);

// A path with "." and ".." steps and repeated '/' removed, lexically; ".."
// above the root stays at the root, as the kernel takes it.
QString cleanedPath(const QString& path);

}  // namespace korvelin::entries
