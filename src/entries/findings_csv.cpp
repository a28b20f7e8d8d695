#include "findings_csv.h"

namespace korvelin::entries {

QByteArray findingsCsv(const CheckResult& result) {
    (void)result;
    return {};
}

}  // namespace korvelin::entries
