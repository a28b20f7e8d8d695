#pragma once

#include <QByteArrayView>

namespace korvelin::playlist {

// Whether bytes are well-formed UTF-8, exactly as QByteArrayView::isValidUtf8
// decides (no overlong forms, no surrogates, nothing above U+10FFFF, no cut-off
// sequence at the end), but vectorised where the processor allows: the reader
// checks every byte of a playlist with it.
bool isValidUtf8(QByteArrayView bytes);

// The length of the well-formed UTF-8 sequence of more than one byte that
// starts bytes, by the same rule; 0 when there is none (ASCII included).
int multiByteSequenceLength(QByteArrayView bytes);

}  // namespace korvelin::playlist
