// The results lines of a batch and the tables made from them, on lines made by hand.
#include "batch_results.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A line as a run writes it: its run, cell, status and figures.
TResultLine Line(std::size_t run, std::size_t cell, int status,
                 const nlohmann::ordered_json& figures, std::size_t runs = 4,
                 const std::string& plan = "p1") {
    // The seed is kept one above the run (run 0 has seed 1), so mixing the two up shows in the
    // tables. The consist's name holds a comma, which ResultsCsv has to quote. An empty figures
    // argument, {}, becomes a JSON null.
    TResultLine line;
    line["plan"] = plan;
    line["runs_in_plan"] = runs;
    line["run"] = run;
    line["cell"] = cell;
    line["consist"] = "e499, twice";
    line["scenario"] = "test track";
    line["variation"] = nlohmann::ordered_json::array();
    line["seed"] = run + 1;
    line["status"] = status;
    // A status other than 0 carries an error, but the summary below is null for RunFailed alone:
    // an unstable run still has one.
    line["error"] = status == 0 ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json("bad");
    line["figures"] = figures;
    line["expectations_failed"] = nullptr;
    line["measures"] = nlohmann::ordered_json::object();
    line["summary"] =
        status == RunFailed ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json::object();
    return line;
}

nlohmann::ordered_json Figures(double beyond, double breaks) {
    return {{"distance_to_stop_point_m", beyond}, {"coupler_breaks", breaks}};
}

TEST(CompleteRuns, SortsTheLinesAndNamesWhatIsMissingOrTwice) {
    struct TCase {
        std::vector<std::size_t> Runs;
        std::string Error; // empty: complete
    };
    // Runs 3, 1, 0, 2 are complete although out of order. Each refused list has one kind of fault:
    // a gap, a repeat or a run past the end. Run 3 is there three times and is still named once.
    for (const TCase& c :
         {TCase{{3, 1, 0, 2}, ""},
          TCase{{0, 3}, "the runs of the plan (4) are not there once each: missing runs 1, 2"},
          TCase{{0, 1, 1, 2, 3, 3, 3},
                "the runs of the plan (4) are not there once each: runs there more than once 1, 3"},
          TCase{{0, 1, 2, 3, 4},
                "the runs of the plan (4) are not there once each: run 4 lies beyond the plan"}}) {
        std::vector<TResultLine> lines;
        for (const std::size_t run : c.Runs)
            lines.push_back(Line(run, 0, 0, Figures(0, 0)));
        std::string error;
        EXPECT_EQ(CompleteRuns(lines, error), c.Error.empty()) << error;
        EXPECT_EQ(error, c.Error);
        // CompleteRuns sorts the caller's vector in place, so line i must now hold run i. The
        // loop's condition skips the refused cases, where the order is not checked.
        for (std::size_t i = 0; c.Error.empty() && i < lines.size(); ++i)
            EXPECT_EQ(lines[i]["run"], i);
    }
    // Runs 0 and 1 of a plan of two are both there, so the run numbers alone would pass. Only the
    // plan differs.
    std::vector<TResultLine> mixed = {Line(0, 0, 0, {}, 2, "p1"), Line(1, 0, 0, {}, 2, "p2")};
    std::string error;
    EXPECT_FALSE(CompleteRuns(mixed, error));
    EXPECT_EQ(error, "results of two plans are mixed (plan p1 and p2)");
}

