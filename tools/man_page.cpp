// Text goes into the page escaped for roff: a backslash becomes \e, a hyphen \-, and a line
// that would begin with a dot or an apostrophe is protected with \&.
#include "man_page.h"

#include <cctype>

namespace {

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

std::string upper(const std::string& text) {
    std::string out;
    for (char c : text) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Paragraphs separated by blank lines, each as its own .PP.
std::string paragraphs(const std::string& text) {
    std::string out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find("\n\n", start);
        if (end == std::string::npos) end = text.size();
        if (end > start) out += ".PP\n" + escaped(text.substr(start, end - start)) + "\n";
        start = end + 2;
    }
    return out;
}

} // namespace

std::string manPage(const CommandHelp& help, const std::string& version,
                    const std::string& seeAlso) {
    std::string page = ".TH " + escaped(upper(help.name)) + " 1 \"\" \"korvane " +
                       escaped(version) + "\" \"User Commands\"\n";
    page += ".SH NAME\n" + escaped(help.name) + " \\- " + escaped(help.summary) + "\n";
    page += ".SH SYNOPSIS\n.B " + escaped(help.name) + "\n" + escaped(help.synopsis) + "\n";
    page += ".SH DESCRIPTION\n" + paragraphs(help.description);
    page += ".SH OPTIONS\n";
    for (size_t i = 0; i < help.optionCount; ++i)
        page += ".TP\n.B " + escaped(help.options[i].words) + "\n" +
                escaped(help.options[i].explanation) + "\n";
    page += ".SH EXIT STATUS\n" + escaped(help.exitStatus) + "\n";
    page += ".SH SEE ALSO\n" + escaped(seeAlso) + "\n";
    return page;
}
