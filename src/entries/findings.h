#pragma once

#include "text_pool.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <vector>

namespace korvelin::entries {

// What is wrong at a line, in the order the report lists kinds found on one line.
enum class FindingKind : std::uint8_t {
    FileNotFound,     // nothing at the local path; detail: the resolved path
    FolderNotFile,    // the path names a folder; detail: the resolved path
    NoAccess,         // stat was refused the path (EACCES); detail: the resolved path
    OtherSystemPath,  // a drive letter or \\server path; detail: the path as written
    BackslashInPath,  // a local path with '\', which other players take as part of a name
    RepeatedEntry,  // same cleaned path or address as an earlier entry; detail: "как запись M"
    NoFilePath,         // title or length but no file line (or an empty one)
    ExtinfWithoutPath,  // an M3U #EXTINF line with no path before the next one or the end
    NoTrackLocation,    // an XSPF <track> without <location>
    NoTitle,            // a file but no title line: the list shows no row
    RepeatedNumber,     // a second line of one kind with one number; detail: the key
    EntriesOutOfOrder,  // the first entry after a higher one; detail: "запись N после записи M"
    TitlesApart,         // every TitleN after every FileN, no entry's lines together
    LengthNotNumber,     // detail: the value
    FractionalLength,    // plain seconds with a point; detail: the value
    EntryCountMismatch,  // detail: "указано X, найдено Y"
    KeyInOtherCase,      // detail: the key as written
    LeadingZeros,        // a key's number starts with 0; detail: the key as written
    BlankBeforeKey,
    BlankBeforeEquals,  // detail: the key as written
    UnrecognisedLine,   // detail: the line, cut at kMaxLineDetail characters
    ByteOrderMark,      // at line 1
    LinesBeforeHeader,  // at the first line before [playlist]
    BlankBeforeHeader,  // at the header's line
    NoPlaylistHeader,   // at line 1
    Windows1251,        // at line 1: the file is not UTF-8
};
constexpr int kFindingKindCount = 26;

// Whether the kind is one of the ways other players read the file otherwise
// than Korvelin does, though it reads it well.
bool readsDifferently(FindingKind kind);

// How much of an unrecognised line its finding shows.
constexpr int kMaxLineDetail = 200;

// The text of the column "Что не так".
QString findingText(FindingKind kind);

struct Finding {
    Finding() = default;
    Finding(std::int64_t at, std::int64_t entryNumber, FindingKind findingKind,
            TextRef findingDetail = {})
        : line(static_cast<std::int32_t>(at)),
          kind(findingKind),
          entry(entryNumber),
          detail(findingDetail) {}

    std::int32_t line = 0;  // from 1; a playlist is at most 1 GiB, so its lines fit
    FindingKind kind = FindingKind::UnrecognisedLine;
    std::int64_t entry = 0;  // the entry's number N; 0 for a line of no entry
    TextRef detail;          // in the pool of whatever holds the finding
};
static_assert(sizeof(Finding) == 24, "millions of findings are kept at a time");

// The order of a report: by line, and on one line by kind.
inline bool lineOrder(const Finding& a, const Finding& b) {
    return a.line != b.line ? a.line < b.line : a.kind < b.kind;
}

// Findings in blocks of one size: a list that grows never moves or copies
// what it holds, so millions of findings are never there twice.
class FindingList {
    template <bool Const>
    class Iter;

  public:
    static constexpr int kBlockShift = 13;
    static constexpr std::size_t kBlock = std::size_t{1} << kBlockShift;  // 192 KiB

    using value_type = Finding;
    using size_type = std::size_t;
    using iterator = Iter<false>;
    using const_iterator = Iter<true>;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Finding& operator[](std::size_t i) { return blocks_[i >> kBlockShift][i & (kBlock - 1)]; }
    const Finding& operator[](std::size_t i) const {
        return blocks_[i >> kBlockShift][i & (kBlock - 1)];
    }
    Finding& back() { return (*this)[size_ - 1]; }
    const Finding& back() const { return (*this)[size_ - 1]; }

