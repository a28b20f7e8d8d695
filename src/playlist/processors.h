#pragma once

namespace korvelin::playlist {

// The processors this process may run on (its affinity, so `taskset` counts),
// at least 1: what the work spread over threads is sized from.
int availableProcessors();

}  // namespace korvelin::playlist
