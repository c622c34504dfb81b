// The case tables of tests/cases/ for the C++ tests; the Python tests read
// the same files through harness.tables and harness.texts. The format is described at the top
// of each table. The build gives the folder as QUORLIX_CASES_DIR (the
// target quorlix_cases).
#ifndef QUORLIX_TESTS_CASES_TABLES_H
#define QUORLIX_TESTS_CASES_TABLES_H

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace cases {

// One expected call of the line reader. textReaderCases pushes these in file order, so they are to
// be replayed in that order.
struct ReaderCall {
    bool result;
    std::string text;   // the buffer up to its first NUL
};

struct TableEntry {
    std::string domain, base;
};

struct TextReaderCase {
    std::string name;
    std::string bytes;
    int capacity = 250;
    long failReadAt = -1;            // >= 0: the in-memory back-end only
    std::vector<ReaderCall> calls;
    // Set by the first entry or absent field. A row with only absent fields leaves entries empty,
    // so the length of entries can't stand in for this flag.
    bool asConfiguration = false;    // entries and absent tell the table
    std::vector<TableEntry> entries;
    std::vector<std::string> absent;
};

struct CommandLineCase {
    enum Outcome { usage, illegal, status };
    std::string name;
    std::vector<std::string> words;
    // Tells a known tail that is empty from no tail at all; commandLineCases leaves tail empty in
    // both cases.
    bool hasTail = false;
    std::string tail;
    Outcome outcome = usage;
    // Filled for the status outcome only, where commandLineCases insists that both are non-empty.
    std::string status16, status32;

    const std::string& statusText(int bits) const { return bits == 16 ? status16 : status32; }
};

// One poll of a row: the address and what must come of it. path stays empty when the outcome is
// unknown.
struct ConfigurationPoll {
    enum Outcome { made, refused, unknown };
    std::string address;
    int bits = 0;              // 16 or 32: for that integer width only; 0: both
    Outcome outcome = made;
    std::string path;          // the flow file made, or the directory refused
};

struct ConfigurationCase {
    std::string name;
    std::string config;
    std::string flavour = "crash";   // the word typed for the row's polls
    std::vector<ConfigurationPoll> polls;
};

namespace detail {

// One case line with the fields under it, still escaped. The fields are a vector of pairs and not
// a map because keys may repeat and their order matters.
struct Row {
    std::string name;
    // The line of the case line itself, so an error about a field points to the start of its row,
    // not to the field.
    int line;
    std::vector<std::pair<std::string, std::string>> fields;
};

// Builds the exception without throwing it; the caller writes the throw. The text reads like
// "messages.txt:12: unknown field x".
inline std::runtime_error error(const std::string& table, int line, const std::string& what) {
    return std::runtime_error(table + ":" + std::to_string(line) + ": " + what);
}

// Splits a table into rows and leaves the meaning of the keys to the callers, which reject those
// they don't know. Binary mode keeps the bytes as they stand, so a CR before the line feed would
// end up in the key or value.
inline std::vector<Row> rows(const std::string& table) {
    std::ifstream in(std::string(QUORLIX_CASES_DIR) + "/" + table, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + table);
    std::vector<Row> found;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // Only a # in the first column makes a comment; later in a line it belongs to the value.
        // Skipped lines still count in number.
        if (line.empty() || line[0] == '#') continue;
        // The first blank alone separates key from value. Further blanks, leading or trailing,
        // stay in the value.
        size_t blank = line.find(' ');
        std::string key = line.substr(0, blank);
        // The check for npos is needed: npos + 1 wraps to 0, and substr would then return the
        // whole line as the value.
        std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
        if (key == "case") {
            found.push_back({value, number, {}});
        } else if (found.empty()) {
            throw error(table, number, "a field before the first case");
        } else {
            found.back().fields.push_back({key, value});
        }
    }
    return found;
}

inline int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw std::runtime_error(std::string("not a hexadecimal digit: ") + c);
}

}  // namespace detail