    void push_back(const Finding& finding) {
        // The first block grows as a vector does, so that a few findings take little.
        if (blocks_.empty() || blocks_.back().size() == kBlock) {
            blocks_.emplace_back();
            if (blocks_.size() > 1)
                blocks_.back().reserve(kBlock);
        }
        blocks_.back().push_back(finding);
        ++size_;
    }
    void clear() {
        blocks_.clear();
        size_ = 0;
    }

    // Sorts stably into lineOrder.
    void sortByLine();
    // Appends the findings of two lists in lineOrder, emptying own and letting
    // each of its blocks go once taken, so that the findings are not held
    // twice; at one place in the order read's come first, as std::merge puts
    // them. Each of read's goes in as taken(finding) gives it.
    template <typename List, typename Taken>
    void appendMerged(FindingList&& own, const List& read, Taken taken);

    iterator begin();
    iterator end();
    const_iterator begin() const;
    const_iterator end() const;

  private:
    std::vector<std::vector<Finding>> blocks_;  // each full but the last
    std::size_t size_ = 0;
};

template <bool Const>
class FindingList::Iter {
    using List = std::conditional_t<Const, const FindingList, FindingList>;

  public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Finding;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<Const, const Finding*, Finding*>;
    using reference = std::conditional_t<Const, const Finding&, Finding&>;

    Iter() = default;
    Iter(List* list, std::size_t at) : list_(list), at_(at) {}
    // A list's iterator reads as its const one.
    template <bool C = Const, typename = std::enable_if_t<C>>
    Iter(const Iter<false>& other) : list_(other.list_), at_(other.at_) {}  // NOLINT

    reference operator*() const { return (*list_)[at_]; }
    pointer operator->() const { return &(*list_)[at_]; }
    reference operator[](difference_type n) const { return *(*this + n); }
    Iter& operator++() { return ++at_, *this; }
    Iter operator++(int) { return {list_, at_++}; }
    Iter& operator--() { return --at_, *this; }
    Iter operator--(int) { return {list_, at_--}; }
    Iter& operator+=(difference_type n) { return at_ += static_cast<std::size_t>(n), *this; }
    Iter& operator-=(difference_type n) { return at_ -= static_cast<std::size_t>(n), *this; }
    friend Iter operator+(Iter it, difference_type n) { return it += n; }
    friend Iter operator+(difference_type n, Iter it) { return it += n; }
    friend Iter operator-(Iter it, difference_type n) { return it -= n; }
    friend difference_type operator-(const Iter& a, const Iter& b) {
        return static_cast<difference_type>(a.at_) - static_cast<difference_type>(b.at_);
    }
    friend bool operator==(const Iter& a, const Iter& b) { return a.at_ == b.at_; }
    friend bool operator!=(const Iter& a, const Iter& b) { return a.at_ != b.at_; }
    friend bool operator<(const Iter& a, const Iter& b) { return a.at_ < b.at_; }
    friend bool operator>(const Iter& a, const Iter& b) { return a.at_ > b.at_; }
    friend bool operator<=(const Iter& a, const Iter& b) { return a.at_ <= b.at_; }
    friend bool operator>=(const Iter& a, const Iter& b) { return a.at_ >= b.at_; }

