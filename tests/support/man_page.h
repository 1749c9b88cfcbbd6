#pragma once

#include <map>
#include <string>
#include <vector>

// What a manual page documents, read from its source (roff, as data/man/*.1.in): the tags of
// the tagged paragraphs (.TP) of each section and subsection, in order, with roff's escapes
// and fonts removed: {"JSON OUTPUT/Device object", {"type", "line", ...}}, {"EXIT STATUS",
// {"0", "1", ...}}. Empty when the file cannot be read.
std::map<std::string, std::vector<std::string>> ManPageTags(const std::string& path);

// The top-level keys of one JSON object on one line, in order.
std::vector<std::string> JsonKeys(const std::string& object);
