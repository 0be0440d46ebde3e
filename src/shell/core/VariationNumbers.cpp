#include "shell/core/VariationNumbers.h"

#include "platform/AsciiCase.h"
#include "platform/ProfileText.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace {

using ProfileText::Trim;

// The name with its number replaced; the "fltsim." before it keeps its spelling.
std::string Renumbered(const std::string& name, long long number)
{
    return name.substr(0, 7) + std::to_string(number);
}

// The sections of one simulator number, in file order: the simulators read the first,
// the others are copies they never read.
struct Group {
    long long number = 0;
    std::vector<size_t> headings;  // into the headings of the file without the erased section
    bool read = false;             // the simulators read it before the erase
    bool titled = false;           // its first section has a title
    bool fixed = false;            // the erased section's copies: never renamed, never to be read
};

// A renumbering: the new number of each group.
using Numbers = std::vector<long long>;

// What a renumbering changes, the smaller the better, in this order.
struct Cost {
    size_t copies = 0;      // shadowed copies renamed
    size_t joins = 0;       // sections beyond a gap the simulators read now
    size_t inversions = 0;  // pairs of variations the simulators now list the other way round
    size_t renames = 0;     // section headers changed
    bool operator<(const Cost& o) const
    {
        return std::tie(copies, joins, inversions, renames) < std::tie(o.copies, o.joins, o.inversions, o.renames);
    }
};

// The pairs of the sequence that stand in the wrong order (a merge sort that counts).
size_t Inversions(std::vector<long long>& v)
{
    if (v.size() < 2)
        return 0;
    std::vector<long long> left(v.begin(), v.begin() + long(v.size() / 2)), right(v.begin() + long(v.size() / 2), v.end());
    size_t count = Inversions(left) + Inversions(right);
    size_t i = 0, j = 0, k = 0;
    while (i < left.size() && j < right.size()) {
        if (right[j] < left[i]) {
            count += left.size() - i;
            v[k++] = right[j++];
        } else {
            v[k++] = left[i++];
        }
    }
    while (i < left.size())
        v[k++] = left[i++];
    while (j < right.size())
        v[k++] = right[j++];
    return count;
}

// Whether the renumbering keeps what the simulators read, and what it costs.
bool Evaluate(const std::vector<Group>& groups, const Numbers& numbers, Cost& cost)
{
    std::set<long long> taken;
    for (long long n : numbers)
        if (!taken.insert(n).second)
            return false;  // two numbers made one: a first section would become a copy
    long long run = 0;
    while (taken.count(run))
        ++run;
    bool titledLeft = false;
    for (size_t g = 0; g < groups.size(); ++g) {
        const bool readAfter = numbers[g] < run;
        if ((groups[g].read && !readAfter) || (groups[g].fixed && (readAfter || numbers[g] != groups[g].number)))
            return false;
        titledLeft = titledLeft || (groups[g].titled && !groups[g].fixed);
    }
    if (titledLeft) {
        const auto zero = std::find(numbers.begin(), numbers.end(), 0);
        if (zero == numbers.end() || !groups[size_t(zero - numbers.begin())].titled)
            return false;  // the aircraft would no longer be listed
    }
    cost = {};
    std::vector<size_t> read;  // in the order the simulators listed them
    for (size_t g = 0; g < groups.size(); ++g) {
        if (numbers[g] != groups[g].number) {
            cost.copies += groups[g].headings.size() - 1;
            cost.renames += groups[g].headings.size();
        }
        if (!groups[g].read && numbers[g] < run)
            ++cost.joins;
        if (groups[g].read)
            read.push_back(g);
    }
    std::sort(read.begin(), read.end(), [&](size_t a, size_t b) { return groups[a].number < groups[b].number; });
    std::vector<long long> order;
    for (size_t g : read)
        order.push_back(numbers[g]);
    cost.inversions = Inversions(order);
    return true;
}

