/*
 * Runs the two title search commands: one asks for a fragment and marks the first matching track,
 * the other goes on from there. They share find_text and find_pos in the state, so the second
 * depends on what the first stored.
 */
#include "find_commands.h"

#include "title_search.h"

namespace korvelin::search {

using state::MainState;

namespace {

constexpr toolkit::Color kNavy{0, 0, 128};
constexpr toolkit::Color kRed{255, 0, 0};

// Track numbers start at 1 and 0 means no match. A first beyond track_cnt also gives 0, as happens
// after a match on the last track.
std::int32_t scan(const MainState& state, std::int32_t first) {
    return findTitle(*state.track_names, first, state.track_cnt, state.find_text);
}

// Turns the title cell of track k's own row red and scrolls it into view.
void mark(MainState& state, const SearchControls& c, std::int32_t track) {
    const std::uint32_t row = state.track_names->row(track);
    state.cur_item = row;
    c.list.setSubItemForeColor(row, 1, kRed);
    c.list.ensureVisible(row);
}

void reportNoMatch(const SearchControls& c) {
    c.toolkit.msgBox(QStringLiteral("Нет совпадений !"), toolkit::MsgStyle::Information);
    c.list.setForeColor(kNavy);
}

}  // namespace

void findByName(MainState& state, const SearchControls& c) {
    // The answer replaces the fragment even when it is empty.
    state.find_text = c.toolkit.inputBox(QStringLiteral("Введите фрагмент названия"),
                                         QStringLiteral("Поиск"), QStringLiteral("текст"));
    if (state.find_text.isEmpty()) {
        c.toolkit.msgBox(QStringLiteral("Слово не введено. Поиск невозможен !"),
                         toolkit::MsgStyle::Critical);
        return;
    }
    c.list.setForeColor(kNavy);
    const std::int32_t track = scan(state, 1);
    if (track == 0) {
        reportNoMatch(c);
        return;
    }
    mark(state, c, track);
    // A match on track 5 stores 6, so the next search cannot return the same track.
    state.find_pos = track + 1;
    c.findNext.setEnabled(true);
    c.findNext.setCaption(QStringLiteral("Найти далее (") + state.find_text + QStringLiteral(")"));
}

void findNext(MainState& state, const SearchControls& c) {
    const std::int32_t track = scan(state, state.find_pos);
    // find_pos stays as it was, so the search does not wrap around to the first track.
    if (track == 0) {
        reportNoMatch(c);
        return;
    }
    mark(state, c, track);
    c.list.refresh();
    state.find_pos = track + 1;
}

}  // namespace korvelin::search
