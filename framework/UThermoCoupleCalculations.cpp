/*
 * Converts thermocouple voltages to temperatures and back by evaluating piecewise polynomials, and
 * also scales cold-junction sensor voltages and temperature units. A thermocouple conversion uses
 * the type's enum value as a row number into one of two curve tables, Inverse for voltage to
 * temperature and Reference for the way back. Evaluate then compares the argument with the curve's
 * limits, picks the segment that serves it and hands the coefficients to Polynomial. Both tables
 * work in millivolts, so the public functions scale from and to volts around that call. Row 0 is
 * an empty placeholder for tctNONE and must never reach Evaluate. Nothing is kept between calls.
 */
#include "framework/UThermoCoupleCalculations.h"

#include <cmath>
#include <limits>
#include <span>

namespace {

// Upper bound of the last segment in each list, so an argument above the curve's High still finds
// a polynomial.
constexpr double Above = std::numeric_limits<double>::infinity();

// One piece of a piecewise polynomial: it serves every argument up to and including UpTo that an
// earlier piece did not take. Coefficients from the constant term up.
struct TSegment {
    // Inclusive, so an argument exactly on a break belongs to the lower piece.
    double UpTo;
    // A view that owns nothing: it has to point at an array that outlives the curve tables, as the
    // namespace-scope arrays below do.
    std::span<const double> C;
};

// Low and High only decide what is reported; they neither clamp the argument nor select a segment.
// Segments must be in ascending order of UpTo and must not be empty, because Evaluate takes the
// first match and falls back on the last element.
struct TCurve {
    double Low;   // below it: tesLowViolation
    double High;  // above it: tesHighViolation
    std::span<const TSegment> Segments;
};

// c0 + c1 x + c2 x^2 + ..., lowest power first, each power one more multiplication by x.
double Polynomial(std::span<const double> C, double x) {
    // Read without a check, so a coefficient set needs at least its constant term.
    double sum = C[0];
    double power = 1.0;
    for (size_t i = 1; i < C.size(); ++i) {
        // Updated before it is used, so at step i it holds x to the power i. With C = {1, 2, 3}
        // and x = 2 the sum goes 1, 5, 17.
        power *= x;
        sum += C[i] * power;
    }
    return sum;
}

// Writes State only on a violation, so the caller must set it to tesOk beforehand. An argument
// equal to Low or High counts as in range. One outside is still converted: below Low the first
// segment is extrapolated, above High the last one.
double Evaluate(const TCurve& Curve, double x, TThermoErrorStates& State) {
    if (x < Curve.Low)
        State = tesLowViolation;
    else if (x > Curve.High)
        State = tesHighViolation;
    // The first segment whose bound is not exceeded wins, which is why the order of the list
    // matters. For the type K voltages, 20.644 mV still uses InvK0, while 20.645 mV uses InvK500.
    for (const TSegment& segment : Curve.Segments)
        if (x <= segment.UpTo) return Polynomial(segment.C, x);
    // Reached when every comparison above was false, as happens with a NaN argument; the
    // polynomial then passes the NaN on.
    return Polynomial(Curve.Segments.back().C, x);
}

// Inverse polynomials: temperature in degrees Celsius of the voltage in millivolts.

constexpr double InvB250[] = {9.8423321E+01,  6.9971500E+02, -8.4765304E+02, 1.0052644E+03, -8.3345952E+02,
                              4.5508542E+02, -1.5523037E+02, 2.9886750E+01,  -2.4742860E+00};
constexpr double InvB700[] = {2.1315071E+02, 2.8510504E+02, -5.2742887E+01, 9.9160804E+00, -1.2965303E+00,
                              1.1195870E-01, -6.0625199E-03, 1.8661696E-04, -2.4878585E-06};
// A zero constant term makes 0 mV give exactly 0 degrees. InvEPlus starts with zero too, so the
// two pieces meet at the break without a step.
constexpr double InvEMinus[] = {0.0,            1.6977288E+01,  -4.3514970E-01, -1.5859697E-01, -9.2502871E-02,
                                -2.6084314E-02, -4.1360199E-03, -3.4034030E-04, -1.1564890E-05};
constexpr double InvEPlus[] = {0.0,           1.7057035E+01, -2.3301759E-01, 6.5435585E-03,  -7.3562749E-05,
                               -1.7896001E-06, 8.4036165E-08, -1.3735879E-09, 1.0629823E-11, -3.2447087E-14};
constexpr double InvJMinus[] = {0.0,            1.9528268E+01,  -1.2286185E+00, -1.0752178E+00, -5.9086933E-01,
                                -1.7256713E-01, -2.8131513E-02, -2.3963370E-03, -8.3823321E-05};
constexpr double InvJ0[] = {0.0,          1.978425E+01,  -2.001204E-01, 1.036969E-02,
                            -2.549687E-04, 3.585153E-06, -5.344285E-08, 5.099890E-10};
// Terms of this size nearly cancel: at 42.919 mV the quadratic term alone is about -18324, yet the
// sum is about 760 degrees. Keep every digit, since a change of one part in ten thousand in that
// coefficient moves the result by almost 2 degrees.
constexpr double InvJ760[] = {-3.11358187E+03, 3.00543684E+02,  -9.94773230E+00,
                              1.70276630E-01,  -1.43033468E-03, 4.73886084E-06};
constexpr double InvKMinus[] = {0.0,            2.5173462E+01,  -1.1662878E+00, -1.0833638E+00, -8.9773540E-01,
                                -3.7342377E-01, -8.6632643E-02, -1.0450598E-02, -5.1920577E-04};
constexpr double InvK0[] = {0.0,          2.508355E+01, 7.860106E-02,  -2.503131E-01, 8.315270E-02,
                            -1.228034E-02, 9.804036E-04, -4.413030E-05, 1.057734E-06,  -1.052755E-08};
constexpr double InvK500[] = {-1.318058E+02, 4.830222E+01, -1.646031E+00, 5.464731E-02,
                              -9.650715E-04, 8.802193E-06, -3.110810E-08};
constexpr double InvNMinus[] = {0.0,           3.8436847E+01, 1.1010485E+00, 5.2229312E+00, 7.2060525E+00,
                                5.8488586E+00, 2.7754916E+00, 7.7075166E-01, 1.1582665E-01, 7.3138868E-03};
constexpr double InvN0[] = {0.0,         3.86896E+01, -1.08267E+00, 4.70205E-02,
                            -2.12169E-06, -1.17272E-04, 5.39280E-06, -7.98156E-08};
constexpr double InvN600[] = {1.972485E+01, 3.300943E+01, -3.915159E-01, 9.855391E-03, -1.274371E-04, 7.767022E-07};
// Serves small voltages of both signs, from the lower limit of -0.226 mV up to 1.923 mV, so type R
// has no break at 0 mV. Type S is built the same way.
constexpr double InvRMinus50[] = {0.0,           1.8891380E+02, -9.3835290E+01, 1.3068619E+02,
                                  -2.2703580E+02, 3.5145659E+02, -3.8953900E+02, 2.8239471E+02,
                                  -1.2607281E+02, 3.1353611E+01, -3.3187769E+00};
constexpr double InvR250[] = {1.334584505E+01,  1.472644573E+02,  -1.844024844E+01, 4.031129726E+00,
                              -6.249428360E-01, 6.468412046E-02,  -4.458750426E-03, 1.994710149E-04,
                              -5.313401790E-06, 6.481976217E-08};
constexpr double InvR1064[] = {-8.199599416E+01, 1.553962042E+02,  -8.342197663E+00,
                               4.279433549E-01,  -1.191577910E-02, 1.492290091E-04};
constexpr double InvR1664[] = {3.406177836E+04, -7.023729171E+03, 5.582903813E+02, -1.952394635E+01,
                               2.560740231E-01};
constexpr double InvSMinus50[] = {0.0,            1.84949460E+02, -8.00504062E+01, 1.02237430E+02,
                                  -1.52248592E+02, 1.88821343E+02, -1.59085941E+02, 8.23027880E+01,
                                  -2.34181944E+01, 2.79786260E+00};
constexpr double InvS250[] = {1.291507177E+01,  1.466298863E+02,  -1.534713402E+01, 3.145945973E+00,
                              -4.163257839E-01, 3.187963771E-02,  -1.291637500E-03, 2.183475087E-05,
                              -1.447379511E-07, 8.211272125E-09};
constexpr double InvS1064[] = {-8.087801117E+01, 1.621573104E+02,  -8.536869453E+00,
                               4.719686976E-01,  -1.441693666E-02, 2.081618890E-04};
constexpr double InvS1664[] = {5.333875126E+04, -1.235892298E+04, 1.092657613E+03, -4.265693686E+01,
                               6.247205420E-01};
constexpr double InvTMinus[] = {0.0,           2.5949192E+01, -2.1316967E-01, 7.9018692E-01,
                                4.2527777E-01, 1.3304473E-01, 2.0241446E-02,  1.2668171E-03};
constexpr double InvTPlus[] = {0.0,          2.592800E+01, -7.602961E-01, 4.637791E-02,
                               -2.165394E-03, 6.048144E-05, -7.293422E-07};

// In this and the following lists the bounds are millivolts. Changing a bound means changing the
// coefficients on both sides of it, since neighbouring polynomials agree only near their common
// break.
constexpr TSegment InvB[] = {{2.431, InvB250}, {Above, InvB700}};
constexpr TSegment InvE[] = {{0.0, InvEMinus}, {Above, InvEPlus}};
// The breaks at 0 and 42.919 mV correspond to 0 and about 760 degrees Celsius, the latter being
// where the type J reference function changes polynomial as well.
constexpr TSegment InvJ[] = {{0.0, InvJMinus}, {42.919, InvJ0}, {Above, InvJ760}};
constexpr TSegment InvK[] = {{0.0, InvKMinus}, {20.644, InvK0}, {Above, InvK500}};
constexpr TSegment InvN[] = {{0.0, InvNMinus}, {20.613, InvN0}, {Above, InvN600}};
// Four pieces here against three in the reference function: the pieces of the two directions are
// chosen independently and need not match.
constexpr TSegment InvR[] = {{1.923, InvRMinus50}, {13.228, InvR250}, {19.739, InvR1064}, {Above, InvR1664}};
constexpr TSegment InvS[] = {{1.874, InvSMinus50}, {11.95, InvS250}, {17.536, InvS1064}, {Above, InvS1664}};
constexpr TSegment InvT[] = {{0.0, InvTMinus}, {Above, InvTPlus}};

// Voltage limits in millivolts. Type B's lower limit is negative, so readings just below 0 mV still
// count as in range.
const TCurve Inverse[] = {
    {0, 0, {}},
    {-0.291, 13.820, InvB},
    {-8.825, 76.373, InvE},
    {-8.095, 69.553, InvJ},
    {-5.891, 54.886, InvK},
    {-3.990, 47.513, InvN},
    {-0.226, 21.103, InvR},
    {-0.235, 18.693, InvS},
    {-5.603, 20.872, InvT},
};

// Reference functions: voltage in millivolts of the temperature in degrees Celsius.

constexpr double RefB0[] = {0.0,
                            -0.246508183460E-03,
                            0.590404211710E-05,
                            -0.132579316360E-08,
                            0.156682919010E-11,
                            -0.169445292400E-14,
                            0.629903470940E-18};
constexpr double RefB630[] = {-0.389381686210E+01, 0.285717474700E-01,  -0.848851047850E-04,
                              0.157852801640E-06,  -0.168353448640E-09, 0.111097940130E-12,
                              -0.445154310330E-16, 0.989756408210E-20,  -0.937913302890E-24};
constexpr double RefEMinus[] = {0.0,
                                0.586655087080E-01,
                                0.454109771240E-04,
                                -0.779980486860E-06,
                                -0.258001608430E-07,
                                -0.594525830570E-09,
                                -0.932140586670E-11,
                                -0.102876055340E-12,
                                -0.803701236210E-15,
                                -0.439794973910E-17,
                                -0.164147763550E-19,
                                -0.396736195160E-22,
                                -0.558273287210E-25,
                                -0.346578420130E-28};
constexpr double RefEPlus[] = {0.0,
                               0.586655087100E-01,
                               0.450322755820E-04,
                               0.289084072120E-07,
                               -0.330568966520E-09,
                               0.650244032700E-12,
                               -0.191974955040E-15,
                               -0.125366004970E-17,
                               0.214892175690E-20,
                               -0.143880417820E-23,
                               0.359608994810E-27};
// One polynomial covers everything from -210 to 760 degrees, so type J has no break at 0 in this
// direction, although its inverse has one.
constexpr double RefJ[] = {0.0,
                           0.503811878150E-01,
                           0.304758369300E-04,
                           -0.856810657200E-07,
                           0.132281952950E-09,
                           -0.170529583370E-12,
                           0.209480906970E-15,
                           -0.125383953360E-18,
                           0.156317256970E-22};
constexpr double RefJ760[] = {0.296456256810E+03,  -0.149761277860E+01, 0.317871039240E-02,
                              -0.318476867010E-05, 0.157208190040E-08,  -0.306913690560E-12};
constexpr double RefKMinus[] = {0.0,
                                0.394501280250E-01,
                                0.236223735980E-04,
                                -0.328589067840E-06,
                                -0.499048287770E-08,
                                -0.675090591730E-10,
                                -0.574103274280E-12,
                                -0.310888728940E-14,
                                -0.104516093650E-16,
                                -0.198892668780E-19,
                                -0.163226974860E-22};
// The constant term is not zero because the exponential term is still missing here. At 0 degrees
// that term is about 0.0176 mV and cancels the -0.0176 mV, so the complete function joins
// RefKMinus without a step.
constexpr double RefKPlus[] = {-0.176004136860E-01, 0.389212049750E-01,  0.185587700320E-04,
                               -0.994575928740E-07, 0.318409457190E-09,  -0.560728448890E-12,
                               0.560750590590E-15,  -0.320207200030E-18, 0.971511471520E-22,
                               -0.121047212750E-25};
constexpr double RefNMinus[] = {0.0,
                                0.261591059620E-01,
                                0.109574842280E-04,
                                -0.938411115540E-07,
                                -0.464120397590E-10,
                                -0.263033577160E-11,
                                -0.226534380030E-13,
                                -0.760893007910E-16,
                                -0.934196678350E-19};
constexpr double RefNPlus[] = {0.0,
                               0.259293946010E-01,
                               0.157101418800E-04,
                               0.438256272370E-07,
                               -0.252611697940E-09,
                               0.643118193390E-12,
                               -0.100634715190E-14,
                               0.997453389920E-18,
                               -0.608632456070E-21,
                               0.208492293390E-24,
                               -0.306821961510E-28};
constexpr double RefRMinus50[] = {0.0,
                                  0.528961729765E-02,
                                  0.139166589782E-04,
                                  -0.238855693017E-07,
                                  0.356916001063E-10,
                                  -0.462347666298E-13,
                                  0.500777441034E-16,
                                  -0.373105886191E-19,
                                  0.157716482367E-22,
                                  -0.281038625251E-26};
constexpr double RefR1064[] = {0.295157925316E+01, -0.252061251332E-02, 0.159564501865E-04,
                               -0.764085947576E-08, 0.205305291024E-11, -0.293359668173E-15};
constexpr double RefR1664[] = {0.152232118209E+03, -0.268819888545E+00, 0.171280280471E-03,
                               -0.345895706453E-07, -0.934633971046E-14};
constexpr double RefSMinus50[] = {0.0,
                                  0.540313308631E-02,
                                  0.125934289740E-04,
                                  -0.232477968689E-07,
                                  0.322028823036E-10,
                                  -0.331465196389E-13,
                                  0.255744251786E-16,
                                  -0.125068871393E-19,
                                  0.271443176145E-23};
constexpr double RefS1064[] = {0.132900444085E+01, 0.334509311344E-02, 0.654805192818E-05, -0.164856259209E-08,
                               0.129989605174E-13};
constexpr double RefS1664[] = {0.146628232636E+03, -0.258430516752E+00, 0.163693574641E-03,
                               -0.330439046987E-07, -0.943223690612E-14};
constexpr double RefTMinus[] = {0.0,
                                0.387481063640E-01,
                                0.441944343470E-04,
                                0.118443231050E-06,
                                0.200329735540E-07,
                                0.901380195590E-09,
                                0.226511565930E-10,
                                0.360711542050E-12,
                                0.384939398830E-14,
                                0.282135219250E-16,
                                0.142515947790E-18,
                                0.487686622860E-21,
                                0.107955392700E-23,
                                0.139450270620E-26,
                                0.797951539270E-30};
// The linear coefficient equals that of RefTMinus, so the curve passes through 0 degrees without a
// change of slope.
constexpr double RefTPlus[] = {0.0,
                               0.387481063640E-01,
                               0.332922278800E-04,
                               0.206182434040E-06,
                               -0.218822568460E-08,
                               0.109968809280E-10,
                               -0.308157587720E-13,
                               0.454791352900E-16,
                               -0.275129016730E-19};

// From here on the bounds are degrees Celsius, not millivolts.
constexpr TSegment RefB[] = {{630.615, RefB0}, {Above, RefB630}};
constexpr TSegment RefE[] = {{0.0, RefEMinus}, {Above, RefEPlus}};
// Not named after the pattern of its neighbours because RefJ is already the coefficient array of
// the first piece.
constexpr TSegment RefJSegments[] = {{760.0, RefJ}, {Above, RefJ760}};
// The break at 0 has to agree with the condition under which DoInverseLinearization adds the
// exponential term: exactly 0 degrees uses RefKMinus and gets no term.
constexpr TSegment RefK[] = {{0.0, RefKMinus}, {Above, RefKPlus}};
constexpr TSegment RefN[] = {{0.0, RefNMinus}, {Above, RefNPlus}};
// Types R and S change polynomial at the same two temperatures, but each has its own coefficients.
constexpr TSegment RefR[] = {{1064.18, RefRMinus50}, {1664.5, RefR1064}, {Above, RefR1664}};
constexpr TSegment RefS[] = {{1064.18, RefSMinus50}, {1664.5, RefS1064}, {Above, RefS1664}};
constexpr TSegment RefT[] = {{0.0, RefTMinus}, {Above, RefTPlus}};

// Temperature limits in degrees Celsius.
const TCurve Reference[] = {
    {0, 0, {}},
    {0.0, 1820.0, RefB},
    {-270.0, 1000.0, RefE},
    {-210.0, 1200.0, RefJSegments},
    {-270.0, 1372.0, RefK},
    {-270.0, 1300.0, RefN},
    {-50.0, 1768.1, RefR},
    {-50.0, 1768.1, RefS},
    {-270.0, 400.0, RefT},
};

// Guards the indexing of Inverse and Reference. It relies on tctB to tctT being consecutive and on
// both tables listing their rows in enum order, so a new type needs a row at the same position in
// each table and perhaps a new upper bound here.
bool IsThermocouple(TThermoCoupleTypes Type) { return Type >= tctB && Type <= tctT; }

// Above 0 degrees Celsius the type K reference function adds a0 exp(a1 (t - a2)^2) to its polynomial.
double TypeKExponentialTerm(double t) {
    // Peak height in millivolts, reached at a2 degrees. Because a1 is negative, the term falls off
    // towards zero on both sides of that temperature.
    constexpr double a0 = 0.1185976;
    constexpr double a1 = -1.183432e-4;
    constexpr double a2 = 126.9686;
    return a0 * std::exp(a1 * (t - a2) * (t - a2));
}

// 0 degrees Celsius in kelvin.
constexpr double KelvinOffset = 273.15;

}  // namespace