  private:
    friend class Iter<true>;
    List* list_ = nullptr;
    std::size_t at_ = 0;
};

template <typename List, typename Taken>
void FindingList::appendMerged(FindingList&& own, const List& read, Taken taken) {
    std::size_t o = 0;
    const auto takeOwn = [&] {
        push_back(own[o]);
        if (++o % kBlock == 0)
            std::vector<Finding>().swap(own.blocks_[o / kBlock - 1]);
    };
    for (const Finding& r : read) {
        while (o < own.size() && lineOrder(own[o], r))
            takeOwn();
        push_back(taken(r));
    }
    while (o < own.size())
        takeOwn();
    own.clear();
}

inline FindingList::iterator FindingList::begin() {
    return {this, 0};
}
inline FindingList::iterator FindingList::end() {
    return {this, size_};
}
inline FindingList::const_iterator FindingList::begin() const {
    return {this, 0};
}
inline FindingList::const_iterator FindingList::end() const {
    return {this, size_};
}

// Findings packed a few bytes each, each against the one before, and read in
// order: what an entry reading keeps, since a file of short lines finds more
// than it has bytes. Grown in blocks, as FindingList.
class PackedFindings {
  public:
    class const_iterator;
    using value_type = Finding;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void push_back(const Finding& finding);
    // Takes another list's findings after these, each line moved by lineShift
    // and each detail by detailShift, without unpacking them: their blocks
    // come over as they are and are read from those bases.
    void append(PackedFindings&& other, std::int64_t lineShift, std::int64_t detailShift);
    void clear() { *this = PackedFindings(); }
    // Sorts stably into lineOrder. A few runs of ascending lines, as a reading
    // makes them, are merged while their blocks are let go, so that the
    // findings are not held twice; many are unpacked and sorted whole.
    void sortByLine();

    const_iterator begin() const;
    const_iterator end() const;

  private:
    // What a finding is packed against: the last one's line, entry, kind,
    // whether it had a detail, and the last detail's end and size.
    struct Last {
        std::int64_t line = 0, entry = 0, detailEnd = 0;
        std::uint32_t detailSize = 0;
        FindingKind kind = FindingKind::FileNotFound;
        bool hasDetail = false;
    };
    struct Block {
        std::vector<std::uint8_t> bytes;
        std::size_t count = 0;  // findings that start in it
        // Whether its first finding is packed against start rather than the
        // one before: the first block of a list taken whole by append.
        bool restarts = false;
        Last start;
    };
    static void unpack(const std::uint8_t*& at, Last& last, Finding& finding);
    // Takes the findings of the lowest line the runs are at into line; false
    // when every run has ended.
    bool takeLowestLine(std::vector<const_iterator>& runs, std::vector<std::size_t>& left,
                        std::vector<Finding>& line);

    std::vector<Block> blocks_;
    std::size_t size_ = 0;
    Last last_;
};

class PackedFindings::const_iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Finding;
    using difference_type = std::ptrdiff_t;
    using pointer = const Finding*;
    using reference = const Finding&;

    const_iterator() = default;
    const Finding& operator*() const { return finding_; }
    const Finding* operator->() const { return &finding_; }
    const_iterator& operator++() {
        if (++index_ < stop_)
            read();
        return *this;
    }
    const_iterator operator++(int) {
        const_iterator before = *this;
        ++*this;
        return before;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
        return a.index_ == b.index_;
    }
    friend bool operator!=(const const_iterator& a, const const_iterator& b) {
        return a.index_ != b.index_;
    }
    // Which finding it is, from 0, and the block it is packed in.
    std::size_t index() const { return index_; }
    std::size_t block() const { return block_; }

  private:
    friend class PackedFindings;
    const_iterator(const PackedFindings* list, std::size_t index)
        : list_(list), index_(index), stop_(list->size_) {
        if (index_ < stop_)
            read();
    }
    void read() {
        // A block ends where the next finding would not fit; the next starts it.
        if (at_ == nullptr) {
            enter(0);
        } else if (at_ ==
                   list_->blocks_[block_].bytes.data() + list_->blocks_[block_].bytes.size()) {
            enter(block_ + 1);
        }
        unpack(at_, last_, finding_);
    }
    void enter(std::size_t block) {
        block_ = block;
        const Block& b = list_->blocks_[block];
        at_ = b.bytes.data();
        if (b.restarts)
            last_ = b.start;
    }

    const PackedFindings* list_ = nullptr;
    std::size_t index_ = 0;
    std::size_t stop_ = 0;  // no finding from here on is read: a sort's run ends there
    std::size_t block_ = 0;
    const std::uint8_t* at_ = nullptr;
    Last last_;
    Finding finding_;
};

inline PackedFindings::const_iterator PackedFindings::begin() const {
    return {this, 0};
}
inline PackedFindings::const_iterator PackedFindings::end() const {
    return {this, size_};
}

}  // namespace korvelin::entries
