#pragma once

#include <string>
#include <vector>

#include "servers/logserver/Report.h"

namespace pel::logserver {

// The report page: plain HTML with inline SVG charts, readable without scripts. Every text that
// came from a record is escaped.
std::string RenderReportPage(const Report& report, const std::vector<std::string>& projects);

// The page that asks for the report token; `refused` says the last one given was wrong.
std::string RenderLoginPage(bool refused);

std::string EscapeHtml(const std::string& text);

}  // namespace pel::logserver
