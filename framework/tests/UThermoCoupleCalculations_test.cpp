/*
 * Converts thermocouple voltages to temperatures and back, and checks the results against one
 * shared set of reference points. Both table tests walk the same rows, each using one column as
 * input and the other as the expected result. The conversion functions work in volts while the
 * tables are in millivolts, so the tests scale by 1000 at each call. Further tests cover the edges
 * between polynomials, range reporting, unknown types, offered ranges, cold-junction sensors and
 * temperature units. The conversions report through a state argument that the caller passes in and
 * reads after the call.
 */
#include "framework/UThermoCoupleCalculations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

struct TTableRow {
    double Celsius;
    double Millivolts;  // as printed, to 0.001 mV
};

// InverseFrom and Tolerance apply only to the voltage to temperature test. The other direction
// checks every row against one fixed tolerance, so a row added below InverseFrom is still used
// there.
struct TTypeTable {
    TThermoCoupleTypes Type;
    const char* Name;
    double InverseFrom;  // the lowest temperature the inverse polynomials are meant for
    double Tolerance;    // degrees Celsius: the inverse polynomials' error plus the table's rounding
    std::vector<TTableRow> Rows;
};

// Reference table values of the ITS-90 thermocouple tables: several points per segment of both
// directions, with the segment edges (0 °C; J 760 °C; K 500 °C; N 600 °C; R and S 250, 1064, 1200 and
// 1664.5 °C; B 700 °C) and the ends of each type's range.
const std::vector<TTypeTable> ReferenceTables = {
    {tctB, "B", 250, 0.2,
     {{0, 0.000},      {100, 0.033},    {200, 0.178},    {250, 0.291},    {300, 0.431},    {400, 0.787},
      {500, 1.242},    {600, 1.792},    {700, 2.431},    {800, 3.154},    {900, 3.957},    {1000, 4.834},
      {1100, 5.780},   {1200, 6.786},   {1300, 7.848},   {1400, 8.956},   {1500, 10.099},  {1600, 11.263},
      {1700, 12.433},  {1800, 13.591},  {1820, 13.820}}},
    {tctE, "E", -200, 0.1,
     {{-200, -8.825}, {-100, -5.237}, {0, 0.000},    {100, 6.319},  {200, 13.421}, {300, 21.036}, {400, 28.946},
      {500, 37.005},  {600, 45.093},  {700, 53.112}, {800, 61.017}, {900, 68.787}, {1000, 76.373}}},
    {tctJ, "J", -210, 0.1,
     {{-210, -8.095}, {-200, -7.890}, {-100, -4.633}, {0, 0.000},    {100, 5.269},   {200, 10.779},
      {300, 16.327},  {400, 21.848},  {500, 27.393},  {600, 33.102}, {700, 39.132},  {760, 42.919},
      {800, 45.494},  {900, 51.877},  {1000, 57.953}, {1100, 63.792}, {1200, 69.553}}},
    {tctK, "K", -200, 0.1,
     {{-200, -5.891}, {-100, -3.554}, {-50, -1.889},  {0, 0.000},     {25, 1.000},    {100, 4.096},
      {200, 8.138},   {300, 12.209},  {400, 16.397},  {500, 20.644},  {600, 24.905},  {700, 29.129},
      {800, 33.275},  {900, 37.326},  {1000, 41.276}, {1100, 45.119}, {1200, 48.838}, {1300, 52.410},
      {1370, 54.819}, {1372, 54.886}}},
    {tctN, "N", -200, 0.1,
     {{-200, -3.990}, {-100, -2.407}, {0, 0.000},    {100, 2.774},   {200, 5.913},   {300, 9.341},
      {400, 12.974},  {500, 16.748},  {600, 20.613}, {700, 24.527},  {800, 28.455},  {900, 32.371},
      {1000, 36.256}, {1100, 40.087}, {1200, 43.846}, {1300, 47.513}}},
    {tctR, "R", -50, 0.2,
     {{-50, -0.226},    {0, 0.000},      {100, 0.647},    {200, 1.469},    {250, 1.923},    {300, 2.401},
      {400, 3.408},     {500, 4.471},    {600, 5.583},    {700, 6.743},    {800, 7.950},    {900, 9.205},
      {1000, 10.506},   {1064, 11.361},  {1100, 11.850},  {1200, 13.228},  {1300, 14.629},  {1400, 16.040},
      {1500, 17.451},   {1600, 18.849},  {1664.5, 19.739}, {1700, 20.222}, {1768.1, 21.103}}},
    {tctS, "S", -50, 0.2,
     {{-50, -0.236},   {0, 0.000},      {100, 0.646},    {200, 1.441},    {250, 1.874},    {300, 2.323},
      {400, 3.259},    {500, 4.233},    {600, 5.239},    {700, 6.275},    {800, 7.345},    {900, 8.449},
      {1000, 9.587},   {1064, 10.332},  {1100, 10.757},  {1200, 11.951},  {1300, 13.159},  {1400, 14.373},
      {1500, 15.582},  {1600, 16.777},  {1664.5, 17.536}, {1700, 17.947}, {1768, 18.693}}},
    {tctT, "T", -200, 0.1,
     {{-200, -5.603}, {-100, -3.379}, {-50, -1.819}, {0, 0.000},    {50, 2.036},
      {100, 4.279},   {200, 9.288},   {300, 14.862}, {400, 20.872}}},
};

}  // namespace

