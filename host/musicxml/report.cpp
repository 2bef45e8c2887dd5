#include "host/musicxml/report.h"

namespace musicxml {

std::string Describe(const Place& place) {
    std::string text;
    if (!place.part.empty()) text += "part " + place.part;
    if (place.measure > 0) text += (text.empty() ? "" : ", ") + std::string("measure ") +
                                   std::to_string(place.measure);
    return text;
}

ScoreError::ScoreError(std::string file, Place place, const std::string& what)
    : std::runtime_error(file + (Describe(place).empty() ? "" : ": " + Describe(place)) + ": " +
                         what),
      file_(std::move(file)),
      place_(std::move(place)) {}

std::string Describe(const Warning& warning) {
    std::string where = Describe(warning.place);
    return (where.empty() ? "" : where + ": ") + warning.text;
}

void Losses::Add(const Place& place, const std::string& what) {
    if (seen_.insert({place.part, place.measure, what}).second) warnings_.push_back({place, what});
}

Warnings Losses::Take() { return std::move(warnings_); }

}  // namespace musicxml
