#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace korvelin::playlist {

// File names are bytes, and not every one is UTF-8. A name is held as text
// with each byte that is no part of a UTF-8 character kept as the lone
// surrogate U+DC80 to U+DCFF, so that it turns back into the same bytes.
QString nameFromBytes(QByteArrayView bytes);
QByteArray nameBytes(const QString& name);

// The working folder, its name taken as bytes too; Qt's would lose what is no
// UTF-8 in it.
QString workingFolder();

}  // namespace korvelin::playlist
