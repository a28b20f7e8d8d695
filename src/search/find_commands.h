#pragma once

#include "state/main_state.h"
#include "toolkit/toolkit.h"

namespace korvelin::search {

// What the two search commands act on besides the state fields.
struct SearchControls {
    toolkit::Toolkit& toolkit;
    toolkit::ListView& list;
    toolkit::MenuEntry& findNext;
};

// Asks for a fragment and marks the first track whose title contains it.
void findByName(state::MainState& state, const SearchControls& controls);
// Marks the next track with the same fragment, after the one marked last.
void findNext(state::MainState& state, const SearchControls& controls);

}  // namespace korvelin::search
