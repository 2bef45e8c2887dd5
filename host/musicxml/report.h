// What the bridge tells the user: an error that stops a file (it names the file, the part and the
// measure) and the warnings about music that the host document cannot hold.
#pragma once

#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace musicxml {

// Where in a score something was found; an empty part or a measure 0 means the whole file.
struct Place {
    std::string part;
    int measure = 0;
};

std::string Describe(const Place& place);

class ScoreError : public std::runtime_error {
public:
    ScoreError(std::string file, Place place, const std::string& what);
    const std::string& File() const { return file_; }
    const Place& Where() const { return place_; }

private:
    std::string file_;
    Place place_;
};

struct Warning {
    Place place;
    std::string text;
};
using Warnings = std::vector<Warning>;

std::string Describe(const Warning& warning);

// The warnings as a reader takes them in: one line per kind and part, in the order they first
// came, with the measures as ranges ("part P4: lyrics not represented in measures 1–3, 5").
std::vector<std::string> Gathered(const Warnings& warnings);

// Warnings gathered as "what" per place, so that one kind of loss is reported once a measure.
class Losses {
public:
    void Add(const Place& place, const std::string& what);
    Warnings Take();

private:
    std::set<std::tuple<std::string, int, std::string>> seen_;
    Warnings warnings_;
};

}  // namespace musicxml