TEST(ThermoCoupleTest, TemperatureToVoltageMatchesTheReferenceTables) {
    for (const TTypeTable& table : ReferenceTables)
        for (const TTableRow& row : table.Rows) {
            // Has no initial value, so the check of the state below relies on the call writing it
            // even when nothing is out of range.
            TThermoErrorStates state;
            const double volts = DoInverseLinearization(table.Type, row.Celsius, state);
            // 0.0005 mV is half of the last printed digit, and 1e-9 leaves room for floating-point
            // rounding. Type K at 100 °C computes to about 4.0962 mV against the printed 4.096, a
            // difference of 0.0002 that passes.
            EXPECT_NEAR(volts * 1000.0, row.Millivolts, 0.0005 + 1e-9) << table.Name << " at " << row.Celsius;
            // The rows include the ends of the ranges, such as type K at 1372 °C, so this also
            // requires the limits themselves to count as in range.
            EXPECT_EQ(state, tesOk) << table.Name << " at " << row.Celsius;
        }
}

TEST(ThermoCoupleTest, VoltageToTemperatureMatchesTheReferenceTables) {
    for (const TTypeTable& table : ReferenceTables)
        for (const TTableRow& row : table.Rows) {
            // Only type B loses rows here: 0, 100 and 200 °C lie below its 250. Its voltage hardly
            // changes there, 0.033 mV for the first 100 °C, so a printed value says little about
            // the temperature.
            if (row.Celsius < table.InverseFrom) continue;
            TThermoErrorStates state;
            const double celsius = DoLinearization(table.Type, row.Millivolts / 1000.0, state);
            // The rounding of the table matters most for type B. From 250 to 300 °C it gains 0.140
            // mV, or 0.0028 mV per degree, so half a printed digit (0.0005 mV) is already about
            // 0.18 °C, close to its tolerance of 0.2.
            EXPECT_NEAR(celsius, row.Celsius, table.Tolerance) << table.Name << " at " << row.Millivolts << " mV";
        }
}

