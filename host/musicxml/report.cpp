/*
 * Collects warnings about lost music, each once for its place and text, and words them, along with
 * the error that stops a file, for output. Losses builds the list through Add and hands it over
 * with Take; Gathered folds such a list into lines with measure ranges.
 */
#include "host/musicxml/report.h"

#include <map>
#include <utility>

namespace musicxml {

std::string Describe(const Place& place) {
    std::string text;
    if (!place.part.empty()) text += "part " + place.part;
    if (place.measure > 0)
        text +=
            (text.empty() ? "" : ", ") + std::string("measure ") + std::to_string(place.measure);
    return text;
}

// The base class is initialised before the members, so the message is put together while file and
// place still hold their values.
ScoreError::ScoreError(std::string file, Place place, const std::string& what)
    : std::runtime_error(file + (Describe(place).empty() ? "" : ": " + Describe(place)) + ": " +
                         what),
      file_(std::move(file)),
      place_(std::move(place)) {}

std::string Describe(const Warning& warning) {
    std::string where = Describe(warning.place);
    return (where.empty() ? "" : where + ": ") + warning.text;
}

namespace {

// Relies on the set being sorted and free of duplicates: a run grows while the next number is last
// + 1, so 4, 5, 6, 9 gives "4–6, 9".
std::string Ranges(const std::set<int>& measures) {
    std::string text;
    for (auto at = measures.begin(); at != measures.end();) {
        int first = *at;
        int last = first;
        for (++at; at != measures.end() && *at == last + 1; ++at) last = *at;
        text += (text.empty() ? "" : ", ") + std::to_string(first);
        if (last > first) text += "\u2013" + std::to_string(last);
    }
    return text;
}

}  // namespace

std::vector<std::string> Gathered(const Warnings& warnings) {
    using Kind = std::pair<std::string, std::string>;  // part, text
    // The map sorts by part and text, so this list keeps the order of first appearance.
    std::vector<Kind> order;
    std::map<Kind, std::set<int>> measures;
    for (const Warning& warning : warnings) {
        Kind kind{warning.place.part, warning.text};
        auto [found, added] = measures.try_emplace(kind);
        if (added) order.push_back(kind);
        if (warning.place.measure > 0) found->second.insert(warning.place.measure);
    }
    std::vector<std::string> lines;
    for (const Kind& kind : order) {
        const std::set<int>& where = measures[kind];
        std::string line = (kind.first.empty() ? "" : "part " + kind.first + ": ") + kind.second;
        if (!where.empty()) {
            line +=
                std::string(where.size() > 1 ? " in measures " : " in measure ") + Ranges(where);
        }
        lines.push_back(line);
    }
    return lines;
}

void Losses::Add(const Place& place, const std::string& what) {
    if (seen_.insert({place.part, place.measure, what}).second) warnings_.push_back({place, what});
}

// The list is left empty but seen_ stays filled, so the same loss added later is not reported
// again.
Warnings Losses::Take() { return std::move(warnings_); }

}  // namespace musicxml
