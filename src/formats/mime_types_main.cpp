// Prints the MIME types of the formats Korvelin reads, one a line: the build
// writes them into the desktop entry and the metainfo.

#include "formats.h"

#include <cstdio>

int main() {
    for (const QString& type : korvelin::formats::readMimeTypes())
        std::printf("%s\n", qPrintable(type));
    return 0;
}