// The conversions do not consult these ranges, which differ from the limits that set State. Type K
// is offered as 0 to 1370 degrees here, while its reference curve accepts -270 to 1372.
void GetThermocoupleRange(TThermoCoupleTypes Type, double& Min, double& Max) {
    switch (Type) {
        case tctB: Min = 250; Max = 1800; break;
        case tctE: Min = -100; Max = 1000; break;
        case tctJ: Min = 0; Max = 760; break;
        case tctK: Min = 0; Max = 1370; break;
        case tctN: Min = -200; Max = 600; break;
        case tctR: Min = 0; Max = 1000; break;
        case tctS: Min = 0; Max = 1750; break;
        case tctT: Min = -160; Max = 400; break;
        // Also taken by tctNONE, so both outputs are set whatever Type holds.
        default: Min = -10; Max = 10; break;
    }
}

double DoLinearization(TThermoCoupleTypes Type, double Voltage, TThermoErrorStates& State) {
    // Evaluate never writes tesOk, so without this line a violation left from an earlier call
    // would remain in the caller's variable.
    State = tesOk;
    // Has to come before the next check, which would reject tctNONE and return 0 instead of the
    // untouched voltage.
    if (Type == tctNONE) return Voltage;
    if (!IsThermocouple(Type)) return 0;
    // The curves take millivolts. For type K, 0.001 V becomes 1 mV, falls into InvK0 and gives
    // about 24.98 degrees Celsius.
    return Evaluate(Inverse[Type], Voltage * 1000.0, State);
}

