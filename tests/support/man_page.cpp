/*
 * Pulls names out of two kinds of text: the paragraph tags of a manual page's roff source and the
 * top-level keys of a JSON object. Both are single-pass scanners for the forms they expect, not
 * full parsers.
 */
#include "man_page.h"

#include <fstream>

namespace {

// A tag line (".B name", ".BR \-a \", \" ...") as text: the first word of it, font requests,
// quotes and roff's escapes gone.
std::string TagWord(std::string line) {
    // The macro goes first, up to the blank. From .BR \-a ", " \-b this leaves \-a ", " \-b; the
    // loop then adds "-" and "a" and stops at the blank, giving "-a".
    if (line.starts_with(".")) {
        const std::size_t blank = line.find(' ');
        line = blank == std::string::npos ? "" : line.substr(blank + 1);
    }
    std::string word;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\\' && i + 1 < line.size()) {
            const char next = line[++i];
            if (next == 'f' && i + 1 < line.size()) {
                ++i; // \fB, \fR, \fI
            } else if (next == '(' && i + 2 < line.size()) {
                i += 2; // \(dq
            } else if (next != '&') {
                word += next; // \- and the like
            }
            continue;
        }
        if (c == '"') {
            continue;
        }
        if (c == ' ' || c == ',') {
            if (!word.empty()) {
                break;
            }
            continue;
        }
        word += c;
    }
    return word;
}

} // namespace

std::map<std::string, std::vector<std::string>> ManPageTags(const std::string& path) {
    std::map<std::string, std::vector<std::string>> tags;
    std::ifstream file(path);
    std::string line;
    std::string section;
    std::string place;
    bool tagNext = false;
    while (std::getline(file, line)) {
        if (line.starts_with(".SH ")) {
            section = line.substr(4);
            place = section;
            // A heading cancels a pending .TP, so its own text is not taken for a tag.
            tagNext = false;
        } else if (line.starts_with(".SS ")) {
            place = section + "/" + line.substr(4);
            tagNext = false;
        } else if (line == ".TP") {
            tagNext = true;
        } else if (tagNext) {
            // Only the line right after .TP is the tag; the paragraph's text that follows is
            // skipped.
            tags[place].push_back(TagWord(line));
            tagNext = false;
        }
    }
    return tags;
}

std::vector<std::string> JsonKeys(const std::string& object) {
    std::vector<std::string> keys;
    int depth = 0;
    bool expectKey = false;
    for (std::size_t i = 0; i < object.size(); ++i) {
        const char c = object[i];
        if (c == '"') {
            std::string text;
            // A string is consumed whole, so braces and commas inside it do not change the depth.
            for (++i; i < object.size() && object[i] != '"'; ++i) {
                if (object[i] == '\\') {
                    ++i;
                }
                text += object[i];
            }
            // At depth 1 a string is a key only after the opening brace or a comma. In
            // {"a":"b","c":[1,2]} "b" is passed over because "a" cleared the flag, and the comma
            // in the array is at depth 2, so the keys are a and c.
            if (depth == 1 && expectKey) {
                keys.push_back(text);
                expectKey = false;
            }
        } else if (c == '{' || c == '[') {
            ++depth;
            expectKey = depth == 1;
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == ',' && depth == 1) {
            expectKey = true;
        }
    }
    return keys;
}