// Either side of each edge where the polynomial changes, both directions give nearly the same value,
// so no segment is chosen on the wrong side of its edge.
TEST(ThermoCoupleTest, SegmentsMeetAtTheirEdges) {
    // Inverse here selects DoInverseLinearization, temperature to voltage, whereas InverseFrom in
    // the tables limits the opposite direction. It also decides the units: At is in °C and Jump in
    // mV when it is true, and the other way round when it is false.
    struct TEdge {
        TThermoCoupleTypes Type;
        double At;  // mV for voltage to temperature, °C for temperature to voltage
        bool Inverse;
        double Jump;  // the most the two sides may differ (°C or mV)
    };
    // The limits differ by kind of edge. At zero both neighbouring polynomials must give
    // practically the same value, hence 1e-6 °C, while the other voltage edges may jump by 0.05 or
    // 0.1 °C. Temperature to voltage is held to 1e-5 mV throughout.
    const TEdge edges[] = {
        {tctB, 2.431, false, 0.05},  {tctE, 0.0, false, 1e-6},  {tctJ, 0.0, false, 1e-6},
        {tctJ, 42.919, false, 0.1},  {tctK, 0.0, false, 1e-6},  {tctK, 20.644, false, 0.05},
        {tctN, 0.0, false, 1e-6},    {tctN, 20.613, false, 0.05}, {tctR, 1.923, false, 0.05},
        {tctR, 13.228, false, 0.05}, {tctR, 19.739, false, 0.05}, {tctS, 1.874, false, 0.05},
        {tctS, 11.95, false, 0.05},  {tctS, 17.536, false, 0.05}, {tctT, 0.0, false, 1e-6},
        {tctB, 630.615, true, 1e-5}, {tctE, 0.0, true, 1e-5},    {tctJ, 760.0, true, 1e-5},
        {tctK, 0.0, true, 1e-5},     {tctN, 0.0, true, 1e-5},    {tctR, 1064.18, true, 1e-5},
        {tctR, 1664.5, true, 1e-5},  {tctS, 1064.18, true, 1e-5}, {tctS, 1664.5, true, 1e-5},
        {tctT, 0.0, true, 1e-5},
    };
    for (const TEdge& edge : edges) {
        TThermoErrorStates state;
        // Small enough that the slope of the curve adds almost nothing to the difference: at
        // roughly 0.06 mV per degree, 1e-9 °C changes the voltage by about 6e-11 mV. What remains
        // is the jump between polynomials.
        const double step = 1e-9;
        // The lower point is the edge value itself and the upper one lies just past it. For type K
        // at 20.644 mV that gives 499.98 and 499.947 °C, a jump of 0.033 that stays within the
        // allowed 0.05.
        const double below = edge.Inverse ? DoInverseLinearization(edge.Type, edge.At, state) * 1000.0
                                          : DoLinearization(edge.Type, edge.At / 1000.0, state);
        const double above = edge.Inverse ? DoInverseLinearization(edge.Type, edge.At + step, state) * 1000.0
                                          : DoLinearization(edge.Type, (edge.At + step) / 1000.0, state);
        EXPECT_NEAR(below, above, edge.Jump) << edge.Type << " at " << edge.At;
    }
}

TEST(ThermoCoupleTest, TheStatedEdgeCasesHold) {
    TThermoErrorStates state;
    // 20.644 mV still takes the 0 to 500 °C polynomial; just above it the next one.
    EXPECT_NEAR(DoLinearization(tctK, 0.020644, state), 499.98, 0.005);
    // The input is only 1e-7 mV past the edge, so the drop from 499.98 to 499.947 comes from the
    // change of polynomial. The tolerance of 0.005 is well below that gap of 0.033, so each check
    // accepts one polynomial and rejects the other.
    EXPECT_NEAR(DoLinearization(tctK, 0.0206440001, state), 499.947, 0.005);
    // Compared exactly: zero volts has to give zero degrees with no residue from either
    // neighbouring polynomial.
    EXPECT_EQ(DoLinearization(tctJ, 0.0, state), 0.0);
    EXPECT_EQ(DoLinearization(tctE, 0.0, state), 0.0);
    // Type K with its exponential term: 4.0962 mV at 100 °C.
    EXPECT_NEAR(DoInverseLinearization(tctK, 100.0, state) * 1000.0, 4.0962, 0.0001);
    // The two directions are separate approximations, so a round trip returns near its start and
    // not exactly to it. 500 °C is the hardest of the three, as its voltage falls at the 20.644 mV
    // edge.
    for (const double t : {25.0, 100.0, 500.0})
        EXPECT_NEAR(DoLinearization(tctK, DoInverseLinearization(tctK, t, state), state), t, 0.06) << t;
}

