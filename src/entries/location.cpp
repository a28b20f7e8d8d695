#include "location.h"

#include "playlist/file_names.h"
#include "playlist/playlist_data.h"
#include "playlist/utf8_check.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QDir>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace korvelin::entries {

using playlist::textFromUtf8;

namespace {

constexpr bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

constexpr bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool sameIgnoringCase(QByteArrayView a, QByteArrayView lowerCase) {
    if (a.size() != lowerCase.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char c = a[i];
        if ((isLetter(c) ? static_cast<char>(c | 0x20) : c) != lowerCase[i])
            return false;
    }
    return true;
}

// The length of the scheme before "://": two characters or more, a letter
// first, as URLs spell them (letters, digits, '+', '-', '.'); 0 when there is none.
qsizetype schemeLength(QByteArrayView w) {
    if (w.isEmpty() || !isLetter(w[0]))
        return 0;
    qsizetype i = 1;
    while (i < w.size() &&
           (isLetter(w[i]) || isDigit(w[i]) || w[i] == '+' || w[i] == '-' || w[i] == '.'))
        ++i;
    return i >= 2 && w.sliced(i).startsWith("://") ? i : 0;
}

// Schemes of addresses that have no "//": what such a value names is no file.
// Other words before a colon ("live:1.mp3") stay names of files.
bool isSchemeWithoutSlashes(QByteArrayView w) {
    static constexpr const char* kSchemes[] = {"about",  "blob", "data",     "javascript", "magnet",
                                               "mailto", "news", "sip",      "sips",       "sms",
                                               "tel",    "urn",  "vbscript", "xmpp"};
    const qsizetype colon = w.indexOf(':');
    if (colon < 2)
        return false;
    for (const char* scheme : kSchemes) {
        if (sameIgnoringCase(w.first(colon), scheme))
            return true;
    }
    return false;
}

// A drive letter (C:\, C:/, or C: with a path relative to that drive's
// folder) or a \\server path.
bool isOtherSystem(QByteArrayView w) {
    return (w.size() >= 2 && isLetter(w[0]) && w[1] == ':') || w.startsWith("\\\\");
}

int hexValue(char c) {
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Whether a %XX escape starts at i.
bool isEscapeAt(QByteArrayView w, qsizetype i) {
    return w[i] == '%' && i + 2 < w.size() && hexValue(w[i + 1]) >= 0 && hexValue(w[i + 2]) >= 0;
}

// %XX escapes decoded; a '%' that starts none stays as it is.
QByteArray percentDecoded(QByteArrayView in) {
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (isEscapeAt(in, i)) {
            out.append(static_cast<char>(hexValue(in[i + 1]) * 16 + hexValue(in[i + 2])));
            i += 2;
        } else {
            out.append(in[i]);
        }
    }
    return out;
}

bool endsWithParentStep(const QByteArray& out) {
    return out.endsWith("..") && (out.size() == 2 || out[out.size() - 3] == '/');
}

// One step onto the path in out: "." and empty steps are nothing, ".." takes
// back the step before it (none above the root; kept on a relative path that
// has nothing to take back).
void appendStep(QByteArray& out, QByteArrayView step, bool absolute) {
    if (step.isEmpty() || step == ".")
        return;
    if (step == ".." && (absolute || (!out.isEmpty() && !endsWithParentStep(out)))) {
        const qsizetype slash = out.lastIndexOf('/');
        out.truncate(slash > 0 ? slash : (slash == 0 ? 1 : 0));
        return;
    }
    if (!out.isEmpty() && !out.endsWith('/'))
        out.append('/');
    out.append(step.data(), step.size());
}

// Appends the steps of in to the path in out, which is absolute when it starts
// with '/', lexically. Each byte goes in and out at most once, so long paths
// take linear time.
void appendCleaned(QByteArray& out, QByteArrayView in) {
    if (out.isEmpty() && in.startsWith('/'))
        out.append('/');
    const bool absolute = out.startsWith('/');
    for (qsizetype i = 0; i < in.size();) {
        qsizetype end = i;
        while (end < in.size() && in[end] != '/')
            ++end;
        appendStep(out, in.sliced(i, end - i), absolute);
        i = end + 1;
    }
}

// ".." from the folder that the absolute path in out names, as the kernel
// takes it: from where out really is. False when the kernel could not go
// through out (nothing there, no folder, no leave to search it, too long, a
// loop of links).
bool climbByFileSystem(QByteArray& out) {
    if (out.size() >= PATH_MAX || out.contains('\0'))
        return false;
    struct stat info {};
    if (::lstat(out.constData(), &info) != 0)
        return false;
    if (S_ISLNK(info.st_mode)) {
        if (::stat(out.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
            return false;
        const std::unique_ptr<char, decltype(&std::free)> real(::realpath(out.constData(), nullptr),
                                                               &std::free);
        if (!real)
            return false;
        out = real.get();
    } else if (!S_ISDIR(info.st_mode)) {
        return false;
    }
    // Looking up ".." in a folder needs leave to search it.
    if (::access(out.constData(), X_OK) != 0)
        return false;
    const qsizetype slash = out.lastIndexOf('/');
    out.truncate(slash > 0 ? slash : 1);
    return true;
}

// Folders remembered by one memo at most: a playlist names far fewer.
constexpr qsizetype kMaxRememberedSteps = 1 << 14;

bool climb(QByteArray& out, UpStepMemo* memo) {
    if (out == "/")
        return true;
    if (memo) {
        const auto known = memo->steps.constFind(out);
        if (known != memo->steps.cend()) {
            if (known->isEmpty())
                return false;
            out = *known;
            return true;
        }
    }
    QByteArray from;
    if (memo)
        from = out;
    const bool climbed = climbByFileSystem(out);
    if (memo) {
        if (memo->steps.size() >= kMaxRememberedSteps)
            memo->steps.clear();
        memo->steps.insert(from, climbed ? out : QByteArray());
    }
    return climbed;
}

// Appends the steps of in to the absolute path in out, as the kernel walks
// them (see Location::path).
void appendResolved(QByteArray& out, QByteArrayView in, UpStepMemo* memo,
                    bool backslashSeparates = true) {
    const auto separates = [backslashSeparates](char c) {
        return c == '/' || (backslashSeparates && c == '\\');
    };
    bool stuck = false;
    for (qsizetype i = 0; i < in.size();) {
        qsizetype end = i;
        while (end < in.size() && !separates(in[end]))
            ++end;
        const QByteArrayView step = in.sliced(i, end - i);
        i = end + 1;
        if (step.isEmpty() || step == ".")
            continue;
        if (step == ".." && !stuck && climb(out, memo))
            continue;
        stuck = stuck || step == "..";
        if (!out.endsWith('/'))
            out.append('/');
        out.append(step.data(), step.size());
    }
    const bool folderOnly =
        !in.isEmpty() && (separates(in.back()) ||
                          (in.back() == '.' && (in.size() == 1 || separates(in[in.size() - 2]))));
    if (folderOnly && !out.endsWith('/'))
        out.append('/');
}

bool sameFile(const QByteArray& a, const QByteArray& b) {
    struct stat x {};
    struct stat y {};
    return ::stat(a.constData(), &x) == 0 && ::stat(b.constData(), &y) == 0 &&
           x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

// The characters of RFC 3986 that a URI holds as they are.
constexpr bool isUnreserved(char c) {
    return isLetter(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
constexpr bool isSubDelimiter(char c) {
    return c != '\0' && std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos;
}
// What a path segment holds, and a query or a fragment besides '/' and '?'.
constexpr bool isPathCharacter(char c) {
    return isUnreserved(c) || isSubDelimiter(c) || c == ':' || c == '@';
}
constexpr bool inPath(char c) {
    return isPathCharacter(c) || c == '/';
}
constexpr bool inQuery(char c) {
    return inPath(c) || c == '?';
}

// The bytes a test keeps, looked up: escaping tests every byte of a place.
class Kept {
  public:
    constexpr explicit Kept(bool (*test)(char)) {
        for (int c = 0; c < 256; ++c)
            keeps_[c] = test(static_cast<char>(c));
    }
    bool operator()(char c) const { return keeps_[static_cast<unsigned char>(c)]; }

  private:
    bool keeps_[256] = {};
};
constexpr Kept kInPath(inPath);
constexpr Kept kInQuery(inQuery);
constexpr Kept kPathCharacter(isPathCharacter);

// Appends bytes, each that keep refuses as %XX; with keepEscapes, a %XX that
// is there stays one (an address's own escapes), any other '%' becomes %25;
// with backslashAsSlash, a '\\' is a '/'.
template <typename Keep>
void appendEscaped(QByteArray& out, QByteArrayView in, const Keep& keep, bool keepEscapes,
                   bool backslashAsSlash = false) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Room for every byte escaped, written in place and cut to what was used.
    const qsizetype start = out.size();
    out.resize(start + 3 * in.size());
    char* to = out.data() + start;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = backslashAsSlash && in[i] == '\\' ? '/' : in[i];
        if (keepEscapes && isEscapeAt(in, i)) {
            to[0] = c;
            to[1] = in[i + 1];
            to[2] = in[i + 2];
            to += 3;
            i += 2;
        } else if (keep(c)) {
            *to++ = c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            to[0] = '%';
            to[1] = kHex[byte >> 4];
            to[2] = kHex[byte & 0xF];
            to += 3;
        }
    }
    out.truncate(to - out.constData());
}

bool allOf(QByteArrayView w, bool (*test)(char)) {
    return std::all_of(w.begin(), w.end(), test);
}

// A host name of RFC 3986 whose escapes stand only for bytes beyond ASCII (a
// name in another script as UTF-8): an escaped blank or '%' names no host.
bool isRegisteredName(QByteArrayView w) {
    for (qsizetype i = 0; i < w.size(); ++i) {
        if (isEscapeAt(w, i)) {
            if (hexValue(w[i + 1]) < 8)
                return false;
            i += 2;
        } else if (!isUnreserved(w[i]) && !isSubDelimiter(w[i])) {
            return false;
        }
    }
    return true;
}

bool isHexDigit(char c) {
    return hexValue(c) >= 0;
}

// "[...]": an IPv6 address's characters, or "v" HEX "." and more.
bool isIpLiteral(QByteArrayView w) {
    if (w.size() < 3 || w.front() != '[' || w.back() != ']')
        return false;
    const QByteArrayView inside = w.sliced(1, w.size() - 2);
    if (inside.front() == 'v' || inside.front() == 'V') {
        const qsizetype point = inside.indexOf('.');
        return point > 1 && point + 1 < inside.size() &&
               allOf(inside.sliced(1, point - 1), isHexDigit) &&
               allOf(inside.sliced(point + 1),
                     [](char c) { return isUnreserved(c) || isSubDelimiter(c) || c == ':'; });
    }
    return inside.contains(':') &&
           allOf(inside, [](char c) { return isHexDigit(c) || c == ':' || c == '.'; });
}

// Digits that name a port, 65535 at most, or none.
bool isPort(QByteArrayView w) {
    int value = 0;
    for (const char c : w) {
        if (!isDigit(c))
            return false;
        value = std::min(value * 10 + (c - '0'), 65536);
    }
    return value <= 65535;
}

// [userinfo "@"] host [":" port], already escaped.
bool isAuthority(QByteArrayView w) {
    const qsizetype at = w.indexOf('@');
    if (at >= 0) {
        const QByteArrayView user = w.first(at);
        for (qsizetype i = 0; i < user.size(); ++i) {
            if (isEscapeAt(user, i))
                i += 2;
            else if (!isUnreserved(user[i]) && !isSubDelimiter(user[i]) && user[i] != ':')
                return false;
        }
        w = w.sliced(at + 1);
    }
    const qsizetype close = w.startsWith('[') ? w.indexOf(']') : -1;
    const qsizetype colon = w.indexOf(':', close < 0 ? 0 : close);
    const QByteArrayView host = w.first(colon < 0 ? w.size() : colon);
    if (colon >= 0 && !isPort(w.sliced(colon + 1)))
        return false;
    return w.startsWith('[') ? isIpLiteral(host) : isRegisteredName(host);
}

// Path, query and fragment of an address, each with what it may hold.
void appendAddressTail(QByteArray& out, QByteArrayView tail) {
    const qsizetype hash = tail.indexOf('#');
    const QByteArrayView beforeFragment = hash < 0 ? tail : tail.first(hash);
    const qsizetype question = beforeFragment.indexOf('?');
    appendEscaped(out, question < 0 ? beforeFragment : beforeFragment.first(question), kInPath,
                  true);
    if (question >= 0) {
        out.append('?');
        appendEscaped(out, beforeFragment.sliced(question + 1), kInQuery, true);
    }
    if (hash >= 0) {
        out.append('#');
        appendEscaped(out, tail.sliced(hash + 1), kInQuery, true);
    }
}

void appendAddressUri(QByteArray& out, QByteArrayView w, qsizetype scheme) {
    out.append(w.first(scheme + 1));  // the scheme and ':'
    const QByteArrayView rest = w.sliced(scheme + 3);
    qsizetype end = 0;
    while (end < rest.size() && rest[end] != '/' && rest[end] != '?' && rest[end] != '#')
        ++end;
    QByteArray authority;
    appendEscaped(
        authority, rest.first(end),
        [](char c) { return isPathCharacter(c) || c == '[' || c == ']'; }, true);
    if (isAuthority(authority)) {
        out.append("//");
        out.append(authority);
    } else {
        // No host could be this: the place is kept whole as an opaque path.
        out.append("%2F%2F");
        appendEscaped(out, rest.first(end), kPathCharacter, true);
    }
    appendAddressTail(out, rest.sliced(end));
}

// C:\dir\x as file:///C:/dir/x; \\server\share\x as file://server/share/x;
// \\?\C:\x, whose "server" is none, as file:////%3F/C:/x (the UNC form in a path).
// '\\' counts as '/' throughout.
void appendOtherSystemUri(QByteArray& out, QByteArrayView w) {
    const auto slash = [](char c) { return c == '/' || c == '\\'; };
    out.append("file://");
    if (w.size() >= 2 && slash(w[0]) && slash(w[1])) {
        qsizetype end = 2;
        while (end < w.size() && !slash(w[end]))
            ++end;
        const QByteArrayView server = w.sliced(2, end - 2);
        if (!server.isEmpty() &&
            allOf(server, [](char c) { return isUnreserved(c) || isSubDelimiter(c); })) {
            out.append(server);
            appendEscaped(out, w.sliced(end), kInPath, false, true);
            return;
        }
    } else {
        out.append('/');
    }
    appendEscaped(out, w, kInPath, false, true);
}

}  // namespace

LocationKind locateUtf8(QByteArrayView written, QByteArrayView playlistFolder, QByteArray& path,
                        bool& relative, UpStepMemo* memo) {
    relative = false;
    if (const qsizetype scheme = schemeLength(written)) {
        if (!sameIgnoringCase(written.first(scheme), "file"))
            return LocationKind::Address;
        // file:///path, or file://localhost/path; another host is another machine.
        QByteArrayView rest = written.sliced(scheme + 3);
        const qsizetype slash = rest.indexOf('/');
        const QByteArrayView host = rest.first(slash < 0 ? rest.size() : slash);
        if (!host.isEmpty() && !sameIgnoringCase(host, "localhost"))
            return LocationKind::OtherSystem;
        const QByteArray decoded = percentDecoded(rest.sliced(host.size()));
        if (decoded.startsWith('/') && isOtherSystem(QByteArrayView(decoded).sliced(1)))
            return LocationKind::OtherSystem;  // file:///C:/...
        path = "/";
        appendResolved(path, decoded, memo);
        return LocationKind::Local;
    }
    if (isSchemeWithoutSlashes(written))
        return LocationKind::Address;
    if (isOtherSystem(written))
        return LocationKind::OtherSystem;
    path.clear();
    path.reserve(playlistFolder.size() + written.size() + 2);
    relative = written.isEmpty() || (written[0] != '/' && written[0] != '\\');
    if (relative)
        appendCleaned(path, playlistFolder);
    if (path.isEmpty())
        path = "/";
    appendResolved(path, written, memo);
    return LocationKind::Local;
}

Location locate(const QString& written, const QString& playlistFolder) {
    const QByteArray bytes = written.toUtf8();
    QByteArray path;
    bool relative = false;
    const LocationKind kind = locateUtf8(bytes, playlistFolder.toUtf8(), path, relative);
    if (kind != LocationKind::Local)
        return {kind, written, false};
    return {kind, textFromUtf8(path), relative};
}

QString absoluteAsGiven(const QString& file) {
    return QDir::isAbsolutePath(file) ? file : playlist::workingFolder() + QLatin1Char('/') + file;
}

QString folderOf(const QString& file) {
    const QString absolute = absoluteAsGiven(file);
    QByteArray out = "/";
    appendResolved(out, playlist::nameBytes(absolute.left(absolute.lastIndexOf(QLatin1Char('/')))),
                   nullptr, false);
    if (out.size() > 1 && out.endsWith('/'))
        out.chop(1);
    return playlist::nameFromBytes(out);
}

RelativePaths::RelativePaths(const QString& folder) {
    // The steps as the bytes the kernel is given, as locateUtf8 makes paths.
    const auto stepBytes = [](QByteArrayView path) {
        std::vector<QByteArray> steps;
        for (qsizetype i = 0; i < path.size();) {
            qsizetype end = i;
            while (end < path.size() && path[end] != '/')
                ++end;
            if (end > i)
                steps.push_back(path.sliced(i, end - i).toByteArray());
            i = end + 1;
        }
        return steps;
    };
    const QByteArray given = playlist::nameBytes(folder);
    steps_ = stepBytes(given);
    if (char* real = ::realpath(given.constData(), nullptr)) {
        realSteps_ = stepBytes(real);
        realKnown_ = true;
        std::free(real);
    }
    // k ".." steps from the folder reach its k-th ancestor as written only
    // when no link on the way leads elsewhere.
    climbsHold_.assign(steps_.size() + 1, false);
    climbsHold_[0] = true;
    QByteArray up = given;
    for (std::size_t k = 1; k <= steps_.size(); ++k) {
        up += "/..";
        QByteArray ancestor;
        for (std::size_t i = 0; i + k < steps_.size(); ++i)
            ancestor += '/' + steps_[i];
        climbsHold_[k] = sameFile(up, ancestor.isEmpty() ? QByteArray("/") : ancestor);
    }
}

namespace {

// The steps an absolute path shares with a folder's from the root; rest gets
// where the path's other steps begin.
std::size_t commonSteps(const std::vector<QByteArray>& folder, QByteArrayView path,
                        qsizetype& rest) {
    std::size_t n = 0;
    rest = 0;
    while (rest < path.size()) {
        if (path[rest] == '/') {
            ++rest;
            continue;
        }
        qsizetype end = rest;
        while (end < path.size() && path[end] != '/')
            ++end;
        if (n >= folder.size() || folder[n] != path.sliced(rest, end - rest))
            break;
        ++n;
        rest = end;
    }
    return n;
}

// Each step of the path from rest on, and a '/' after it.
void appendStepsFrom(QByteArray& out, QByteArrayView path, qsizetype rest) {
    for (qsizetype i = rest; i < path.size();) {
        qsizetype end = i;
        while (end < path.size() && path[end] != '/')
            ++end;
        if (end > i) {
            out.append(path.sliced(i, end - i));
            out.append('/');
        }
        i = end + 1;
    }
}

}  // namespace

void RelativePaths::appendRelative(QByteArray& out, QByteArrayView path) const {
    qsizetype rest = 0;
    std::size_t shared = commonSteps(steps_, path, rest);
    const std::vector<QByteArray>* from = &steps_;
    if (!climbsHold_[steps_.size() - shared] && realKnown_) {
        // The folder as it really is has no link to climb out of.
        from = &realSteps_;
        shared = commonSteps(realSteps_, path, rest);
    }
    const bool folderOnly = path.endsWith('/') && path.size() > 1;
    const qsizetype start = out.size();
    for (std::size_t i = shared; i < from->size(); ++i)
        out.append("../");
    appendStepsFrom(out, path, rest);
    if (out.size() == start)
        out.append('.');
    else if (!folderOnly)
        out.chop(1);
}

QByteArray locationUri(QByteArrayView written, QByteArrayView playlistFolder) {
    QByteArray out;
    appendLocationUri(out, written, playlistFolder);
    return out;
}

void appendLocationUri(QByteArray& out, QByteArrayView written, QByteArrayView playlistFolder) {
    thread_local QByteArray path;
    bool relative = false;
    const LocationKind kind = locateUtf8(written, playlistFolder, path, relative);
    if (kind == LocationKind::Local) {
        out.append("file://");
        appendEscaped(out, path, kInPath, false);
        keepScratchSmall(path);
    } else if (const qsizetype scheme = schemeLength(written)) {
        appendAddressUri(out, written, scheme);  // file://host/... too
    } else if (kind == LocationKind::Address) {
        // A scheme without "//" (data:, mailto:): the rest is a path.
        const qsizetype colon = written.indexOf(':');
        out.append(written.first(colon + 1));
        appendAddressTail(out, written.sliced(colon + 1));
    } else {
        appendOtherSystemUri(out, written);
    }
}

QString cleanedPath(const QString& path) {
    QByteArray out;
    // As bytes, so that a name that is no UTF-8 stays itself.
    appendCleaned(out, playlist::nameBytes(path));
    if (out.isEmpty() && !path.isEmpty())
        out = ".";
    return playlist::isValidUtf8(out) ? textFromUtf8(out) : playlist::nameFromBytes(out);
}

}  // namespace korvelin::entries
