// Every unit table row, the row choice and the read-only number text.
#include "Param/data/CData.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The expected side of one UnitStruct row. The texts are std::string so that they compare by
// content and not by pointer.
struct Row {
    double scale;
    int type;
    std::string unit;
    std::string label;
    double preset;
};

struct UnitTable {
    int unitType;
    std::vector<Row> rows;
};

const std::string Ohm = "\u03a9";
const std::string Deg = "\u00b0";

const std::vector<Row> kFreq = {{1e-6, 0, "uHz", "uHz", 0}, {1e-3, 0, "mHz", "mHz", 0}, {1, 0, "Hz", "Hz", 0},
                                {1e3, 0, "kHz", "kHz", 0},  {1e6, 0, "MHz", "MHz", 0}};
// Three runs told apart by type: 4 for Vpp, 6 for Vrms and 5 for dBm. The scale rises within a
// run, and the row numbers expected in RowChoice depend on this order.
const std::vector<Row> kAmp = {{1e-3, 4, "mVpp", "mVpp", 0},   {1, 4, "Vpp", "Vpp", 0}, {1e-3, 6, "mVrms", "mVrms", 0},
                               {1, 6, "Vrms", "Vrms", 0}, {1, 5, "dBm", "dBm", 0}};

// The outer number selects the table and the type inside a row is a separate value: table 10 holds
// rows of type 0. Rows with a preset share the scale of a plain row and differ in label and
// preset.
const std::vector<UnitTable> kTables = {
    {0, kFreq},
    {1, {{1, 1, "Hz", "Hz", 0}, {1e3, 1, "kHz", "kHz", 0}, {1e6, 1, "MHz", "MHz", 0}}},
    {2,
     {{1e-9, 2, "ns", "ns", 0},
      {1e-6, 2, "\u03bcs", "\u03bcs", 0},
      {1e-3, 2, "ms", "ms", 0},
      {1, 2, "s", "s", 0},
      {1e3, 2, "ks", "ks", 0}}},
    {3, {{1e-3, 3, "mV", "mV", 0}, {1, 3, "V", "V", 0}}},
    {4, kAmp},
    {5, kAmp},
    {6, kAmp},
    {7,
     {{1, 7, "%", "%", 0},
      {1, 7, "%", "25%", 25},
      {1, 7, "%", "50%", 50},
      {1, 7, "%", "75%", 75},
      {1, 7, "%", "95%", 95}}},
    {8,
     {{1, 8, Deg, Deg, 0},
      {1, 8, Deg, "90" + Deg, 90},
      {1, 8, Deg, "180" + Deg, 180},
      {1, 8, Deg, "270" + Deg, 270},
      {1, 8, Deg, "360" + Deg, 360}}},
    {9, {{1, 9, "", "Ok", 0}, {1e3, 9, "k", "", 0}, {1e6, 9, "M", "", 0}, {1e9, 9, "G", "", 0}}},
    {10, {{1, 0, "Hz", "Hz", 0}, {1e3, 0, "kHz", "kHz", 0}, {1e6, 0, "MHz", "MHz", 0}}},
    {11,
     {{1, 11, Ohm, Ohm, 0},
      {1e3, 11, "k" + Ohm, "k" + Ohm, 0},
      {1, 11, Ohm, "50" + Ohm, 50},
      {1, 11, Ohm, "75" + Ohm, 75},
      {1, 11, "HighZ", "HighZ", 1000}}},
};

TEST(UnitTables, EveryRowAsTabled) {
    for (const UnitTable& t : kTables) {
        const UnitStruct* table = nullptr;
        int rows = -1;
        ASSERT_TRUE(CData::GetUintStruct(&table, rows, UintType(t.unitType))) << t.unitType;
        // Must be an ASSERT, as the loop indexes both tables up to rows and would overrun the
        // shorter one.
        ASSERT_EQ(rows, int(t.rows.size())) << t.unitType;
        for (int i = 0; i < rows; ++i) {
            SCOPED_TRACE("type " + std::to_string(t.unitType) + " row " + std::to_string(i));
            EXPECT_EQ(table[i].scale, t.rows[i].scale);
            EXPECT_EQ(table[i].type, t.rows[i].type);
            EXPECT_EQ(std::string(table[i].unit), t.rows[i].unit);
            EXPECT_EQ(std::string(table[i].label), t.rows[i].label);
            EXPECT_EQ(table[i].preset, t.rows[i].preset);
        }
    }
}

TEST(UnitTables, TypesWithoutTableLeaveTheOutputsAlone) {
    for (int type : {-1, 12, 100}) {
        // A marker address that is only compared, never dereferenced. Together with 77 it shows
        // that a refused type writes neither output. Type 12 is the first number past the last
        // table.
        const UnitStruct* table = reinterpret_cast<const UnitStruct*>(1);
        int rows = 77;
        EXPECT_FALSE(CData::GetUintStruct(&table, rows, UintType(type)));
        EXPECT_EQ(rows, 77);
        EXPECT_EQ(table, reinterpret_cast<const UnitStruct*>(1));
    }
}

struct RowCase {
    int table;
    double value;
    int type;
    int row;
};