TEST(ThermoCoupleTest, RangeChecksReportButStillConvert) {
    struct TCase {
        TThermoCoupleTypes Type;
        double Millivolts;
        TThermoErrorStates State;
    };
    // Some pairs close in on a limit: type B accepts -0.2 mV but not -0.3, and type J accepts 69.5
    // mV but not 69.6. Moving a limit past either value fails the test.
    const TCase voltages[] = {
        {tctB, -0.2, tesOk},           {tctB, -0.3, tesLowViolation}, {tctB, 13.9, tesHighViolation},
        {tctE, -8.9, tesLowViolation}, {tctE, 76.4, tesHighViolation}, {tctJ, -8.1, tesLowViolation},
        {tctJ, 69.5, tesOk},           {tctJ, 69.6, tesHighViolation}, {tctK, -5.9, tesLowViolation},
        {tctK, 54.9, tesHighViolation}, {tctN, -4.0, tesLowViolation}, {tctN, 47.6, tesHighViolation},
        {tctR, -0.23, tesLowViolation}, {tctR, 21.2, tesHighViolation}, {tctS, -0.24, tesLowViolation},
        {tctS, 18.7, tesHighViolation}, {tctT, -5.7, tesLowViolation}, {tctT, 20.9, tesHighViolation},
    };
    for (const TCase& c : voltages) {
        // Starts as tesOk, so a violation can only appear if the call reports it.
        TThermoErrorStates state = tesOk;
        const double celsius = DoLinearization(c.Type, c.Millivolts / 1000.0, state);
        EXPECT_EQ(state, c.State) << c.Type << " " << c.Millivolts;
        // A value out of range must still give a finite number. Which number it is stays
        // unchecked.
        EXPECT_TRUE(std::isfinite(celsius));
    }
    struct TTempCase {
        TThermoCoupleTypes Type;
        double Celsius;
        TThermoErrorStates State;
    };
    // Type K is in range at 1372 °C and too high at 1373. For type R the limit lies between
    // 1768.1, a table row that must be tesOk, and 1768.2.
    const TTempCase temperatures[] = {
        {tctB, -1, tesLowViolation},      {tctB, 1821, tesHighViolation}, {tctE, -271, tesLowViolation},
        {tctE, 1001, tesHighViolation},   {tctJ, -211, tesLowViolation},  {tctJ, 1201, tesHighViolation},
        {tctK, -271, tesLowViolation},    {tctK, 1372, tesOk},            {tctK, 1373, tesHighViolation},
        {tctN, -271, tesLowViolation},    {tctN, 1301, tesHighViolation}, {tctR, -51, tesLowViolation},
        {tctR, 1768.2, tesHighViolation}, {tctS, -51, tesLowViolation},   {tctS, 1768.2, tesHighViolation},
        {tctT, -271, tesLowViolation},    {tctT, 401, tesHighViolation},
    };
    for (const TTempCase& c : temperatures) {
        TThermoErrorStates state = tesOk;
        const double volts = DoInverseLinearization(c.Type, c.Celsius, state);
        EXPECT_EQ(state, c.State) << c.Type << " " << c.Celsius;
        EXPECT_TRUE(std::isfinite(volts));
    }
}

TEST(ThermoCoupleTest, NoneAndUnknownTypes) {
    // Starts as a violation to show that tctNONE resets the state to tesOk.
    TThermoErrorStates state = tesHighViolation;
    EXPECT_EQ(DoLinearization(tctNONE, 123.5, state), 123.5);
    EXPECT_EQ(state, tesOk);
    // Without a thermocouple type the inverse direction divides by 1000, 250 becoming 0.25, while
    // the forward direction returns its input unchanged. A round trip therefore does not restore
    // the value.
    EXPECT_EQ(DoLinearization(tctNONE, DoInverseLinearization(tctNONE, 250.0, state), state), 0.25);
    // A value outside the known types gives 0.0 in both directions and leaves the state at tesOk,
    // so callers cannot detect it from the state.
    const auto unknown = static_cast<TThermoCoupleTypes>(42);
    EXPECT_EQ(DoLinearization(unknown, 0.01, state), 0.0);
    EXPECT_EQ(DoInverseLinearization(unknown, 100.0, state), 0.0);
    EXPECT_EQ(state, tesOk);
    // The cold-junction form converts the sum of both voltages.
    EXPECT_NEAR(DoLinearizationCJC(tctK, 0.003096, 0.001, state), 100.0, 0.1);
}