double DoInverseLinearization(TThermoCoupleTypes Type, double Temperature, TThermoErrorStates& State) {
    State = tesOk;
    if (Type == tctNONE) return Temperature / 1000.0;
    if (!IsThermocouple(Type)) return 0;
    double millivolts = Evaluate(Reference[Type], Temperature, State);
    // For type K at 25 degrees the polynomial gives about 0.9656 mV and this term about 0.0346 mV,
    // together 1.0002 mV or roughly 0.001 V. The test uses the temperature itself, so the term is
    // also added above the upper limit.
    if (Type == tctK && Temperature > 0) millivolts += TypeKExponentialTerm(Temperature);
    return millivolts / 1000.0;
}

double DoLinearizationCJC(TThermoCoupleTypes Type, double Voltage1, double Voltage2, TThermoErrorStates& State) {
    // The voltages are added rather than the temperatures because the curve is not linear.
    // Voltage2 must therefore be in volts and belong to the same type, as DoInverseLinearization
    // delivers it, and State judges the sum, not the measured voltage alone.
    return DoLinearization(Type, Voltage1 + Voltage2, State);
}

// The sensor voltage divided by its volts per degree gives degrees Celsius, which gain and offset
// turn into the wanted unit. With cjcUSB, 0.25 V is 25 degrees Celsius, 32 + 1.8 * 25 = 77 degrees
// Fahrenheit or 298.15 kelvin.
double CJCVoltToTemperature(double Voltage, TDegreesUnit Unit, TCJCType Sensor, double Factor) {
    double gain = 1.0;
    double offset = 0.0;
    if (Unit == duFahrenheit) {
        gain = 1.8;
        offset = 32.0;
    } else if (Unit == duKelvin) {
        offset = KelvinOffset;
    }
    switch (Sensor) {
        case cjcUSB: return offset + gain * Voltage / 0.01;
        // At 0.0005 V per degree, 0.0125 V corresponds to 25 degrees Celsius.
        case cjcPCI: return offset + gain * Voltage / 0.0005;
        // A Factor of exactly 0 would divide by zero, so it falls back on the scale of cjcUSB.
        case cjcCustom: return offset + gain * Voltage / (Factor == 0.0 ? 0.01 : Factor);
        // Covers cjcNone: the voltage is returned as it is, and Unit has no effect.
        default: return Voltage;
    }
}

// Goes through Celsius, so each unit needs only one formula in each direction: 212 degrees
// Fahrenheit becomes 100 degrees Celsius and then 373.15 kelvin.
double TempUnitConversion(double Value, TDegreesUnit FromUnit, TDegreesUnit ToUnit) {
    // Returns the value bit for bit, without the rounding of a conversion there and back.
    if (FromUnit == ToUnit) return Value;
    double celsius;
    switch (FromUnit) {
        case duCelsius: celsius = Value; break;
        case duFahrenheit: celsius = (Value - 32.0) * 5.0 / 9.0; break;
        case duKelvin: celsius = Value - KelvinOffset; break;
        // Leaves before celsius is read, which has no value yet on this path.
        default: return Value;
    }
    switch (ToUnit) {
        case duCelsius: return celsius;
        case duFahrenheit: return celsius * 9.0 / 5.0 + 32.0;
        case duKelvin: return celsius + KelvinOffset;
        // An unknown target unit returns the original Value, not the Celsius intermediate.
        default: return Value;
    }
}
