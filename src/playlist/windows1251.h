#pragma once

// Windows-1251 into UTF-8: one byte is always one character, of one to three
// bytes in UTF-8.

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>

namespace korvelin::playlist {

// Appends Windows-1251 text to a UTF-8 buffer.
void appendWindows1251AsUtf8(QByteArray& out, QByteArrayView in);

// The size of the UTF-8 form of [p, e).
std::size_t windows1251Utf8Size(const char* p, const char* e);

// Writes the UTF-8 form of [p, e) at out and returns its end. Each byte is
// written as four, so out needs three bytes of room beyond the form's size.
char* writeWindows1251AsUtf8(const char* p, const char* e, char* out);

}  // namespace korvelin::playlist
