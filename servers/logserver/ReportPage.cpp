/*
 * Builds the report page and the login page as single HTML texts, with the style inline and the
 * charts as SVG, so the browser has no script, image or stylesheet to fetch. RenderReportPage puts
 * numbers through the small formatters, hands parallel lists to the two chart builders and joins
 * the sections in order. Texts that come from records must pass EscapeHtml exactly once on their
 * way in: the row chart does it for its labels, while the page does it for table cells. Legend and
 * Card escape nothing.
 */
#include "servers/logserver/ReportPage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "servers/logserver/Clock.h"

namespace pel::logserver {

namespace {

// Shared by both pages. The class names here are the ones the code below writes out (cards, card,
// none, done, legend, sw), so a rename has to be made in both places.
const char* kStyle = R"(<style>
body{font-family:"DejaVu Sans",Arial,sans-serif;margin:0;background:#f4f5f7;color:#1d2330}
header{background:#27324a;color:#fff;padding:14px 28px;display:flex;align-items:center;gap:24px;flex-wrap:wrap}
header h1{font-size:20px;margin:0;font-weight:600}
header form{display:flex;gap:8px;align-items:center;font-size:14px}
header input,header select,header button{font:inherit;padding:3px 6px}
header a{color:#bcd0ff;font-size:14px}
main{padding:18px 28px;display:grid;grid-template-columns:repeat(auto-fill,minmax(560px,1fr));gap:18px}
section{background:#fff;border-radius:8px;padding:14px 18px;box-shadow:0 1px 3px rgba(0,0,0,.12)}
section h2{font-size:16px;margin:0 0 10px 0}
.cards{display:flex;flex-wrap:wrap;gap:14px;grid-column:1/-1}
section .cards{margin-bottom:12px}
.card{background:#fff;border-radius:8px;padding:12px 18px;box-shadow:0 1px 3px rgba(0,0,0,.12);min-width:130px;max-width:100%;box-sizing:border-box;overflow-wrap:anywhere}
.card b{display:block;font-size:24px}.card span{font-size:13px;color:#5b6475}
section{min-width:0;overflow-x:auto}
table td:first-child{white-space:normal;overflow-wrap:anywhere;max-width:200px}
table tr.done td{white-space:nowrap}
tr.done td{font-weight:600;color:#2c7d5b}
table{border-collapse:collapse;width:100%;font-size:13px}
th,td{text-align:right;padding:3px 8px;border-bottom:1px solid #e3e6eb}
th:first-child,td:first-child{text-align:left;white-space:nowrap}
th{color:#5b6475;font-weight:600}
.none{color:#9aa1ad}
svg text{font-family:"DejaVu Sans",Arial,sans-serif;font-size:11px;fill:#5b6475}
.legend{font-size:12px;color:#5b6475;margin:4px 0}
.sw{display:inline-block;width:10px;height:10px;margin:0 4px 0 10px;vertical-align:middle}
</style>)";

const char* kBlue = "#4a78d6";
const char* kGreen = "#3aa57a";
const char* kAmber = "#e09a2c";
const char* kRed = "#d45a5a";

// Rounds to the given number of decimals. The decimal sign follows the C locale, and the SVG
// attributes built from this need a point.
std::string Num(double v, int decimals = 0) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// Takes a fraction: 0.3333 gives 33.3%. A missing rate shows as a grey dash, which keeps it apart
// from 0.0%.
std::string Percent(const std::optional<double>& v) {
  if (!v) return "<span class=\"none\">&ndash;</span>";
  return Num(*v * 100.0, 1) + "%";
}

std::string Seconds(const std::optional<double>& v) {
  if (!v) return "<span class=\"none\">&ndash;</span>";
  return Num(*v, 1) + " s";
}

// Cuts the first five characters, the year and its hyphen in a date written as YYYY-MM-DD.
std::string ShortDate(int64_t day) { return DayToDate(day).substr(5); }

// A simple "nice" upper bound for an axis.
double NiceMax(double v) {
  // The logarithm needs a positive value, and the charts divide by the result, so an all-zero
  // chart gets an axis up to 1.
  if (v <= 0) return 1;
  // The power of ten at or below v. For 37 it is 10, the candidates are 10, 20, 25, 50 and 100,
  // and 50 is the first that holds it.
  const double p = std::pow(10.0, std::floor(std::log10(v)));
  for (double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
    if (v <= m * p) return m * p;
  }
  return 10 * p;
}

// One colour of bars. The values match the chart's days or labels by position, and the chart
// builders read them without a length check, so both lists must be equally long.
struct Series {
  const char* colour;
  std::vector<double> values;
};

// Vertical bars per day, one bar per series side by side, with a value axis and date labels.
std::string DayBars(const std::vector<int64_t>& days, const std::vector<Series>& series, const std::string& unit) {
  const double width = 540, height = 190, left = 40, bottom = 22, top = 8;
  double peak = 0;
  for (const auto& s : series) {
    for (double v : s.values) peak = std::max(peak, v);
  }
  const double axisMax = NiceMax(peak);
  // The drawing area is 540 - 40 - 6 = 494 wide and 190 - 22 - 8 = 160 high; the margins hold the
  // axis values on the left and the dates below.
  const double plotW = width - left - 6, plotH = height - bottom - top;
  const double slot = days.empty() ? plotW : plotW / static_cast<double>(days.size());
  // Bars share 80% of a day's slot: 30 days and two series give a slot of about 16.5 and bars of
  // about 6.6. The lower limit of 1 keeps bars visible on long ranges.
  const double barW = std::max(1.0, slot * 0.8 / static_cast<double>(series.size()));
  std::string svg = "<svg width=\"" + Num(width) + "\" height=\"" + Num(height) + "\" viewBox=\"0 0 " + Num(width) +
                    " " + Num(height) + "\" role=\"img\">";
  for (int i = 0; i <= 4; ++i) {
    // SVG's y grows downwards, so heights are taken off the bottom edge at 168: i = 0 draws there,
    // i = 4 at 8.
    const double y = top + plotH - plotH * i / 4.0;
    svg += "<line x1=\"" + Num(left) + "\" x2=\"" + Num(width - 6) + "\" y1=\"" + Num(y, 1) + "\" y2=\"" + Num(y, 1) +
           "\" stroke=\"#e3e6eb\"/>";
    // Whole axis values go without decimals: up to 50 the labels are 0, 12.5, 25, 37.5 and 50.
    svg += "<text x=\"" + Num(left - 4) + "\" y=\"" + Num(y + 4, 1) + "\" text-anchor=\"end\">" +
           Num(axisMax * i / 4.0, axisMax * i / 4.0 == std::floor(axisMax * i / 4.0) ? 0 : 1) + "</text>";
  }
  // At most about eight date labels, so they never run into each other.
  const size_t labelEvery = std::max<size_t>(1, (days.size() + 7) / 8);
  for (size_t d = 0; d < days.size(); ++d) {
    const double x0 = left + slot * static_cast<double>(d) + slot * 0.1;
    for (size_t s = 0; s < series.size(); ++s) {
      const double v = series[s].values[d];
      const double h = plotH * v / axisMax;
      svg += "<rect x=\"" + Num(x0 + barW * static_cast<double>(s), 1) + "\" y=\"" + Num(top + plotH - h, 1) +
             "\" width=\"" + Num(barW, 1) + "\" height=\"" + Num(h, 1) + "\" fill=\"" + series[s].colour +
             "\"><title>" + DayToDate(days[d]) + ": " + Num(v, v == std::floor(v) ? 0 : 1) + unit + "</title></rect>";
    }
    // Thirty days give (30 + 7) / 8 = 4, so days 0, 4, 8 and so on up to 28 are labelled, eight in
    // all.
    if (d % labelEvery == 0) {
      svg += "<text x=\"" + Num(x0 + slot * 0.4, 1) + "\" y=\"" + Num(height - 6) + "\" text-anchor=\"middle\">" +
             ShortDate(days[d]) + "</text>";
    }
  }
  return svg + "</svg>";
}

// Horizontal bars, one row per label, for the funnel and the versions.
std::string RowBars(const std::vector<std::string>& labels, const std::vector<Series>& series) {
  // Each series takes 10 units of a row and 8 separate the rows, so three series make rows of 38.
  const double rowH = 10.0 * static_cast<double>(series.size()) + 8, left = 70, width = 540;
  const double height = std::max(24.0, rowH * static_cast<double>(labels.size()) + 6);
  double peak = 0;
  for (const auto& s : series) {
    for (double v : s.values) peak = std::max(peak, v);
  }
  // The 50 units kept free on the right hold the figure written after the longest bar.
  const double axisMax = NiceMax(peak), plotW = width - left - 50;
  std::string svg = "<svg width=\"" + Num(width) + "\" height=\"" + Num(height) + "\" viewBox=\"0 0 " + Num(width) +
                    " " + Num(height) + "\" role=\"img\">";
  for (size_t i = 0; i < labels.size(); ++i) {
    const double y0 = 4 + rowH * static_cast<double>(i);
    // A label too long for the space left of the bars is cut, the whole of it in its tooltip.
    std::string shown = labels[i];
    // The length is in bytes: "Level 12" has 8 and "Game done" 9, so both stay whole, while
    // "1.2.3-beta" has 10 and becomes "1.2.3-be" and an ellipsis.
    if (shown.size() > 9) {
      size_t cut = 8;
      while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;  // whole UTF-8 characters
      shown = shown.substr(0, cut) + "\u2026";
    }
    // Escaping comes after the cut; the other way round, the cut could fall inside an entity and
    // leave broken text.
    svg += "<text x=\"" + Num(left - 6) + "\" y=\"" + Num(y0 + rowH / 2 + 2, 1) + "\" text-anchor=\"end\"><title>" +
           EscapeHtml(labels[i]) + "</title>" + EscapeHtml(shown) + "</text>";
    for (size_t s = 0; s < series.size(); ++s) {
      const double v = series[s].values[i];
      const double w = plotW * v / axisMax;
      const double y = y0 + 10.0 * static_cast<double>(s);
      svg += "<rect x=\"" + Num(left) + "\" y=\"" + Num(y, 1) + "\" width=\"" + Num(w, 1) + "\" height=\"9\" fill=\"" +
             series[s].colour + "\"/>";
      // A zero draws no visible bar but still gets its figure, at the left edge.
      svg += "<text x=\"" + Num(left + w + 4, 1) + "\" y=\"" + Num(y + 8, 1) + "\">" + Num(v) + "</text>";
    }
  }
  return svg + "</svg>";
}

// Colours and labels go in unescaped, so they have to be fixed texts from the code.
std::string Legend(std::initializer_list<std::pair<const char*, const char*>> items) {
  std::string out = "<div class=\"legend\">";
  for (const auto& [colour, label] : items) {
    out += std::string("<span class=\"sw\" style=\"background:") + colour + "\"></span>" + label;
  }
  return out + "</div>";
}

std::string Card(const std::string& value, const std::string& label) {
  return "<div class=\"card\"><b>" + value + "</b><span>" + label + "</span></div>";
}

}  // namespace

// Works through the input once, so the ampersands it writes are not escaped again. Quotes are
// covered too, as the result also goes into attribute values. Bytes of multi-byte UTF-8 characters
// match no case and pass through.
std::string EscapeHtml(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string RenderReportPage(const Report& r, const std::vector<std::string>& projects) {
  const std::string from = DayToDate(r.fromDay), to = DayToDate(r.toDay);
  const std::string query = "?project=" + EscapeHtml(r.project) + "&amp;from=" + from + "&amp;to=" + to;
  std::string h =
      "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<title>Pelmora log server: " +
      EscapeHtml(r.project) + "</title>" + kStyle + "</head><body><header><h1>Pelmora &middot; " +
      EscapeHtml(r.project) + "</h1><form method=\"get\" action=\"/\">";
  // With a single project there is nothing to choose, but the form still has to send the name, so
  // a hidden field carries it.
  if (projects.size() > 1) {
    h += "<select name=\"project\">";
    for (const auto& p : projects) {
      h += "<option" + std::string(p == r.project ? " selected" : "") + ">" + EscapeHtml(p) + "</option>";
    }
    h += "</select>";
  } else {
    h += "<input type=\"hidden\" name=\"project\" value=\"" + EscapeHtml(r.project) + "\">";
  }
  h += "<label>From <input type=\"date\" name=\"from\" value=\"" + from +
       "\"></label><label>to <input type=\"date\" name=\"to\" value=\"" + to +
       "\"></label><button>Show</button></form><a href=\"/api/records.csv" + query +
       "\">Records as CSV</a><a href=\"/api/report" + query + "\">Figures as JSON</a></header><main>";

  h += "<div class=\"cards\">" + Card(Num(static_cast<double>(r.installs)), "installs") +
       Card(Num(static_cast<double>(r.players)), "active players") +
       Card(Num(r.dailyActiveMean, 1), "daily active players (mean)") +
       Card(Num(static_cast<double>(r.records)), "records") + "</div>";

  // Filled in one loop, so the days and the three series keep the equal length DayBars relies on.
  std::vector<int64_t> days;
  Series installs{kBlue, {}}, active{kGreen, {}}, play{kAmber, {}};
  for (const auto& d : r.days) {
    days.push_back(d.day);
    installs.values.push_back(static_cast<double>(d.installs));
    active.values.push_back(static_cast<double>(d.active));
    play.values.push_back(d.playSecondsPerPlayer / 60.0);
  }
  h += "<section><h2>Installs and daily active players</h2>" +
       Legend({{kBlue, "installs"}, {kGreen, "active players"}}) + DayBars(days, {installs, active}, "") + "</section>";
  h += "<section><h2>Play time per player per day</h2>" + Legend({{kAmber, "minutes per active player"}}) +
       DayBars(days, {play}, " min") + "</section>";

  h += "<section><h2>Level funnel</h2>";
  // The rows can be empty while finishedGame is not 0, because BuildReport keeps the start that
  // marks the end of the game out of the levels.
  if (r.levels.empty() && r.finishedGame == 0) {
    h += "<p class=\"none\">No level started in this range.</p>";
  } else {
    std::vector<std::string> labels;
    Series started{kBlue, {}}, finished{kGreen, {}}, stopped{kRed, {}};
    for (const auto& l : r.levels) {
      labels.push_back("Level " + std::to_string(l.level));
      started.values.push_back(static_cast<double>(l.started));
      finished.values.push_back(static_cast<double>(l.finished));
      stopped.values.push_back(static_cast<double>(l.stopped));
    }
    if (r.finishedGame > 0) {
      // Only the finished bar has a meaning in this row; the zeros keep all three series as long
      // as the labels.
      labels.push_back("Game done");
      started.values.push_back(0);
      finished.values.push_back(static_cast<double>(r.finishedGame));
      stopped.values.push_back(0);
    }
    h += Legend({{kBlue, "started"}, {kGreen, "finished"}, {kRed, "stopped here"}}) +
         RowBars(labels, {started, finished, stopped});
    h += "<table><tr><th>Level</th><th>Started</th><th>Finished</th><th>Finished of started</th>"
         "<th>Median time</th><th>Stopped here</th></tr>";
    for (const auto& l : r.levels) {
      // Both counts cover only the range, so a level started before it and finished inside can
      // push the share over 100%: 3 finished of 2 started gives 150.0%. With no start at all a
      // dash appears.
      h += "<tr><td>Level " + std::to_string(l.level) + "</td><td>" + std::to_string(l.started) + "</td><td>" +
           std::to_string(l.finished) + "</td><td>" +
           Percent(l.started > 0
                       ? std::optional<double>(static_cast<double>(l.finished) / static_cast<double>(l.started))
                       : std::nullopt) +
           "</td><td>" + Seconds(l.medianSeconds) + "</td><td>" + std::to_string(l.stopped) + "</td></tr>";
    }
    // Starting the level after the last is how the game says it was played through.
    h += "<tr class=\"done\"><td title=\"all " + std::to_string(r.levelCount) +
         " levels\">Finished the game</td><td></td><td>" + std::to_string(r.finishedGame) +
         "</td><td></td><td></td><td></td></tr>";
    h += "</table>";
  }
  h += "</section>";

  // Levels players made in the editor are theirs, not the worlds': kept out of the funnel.
  const UserLevels& u = r.userLevels;
  h += "<section><h2>Player-made levels</h2>";
  // Wins are tested too, since a level started before the range may be won inside it.
  if (u.starts == 0 && u.wins == 0) {
    h += "<p class=\"none\">No player-made level played in this range.</p>";
  } else {
    h += "<div class=\"cards\">" + Card(Num(static_cast<double>(u.players)), "players who played one") +
         Card(Num(static_cast<double>(u.starts)), "starts") + Card(Num(static_cast<double>(u.wins)), "wins") +
         Card(Num(static_cast<double>(u.winners)), "players who won one") +
         Card(Num(u.secondsPlayed / 60.0, 1) + " min", "time played in won levels") + "</div>";
    h += "<table><tr><th>Most played, by the name its maker gave it</th><th>Starts</th><th>Wins</th>"
         "<th>Wins of starts</th></tr>";
    for (const auto& l : u.mostPlayed) {
      // The name is text chosen by a player, hence the escaping; the placeholder keeps an unnamed
      // level's row readable.
      h += "<tr><td>" + EscapeHtml(l.name.empty() ? "(no name)" : l.name) + "</td><td>" + std::to_string(l.starts) +
           "</td><td>" + std::to_string(l.wins) + "</td><td>" +
           Percent(l.starts > 0 ? std::optional<double>(static_cast<double>(l.wins) / static_cast<double>(l.starts))
                                : std::nullopt) +
           "</td></tr>";
    }
    h += "</table>";
  }
  h += "</section>";

  h += "<section><h2>Retention by install day</h2>";
  if (r.retention.empty()) {
    h += "<p class=\"none\">No installs in this range.</p>";
  } else {
    h += "<table><tr><th>Install day</th><th>Installs</th><th>Day 1</th><th>Day 7</th></tr>";
    // Only days with installs have a row, so the dates can have gaps. A dash means the first or
    // seventh day after has not come yet.
    for (const auto& row : r.retention) {
      h += "<tr><td>" + DayToDate(row.day) + "</td><td>" + std::to_string(row.installs) + "</td><td>" +
           Percent(row.day1) + "</td><td>" + Percent(row.day7) + "</td></tr>";
    }
    h += "</table>";
  }
  h += "</section>";

  h += "<section><h2>Versions in use</h2>";
  if (r.versions.empty()) {
    h += "<p class=\"none\">No logins in this range.</p>";
  } else {
    std::vector<std::string> labels;
    Series players{kBlue, {}};
    // Labels are passed raw because RowBars escapes them; doing it here too would show the
    // entities themselves.
    for (const auto& v : r.versions) {
      labels.push_back(v.version.empty() ? "(none)" : v.version);
      players.values.push_back(static_cast<double>(v.players));
    }
    h += Legend({{kBlue, "players (latest login)"}}) + RowBars(labels, {players});
  }
  h += "</section>";

  h += "<section><h2>Ads per position</h2>";
  if (r.ads.empty()) {
    h += "<p class=\"none\">No ad counters in this range.</p>";
  } else {
    h += "<table><tr><th>Position</th><th>Asked</th><th>Shown</th><th>Finished</th>"
         "<th>Shown of asked</th><th>Finished of shown</th></tr>";
    for (const auto& a : r.ads) {
      h += "<tr><td>" + EscapeHtml(a.position.empty() ? "(none)" : a.position) + "</td><td>" + std::to_string(a.asked) +
           "</td><td>" + std::to_string(a.shown) + "</td><td>" + std::to_string(a.finished) + "</td><td>" +
           Percent(a.shownRate) + "</td><td>" + Percent(a.finishedRate) + "</td></tr>";
    }
    h += "</table>";
  }
  h += "</section>";

  h += "<section><h2>Other events</h2>";
  if (r.events.empty()) {
    h += "<p class=\"none\">No other events in this range.</p>";
  } else {
    h += "<table><tr><th>Event</th><th>Count</th><th>Players</th></tr>";
    for (const auto& e : r.events) {
      h += "<tr><td>" + EscapeHtml(e.key) + "</td><td>" + std::to_string(e.count) + "</td><td>" +
           std::to_string(e.players) + "</td></tr>";
    }
    h += "</table>";
  }
  h += "</section></main></body></html>\n";
  return h;
}

// The form is the same either way; refused only adds the line above it. Posting keeps the token in
// the request body instead of the address, so it does not end up in the browser's history.
std::string RenderLoginPage(bool refused) {
  std::string h = std::string(
                      "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
                      "<title>Pelmora log server</title>") +
                  kStyle +
                  "</head><body><header><h1>Pelmora log server</h1></header><main><section>"
                  "<h2>Reports</h2>";
  if (refused) h += "<p style=\"color:#d45a5a\">That token is not the report token.</p>";
  h += "<form method=\"post\" action=\"/login\"><label>Report token "
       "<input type=\"password\" name=\"token\" autocomplete=\"current-password\"></label> "
       "<button>Open</button></form></section></main></body></html>\n";
  return h;
}

}  // namespace pel::logserver
