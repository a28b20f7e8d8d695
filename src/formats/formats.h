#pragma once

// The one list of the formats Korvelin knows, and what the dialogs, the
// shell commands and the desktop entry take from it. A format is added as
// one file pair with its Format and one line in all().

#include "format.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace korvelin::formats {

using FormatList = std::vector<const Format*>;

// Every format, in the order --help and the filter of all playlists name them.
const FormatList& all();

// The format a new file is written in, by its name's extension in any letter
// case; none when no format written is saved with it.
const Format* writtenFormatOf(const QString& path, const FormatList& formats = all());
// The save dialog's filters, one for each format written. The designed PLS
// comes last: the dialog starts on another format than the loaded file's.
QStringList saveFilters(const FormatList& formats = all());
const Format* formatOfSaveFilter(const QString& filter, const FormatList& formats = all());
// The extensions written, as the shell's texts list them: ".pls, .m3u8, .xspf или .csv".
QString writtenExtensionsText(const FormatList& formats = all());

// The format a playlist is read as: the readable one its extension names, in
// any letter case; PLS for any other name, as the designed program reads it.
const Format& readFormatOf(const QString& path, const FormatList& formats = all());
// The extensions read, as --help lists them: ".pls, .m3u, .m3u8, .xspf".
QString readExtensionsText(const FormatList& formats = all());
// The filters of the dialog that opens playlists of other formats: each
// readable format's but PLS's (its designed dialog has its own), then
// «Все списки» with the extensions of every readable format.
QStringList otherOpenFilters(const FormatList& formats = all());
// The MIME types of the formats Korvelin reads: what the desktop entry and
// the metainfo declare.
QStringList readMimeTypes(const FormatList& formats = all());

}  // namespace korvelin::formats