TEST(ThermoCoupleTest, RangesOffered) {
    struct TRange {
        TThermoCoupleTypes Type;
        double Min, Max;
    };
    // These ranges can be narrower than what the conversions accept: type J offers 0 to 760 °C
    // although 1200 °C still converts as tesOk. tctNONE and an unknown type both get -10 to 10.
    const TRange ranges[] = {{tctB, 250, 1800}, {tctE, -100, 1000}, {tctJ, 0, 760},      {tctK, 0, 1370},
                             {tctN, -200, 600}, {tctR, 0, 1000},    {tctS, 0, 1750},     {tctT, -160, 400},
                             {tctNONE, -10, 10}, {static_cast<TThermoCoupleTypes>(9), -10, 10}};
    for (const TRange& r : ranges) {
        double min = 0, max = 0;
        GetThermocoupleRange(r.Type, min, max);
        EXPECT_EQ(min, r.Min) << r.Type;
        EXPECT_EQ(max, r.Max) << r.Type;
    }
}

TEST(ThermoCoupleTest, ColdJunctionSensorsAndUnits) {
    EXPECT_DOUBLE_EQ(CJCVoltToTemperature(0.25, duKelvin, cjcUSB, 0), 298.15);
    EXPECT_DOUBLE_EQ(CJCVoltToTemperature(0.25, duCelsius, cjcUSB, 0), 25.0);
    EXPECT_DOUBLE_EQ(CJCVoltToTemperature(0.25, duFahrenheit, cjcUSB, 0), 77.0);
    // Each sensor has its own scale: 0.0125 V means 25 °C for cjcPCI, where cjcUSB needs 0.25 V.
    EXPECT_DOUBLE_EQ(CJCVoltToTemperature(0.0125, duCelsius, cjcPCI, 0), 25.0);
    // The last argument is the custom sensor's volts per degree: 0.05 / 0.002 = 25. With 0, as in
    // the next check, 0.25 V gives 25 °C, the same as cjcUSB.
    EXPECT_DOUBLE_EQ(CJCVoltToTemperature(0.05, duCelsius, cjcCustom, 0.002), 25.0);
    EXPECT_DOUBLE_EQ(CJCVoltToTemperature(0.25, duCelsius, cjcCustom, 0), 25.0);
    // cjcNone returns the voltage untouched and ignores the requested unit.
    EXPECT_DOUBLE_EQ(CJCVoltToTemperature(0.25, duKelvin, cjcNone, 0), 0.25);
    // An unknown unit yields the Celsius value.
    EXPECT_DOUBLE_EQ(CJCVoltToTemperature(0.25, static_cast<TDegreesUnit>(7), cjcUSB, 0), 25.0);

    EXPECT_DOUBLE_EQ(TempUnitConversion(0, duCelsius, duKelvin), 273.15);
    EXPECT_DOUBLE_EQ(TempUnitConversion(273.15, duKelvin, duCelsius), 0.0);
    EXPECT_DOUBLE_EQ(TempUnitConversion(100, duCelsius, duFahrenheit), 212.0);
    EXPECT_DOUBLE_EQ(TempUnitConversion(212, duFahrenheit, duCelsius), 100.0);
    // Combines both offsets: 32 °F is 0 °C, which is 273.15 K.
    EXPECT_DOUBLE_EQ(TempUnitConversion(32, duFahrenheit, duKelvin), 273.15);
    EXPECT_DOUBLE_EQ(TempUnitConversion(373.15, duKelvin, duFahrenheit), 212.0);
    EXPECT_DOUBLE_EQ(TempUnitConversion(12.5, duKelvin, duKelvin), 12.5);
    // With an unknown source unit the value comes back unconverted.
    EXPECT_DOUBLE_EQ(TempUnitConversion(12.5, static_cast<TDegreesUnit>(5), duKelvin), 12.5);
}