TEST(Aggregate, CountsTheShareOfRunsWithEachEventPerCell) {
    // In cell 0 the stops lie at 1.5 and -2, so one run of two went beyond the stop point: overrun
    // is 0.5. In cell 1 the failed run still counts among the runs, which makes unstable 1 of 2.
    const std::vector<TResultLine> lines = {
        Line(0, 0, 0, Figures(1.5, 0)), Line(1, 0, 0, Figures(-2, 1)),
        Line(2, 1, RunUnstable, Figures(-1, 0)), Line(3, 1, RunFailed, {})};
    const std::vector<TCellAggregate> cells = Aggregate(lines);
    ASSERT_EQ(cells.size(), 2u);
    const auto share = [&cells](std::size_t cell, const std::string& event) {
        for (const TEventShare& s : cells[cell].Shares)
            if (s.Name == event)
                return s.Share;
        // An event that is not listed fails the test here. No share is -1, so the caller's
        // comparison fails too.
        ADD_FAILURE() << event;
        return -1.0;
    };
    EXPECT_EQ(share(0, "overrun"), 0.5);
    EXPECT_EQ(share(0, "coupler_break"), 0.5);
    EXPECT_EQ(share(0, "failed_run"), 0.0);
    EXPECT_EQ(share(1, "unstable"), 0.5);
    EXPECT_EQ(share(1, "failed_run"), 0.5);
    EXPECT_EQ(share(1, "overrun"), 0.0);
    // The failed run has no figures: one run counts in the second cell.
    ASSERT_EQ(cells[1].Figures.size(), 2u);
    EXPECT_EQ(cells[1].Figures[0].first, "distance_to_stop_point_m");
    ASSERT_TRUE(cells[1].Figures[0].second);
    EXPECT_EQ(cells[1].Figures[0].second->Count, 1u);
    // The mean of 1.5 and -2 is -0.5 / 2.
    EXPECT_EQ(cells[0].Figures[0].second->Mean, -0.25);
}

TEST(ResultsCsv, QuotesFieldsThatHoldCommasAndWritesNumbersExactly) {
    const std::vector<TResultLine> lines = {Line(0, 0, 0, Figures(0.1, 0)),
                                            Line(1, 0, RunFailed, {})};
    // Only the consist is quoted, as the other fields hold no comma. A null becomes an empty
    // field: the failed run has nothing under its two figures, and neither run has anything under
    // expectations_failed.
    EXPECT_EQ(ResultsCsv(lines),
              "run,cell,consist,scenario,seed,status,error,distance_to_stop_point_m,"
              "coupler_breaks,expectations_failed\n"
              "0,0,\"e499, twice\",test track,1,0,,0.1,0,\n"
              "1,0,\"e499, twice\",test track,2,1,bad,,,\n");
}

TEST(ResultLineText, IsOneLineAndTakesBytesThatAreNoUtf8) {
    TResultLine line = Line(0, 0, RunFailed, {});
    // The bytes e9 and fc are not valid UTF-8 here, and JSON text has to be UTF-8. Each hex escape
    // ends at the next character that is no hex digit, so take care when changing the letters
    // after it.
    line["error"] = "coach\xe9.chk: line 3: 'f\xfcnf' is not a number";
    const std::string text = ResultLineText(line);
    // The first line break is also the last byte, so there is exactly one and it ends the line.
    EXPECT_EQ(text.find('\n'), text.size() - 1);
    // The bad byte is replaced by U+FFFD, which is ef bf bd in UTF-8, and the text around it
    // stays.
    EXPECT_NE(text.find("coach\xef\xbf\xbd.chk"), std::string::npos) << text;
}

TEST(ReadResultsFile, TakesWholeLinesAndTellsATornEnd) {
    const TTempDir dir;
    const std::string whole =
        ResultLineText(Line(0, 0, 0, Figures(0, 0))) + ResultLineText(Line(1, 0, 0, Figures(0, 0)));
    const std::string path = dir.Write("runs.jsonl", whole + "{\"plan\":\"p1\",\"ru");
    TResultsFile results;
    std::string error;
    ASSERT_TRUE(ReadResultsFile(path, results, error)) << error;
    EXPECT_EQ(results.Lines.size(), 2u);
    EXPECT_TRUE(results.TornEnd);
    // SoundBytes is the length of the whole lines, where the torn part begins.
    EXPECT_EQ(results.SoundBytes, whole.size());
    // A whole last line that is no result counts as torn too; one before it does not.
    dir.Write("runs.jsonl", whole + "{}\n");
    ASSERT_TRUE(ReadResultsFile(path, results, error));
    EXPECT_TRUE(results.TornEnd);
    dir.Write("runs.jsonl", "{}\n" + whole);
    EXPECT_FALSE(ReadResultsFile(path, results, error));
    EXPECT_EQ(error,
              path + ": line 1 is no result of a run; the file holds one JSON object a line");
    // A file that is not there reads as no results, not as an error. The struct is reused from the
    // reads above, so its lines must come back empty.
    ASSERT_TRUE(ReadResultsFile(dir.Dir() + "none.jsonl", results, error));
    EXPECT_TRUE(results.Lines.empty());
}

} // namespace