// The bytes a table value stands for.
inline std::string unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash that is the last character has nothing to escape and is copied as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char code = text[++i];
        switch (code) {
            case '\\': out += '\\'; break;
            case 'r': out += '\r'; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            // The NUL becomes an ordinary byte of the string, so results must be used with their
            // size. No octal is read: \012 gives a NUL, then the characters 1 and 2.
            case '0': out += '\0'; break;
            case 'x':
                // i stands on the x here, and both digits must lie inside the text. For \x41, i is
                // 1 and the size 4, so i + 2 = 3 just fits; the result is 4 * 16 + 1 = 65, an A.
                if (i + 2 >= text.size()) throw std::runtime_error("short \\x in " + text);
                out += (char)(detail::hexDigit(text[i + 1]) * 16 + detail::hexDigit(text[i + 2]));
                i += 2;
                break;
            // Repeats the last byte already put out, which may itself come from an escape: a\{3}
            // and \x61\{3} both give aaa. With nothing put out yet there is nothing to repeat,
            // hence the check of out.
            case '{': {
                size_t close = text.find('}', i);
                if (close == std::string::npos || out.empty())
                    throw std::runtime_error("bad repetition in " + text);
                int count = std::stoi(text.substr(i + 1, close - i - 1));
                // One copy is already in out, so count - 1 are added. The count must be at least
                // 1, as the subtraction is unsigned.
                out.append((size_t)count - 1, out.back());
                // Leaves i on the closing brace; the loop's own step moves past it.
                i = close;
                break;
            }
            default:
                throw std::runtime_error(std::string("unknown escape \\") + code + " in " + text);
        }
    }
    return out;
}

// Every row of text_reader.txt.
inline std::vector<TextReaderCase> textReaderCases() {
    std::vector<TextReaderCase> found;
    for (const detail::Row& row : detail::rows("text_reader.txt")) {
        TextReaderCase c;
        c.name = row.name;
        for (const auto& [key, value] : row.fields) {
            if (key == "bytes") {
                c.bytes = unescape(value);
            } else if (key == "capacity") {
                c.capacity = std::stoi(value);
            } else if (key == "fail-read-at") {
                c.failReadAt = std::stol(value);
            } else if (key == "line" || key == "end") {
                // Both keys carry the expected buffer text; the key alone decides the expected
                // result, true for line and false for end.
                c.calls.push_back({key == "line", unescape(value)});
            } else if (key == "entry") {
                // The split comes before unescape, so a domain holding a blank can be written with
                // \x20. Without a blank the base is empty.
                size_t blank = value.find(' ');
                c.entries.push_back({unescape(value.substr(0, blank)),
                                     blank == std::string::npos ? "" : unescape(value.substr(blank + 1))});
                c.asConfiguration = true;
            } else if (key == "absent") {
                c.absent.push_back(unescape(value));
                c.asConfiguration = true;
            } else {
                throw detail::error("text_reader.txt", row.line, "unknown field " + key);
            }
        }
        found.push_back(c);
    }
    return found;
}

// Every row of configuration.txt.
inline std::vector<ConfigurationCase> configurationCases() {
    std::vector<ConfigurationCase> found;
    for (const detail::Row& row : detail::rows("configuration.txt")) {
        ConfigurationCase c;
        c.name = row.name;
        for (const auto& [key, value] : row.fields) {
            if (key == "config") {
                c.config = unescape(value);
            } else if (key == "flavour") {
                // Takes the first word only and doesn't unescape it; the rest of the line is
                // ignored.
                c.flavour = value.substr(0, value.find(' '));
            } else if (key == "lengths") {
                // what only the layers that keep a line's length run
            } else if (key == "poll" || key == "poll16" || key == "poll32") {
                ConfigurationPoll poll;
                // The digits after poll are the width: poll16 gives 16.
                poll.bits = key == "poll" ? 0 : std::stoi(key.substr(4));
                std::istringstream words(value);
                std::string outcome;
                // Words are split at white space, so a path with a blank must be written with
                // \x20. The address is taken as it stands, without unescape.
                words >> poll.address >> outcome;
                // The second word is either one of the two key words or the path itself, in which
                // case the outcome stays made. The comparison runs before unescape, so a path
                // spelled like a key word could still be given with an escape.
                if (outcome == "unknown") {
                    poll.outcome = ConfigurationPoll::unknown;
                } else if (outcome == "refused") {
                    poll.outcome = ConfigurationPoll::refused;
                    words >> poll.path;
                } else {
                    poll.path = outcome;
                }
                poll.path = unescape(poll.path);
                // Catches a field with too few words, such as refused without its directory. Only
                // unknown may come without a path.
                if (poll.address.empty() || (poll.outcome != ConfigurationPoll::unknown && poll.path.empty()))
                    throw detail::error("configuration.txt", row.line, "a poll without its outcome");
                c.polls.push_back(poll);
            } else {
                throw detail::error("configuration.txt", row.line, "unknown field " + key);
            }
        }
        found.push_back(c);
    }
    return found;
}

