/*
 * Produces deterministic stereo test audio, strips --NAME=VALUE options from the command line,
 * defines the ns-per-frame counter, and prints a summary after Google Benchmark's usual table.
 * runAndSummarize initializes the library and runs the registered benchmarks through
 * SummaryReporter. ReportRuns keeps one figure per run name: the first iteration run, replaced by
 * the median aggregate when repetitions produce one. Finalize then prints each case beside its
 * matching copy case, and after that the fitted cost per call. Every summary recovers a run's
 * arguments by splitting its argument string on '/'.
 */
#include "bench/BenchSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace bench {

Stereo::Stereo(int frames, Mixture mixture, float scale, int outputsPerFrame)
    : left(static_cast<std::size_t>(frames)), right(static_cast<std::size_t>(frames)),
      outLeft(static_cast<std::size_t>(outputsPerFrame * frames)),
      outRight(static_cast<std::size_t>(outputsPerFrame * frames)) {
    // A fixed seed gives every Stereo, in every program and run, the same noise, so all cases are
    // timed on identical input.
    std::uint32_t state = 12345u;
    for (std::size_t i = 0; i < left.size(); ++i) {
        // Linear congruential step. Unsigned arithmetic wraps modulo 2^32, so the overflow here is
        // defined.
        state = state * 1664525u + 1013904223u;
        // The top 24 bits, scaled by 2^-23, fall in [0, 2) and are shifted to [-1, 1). A shifted
        // state of 0 gives -1.0, 8388608 gives 0.0, and 16777215 gives just under 1.
        float noise = static_cast<float>(state >> 8) * (1.0f / 8388608.0f) - 1.0f;
        left[i] = mixture.leftGain * noise * scale;
        // Right reuses left's noise sample, so the two channels are correlated; the offset is
        // scaled along with the noise.
        right[i] = (mixture.rightGain * noise + mixture.rightOffset) * scale;
    }
}

// Compacts argv in place, moving each argument that does not match down to argv[kept]. Matching
// starts at i = 1, so argv[0] always stays. If the option appears several times, all copies are
// removed and the last value wins. For example, {prog, --x=3, --y} with name "x" leaves argc 2 and
// argv {prog, --y}, and returns "3".
std::string takeOption(int& argc, char** argv, const std::string& name) {
    const std::string prefix = "--" + name + "=";
    std::string value;
    int kept = 0;
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i];
        // rfind(prefix, 0) == 0 only finds a match beginning at position 0, so this is a
        // starts-with test.
        if (i > 0 && argument.rfind(prefix, 0) == 0)
            value = argument.substr(prefix.size());
        else
            argv[kept++] = argv[i];
    }
    // Slots past kept still hold old pointers, but argc no longer reaches them.
    argc = kept;
    return value;
}

