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

// Whether a byte continues a UTF-8 sequence (10xxxxxx) rather than beginning a
// character, so that a cut before it would split one.
inline bool isUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace korvelin::playlist
