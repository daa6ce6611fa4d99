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

// A list of tagged paragraphs; a tag in bold, as the OPTIONS section has it.
std::string taggedList(const std::vector<ManEntry>& entries) {
    std::string out;
    for (const ManEntry& entry : entries)
        out += ".TP\n.B " + escaped(entry.words) + "\n" + escaped(entry.explanation) + "\n";
    return out;
}

} // namespace

std::string manPage(const CommandHelp& help, const ManPageSections& sections) {
    std::string page = ".TH " + escaped(upper(help.name)) + " 1 " + escaped(sections.date) +
                       " \"korvane " + escaped(sections.version) + "\" \"User Commands\"\n";
    page += ".SH NAME\n" + escaped(help.name) + " \\- " + escaped(help.summary) + "\n";
    page += ".SH SYNOPSIS\n.B " + escaped(help.name) + "\n" + escaped(help.synopsis) + "\n";
    page += ".SH DESCRIPTION\n" + paragraphs(help.description);
    std::vector<ManEntry> options;
    for (size_t i = 0; i < help.optionCount; ++i)
        options.push_back({help.options[i].words, help.options[i].explanation});
    page += ".SH OPTIONS\n" + taggedList(options);
    page += ".SH EXIT STATUS\n" + escaped(help.exitStatus) + "\n";
    page += ".SH ENVIRONMENT\n" + taggedList(sections.environment);
    page += ".SH FILES\n" + taggedList(sections.files);
    page += ".SH EXAMPLES\n";
    for (const ManEntry& example : sections.examples)
        page += ".PP\n" + escaped(example.explanation) + "\n.PP\n.RS\n.B " +
                escaped(example.words) + "\n.RE\n";
    page += ".SH REPORTING BUGS\n" + escaped(kReportBugs) + "\n";
    page += ".SH COPYRIGHT\n" + escaped(kCopyright) +
            ". Korvane is free software under the MIT licence.\n";
    page += ".SH SEE ALSO\n" + escaped(sections.seeAlso) + "\n";
    return page;
}
