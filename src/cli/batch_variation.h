// The variation of one figure of a characteristics file, made on the file's text before it is
// loaded, so that the loader reads the varied file by its own rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

// Where the loader reads a key's value: in every line that is no comment (holds no "/") and
// holds the section's marker, at the first occurrence of "key=" (also inside a longer key, as
// the loader finds it), up to the next space or the end of the line.
struct TChkValuePlace {
    std::int32_t Line = 0; // 1-based, as an editor counts it
    std::size_t Begin = 0; // byte offsets of the value in the text
    std::size_t End = 0;
};

// Every place the loader reads the key of that section from in the text, in file order; none
// when the key is not there. Lines end at CR LF, CR or LF; byte 26 ends the file. Table rows
// hold numbers only, so they never hold a section marker.
std::vector<TChkValuePlace> FindChkValues(const std::string& text, const std::string& section,
                                          const std::string& key);

// The text with the value at every place replaced by valueText.
std::string ReplaceChkValues(const std::string& text, const std::vector<TChkValuePlace>& places,
                             const std::string& valueText);

// How a variation sets the value.
enum class TVariationKind : std::uint8_t {
    Values,       // each plan cell sets one of the listed values
    Scales,       // each plan cell multiplies the file's value by one of the listed factors
    Uniform,      // each run sets a value drawn uniformly from [A, B)
    Normal,       // each run sets a value drawn from the normal distribution of mean A, sd B
    UniformScale, // each run multiplies the file's value by a factor drawn uniformly from [A, B)
    NormalScale,  // ... by a factor drawn from the normal distribution of mean A, sd B
};

// One key of one vehicle file, varied over the plan.
struct TVariation {
    std::string File;    // the vehicle file as found
    std::string Section; // its marker, "Param."
    std::string Key;     // without "=", "M"
    TVariationKind Kind = TVariationKind::Values;
    std::vector<double> Points; // Values or Scales: one per plan cell
    double A = 0.0, B = 0.0;    // the distribution's parameters
    double FileValue = 0.0;     // the value the file holds (the first place's), for scales
    std::int32_t PlanLine = 0;  // where the plan writes it

    bool Drawn() const { return Kind != TVariationKind::Values && Kind != TVariationKind::Scales; }
    // The plan cells it spans: one per point, or one for a drawn value.
    std::size_t PointCount() const { return Drawn() ? 1 : Points.size(); }
    // The point in words for tables: "x0.95", "=82000", "~uniform(80000, 84000)".
    std::string PointText(std::size_t point) const;
};

// The draws of a run's varied values: a generator of its own seeded from the run's seed, apart
// from the model's, so that the model draws what a single run with that seed draws. The same
// seed gives the same uniform values on every platform (std::mt19937_64 seeded through
// std::seed_seq, both fixed by the standard, and transforms of its own rather than the
// library's distributions), and the same normal ones as far as the maths library's log and cos
// agree.
class TVariationDraws {
public:
    explicit TVariationDraws(std::uint32_t runSeed);
    double Uniform(double low, double high); // in [low, high)
    double Normal(double mean, double sd);   // Box-Muller, one draw of each pair

private:
    double Unit(); // in [0, 1), 53 random bits
    std::mt19937_64 Engine;
};

// The value the variation gives the key in a run: at the cell's point, or drawn for the run.
double VariedValue(const TVariation& variation, std::size_t point, TVariationDraws& draws);