// Every row of command_line.txt.
inline std::vector<CommandLineCase> commandLineCases() {
    std::vector<CommandLineCase> found;
    for (const detail::Row& row : detail::rows("command_line.txt")) {
        CommandLineCase c;
        c.name = row.name;
        // Needed because c.outcome starts as usage, so a row that names no outcome would otherwise
        // pass for one that expects usage.
        bool outcome = false;
        for (const auto& [key, value] : row.fields) {
            if (key == "words") {
                // Split at white space first and unescaped after, so \x20 puts a blank inside a
                // word. Two double quotes stand for an empty word, which the split could not
                // deliver. Repeated words fields add to the same list.
                std::istringstream words(value);
                std::string word;
                while (words >> word) c.words.push_back(word == "\"\"" ? "" : unescape(word));
            } else if (key == "tail") {
                c.hasTail = true;
                c.tail = unescape(value);
            } else if (key == "usage" || key == "illegal") {
                c.outcome = key == "usage" ? CommandLineCase::usage : CommandLineCase::illegal;
                outcome = true;
            } else if (key == "status" || key == "status16" || key == "status32") {
                c.outcome = CommandLineCase::status;
                outcome = true;
                // A plain status fills both widths; status16 and status32 fill one each, so a row
                // using them needs both to pass the check at the end.
                if (key != "status32") c.status16 = unescape(value);
                if (key != "status16") c.status32 = unescape(value);
            } else {
                throw detail::error("command_line.txt", row.line, "unknown field " + key);
            }
        }
        // The words a and b give the tail "a b", and no words give an empty tail that still counts
        // as known. One empty word makes the tail unknown, and what was joined so far is cleared.
        if (!c.hasTail) {   // the words with one blank between them, if none is empty
            c.hasTail = true;
            for (size_t i = 0; i < c.words.size(); ++i) {
                if (c.words[i].empty()) c.hasTail = false;
                c.tail += (i ? " " : "") + c.words[i];
            }
            if (!c.hasTail) c.tail.clear();
        }
        if (!outcome || (c.outcome == CommandLineCase::status && (c.status16.empty() || c.status32.empty())))
            throw detail::error("command_line.txt", row.line, "no outcome for both widths");
        found.push_back(c);
    }
    return found;
}

// The pieces of the message of messages.txt named name, one per text line,
// as the programs write them (CR LF; templates with %s and %d).
inline const std::vector<std::string>& messagePieces(const std::string& name) {
    // Read once, at the first call, and kept until the program ends, so the references handed out
    // stay valid. If reading throws, the next call tries again.
    static const std::map<std::string, std::vector<std::string>> messages = [] {
        std::map<std::string, std::vector<std::string>> found;
        for (const detail::Row& row : detail::rows("messages.txt")) {
            // Rows of the same name share one list, their pieces joined in file order. A row
            // without text still gets an entry, so looking it up gives an empty list and not an
            // error.
            std::vector<std::string>& pieces = found[row.name];
            for (const auto& [key, value] : row.fields) {
                if (key != "text") throw detail::error("messages.txt", row.line, "unknown field " + key);
                pieces.push_back(unescape(value));
            }
        }
        return found;
    }();
    auto found = messages.find(name);
    if (found == messages.end()) throw std::runtime_error("no message " + name + " in messages.txt");
    return found->second;
}

// The message of messages.txt named name: its pieces one after another.
inline std::string message(const std::string& name) {
    std::string text;
    for (const std::string& piece : messagePieces(name)) text += piece;
    return text;
}

// A message of messages.txt with text in place of its one %s.
inline std::string filled(const std::string& name, const std::string& text) {
    // The cases:: is needed because the local variable hides the function of the same name.
    std::string message = cases::message(name);
    // Replaces the first %s only. A message without one makes replace throw std::out_of_range,
    // since find returns npos.
    return message.replace(message.find("%s"), 2, text);
}

// The status line with rest, such as "Crash (1:2/3.0@)", in place of its
// fields (from the first % to the closing parenthesis).
inline std::string statusLine(const std::string& rest) {
    std::string line = message("status");
    size_t from = line.find('%');
    // The closing parenthesis is replaced too, so rest must bring its own. In "x %s (%d) y" from
    // is 2 and the parenthesis is at 8, so 8 + 1 - 2 = 7 characters go and " y" stays.
    return line.replace(from, line.rfind(')') + 1 - from, rest);
}

}  // namespace cases

#endif