// The renumberings worth trying: none; the run after the erased section down by one
// (the order stays); the last of the run in the freed number; and, for the titled
// variation of the lowest number in the run and the one beyond it, that one first and
// the rest of the run after it (the aircraft is listed by its fltsim.0).
std::vector<Numbers> Candidates(const std::vector<Group>& groups, long long erasedNumber, bool erasedRead)
{
    Numbers same;
    for (const Group& g : groups)
        same.push_back(g.number);
    std::vector<size_t> run;
    for (size_t g = 0; g < groups.size(); ++g)
        if (groups[g].read)
            run.push_back(g);
    std::sort(run.begin(), run.end(), [&](size_t a, size_t b) { return groups[a].number < groups[b].number; });

    std::vector<Numbers> out{same};
    if (erasedRead) {
        Numbers down = same;
        for (size_t g : run)
            if (groups[g].number > erasedNumber)
                --down[g];
        out.push_back(down);
        if (!run.empty() && groups[run.back()].number > erasedNumber) {
            Numbers last = same;
            last[run.back()] = erasedNumber;
            out.push_back(last);
        }
    }
    std::vector<size_t> firsts;  // the titled one of the lowest number, in the run and beyond it
    for (const bool read : {true, false}) {
        size_t best = groups.size();
        for (size_t g = 0; g < groups.size(); ++g)
            if (groups[g].titled && !groups[g].fixed && groups[g].read == read &&
                (best == groups.size() || groups[g].number < groups[best].number))
                best = g;
        if (best < groups.size())
            firsts.push_back(best);
    }
    for (size_t t : firsts) {
        Numbers first = same;
        first[t] = 0;
        long long next = 1;
        for (size_t g : run)
            if (g != t)
                first[g] = next++;
        out.push_back(first);
    }
    return out;
}

// The document with the headers' names replaced (`names`: one for every heading of
// `ini`), in the file's own encoding; false when it cannot be made exactly.
bool WithNames(const IniFile& ini, const std::vector<SectionHeading>& headings, const std::vector<std::string>& names,
               IniFile& out)
{
    std::string text = ini.Text();
    for (size_t i = headings.size(); i-- > 0;)
        if (names[i] != headings[i].name)
            text.replace(headings[i].nameAt, headings[i].name.size(), names[i]);
    out = IniFile::FromBytes(ini.BytesOf(text));
    if (out.FileEncoding() != ini.FileEncoding() || out.Text() != text)
        return false;
    const std::vector<SectionHeading> now = SectionHeadings(text);
    if (now.size() != names.size())
        return false;
    for (size_t i = 0; i < now.size(); ++i)
        if (now[i].name != names[i])
            return false;
    return true;
}

}  // namespace

std::vector<SectionHeading> SectionHeadings(std::string_view text)
{
    std::vector<SectionHeading> out;
    size_t pos = 0;
    bool first = true;
    while (pos < text.size()) {
        const size_t end = text.find_first_of("\r\n", pos);
        std::string_view line;
        size_t next;
        if (end == std::string_view::npos) {
            line = text.substr(pos);
            next = text.size();
        } else {
            line = text.substr(pos, end - pos);
            next = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
        }
        if (first && line.substr(0, 3) == "\xEF\xBB\xBF")
            line.remove_prefix(3);
        first = false;
        std::string_view t = Trim(line);
        if (!t.empty() && t.front() == '[') {
            t.remove_prefix(1);
            if (const size_t close = t.find(']'); close != std::string_view::npos)
                t = t.substr(0, close);
            if (!out.empty())
                out.back().end = pos;
            const std::string_view name = Trim(t);
            out.push_back({std::string(name), pos, text.size(), size_t(name.data() - text.data())});
        }
        pos = next;
    }
    return out;
}

