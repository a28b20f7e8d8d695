#pragma once

// Mending paths at scale: the listing of a tree of files against
// `find DIR -type f | wc -l` on the same tree, the matching of as many missing
// entries against that listing, the plan the window shows, and the memory of
// the listing.

namespace korvelin::bench {

// Makes a tree of files (100 in each folder, the folders in groups of 100) in
// a temporary folder, then times the listing and find in turn, runs times
// each, and prints the medians, the matching, the plan and the memory.
int relocateVersusFind(int runs, long files);

}  // namespace korvelin::bench
