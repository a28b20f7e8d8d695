#pragma once

#include "playlist_check.h"

#include <QByteArray>

namespace korvelin::entries {

// Every finding as CSV: UTF-8 with a byte-order mark, semicolons, RFC 4180
// quoting, CR LF line ends, the header "Строка;Запись;Что не так;Подробно;№ в
// списке", the last column empty where the list shows the entry in no row.
QByteArray findingsCsv(const CheckResult& result);

}  // namespace korvelin::entries