long long SimulatorVariationNumber(std::string_view name)
{
    constexpr std::string_view kPrefix = "fltsim.";
    if (name.size() <= kPrefix.size() || name.size() > kPrefix.size() + 9 ||
        !AsciiCase::Equal(name.substr(0, kPrefix.size()), kPrefix))
        return -1;
    const std::string_view digits = name.substr(kPrefix.size());
    if (digits.size() > 1 && digits.front() == '0')
        return -1;
    long long n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

std::vector<size_t> SimulatorRun(const std::vector<SectionHeading>& headings)
{
    std::map<long long, size_t> firstOf;
    for (size_t i = 0; i < headings.size(); ++i)
        if (const long long n = SimulatorVariationNumber(headings[i].name); n >= 0)
            firstOf.try_emplace(n, i);
    std::vector<size_t> run;
    for (long long n = 0;; ++n) {
        const auto it = firstOf.find(n);
        if (it == firstOf.end())
            return run;
        run.push_back(it->second);
    }
}

Result EraseVariationSection(IniFile& ini, const std::string& section)
{
    const std::vector<SectionHeading> headings = SectionHeadings(ini.Text());
    const auto erased = std::find_if(headings.begin(), headings.end(),
                                     [&](const SectionHeading& h) { return IniFile::EqualNoCase(h.name, section); });
    if (erased == headings.end())
        return Result::Failure("The section [" + section + "] is no longer in the settings file.");
    const size_t d = size_t(erased - headings.begin());
    const long long erasedNumber = SimulatorVariationNumber(erased->name);
    const std::vector<size_t> run = SimulatorRun(headings);
    const std::set<size_t> readBefore(run.begin(), run.end());
    const bool erasedRead = readBefore.count(d) > 0;

    // A copy behind the erased section would be read in its place: no number of its
    // own keeps it unread.
    if (erasedRead)
        for (size_t i = d + 1; i < headings.size(); ++i)
            if (SimulatorVariationNumber(headings[i].name) == erasedNumber)
                return Result::Failure("This variation cannot be deleted: the settings file holds the section [" +
                                       erased->name +
                                       "] more than once. The simulators read the first, this variation; with it "
                                       "deleted they would read the next one in its place. Nothing was changed.");

    IniFile rest = ini;
    if (!rest.EraseSection(erased->name))
        return Result::Failure("The section [" + section + "] is no longer in the settings file.");
    const std::vector<SectionHeading> left = SectionHeadings(rest.Text());
    const auto before = [&](size_t i) { return i < d ? i : i + 1; };
    bool same = left.size() + 1 == headings.size();
    for (size_t i = 0; same && i < left.size(); ++i)
        same = left[i].name == headings[before(i)].name;

    std::vector<Group> groups;
    std::map<long long, size_t> byNumber;
    for (size_t i = 0; same && i < left.size(); ++i) {
        const long long n = SimulatorVariationNumber(left[i].name);
        if (n < 0)
            continue;  // never read, never renamed
        auto [it, fresh] = byNumber.try_emplace(n, groups.size());
        if (fresh) {
            Group g;
            g.number = n;
            g.read = readBefore.count(before(i)) > 0;
            g.titled = !rest.ReadString(left[i].name, "title").empty();
            g.fixed = n == erasedNumber;
            groups.push_back(g);
        }
        groups[it->second].headings.push_back(i);
    }

    const Numbers* best = nullptr;
    Cost bestCost;
    const std::vector<Numbers> tried = same ? Candidates(groups, erasedNumber, erasedRead) : std::vector<Numbers>{};
    for (const Numbers& numbers : tried) {
        Cost cost;
        if (Evaluate(groups, numbers, cost) && (!best || cost < bestCost)) {
            best = &numbers;
            bestCost = cost;
        }
    }
    if (best) {
        std::vector<std::string> names;
        for (const SectionHeading& h : left)
            names.push_back(h.name);
        for (size_t g = 0; g < groups.size(); ++g)
            if ((*best)[g] != groups[g].number)
                for (size_t i : groups[g].headings)
                    names[i] = Renumbered(left[i].name, (*best)[g]);
        IniFile renamed;
        if (WithNames(rest, left, names, renamed)) {
            ini = std::move(renamed);
            return Result::Success();
        }
    }
    return Result::Failure(
        "This variation cannot be deleted: no numbering of the settings file's other sections keeps the simulators "
        "reading what they read now without reading a section they do not read. Nothing was changed.");
}
