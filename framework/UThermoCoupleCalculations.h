#pragma once
// Thermocouple voltages to temperatures and back for the letter-designated types (the ITS-90 reference
// functions and their inverse polynomials), cold-junction sensor voltages to temperatures, and
// temperature unit conversion. Free functions without state; voltages are in volts, temperatures in
// degrees Celsius unless a unit is given. None of them raises.

enum TThermoCoupleTypes : int { tctNONE, tctB, tctE, tctJ, tctK, tctN, tctR, tctS, tctT };
enum TThermoErrorStates : int { tesOk, tesLowViolation, tesHighViolation };
enum TDegreesUnit : int { duCelsius, duFahrenheit, duKelvin };
enum TCJCType : int { cjcUSB, cjcPCI, cjcCustom, cjcNone };

// The temperature range offered for a type.
void GetThermocoupleRange(TThermoCoupleTypes Type, double& Min, double& Max);

// Temperature of a thermocouple voltage. A voltage outside the type's range is still converted (with
// the nearest segment) and reported through State.
double DoLinearization(TThermoCoupleTypes Type, double Voltage, TThermoErrorStates& State);
// Thermocouple voltage of a temperature, range reported like DoLinearization.
double DoInverseLinearization(TThermoCoupleTypes Type, double Temperature, TThermoErrorStates& State);
// DoLinearization of the measured voltage plus the voltage of the cold-junction temperature.
double DoLinearizationCJC(TThermoCoupleTypes Type, double Voltage1, double Voltage2, TThermoErrorStates& State);

// Temperature in Unit of a cold-junction sensor's output voltage; Factor (volts per degree) is used
// by cjcCustom only.
double CJCVoltToTemperature(double Voltage, TDegreesUnit Unit, TCJCType Sensor, double Factor);
double TempUnitConversion(double Value, TDegreesUnit FromUnit, TDegreesUnit ToUnit);
