#pragma once
// The settings record's field table, transcribed in core/tests/data/
// record-fields.txt: what the record's checks and its defaults are tested
// against, apart from the code that implements them.
#include <regex>
#include <string>
#include <vector>

#include <fstream>
#include <sstream>

struct TableField {
    std::string section;  // head, ch or sys
    int offset = 0;       // in the image (head, sys) or in a channel record (ch)
    int size = 0;         // bytes
    int count = 1;        // elements
    bool isDouble = false;
    bool hasDefault = false;  // false for "-"
    double deflt = 0;         // the first element's
    int reciprocalFrom = 0;   // a default "1/(i+N)": element i holds 1/(i+N)
    std::string rule;
    std::vector<double> args;
    std::string line;

    // The default of element i.
    double Default(int i) const { return reciprocalFrom ? 1.0 / (i + reciprocalFrom) : deflt; }
};

inline int FieldBytes(const std::string& type, bool* isDouble, int* count) {
    static const std::regex form(R"((int32|uint32|float64|char|bytes)(?:\[(\d+)\])?)");
    std::smatch m;
    if (!std::regex_match(type, m, form)) return 0;
    *count = m[2].matched ? std::stoi(m[2].str()) : 1;
    *isDouble = m[1] == "float64";
    const std::string base = m[1];
    const int element = base == "float64" ? 8 : base == "char" || base == "bytes" ? 1 : 4;
    return element * *count;
}

inline std::vector<TableField> ReadFieldTable() {
    std::vector<TableField> rows;
    std::ifstream in(WAVEGEN_SOURCE_DIR "/core/tests/data/record-fields.txt");
    static const std::regex reciprocal(R"(1/\(i\+(\d+)\))");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        TableField f;
        std::string type, deflt;
        words >> f.section >> f.offset >> type >> deflt >> f.rule;
        f.size = FieldBytes(type, &f.isDouble, &f.count);
        std::smatch m;
        if (std::regex_match(deflt, m, reciprocal)) {
            f.reciprocalFrom = std::stoi(m[1].str());
            f.deflt = f.Default(0);
            f.hasDefault = true;
        } else if (deflt != "-") {
            f.deflt = std::stod(deflt);
            f.hasDefault = true;
        }
        for (double a; words >> a;) f.args.push_back(a);
        f.line = line;
        rows.push_back(f);
    }
    return rows;
}