// kIsIterationInvariantRate turns the value into frames × iterations per second, and kInvert turns
// that into seconds per frame. ReportRuns later scales this by 1e9 to get ns.
void setFrameCounter(benchmark::State& state, int frames) {
    state.counters["ns_per_frame"] =
        benchmark::Counter(static_cast<double>(frames),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

namespace {

// One stereo frame at 48 kHz lasts this long: real time in ns per frame.
constexpr double kFrameNs = 1.0e9 / 48000.0;

// Splits "128/1" into {"128", "1"}. An empty string yields no fields, and "128/" yields {"128",
// ""}, because the loop allows start to equal size once, after the last slash.
std::vector<std::string> splitArgs(const std::string& args) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (start <= args.size() && !args.empty()) {
        std::size_t slash = args.find('/', start);
        if (slash == std::string::npos) slash = args.size();
        fields.push_back(args.substr(start, slash - start));
        start = slash + 1;
    }
    return fields;
}

// Extends the console reporter: it collects figures while runs are reported, then prints both
// summaries in Finalize.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    explicit SummaryReporter(const std::vector<ArgColumn>& columns) : columns_(columns) {}

    // Counter values from runs without ns_per_frame are ignored. The first run seen under a name
    // creates its figure; any later median aggregate of that name overwrites the figure.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            auto it = run.counters.find("ns_per_frame");
            if (it == run.counters.end()) continue;
            // Only plain iteration runs and median aggregates count; mean, standard deviation and
            // other aggregates are skipped.
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!median && run.run_type != Run::RT_Iteration) continue;
            std::string key = run.run_name.str();
            auto known = index_.find(key);
            if (known == index_.end()) {
                // index_ maps the full run name to its slot in figures_, while figures_ keeps the
                // order in which runs were reported.
                index_[key] = figures_.size();
                figures_.push_back({run.run_name.function_name, run.run_name.args, it->second.value * 1.0e9});
            } else if (median) {
                figures_[known->second].ns = it->second.value * 1.0e9;
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        // 21 is the length of the "case (stereo, 48 kHz)" title, so the name column is never
        // narrower than its heading.
        std::size_t width = 21;
        for (const Figure& f : figures_)
            width = std::max(width, f.name.size());
        std::printf("\n%-*s", static_cast<int>(width), "case (stereo, 48 kHz)");
        for (const ArgColumn& column : columns_)
            std::printf(" %10s", column.title.c_str());
        std::printf(" %12s %12s %8s %12s\n", "ns/frame", "copy ns/fr", "x copy", "x real time");
        for (const Figure& f : figures_) {
            // Copy rows are not listed themselves; they only serve as the yardstick for the other
            // rows.
            if (f.name == "copy") continue;
            std::vector<std::string> fields = splitArgs(f.args);
            double copyNs = copyFor(fields);
            std::printf("%-*s", static_cast<int>(width), f.name.c_str());
            for (std::size_t i = 0; i < fields.size(); ++i) {
                // Fields without a column, or whose column has no text function, print as the raw
                // number.
                bool named = i < columns_.size() && columns_[i].text;
                std::printf(" %10s", named ? columns_[i].text(fields[i]).c_str() : fields[i].c_str());
            }
            // "x copy" is the case's ns divided by the copy's ns. "x real time" is 20833.3 divided
            // by ns, so 2.0 ns/frame gives about 10417. Either shows 0 when its divisor is 0.
            std::printf(" %12.3f %12.3f %8.2f %12.1f\n", f.ns, copyNs, copyNs > 0.0 ? f.ns / copyNs : 0.0,
                        f.ns > 0.0 ? kFrameNs / f.ns : 0.0);
        }
        printCostPerCall(width);
    }

private:
    // One reported run: function name, '/'-joined argument string, and ns per frame.
    struct Figure {
        std::string name, args;
        double ns;
    };

    // One case's figures by host block, for one set of further arguments.
    struct Series {
        std::string name, rest;
        // A map keyed by host block iterates in ascending order, so rbegin is the longest block.
        std::map<long, double> nsPerFrame;
    };

    // Groups figures by name and by the arguments after the block, then fits time per call against
    // block size for each group.
    void printCostPerCall(std::size_t width) const {
        std::vector<Series> series;
        for (const Figure& f : figures_) {
            std::vector<std::string> fields = splitArgs(f.args);
            if (fields.empty()) continue;
            // The first field is the host block; strtol yields 0 if it is not numeric.
            const long block = std::strtol(fields.front().c_str(), nullptr, 10);
            std::string rest;
            for (std::size_t i = 1; i < fields.size(); ++i)
                rest += "/" + fields[i];
            auto it = std::find_if(series.begin(), series.end(),
                                   [&](const Series& s) { return s.name == f.name && s.rest == rest; });
            // Linear search, so series keep the order in which they were first seen.
            if (it == series.end()) it = series.insert(series.end(), Series{f.name, rest, {}});
            it->nsPerFrame[block] = f.ns;
        }
        std::vector<long> blocks;
        bool header = false;
        for (const Series& s : series) {
            // Time per call against frames, over the blocks of one piece.
            double n = 0.0, sumX = 0.0, sumY = 0.0, sumXX = 0.0, sumXY = 0.0;
            for (auto [block, ns] : s.nsPerFrame) {
                // Blocks above kChunk are cut into several chunks, each paying the fixed part
                // again, so they would bend the line and are left out of the fit.
                if (block > kChunk) continue;
                const double x = static_cast<double>(block);
                // Time per call is ns per frame times frames: 2 ns/frame at 64 frames gives 128
                // ns.
                const double y = ns * x;
                n += 1.0;
                sumX += x;
                sumY += y;
                sumXX += x * x;
                sumXY += x * y;
            }
            const double spread = n * sumXX - sumX * sumX;
            // spread is 0 when every block is the same. Fewer than three points leave no check on
            // the fit, so such series print nothing.
            if (n < 3.0 || spread <= 0.0) continue;
            // Least-squares slope and intercept. Blocks 16, 32 and 64 with calls of 132, 164 and
            // 228 ns give 2 ns per frame and 100 ns fixed.
            const double perFrame = (n * sumXY - sumX * sumY) / spread;
            const double fixed = (sumY - perFrame * sumX) / n;
            if (!header) {
                header = true;
                // The header's block columns come from the first series that fits. Later series
                // lacking one of those blocks print "-" in its place.
                for (auto [block, ns] : s.nsPerFrame)
                    blocks.push_back(block);
                std::printf(
                    "\nCost per call, fitted over the blocks up to %d frames: time per call = fixed + "
                    "frames x per frame; then ns/frame at each block as a multiple of that at block "
                    "%ld\n",
                    kChunk, blocks.back());
                std::printf("%-*s %10s %12s %12s", static_cast<int>(width), "case (stereo, 48 kHz)", "args",
                            "fixed ns", "ns/frame");
                for (long block : blocks)
                    std::printf(" %7ld", block);
                std::printf("\n");
            }
            std::printf("%-*s %10s %12.1f %12.3f", static_cast<int>(width), s.name.c_str(),
                        s.rest.empty() ? "-" : s.rest.c_str() + 1, fixed, perFrame);
            // Ratios are taken against the longest block, so a value above 1 shows how much more
            // each frame costs on a smaller block.
            const double longest = s.nsPerFrame.rbegin()->second;
            for (long block : blocks) {
                auto it = s.nsPerFrame.find(block);
                if (it == s.nsPerFrame.end() || longest <= 0.0)
                    std::printf(" %7s", "-");
                else
                    std::printf(" %7.2f", it->second / longest);
            }
            std::printf("\n");
        }
    }

    // The copy with the longest run of leading arguments in common; 0 when
    // the copy did not run.
    double copyFor(std::vector<std::string> fields) const {
        // Tries "copy/128/1", then "copy/128", then "copy", stopping at the first name found.
        // fields is a copy, so popping leaves the caller's vector intact.
        for (; !fields.empty(); fields.pop_back()) {
            std::string key = "copy";
            for (const std::string& field : fields)
                key += "/" + field;
            auto it = index_.find(key);
            if (it != index_.end()) return figures_[it->second].ns;
        }
        return 0.0;
    }

    // Summary columns, matched to argument fields by position.
    std::vector<ArgColumn> columns_;
    std::vector<Figure> figures_;
    // Run name to slot in figures_; also used by copyFor to find copy runs.
    std::map<std::string, std::size_t> index_;
};

} // namespace

int runAndSummarize(int argc, char** argv, const std::vector<ArgColumn>& columns) {
    // Initialize consumes the flags it knows. Any remaining argument besides argv[0] is reported
    // and gives exit code 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter(columns);
    // Results stream into reporter as runs finish; its Finalize prints both summaries after the
    // usual table.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
