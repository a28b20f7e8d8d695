/*
 * Keeps the formats in one fixed order and answers lookups by walking it, the first match winning.
 * A format counts as written when it has a writer and a saved extension, and as readable when it
 * has a reader. PLS is treated apart: last among the save filters, left out of the other open
 * filters, and the fallback for reading.
 */
#include "formats.h"

#include "csv.h"
#include "m3u.h"
#include "pls.h"
#include "xspf.h"

#include <QFileInfo>

#include <algorithm>

namespace korvelin::formats {

namespace {

bool written(const Format& format) {
    return format.writer && !format.savedExtension.isEmpty();
}

QString patternsOf(const Format& format) {
    QStringList patterns;
    for (const QString& extension : format.extensions)
        patterns << QStringLiteral("*.") + extension;
    return patterns.join(QLatin1Char(' '));
}

}  // namespace

const FormatList& all() {
    // Built on the first call. Formats are told apart by address, as in the comparisons with
    // &pls(), so each accessor must return the same object every time.
    static const FormatList kAll{
        &pls(),
        &m3u(),
        &xspf(),
        &csv(),
    };
    return kAll;
}

const Format* writtenFormatOf(const QString& path, const FormatList& formats) {
    // Only the part after the last dot counts, and only the saved extension is compared: list.M3U8
    // finds the M3U format, while list.m3u does not, though it can be read.
    const QString suffix = QFileInfo(path).suffix();
    for (const Format* format : formats) {
        if (written(*format) && suffix.compare(format->savedExtension, Qt::CaseInsensitive) == 0)
            return format;
    }
    return nullptr;
}

QStringList saveFilters(const FormatList& formats) {
    QStringList filters;
    for (const Format* format : formats) {
        if (written(*format) && format != &pls())
            filters << format->saveFilter;
    }
    // A caller's list without PLS gets no PLS filter.
    if (std::find(formats.begin(), formats.end(), &pls()) != formats.end())
        filters << pls().saveFilter;
    return filters;
}

const Format* formatOfSaveFilter(const QString& filter, const FormatList& formats) {
    // The whole filter text must match, so two written formats sharing one text would both resolve
    // to the earlier.
    for (const Format* format : formats) {
        if (written(*format) && filter == format->saveFilter)
            return format;
    }
    return nullptr;
}

QString writtenExtensionsText(const FormatList& formats) {
    QStringList extensions;
    for (const Format* format : formats) {
        if (written(*format))
            extensions << QLatin1Char('.') + format->savedExtension;
    }
    // Also keeps takeLast from an empty list. Two extensions are joined by the word alone, with no
    // comma.
    if (extensions.size() < 2)
        return extensions.join(QString());
    const QString last = extensions.takeLast();
    return extensions.join(QStringLiteral(", ")) + QStringLiteral(" или ") + last;
}

const Format& readFormatOf(const QString& path, const FormatList& formats) {
    const QString suffix = QFileInfo(path).suffix();
    for (const Format* format : formats) {
        // Any of the extensions will do here, unlike for writing. A format without a reader is
        // passed over, and its files fall to PLS.
        if (format->reader && format->extensions.contains(suffix, Qt::CaseInsensitive))
            return *format;
    }
    return pls();
}

QString readExtensionsText(const FormatList& formats) {
    QStringList extensions;
    for (const Format* format : formats) {
        if (format->reader) {
            for (const QString& extension : format->extensions)
                extensions << QLatin1Char('.') + extension;
        }
    }
    return extensions.join(QStringLiteral(", "));
}

QStringList otherOpenFilters(const FormatList& formats) {
    QStringList filters;
    QStringList patterns;
    for (const Format* format : formats) {
        if (!format->reader || format->openFilter.isEmpty())
            continue;
        // PLS loses only its own filter; its patterns still join the last one, which covers every
        // format that gets this far.
        if (format != &pls())
            filters << format->openFilter;
        patterns << patternsOf(*format);
    }
    filters << QStringLiteral("Все списки (%1)").arg(patterns.join(QLatin1Char(' ')));
    return filters;
}

QStringList readMimeTypes(const FormatList& formats) {
    QStringList types;
    for (const Format* format : formats) {
        if (format->reader)
            types << format->mimeTypes;
    }
    return types;
}

}  // namespace korvelin::formats
