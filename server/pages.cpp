/*
 * Builds the board's HTML as strings, without templates or state. Each page starts with head(),
 * which leaves the body open, adds its own markup and ends with kFoot, which closes it. Text from
 * outside goes through htmlEscape where it is joined to the markup, while numbers and fixed words
 * go in directly. The home page uses table() twice, for the all-time list and for the day's.
 */
#include "pages.h"

#include "text_out.h"

namespace board {

namespace {

std::string head(const std::string& title, const std::string& description) {
    // Escaped here, once, for both the element and the quoted attributes; callers pass plain text,
    // since escaping it beforehand would show "&amp;amp;" for "&".
    std::string t = htmlEscape(title), d = htmlEscape(description);
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>" + t + "</title>"
           "<meta property=\"og:title\" content=\"" + t + "\">"
           "<meta property=\"og:description\" content=\"" + d + "\">"
           "<meta name=\"description\" content=\"" + d + "\">"
           "<style>body{font-family:sans-serif;background:#0b0f1a;color:#e8eef8;max-width:52em;"
           "margin:auto;padding:1em}a{color:#7fd4ff}table{border-collapse:collapse;width:100%}"
           "td,th{padding:.25em .5em;text-align:right}td.name,th.name{text-align:left}"
           "tr:nth-child(even){background:#141b2d}.error{color:#ff8f8f}</style>"
           "</head><body>\n";
}

const char* const kFoot = "</body></html>\n";

std::string table(const std::vector<Entry>& entries) {
    // With no entries a sentence stands in for the table, so a new day's course does not show a
    // bare header row.
    if (entries.empty()) return "<p>No runs yet.</p>\n";
    std::string out = "<table><tr><th>#</th><th class=\"name\">Name</th><th>Total</th>"
                      "<th>1</th><th>2</th><th>3</th><th>4</th></tr>\n";
    for (const Entry& e : entries) {
        // The row links by the run's id, which is separate from its rank: the rank is only the
        // text of the first cell.
        out += "<tr><td>" + std::to_string(e.rank) + "</td><td class=\"name\"><a href=\"/runs/" +
               std::to_string(e.id) + "\">" + htmlEscape(e.name) + "</a></td><td>" +
               scoreText(e.total) + "</td>";
        for (int s = 0; s < 4; ++s) out += "<td>" + scoreText(e.stageScores[s]) + "</td>";
        out += "</tr>\n";
    }
    return out + "</table>\n";
}

}  // namespace

std::string homePage(const std::vector<Entry>& all, const std::string& today,
                     const std::vector<Entry>& daily) {
    std::string out = head("KESTRAVON board", "The best KESTRAVON runs, every one re-simulated by the board.");
    out += "<h1>KESTRAVON board</h1>\n<p>Every run here was played again by the board from its "
           "keys; only that result is ranked.</p>\n";
    out += "<h2>All time</h2>\n" + table(all);
    out += "<h2>Today's course (" + htmlEscape(today) + ", UTC)</h2>\n" + table(daily);
    // A file's bytes reach the server only with the multipart encoding. The browser's `required`
    // and `maxlength` are a convenience for the player; a request made without this form skips
    // them, so the server has to check the name itself.
    out += "<h2>Send a run</h2>\n<form method=\"post\" action=\"/submit\" enctype=\"multipart/form-data\">"
           "<p><label>Run file (.krun) <input type=\"file\" name=\"run\" accept=\".krun\" required></label></p>"
           "<p><label>Name <input type=\"text\" name=\"name\" maxlength=\"20\" required></label></p>"
           "<p><button type=\"submit\">Send to the board</button></p></form>\n"
           "<p>Runs are kept in the <code>runs</code> folder beside the game's save.</p>\n";
    return out + kFoot;
}

std::string runPage(const Entry& run, std::int64_t rank, std::optional<std::int64_t> dailyRank,
                    const std::string& runLink) {
    // Joined from the unescaped name because head() escapes the whole title; the bytes are a UTF-8
    // em dash. The heading below bypasses head() and so escapes the name itself.
    std::string title = run.name + " \xe2\x80\x94 " + scoreText(run.total);
    std::string description = "Rank " + std::to_string(rank) + " on the KESTRAVON board, " +
                              scoreText(run.total) + " points";
    std::string out = head(title, description);
    out += "<p><a href=\"/\">KESTRAVON board</a></p>\n<h1>" + htmlEscape(run.name) + "</h1>\n";
    out += "<p>Total <strong>" + scoreText(run.total) + "</strong> \xc2\xb7 rank " +
           std::to_string(rank) + " of all time";
    // A run with a daily rank shows it with the board's day; one without a rank that still names a
    // daily course shows only that course, and any other run shows neither.
    if (dailyRank)
        out += " \xc2\xb7 rank " + std::to_string(*dailyRank) + " on the course of " + htmlEscape(run.boardDay);
    else if (!run.runDaily.empty())
        out += " \xc2\xb7 the course of " + htmlEscape(run.runDaily);
    out += "</p>\n<table><tr><th class=\"name\">Stage</th><th>Score</th><th class=\"name\"></th></tr>\n";
    for (int s = 0; s < 4; ++s) {
        // A score of exactly 0.0 reads "noplay", while the clear mark depends on stageCleared
        // alone.
        out += "<tr><td class=\"name\">" + std::to_string(s + 1) + "</td><td>" +
               (run.stageScores[s] == 0.0 ? std::string("noplay") : scoreText(run.stageScores[s])) +
               "</td><td class=\"name\">" + (run.stageCleared[s] ? "CLEAR" : "") + "</td></tr>\n";
    }
    out += "</table>\n<p>Sent " + htmlEscape(utcTime(run.acceptedAtMicros)) + " \xc2\xb7 " +
           std::to_string(run.frames) + " frames</p>\n<p>";
    // The link goes in unescaped, which holds only while it is base64url: letters, digits, "-" and
    // "_" mean nothing special in HTML or after the "#". The part after "#" stays in the browser,
    // so the run is not sent with the page request.
    if (!runLink.empty()) {
        out += "<a id=\"watch\" href=\"/play/index.html#run=" + runLink + "\">Watch</a> \xc2\xb7 "
               "<a id=\"race\" href=\"/play/index.html#race=" + runLink + "\">Race this run</a> \xc2\xb7 ";
    }
    // Outside the condition above, so the run can be downloaded even when there is no browser
    // build to watch it in.
    out += "<a href=\"/api/runs/" + std::to_string(run.id) + "\" download>Download the run</a></p>\n";
    return out + kFoot;
}

std::string messagePage(const std::string& title, const std::string& message) {
    // The message serves twice, as the preview's description through head() and as the visible
    // paragraph, and is escaped separately for each.
    return head(title, message) + "<p><a href=\"/\">KESTRAVON board</a></p>\n<h1>" +
           htmlEscape(title) + "</h1>\n<p class=\"error\">" + htmlEscape(message) + "</p>\n" + kFoot;
}

}  // namespace board