// The expected row is the one of the asked type with the largest scale not above |value|, or the
// first of that type when the value is below them all. 1234 in table 0 passes 1 and 1e3 but not
// 1e6, which gives row 3.
TEST(UnitTables, RowChoice) {
    const RowCase cases[] = {
        {0, 1234, 0, 3},      // kHz
        {0, 0.5, 0, 1},       // mHz
        {0, 0, 0, 0},         // uHz
        {0, -2e6, 0, 4},      // |value|
        {4, 0.2, 6, 2},       // mVrms
        {4, 0.5, 4, 0},       // mVpp
        {4, 2, 4, 1},         // Vpp
        {4, 0.0005, 6, 2},    // first row of the Vrms run
        {4, 3, 5, 4},         // dBm whatever the value
        {4, 0.001, 5, 4},
        {10, 5e6, 10, 1},     // a type the table lacks: row 1
        {3, 5, 9, 1},         // two rows, foreign type: row 1
    };
    for (const RowCase& c : cases) {
        const UnitStruct* table;
        int rows;
        ASSERT_TRUE(CData::GetUintStruct(&table, rows, UintType(c.table)));
        EXPECT_EQ(CData::GetUint(table, rows, c.value, UintType(c.type)), c.row)
            << "table " << c.table << " value " << c.value << " type " << c.type;
    }
    // With no rows or a single one the answer is 0, even for a foreign type, so the fallback to
    // row 1 cannot point past a short table.
    EXPECT_EQ(CData::GetUint(FrequencyUint, 0, 5, UINT_FREQUENCY), 0);
    EXPECT_EQ(CData::GetUint(FrequencyUint, 1, 5, UINT_PERIOD), 0);
}

TEST(UnitTables, MaxBit) {
    // The result is the decimal exponent of the leading digit: 999 gives 2 and 0.5 gives -1.
    // 9.999999 must stay at 0 and not round up to 1, and zero, which has no leading digit, counts
    // as 0.
    const std::pair<double, int> cases[] = {{0, 0}, {999, 2}, {0.5, -1}, {1, 0}, {10, 1}, {1e-6, -6},
                                            {0.001, -3}, {-250, 2}, {9.999999, 0}, {1e300, 300}};
    for (auto& c : cases) EXPECT_EQ(CData::MaxBit(c.first), c.second) << c.first;
}

// Scaling by ten never brings an infinity into range, so a search for the exponent needs its own
// way out for these values.
TEST(UnitTables, MaxBitOfValuesThatAreNotFiniteEnds) {
    EXPECT_EQ(CData::MaxBit(HUGE_VAL), 0);
    EXPECT_EQ(CData::MaxBit(-HUGE_VAL), 0);
    EXPECT_EQ(CData::MaxBit(NAN), 0);
}

struct TextCase {
    double value;
    int digits;
    double resolution;
    int type;
    const char* text;
    // The value that the text stands for after rounding, in the base unit: 1234.5678 cut to steps
    // of 0.001 comes back as 1234.568.
    double shown;
};

TEST(UnitTables, ReadOnlyNumberText) {
    // Both the resolution and the digit count limit the decimals. For -1234.5 in kHz a step of
    // 0.001 would allow six decimals, but six digits with one before the point leave five:
    // 1.23450. Whole digits are not cut, so 123.4 with two digits still reads 123, and the blank
    // stays even when the unit is empty.
    const TextCase cases[] = {
        {1234.5678, 10, 1e-6, 0, "1.234,567,800 kHz", 1234.5678},
        {1234.5678, 7, 0.001, 0, "1.234,568 kHz", 1234.568},
        {0.5, 6, 0.001, 7, "0.500 %", 0.5},
        {50, 6, 0.001, 7, "50.000 %", 50},
        {123.4, 2, 1, 9, "123 ", 123},
        {1.5, 5, 0.001, 6, "1.500 Vrms", 1.5},
        {-1234.5, 6, 0.001, 0, "-1.234,50 kHz", -1234.5},
    };
    for (const TextCase& c : cases) {
        double shown = -1;
        EXPECT_EQ(CData::DoubleToStr(c.value, c.digits, c.resolution, UintType(c.type), ',', &shown).toStdString(),
                  c.text);
        EXPECT_DOUBLE_EQ(shown, c.shown) << c.text;
    }
}

TEST(UnitTables, ReadOnlyNumberTextWithoutSeparatorOrTable) {
    EXPECT_EQ(CData::DoubleToStr(1234.5678, 10, 1e-6, UINT_FREQUENCY, 0).toStdString(), "1.234567800 kHz");
    EXPECT_EQ(CData::DoubleToStr(1234.5678, 10, 1e-6, UINT_FREQUENCY, ' ').toStdString(), "1.234 567 800 kHz");
    // The marker has to survive both calls below: a type without a table and a value that is not a
    // number give an empty text and leave shown as it was.
    double shown = -1;
    EXPECT_TRUE(CData::DoubleToStr(1, 6, 1e-9, UintType(12), ',', &shown).isEmpty());
    EXPECT_EQ(shown, -1);
    EXPECT_TRUE(CData::DoubleToStr(NAN, 6, 1e-9, UINT_FREQUENCY, ',', &shown).isEmpty());
    EXPECT_EQ(shown, -1);
}

}  // namespace
