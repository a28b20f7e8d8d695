#include "location.h"

#include "playlist/playlist_data.h"

namespace korvelin::entries {

using playlist::textFromUtf8;

namespace {

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isDigit(char c) {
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

// A drive letter (C:\, C:/) or a \\server path.
bool isOtherSystem(QByteArrayView w) {
    return (w.size() >= 3 && isLetter(w[0]) && w[1] == ':' && (w[2] == '\\' || w[2] == '/')) ||
           w.startsWith("\\\\");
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

// %XX escapes decoded; a '%' that starts none stays as it is.
QByteArray percentDecoded(QByteArrayView in) {
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const int high = in[i] == '%' && i + 2 < in.size() ? hexValue(in[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(in[i + 2]) : -1;
        if (low >= 0) {
            out.append(static_cast<char>(high * 16 + low));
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
// with '/'. Each byte goes in and out at most once, so long paths take linear
// time.
void appendCleaned(QByteArray& out, QByteArrayView in, bool backslashSeparates) {
    const auto separates = [backslashSeparates](char c) {
        return c == '/' || (backslashSeparates && c == '\\');
    };
    if (out.isEmpty() && !in.isEmpty() && separates(in[0]))
        out.append('/');
    const bool absolute = out.startsWith('/');
    for (qsizetype i = 0; i < in.size();) {
        qsizetype end = i;
        while (end < in.size() && !separates(in[end]))
            ++end;
        appendStep(out, in.sliced(i, end - i), absolute);
        i = end + 1;
    }
}

}  // namespace

LocationKind locateUtf8(QByteArrayView written, QByteArrayView playlistFolder, QByteArray& path,
                        bool& relative) {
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
        appendCleaned(path, decoded, true);
        return LocationKind::Local;
    }
    if (isOtherSystem(written))
        return LocationKind::OtherSystem;
    path.clear();
    path.reserve(playlistFolder.size() + written.size() + 1);
    relative = written.isEmpty() || (written[0] != '/' && written[0] != '\\');
    if (relative)
        appendCleaned(path, playlistFolder, false);
    appendCleaned(path, written, true);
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

QString cleanedPath(const QString& path) {
    QByteArray out;
    appendCleaned(out, path.toUtf8(), false);
    if (out.isEmpty() && !path.isEmpty())
        out = ".";
    return textFromUtf8(out);
}

}  // namespace korvelin::entries
